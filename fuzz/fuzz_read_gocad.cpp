// Any bytes as a GOCAD vertex file and as a voxet header: the reader either reads them or
// throws one of the system's errors, and what it returns is consistent: each object's values
// have one row per vertex and one value per column, and its triangles and segments name rows.
#include "memfile.h"
#include "tavik/core/error.h"
#include "tavik/importers/gocad.h"

using namespace tavik::importers::gocad;

namespace
{

bool rows_inside(const tavik::NdArray& refs, std::int64_t width, std::int64_t rows)
{
    if (refs.ndim() != 2 || refs.shape()[1] != width)
    {
        return false;
    }
    for (const std::int64_t v : refs.values<std::int64_t>())
    {
        if (v < 0 || v >= rows)
        {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static tavik::fuzz::MemFile file("gocad");
    file.set(data, size);
    try
    {
        for (const VertexObject& o : read_vertex_objects(file.path()))
        {
            const std::int64_t n = o.values.rows();
            const bool ok = o.values.ndim() == 2 && n > 0 &&
                            o.values.shape()[1] == static_cast<std::int64_t>(o.columns.size()) &&
                            rows_inside(o.triangles, 3, n) && rows_inside(o.segments, 2, n);
            if (!ok)
            {
                __builtin_trap();
            }
        }
    }
    catch (const tavik::Error&)
    {
    }
    try
    {
        const Voxet v = read_voxet(file.path());
        if (v.N[0] < 1 || v.N[1] < 1 || v.N[2] < 1)
        {
            __builtin_trap();
        }
    }
    catch (const tavik::Error&)
    {
    }
    return 0;
}
