// Any bytes as a cube parameter file: both readers either read them or throw one of the
// system's errors. What the writer writes from a record read must read back, and a second
// write-read turn must change nothing.
#include "memfile.h"
#include "tavik/core/error.h"
#include "tavik/utils/volbin.h"

using namespace tavik::utils::volbin;

namespace
{

tavik::fuzz::MemFile& file(int i)
{
    static tavik::fuzz::MemFile files[] = {tavik::fuzz::MemFile("in"), tavik::fuzz::MemFile("a"),
                                           tavik::fuzz::MemFile("b")};
    return files[i];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tavik::fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    file(0).set(data, size);
    try
    {
        read_parm_old(file(0).path());
    }
    catch (const tavik::Error&)
    {
    }
    tavik::DictParm first;
    try
    {
        first = read_parm(file(0).path());
        write_parm(file(1).path(), first);
    }
    catch (const tavik::Error&)
    {
        return 0;
    }
    // From here nothing may fail: the writer only writes what the reader reads.
    write_parm(file(2).path(), read_parm(file(1).path()));
    const std::string once = file(2).bytes();
    write_parm(file(1).path(), read_parm(file(2).path()));
    if (file(1).bytes() != once)
    {
        __builtin_trap();
    }
    return 0;
}
