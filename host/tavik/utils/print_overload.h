// Console output for progress lines of long operations.
#pragma once

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <string_view>

namespace tavik::utils::print_overload
{

/// Writes one whole line to standard output and flushes it; lines from several threads never
/// interleave.
void print_line(std::string_view line);

/// Prints its arguments separated by one blank, then a newline: `myprint("Number of ILs =", n)`.
template <class... Args>
void myprint(const Args&... args)
{
    std::string line;
    ((line += fmt::format("{} ", args)), ...);
    if (!line.empty())
    {
        line.pop_back();
    }
    print_line(line);
}

} // namespace tavik::utils::print_overload
