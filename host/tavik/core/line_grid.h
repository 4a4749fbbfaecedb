// The count-and-last rule of a line-number axis, as the forms that ask for a new grid apply it:
// from a typed first, last and step, the number of lines and the last number moved onto the grid.
#pragma once

#include "tavik/core/checked.h"
#include "tavik/core/error.h"

#include <cstdint>
#include <string>

namespace tavik
{

/// First, last, step and count of the line numbers of one axis.
struct LineAxis
{
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 0;
    std::int64_t count = 0;
};

/// The axis of `first`, `last` and `step`: count = (last − first) / step + 1, divided as reals and
/// cut toward zero, and last = first + step × (count − 1). A count of 0 or below is returned as it
/// is (a last number on the other side of the first than the step points to). Throws
/// ZeroDivisionError "division by zero" for a step of 0 and ValueError when a number overflows
/// 64 bits.
inline LineAxis line_axis(std::int64_t first, std::int64_t last, std::int64_t step)
{
    if (step == 0)
    {
        throw ZeroDivisionError("division by zero");
    }
    std::int64_t span = 0;
    if (__builtin_sub_overflow(last, first, &span))
    {
        throw ValueError("line numbers overflow: " + std::to_string(last) + " - " +
                         std::to_string(first));
    }
    const std::int64_t count =
        trunc_to_int64(static_cast<double>(span) / static_cast<double>(step) + 1.0);
    std::int64_t lines_after = 0;
    std::int64_t offset = 0;
    std::int64_t moved = 0;
    if (__builtin_sub_overflow(count, 1, &lines_after) ||
        __builtin_mul_overflow(step, lines_after, &offset) ||
        __builtin_add_overflow(first, offset, &moved))
    {
        throw ValueError("line numbers overflow: " + std::to_string(first) + " + " +
                         std::to_string(step) + " x " + std::to_string(count - 1));
    }
    return {first, moved, step, count};
}

} // namespace tavik
