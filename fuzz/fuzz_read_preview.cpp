// Any bytes as a file to preview, with any line count and a small byte bound: the preview either
// throws one of the system's errors or gives the file's leading text with its line ends made
// "\n", never more lines than asked for.
#include "line_ends.h"
#include "memfile.h"
#include "tavik/core/error.h"
#include "tavik/widgets/importpreview.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    const std::int64_t count = static_cast<std::int8_t>(data[0]);
    const std::int64_t bound = 1 + data[1];
    static tavik::fuzz::MemFile file("preview");
    file.set(data + 2, size - 2);
    QString text;
    try
    {
        text = tavik::widgets::importpreview::read_preview(QString::fromStdString(file.path()),
                                                           count, bound);
    }
    catch (const tavik::ValueError&)
    {
        return 0;
    }
    const std::string shown = text.toStdString();
    const std::string expected = tavik::test::lf_line_ends(file.bytes());
    if (shown.size() > static_cast<std::size_t>(bound) ||
        expected.compare(0, shown.size(), shown) != 0 ||
        std::count(shown.begin(), shown.end(), '\n') > std::max<std::int64_t>(count, 0))
    {
        __builtin_trap();
    }
    return 0;
}
