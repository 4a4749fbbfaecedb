// Index axes and count checks shared by both resampling engines.
#include "tavik/gocube/resample.h"
#include "tavik/gocube/resample/resample_p.h"

#include "tavik/core/checked.h"
#include "tavik/core/memlimit.h"
#include "tavik/core/numtext.h"

#include <cmath>
#include <string>

namespace tavik::gocube::resample::detail
{

// Depends only on its arguments, so axis_ascends can probe single nodes without holding the axis,
// and linspace fills from it to get identical bits. For 10 to 20 in 5 nodes, step is 2.5, k = 3
// gives 17.5 and k = 4 gives 20.
double linspace_at(double start, double stop, std::int64_t num, std::int64_t k)
{
    const std::int64_t div = num - 1;
    const double delta = stop - start;
    if (div <= 0)
    {
        // One node sits at start; the zero product still turns an infinite or NaN delta into NaN.
        return 0.0 * delta + start;
    }
    if (k == div)
    {
        // Returned directly because k × step + start could round to a neighbour of stop.
        return stop;
    }
    // A step that underflows to zero is taken as k / div × delta, as numpy's linspace does.
    const double step = delta / static_cast<double>(div);
    const double kd = static_cast<double>(k);
    return (step == 0 ? kd / static_cast<double>(div) * delta : kd * step) + start;
}

std::vector<double> linspace(double start, double stop, std::int64_t num)
{
    // Must precede the cast to size_t, which would turn -1 into a huge length.
    if (num < 0)
    {
        throw ValueError("Number of samples, " + std::to_string(num) + ", must be non-negative.");
    }
    std::vector<double> y(static_cast<std::size_t>(num));
    for (std::int64_t k = 0; k < num; ++k)
    {
        y[static_cast<std::size_t>(k)] = linspace_at(start, stop, num, k);
    }
    return y;
}

std::int64_t whole_count(double count, const char* key)
{
    // Infinity equals its own truncation, so the finiteness test is needed to refuse it.
    if (!std::isfinite(count) || std::trunc(count) != count)
    {
        throw TypeError(std::string(key) + " must be a whole number of lines, not " +
                        format_double(count));
    }
    const std::int64_t n = trunc_to_int64(count);
    if (n < 0)
    {
        throw ValueError("Number of samples, " + std::to_string(n) + ", must be non-negative.");
    }
    return n;
}

std::int64_t point_count(const std::array<std::int64_t, 3>& counts)
{
    // Inline × crossline is formed first, so its overflow is reported even when the depth count is
    // zero.
    return checked_mul(checked_mul(counts[0], counts[1]), counts[2]);
}

void check_output_fits(std::int64_t n_il, std::int64_t n_xl, std::int64_t n_dp)
{
    const std::string what = "cannot resample onto " + std::to_string(n_il) + " x " +
                             std::to_string(n_xl) + " x " + std::to_string(n_dp) +
                             " points of float32";
    check_fits_memory(array_bytes({n_il, n_xl, n_dp}, 4, what), what);
}

void check_array3d(const NdArray& array3d)
{
    // Type comes before rank, so a text array of any shape gives TypeError.
    if (array3d.dtype() == DType::text)
    {
        throw TypeError("array3d must hold numbers, not " + array3d.dtype_name());
    }
    if (array3d.ndim() != 3)
    {
        throw ValueError("array3d must have 3 axes (inline, crossline, depth), not shape " +
                         shape_text(array3d.shape()));
    }
}

} // namespace tavik::gocube::resample::detail
