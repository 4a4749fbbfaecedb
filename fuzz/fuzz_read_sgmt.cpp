// Any bytes as an sgmt file: the readers either read them or throw one of the system's errors,
// and the older reader agrees with the newer one.
#include "memfile.h"
#include "tavik/core/error.h"
#include "tavik/gosurvey/impt/geomparse.h"

#include <cstring>

using namespace tavik::gosurvey::impt::geomparse;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tavik::fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static tavik::fuzz::MemFile file("sgmt");
    file.set(data, size);
    SgmtEntries entries;
    try
    {
        entries = read_sgmt(file.path());
    }
    catch (const tavik::Error&)
    {
        return 0;
    }
    try
    {
        const tavik::DictSgmt old = read_sgmt_old(file.path());
        const tavik::DictSgmt now = entries.complete();
        // NaN coordinates compare unequal; compare the bytes.
        if (std::memcmp(&old, &now, sizeof old) != 0)
        {
            __builtin_trap();
        }
    }
    catch (const tavik::KeyError&)
    {
    }
    return 0;
}
