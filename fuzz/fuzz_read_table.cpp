// Any bytes as a CSV file and as delimited text with each kind of delimiter: the reader either
// reads them or throws one of the system's errors, and a table it returns has one name per
// column and whole rows of values.
#include "memfile.h"
#include "tavik/core/error.h"
#include "tavik/importers/table.h"

using namespace tavik::importers::table;

namespace
{

void check(const Table& t)
{
    const auto width = static_cast<std::int64_t>(t.columns.size());
    if (t.values.ndim() != 2 || t.values.shape()[1] != width || t.values.rows() < 1)
    {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static tavik::fuzz::MemFile file("table");
    file.set(data, size);
    try
    {
        check(read_csv(file.path()));
    }
    catch (const tavik::Error&)
    {
    }
    for (const char* delimiter : {"comma", "semicolon", "whitespace", "|"})
    {
        try
        {
            check(read_delimited(file.path(), "#", delimiter, "X,Y,\"Z\""));
        }
        catch (const tavik::Error&)
        {
        }
    }
    return 0;
}
