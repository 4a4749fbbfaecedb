#include "tavik/core/numtext.h"

#include "tavik/core/error.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tavik
{

std::string_view strip(std::string_view text)
{
    constexpr std::string_view k_blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(k_blanks);
    if (first == std::string_view::npos)
    {
        return {};
    }
    const auto last = text.find_last_not_of(k_blanks);
    return text.substr(first, last - first + 1);
}

std::string format_double(double value)
{
    if (std::isnan(value))
    {
        return "nan";
    }
    if (std::isinf(value))
    {
        return value > 0 ? "inf" : "-inf";
    }
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return {buf.data(), res.ptr};
}

std::string format_fixed(double value, int decimals)
{
    if (!std::isfinite(value))
    {
        return format_double(value);
    }
    std::array<char, 512> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::fixed, decimals);
    if (res.ec != std::errc{})
    {
        return format_double(value);
    }
    return {buf.data(), res.ptr};
}

std::string format_int(std::int64_t value)
{
    std::array<char, 24> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return {buf.data(), res.ptr};
}

double parse_double(std::string_view text)
{
    std::string_view t = strip(text);
    if (!t.empty() && t.front() == '+')
    {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
        {
            t = {};
        }
    }
    double value = 0;
    const auto res = t.empty() ? std::from_chars_result{t.data(), std::errc::invalid_argument}
                               : std::from_chars(t.data(), t.data() + t.size(), value);
    // A value too large for a double reads as an infinity, as other readers of these files do.
    if (res.ec == std::errc::result_out_of_range && res.ptr == t.data() + t.size())
    {
        return t.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    if (res.ec != std::errc{} || res.ptr != t.data() + t.size())
    {
        throw ValueError("could not convert string to float: '" + std::string(text) + "'");
    }
    return value;
}

std::int64_t parse_int(std::string_view text)
{
    std::string_view t = strip(text);
    if (!t.empty() && t.front() == '+')
    {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
        {
            t = {};
        }
    }
    std::int64_t value = 0;
    const auto res = t.empty() ? std::from_chars_result{t.data(), std::errc::invalid_argument}
                               : std::from_chars(t.data(), t.data() + t.size(), value);
    if (res.ec != std::errc{} || res.ptr != t.data() + t.size())
    {
        throw ValueError("invalid literal for int() with base 10: '" + std::string(text) + "'");
    }
    return value;
}

} // namespace tavik
