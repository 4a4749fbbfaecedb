// Shared pieces of the resampling engines: index axes, count checks and the console time.
#pragma once

#include "tavik/core/ndarray.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tavik::gocube::resample::detail
{

/// `num` evenly spaced reals from `start` to `stop`, both included, computed as numpy's
/// `linspace` does (k × step + start with step = (stop − start) / (num − 1), the last one set to
/// `stop`), so that node positions agree to the bit with arrays built by numpy. Throws ValueError
/// for a negative `num`.
std::vector<double> linspace(double start, double stop, std::int64_t num);

/// Element `k` (0 <= k < `num`) of `linspace(start, stop, num)`, to the bit.
double linspace_at(double start, double stop, std::int64_t num, std::int64_t k);

/// `count` as a whole number. Throws TypeError naming `key` when it has a fraction or is not
/// finite, ValueError "Number of samples, %d, must be non-negative." when negative.
std::int64_t whole_count(double count, const char* key);

/// new IL_AMNT × XL_AMNT × DP_AMNT; ValueError when it overflows.
std::int64_t point_count(const std::array<std::int64_t, 3>& counts);
/// Throws ValueError, with the counts and bytes, when a float32 cube of these counts would not fit
/// in memory (see check_fits_memory); before anything is allocated.
void check_output_fits(std::int64_t n_il, std::int64_t n_xl, std::int64_t n_dp);

/// Throws ValueError unless `array3d` has three axes, TypeError when it holds text.
void check_array3d(const NdArray& array3d);

} // namespace tavik::gocube::resample::detail
