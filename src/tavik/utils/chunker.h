// Cutting a large array into pieces small enough for one database value each, so that the
// project store can keep it as numbered chunk rows.
#pragma once

#include "tavik/core/ndarray.h"

#include <cstdint>
#include <vector>

namespace tavik::utils::chunker
{

/// Cuts `array` along its first axis into consecutive row ranges of at most `byteLimit` bytes
/// each. An array below the limit comes back as the only piece (the array itself); otherwise
/// every piece is a view into `array` (no copy) and, when the array reaches the limit, four
/// info lines report the row and byte counts. Throws ValueError when one row alone is larger
/// than the limit, when the limit is not positive or when the array has no axis.
std::vector<NdArray> chunker(const NdArray& array, std::int64_t byteLimit);

} // namespace tavik::utils::chunker
