// A file's bytes as a text reader gives them: CR LF and a lone CR read as LF. The expected text of
// the tests and fuzz targets of readers that take line ends so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavik::test
{

inline std::string lf_line_ends(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\r')
        {
            out += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            {
                ++i;
            }
            continue;
        }
        out += bytes[i];
    }
    return out;
}

} // namespace tavik::test
