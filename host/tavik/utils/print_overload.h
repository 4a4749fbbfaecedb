// Console output for progress lines of long operations.
#pragma once

#include "tavik/core/stamps.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <string_view>

namespace tavik::utils::print_overload
{

/// Writes one whole line to standard output and flushes it; lines from several threads never
/// interleave.
void print_line(std::string_view line);

/// An argument as it reads on the console: unchanged, except a date-time, which reads as local
/// time "YYYY-MM-DD HH:MM:SS.ffffff".
template <class T>
const T& console_form(const T& value)
{
    return value;
}
inline std::string console_form(const Stamp& value)
{
    return stamp_text(value);
}

/// Prints its arguments separated by one blank, then a newline: `myprint("Number of ILs =", n)`.
template <class... Args>
void myprint(const Args&... args)
{
    std::string line;
    ((line += fmt::format("{} ", console_form(args))), ...);
    if (!line.empty())
    {
        line.pop_back();
    }
    print_line(line);
}

} // namespace tavik::utils::print_overload
