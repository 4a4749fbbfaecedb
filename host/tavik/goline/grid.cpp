/*
 * Turns a polyline given in line numbers into the list of cube traces it passes. Vertexes become
 * positions on two index axes where one trace is one unit, each segment is sampled there, and a
 * shared helper rounds each sample, drops those outside the cube and repeats, and writes the rest
 * back as line numbers.
 */
#include "tavik/goline/grid.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavik::goline::grid
{

namespace
{

struct Axis
{
    double first = 0;
    double step = 1;
    std::int64_t amount = 0;
};

Axis axis_of(double first, double step, double amount, const char* what)
{
    const std::int64_t n = trunc_to_int64(amount);
    // A step of 0 would divide by zero when line numbers become indexes, and a count below 1
    // leaves no index to round to.
    if (n < 1 || step == 0 || !std::isfinite(step) || !std::isfinite(first))
    {
        throw ValueError(std::string("cannot grid a line: the cube's ") + what +
                         " index has no steps");
    }
    return {first, step, n};
}

} // namespace

NdArray grid_line(const NdArray& ln, const DictVidx& v)
{
    if (ln.ndim() != 2 || ln.shape()[1] < 2 || ln.rows() < 1 || ln.dtype() == DType::text)
    {
        throw ValueError("cannot grid a line: line numbers must be (N, 2), not " +
                         shape_text(ln.shape()));
    }
    const Axis il = axis_of(v.IL_FRST, v.IL_NCRT, v.IL_AMNT, "inline");
    const Axis xl = axis_of(v.XL_FRST, v.XL_NCRT, v.XL_AMNT, "crossline");
    const std::int64_t ncol = ln.shape()[1];
    std::vector<std::array<double, 2>> pts;
    for (std::int64_t r = 0; r < ln.rows(); ++r)
    {
        // Steps from the axis start, possibly fractional: with first 100 and step 2, line number
        // 105 gives 2.5.
        const double a = (ln.value_at(r * ncol) - il.first) / il.step;
        const double b = (ln.value_at(r * ncol + 1) - xl.first) / xl.step;
        if (!std::isfinite(a) || !std::isfinite(b))
        {
            throw ValueError("cannot grid a line: a vertex has no finite line numbers");
        }
        pts.push_back({a, b});
    }
    std::vector<double> out;
    std::int64_t last_i = -1;
    std::int64_t last_j = -1;
    const auto take = [&](double a, double b)
    {
        const double ri = std::round(a);
        const double rj = std::round(b);
        // Compared as doubles before the cast, since a far-off value may not fit an int64. An
        // index of -0.4 rounds to 0 and stays, -0.5 rounds to -1 and is dropped.
        if (ri < 0 || rj < 0 || ri > static_cast<double>(il.amount - 1) ||
            rj > static_cast<double>(xl.amount - 1))
        {
            return;
        }
        const auto i = static_cast<std::int64_t>(ri);
        const auto j = static_cast<std::int64_t>(rj);
        // The last trace changes only when one is written, so a line that leaves the cube and
        // returns at the same trace adds it once.
        if (i == last_i && j == last_j)
        {
            return;
        }
        last_i = i;
        last_j = j;
        out.push_back(il.first + static_cast<double>(i) * il.step);
        out.push_back(xl.first + static_cast<double>(j) * xl.step);
    };
    take(pts[0][0], pts[0][1]);
    for (std::size_t s = 1; s < pts.size(); ++s)
    {
        const double da = pts[s][0] - pts[s - 1][0];
        const double db = pts[s][1] - pts[s - 1][1];
        // The longer index distance sets the count: from (0, 0) to (3, 1) it is 3, giving traces
        // (1, 0), (2, 1), (3, 1) after the start. Equal vertexes give 0, so the loop is skipped
        // and nothing is divided by `n`.
        const double steps = std::ceil(std::max(std::abs(da), std::abs(db)));
        const std::int64_t n = std::min<std::int64_t>(trunc_to_int64(steps), 100'000'000);
        for (std::int64_t k = 1; k <= n; ++k)
        {
            const double t = static_cast<double>(k) / static_cast<double>(n);
            take(pts[s - 1][0] + t * da, pts[s - 1][1] + t * db);
        }
    }
    if (out.empty())
    {
        throw ValueError("cannot grid a line: it meets no trace of the cube");
    }
    const auto m = static_cast<std::int64_t>(out.size() / 2);
    return NdArray::from_values(out, {m, 2});
}

} // namespace tavik::goline::grid
