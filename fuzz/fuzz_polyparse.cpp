// Any bytes as a PLine file: the reader either reads them or throws one of the system's errors,
// and what it returns is consistent: one flag per vertex row and segments inside the rows.
#include "memfile.h"
#include "tavik/core/error.h"
#include "tavik/goline/impt/polyparse.h"

using namespace tavik::goline::impt::polyparse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static tavik::fuzz::MemFile file("pline");
    file.set(data, size);
    try
    {
        const PLineParts p = polyparse(file.path());
        const std::int64_t n = p.arrayVertexes.rows();
        bool ok = p.arrayVertexes.ndim() == 2 && p.connect.ndim() == 1 && p.connect.size() == n &&
                  p.segment.dtype() == tavik::DType::int32 &&
                  (p.segment.shape() == tavik::Shape{0} ||
                   (p.segment.ndim() == 2 && p.segment.shape()[1] == 2));
        for (const std::int32_t v : p.segment.values<std::int32_t>())
        {
            ok = ok && v >= 0 && v < n;
        }
        for (const std::int64_t f : p.connect.values<std::int64_t>())
        {
            ok = ok && (f == 0 || f == 1);
        }
        if (!ok)
        {
            __builtin_trap();
        }
    }
    catch (const tavik::Error&)
    {
    }
    return 0;
}
