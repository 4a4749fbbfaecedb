// Any bytes as a VESKDB file: the reader either reads them or throws one of the system's
// errors, and the corners that share a line number share its value.
#include "memfile.h"
#include "tavik/core/error.h"
#include "tavik/gosurvey/impt/geomparse.h"

using namespace tavik::gosurvey::impt::geomparse;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tavik::fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static tavik::fuzz::MemFile file("veskdb");
    file.set(data, size);
    try
    {
        const SgmtEntries e = read_veskdb(file.path());
        if (e.P1_ILNO != e.P2_ILNO || e.P1_XLNO != e.P3_XLNO)
        {
            __builtin_trap();
        }
    }
    catch (const tavik::Error&)
    {
    }
    return 0;
}
