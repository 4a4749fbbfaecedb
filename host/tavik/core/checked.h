// Conversions that C++ leaves undefined, made safe: each either gives the exact result or throws.
#pragma once

#include "tavik/core/error.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tavik
{

/// Truncates `value` toward zero. Throws ValueError for NaN, an infinity or a value outside
/// the int64 range.
inline std::int64_t trunc_to_int64(double value)
{
    if (std::isnan(value))
    {
        throw ValueError("cannot convert float NaN to integer");
    }
    if (std::isinf(value))
    {
        throw ValueError("cannot convert float infinity to integer");
    }
    // 2^63 is exactly representable; every double below it truncates into range.
    constexpr double k_limit = 9223372036854775808.0;
    if (value >= k_limit || value < -k_limit)
    {
        throw ValueError("integer out of range: " + std::to_string(value));
    }
    return static_cast<std::int64_t>(value);
}

/// Truncates toward zero into an int32; throws ValueError when the result does not fit.
inline std::int32_t trunc_to_int32(double value)
{
    const std::int64_t v = trunc_to_int64(value);
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
    {
        throw ValueError("integer out of range: " + std::to_string(v));
    }
    return static_cast<std::int32_t>(v);
}

/// a × b for sizes; throws ValueError on a negative operand or on overflow.
inline std::int64_t checked_mul(std::int64_t a, std::int64_t b)
{
    if (a < 0 || b < 0)
    {
        throw ValueError("negative size");
    }
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
    {
        throw ValueError("size overflows: " + std::to_string(a) + " x " + std::to_string(b));
    }
    return r;
}

/// a + b for sizes; throws ValueError on overflow.
inline std::int64_t checked_add(std::int64_t a, std::int64_t b)
{
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
    {
        throw ValueError("size overflows: " + std::to_string(a) + " + " + std::to_string(b));
    }
    return r;
}

/// a / b for integers; throws ZeroDivisionError when b is 0.
inline std::int64_t checked_div(std::int64_t a, std::int64_t b)
{
    if (b == 0)
    {
        throw ZeroDivisionError("integer division or modulo by zero");
    }
    return a / b;
}

/// a / b for reals; throws ZeroDivisionError when b is 0.
inline double checked_fdiv(double a, double b)
{
    if (b == 0.0)
    {
        throw ZeroDivisionError("float division by zero");
    }
    return a / b;
}

} // namespace tavik
