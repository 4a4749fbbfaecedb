/*
 * Turns numbers into text and text into numbers through the standard character conversions, which
 * do not depend on the locale. The real formatters differ in notation and fall back on the
 * shortest form for values they cannot write their own way. Both parsers trim blanks, accept one
 * leading plus and require the whole remaining text to be a number, else they throw ValueError. No
 * state is kept between calls.
 */
#include "tavik/core/numtext.h"

#include "tavik/core/error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tavik
{

// The result points into the caller's text and is valid only as long as that is. Blanks inside
// stay: " 4 2\n" gives "4 2".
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

// Writes the fewest digits that read back as the same double, in the shorter of fixed and
// scientific notation: 100000.0 gives "1e+05". Testing NaN first drops its sign.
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

std::string format_real(double value)
{
    std::string text = format_double(value);
    // Only digits and a minus mean the text would pass for an integer: "3" becomes "3.0", while
    // "1e+22", "nan" and "inf" stay.
    if (text.find_first_not_of("-0123456789") == std::string::npos)
    {
        text += ".0";
    }
    return text;
}

// Prefers fixed notation in a middle range, so 100000.0 reads "100000". Zero needs its own test,
// being below the lower bound.
std::string format_readable(double value)
{
    const double magnitude = std::fabs(value);
    if (std::isfinite(value) && (value == 0 || (magnitude >= 1e-4 && magnitude < 1e15)))
    {
        std::array<char, 64> buf{};
        const auto res =
            std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
        if (res.ec == std::errc{})
        {
            return {buf.data(), res.ptr};
        }
    }
    return format_double(value);
}

std::string format_fixed(double value, int decimals)
{
    if (!std::isfinite(value))
    {
        return format_double(value);
    }
    // The largest double has 309 digits before the point, so about 200 decimals still fit; a
    // longer result falls back on the shortest form.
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
    // The longest value, -9223372036854775808, has 20 characters, so the conversion cannot run out
    // of room.
    std::array<char, 24> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return {buf.data(), res.ptr};
}

namespace
{

// Whether the unsigned decimal text `t`, which a double cannot hold, is too small rather than too
// large: the power of ten of its first significant digit, plus its exponent, is negative.
bool underflows(std::string_view t)
{
    const std::size_t e = t.find_first_of("eE");
    std::int64_t exponent = 0;
    if (e != std::string_view::npos)
    {
        std::string_view digits = t.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        // The sign is taken off by hand because `from_chars` does not accept a plus.
        if (!digits.empty() && (digits.front() == '+' || negative))
        {
            digits.remove_prefix(1);
        }
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        if (res.ec != std::errc{})
        {
            // Large enough to decide the sign of the sum, yet far enough from the int64 limit that
            // adding `power` cannot overflow.
            exponent = std::int64_t{1} << 60; // beyond any mantissa's length
        }
        exponent = negative ? -exponent : exponent;
    }
    const std::string_view mantissa = t.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos)
    {
        return true;
    }
    // For "1234.5" the point is at 4 and the first digit at 0, giving 3; for "0.00012" they are at
    // 1 and 5, giving -4.
    const auto power = first < point ? static_cast<std::int64_t>(point - first) - 1
                                     : -static_cast<std::int64_t>(first - point);
    return power + exponent < 0;
}

} // namespace

double parse_double(std::string_view text)
{
    std::string_view t = strip(text);
    if (!t.empty() && t.front() == '+')
    {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
        {
            // Refuses "+-5", which would otherwise pass as -5 once the plus is gone; the empty
            // text fails below.
            t = {};
        }
    }
    double value = 0;
    const auto res = t.empty() ? std::from_chars_result{t.data(), std::errc::invalid_argument}
                               : std::from_chars(t.data(), t.data() + t.size(), value);
    // A value too large for a double reads as an infinity and one too small as a zero, as other
    // readers of these files do.
    if (res.ec == std::errc::result_out_of_range && res.ptr == t.data() + t.size())
    {
        const bool negative = t.front() == '-';
        // `from_chars` reports both directions with the same error, so the text itself must tell
        // them apart: "-1e999" gives minus infinity, "1e-999" gives 0.
        const double magnitude = underflows(negative ? t.substr(1) : t) ? 0.0 : HUGE_VAL;
        return negative ? -magnitude : magnitude;
    }
    // Trailing characters are an error too: for "1.5abc" the conversion stops at the "a".
    if (res.ec != std::errc{} || res.ptr != t.data() + t.size())
    {
        throw ValueError("could not convert string to float: '" + std::string(text) + "'");
    }
    return value;
}

// Follows `parse_double` but has no substitute for a value out of range: 9223372036854775808
// throws. So do "1.0" and "1e3", where reading stops after the first digit.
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
