// Numbers as text, independent of the locale: what a file holds never depends on where the
// program runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavik
{

/// Shortest text that reads back to the same double ("0.1", "12", "1e+300", "nan", "inf").
std::string format_double(double value);
/// Text of a real as a real: the shortest text that reads back to the same double, with a
/// fraction part also when the value is whole ("100.0", "12.5", "-3.0", "1e+16", "nan").
std::string format_real(double value);
/// Text of a number as a person reads it: the shortest text that reads back to the same double,
/// written in full for magnitudes from 1e-4 to below 1e15 ("500000", "6000000.125", "0.001"),
/// as `format_double` otherwise ("1e+16", "1e-05", "nan").
std::string format_readable(double value);
/// Fixed-point text with `decimals` digits after the point ("12.500").
std::string format_fixed(double value, int decimals);
/// Decimal text of an integer.
std::string format_int(std::int64_t value);

/// Parses a whole text as a real (leading and trailing blanks allowed, as are "nan", "inf" and
/// a leading '+'). Throws ValueError "could not convert string to float: '<text>'".
double parse_double(std::string_view text);
/// Parses a whole text as a decimal integer (blanks and a leading '+' allowed). Throws
/// ValueError "invalid literal for int() with base 10: '<text>'".
std::int64_t parse_int(std::string_view text);

/// The text without leading and trailing white space.
std::string_view strip(std::string_view text);

} // namespace tavik
