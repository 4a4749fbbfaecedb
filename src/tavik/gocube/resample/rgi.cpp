// Resampling by trilinear interpolation over the line-number grid, in parts above a point limit.
//
// The new nodes are the product of three axes: each axis's nodes are located in the old grid
// once (interval and fraction), and the parts are evaluated straight from these tables in point
// order, without the per-point coordinate lists. Kept identical to evaluating a point list
// (`RegularGridInterpolator::operator()`): the same location of each coordinate, the same
// float64 weights ((w_inline × w_crossline) × w_depth) and the same float64 sum over the eight
// corners in the same order, rounded to float32 at the end. The bounds of each part are tested
// before the part is evaluated, and the lowest dimension with a node outside is named.
#include "tavik/gocube/resample.h"
#include "tavik/gocube/resample/resample_p.h"

#include "tavik/core/checked.h"
#include "tavik/core/stamps.h"
#include "tavik/utils/print_overload.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <string>

namespace tavik::gocube::resample
{
namespace
{

using utils::print_overload::myprint;

using Axes = std::array<std::vector<std::int32_t>, 3>;

// Where one coordinate lies on one axis: the two nodes and the fraction between them.
struct Cell
{
    std::int64_t lo = 0, hi = 0;
    double t = 0;
};

// False when `x` lies outside the axis. The interval is the one with g[lo] <= x < g[lo + 1]
// (the last one for x on the last number). An axis of one number has no interval: a point on
// it takes that layer (weights 1 and 0 on the same node).
bool locate(const std::vector<std::int32_t>& g, double x, Cell& c)
{
    if (g.empty() || x < g.front() || x > g.back())
    {
        return false;
    }
    if (g.size() == 1)
    {
        c = {0, 0, 0.0};
        return true;
    }
    const auto n = static_cast<std::int64_t>(g.size());
    std::int64_t i = (std::upper_bound(g.begin(), g.end(), x) - g.begin()) - 1;
    i = std::clamp<std::int64_t>(i, 0, n - 2);
    const auto lo = static_cast<std::size_t>(i);
    c.lo = i;
    c.hi = i + 1;
    c.t = (x - g[lo]) / static_cast<double>(g[lo + 1] - g[lo]);
    return true;
}

template <class V>
double blend(const V* a, std::int64_t ny, std::int64_t nz, const Cell& cx, const Cell& cy,
             const Cell& cz)
{
    const std::int64_t ix[2] = {cx.lo, cx.hi}, iy[2] = {cy.lo, cy.hi}, iz[2] = {cz.lo, cz.hi};
    const double wx[2] = {1 - cx.t, cx.t}, wy[2] = {1 - cy.t, cy.t}, wz[2] = {1 - cz.t, cz.t};
    double value = 0.0;
    for (int p = 0; p < 2; ++p)
    {
        for (int q = 0; q < 2; ++q)
        {
            const double wxy = wx[p] * wy[q];
            const V* row = a + (ix[p] * ny + iy[q]) * nz;
            value = value + static_cast<double>(row[iz[0]]) * (wxy * wz[0]);
            value = value + static_cast<double>(row[iz[1]]) * (wxy * wz[1]);
        }
    }
    return value;
}

// The new nodes of one axis located in the old grid, with a flag for each node outside it.
struct AxisCells
{
    std::vector<Cell> cells;
    std::vector<char> outside;
    std::vector<std::int64_t> outside_before; // nodes outside among the first k (prefix sums)
};

AxisCells axis_cells(const std::vector<std::int32_t>& grid, const std::vector<std::int32_t>& nodes)
{
    AxisCells a;
    a.cells.resize(nodes.size());
    a.outside.resize(nodes.size());
    a.outside_before.resize(nodes.size() + 1);
    for (std::size_t k = 0; k < nodes.size(); ++k)
    {
        a.outside[k] = locate(grid, nodes[k], a.cells[k]) ? 0 : 1;
        a.outside_before[k + 1] = a.outside_before[k] + a.outside[k];
    }
    return a;
}

std::vector<std::int32_t> line_axis(double first, double last, std::int64_t count)
{
    const std::vector<double> v = detail::linspace(first, last, count);
    std::vector<std::int32_t> out(v.size());
    std::transform(v.begin(), v.end(), out.begin(), trunc_to_int32);
    return out;
}

[[noreturn]] void throw_not_ascending(std::size_t dim)
{
    throw ValueError("The points in dimension " + std::to_string(dim) +
                     " must be strictly ascending");
}

// Whether the axis of `count` numbers from `first` to `last`, cut to whole numbers, is strictly
// ascending, found number by number without holding the axis (whose count may be far beyond
// the array's). More numbers than int32 has cannot ascend.
bool axis_ascends(double first, double last, std::int64_t count)
{
    if (count > (std::int64_t{1} << 32))
    {
        return false;
    }
    std::int32_t prev = 0;
    for (std::int64_t k = 0; k < count; ++k)
    {
        const std::int32_t x = trunc_to_int32(detail::linspace_at(first, last, count, k));
        if (k > 0 && x <= prev)
        {
            return false;
        }
        prev = x;
    }
    return true;
}

void check_axis_length(std::int64_t points, std::int64_t values, std::size_t dim)
{
    if (points != values)
    {
        throw ValueError("There are " + std::to_string(points) + " points and " +
                         std::to_string(values) + " values in dimension " + std::to_string(dim));
    }
}

[[noreturn]] void throw_outside(int dim)
{
    throw ValueError("One of the requested xi is out of bounds in dimension " +
                     std::to_string(dim));
}

struct GridPlan
{
    const RegularGridInterpolator& f;
    std::array<AxisCells, 3> axes;
    std::int64_t ny = 0, nz = 0;

    // Throws for the lowest dimension in which a point of [b, e) lies outside the old grid.
    void check_bounds(std::int64_t b, std::int64_t e) const
    {
        if (b >= e)
        {
            return;
        }
        // Per dimension whether some point lies outside, gathered over rows on every core.
        using Outside = std::array<bool, 3>;
        const Outside out = tbb::parallel_reduce(
            tbb::blocked_range<std::int64_t>(b / nz, (e + nz - 1) / nz, 4096), Outside{},
            [&](const tbb::blocked_range<std::int64_t>& rows, Outside found)
            {
                for (std::int64_t r = rows.begin(); r != rows.end(); ++r)
                {
                    const auto i = static_cast<std::size_t>(r / ny);
                    const auto j = static_cast<std::size_t>(r % ny);
                    const auto k0 = static_cast<std::size_t>(std::max(b, r * nz) - r * nz);
                    const auto k1 = static_cast<std::size_t>(std::min(e, (r + 1) * nz) - r * nz);
                    found[0] = found[0] || axes[0].outside[i] != 0;
                    found[1] = found[1] || axes[1].outside[j] != 0;
                    found[2] = found[2] || axes[2].outside_before[k1] > axes[2].outside_before[k0];
                }
                return found;
            },
            [](Outside x, const Outside& y)
            {
                for (int d = 0; d < 3; ++d)
                {
                    x[d] = x[d] || y[d];
                }
                return x;
            });
        for (int d = 0; d < 3; ++d)
        {
            if (out[d])
            {
                throw_outside(d);
            }
        }
    }

    template <class V>
    void evaluate_rows(const V* a, std::int64_t b, std::int64_t e, float* out) const
    {
        const std::int64_t ny_in = f.values().shape()[1];
        const std::int64_t nz_in = f.values().shape()[2];
        for (std::int64_t r = b / nz; r * nz < e; ++r)
        {
            const Cell& cx = axes[0].cells[static_cast<std::size_t>(r / ny)];
            const Cell& cy = axes[1].cells[static_cast<std::size_t>(r % ny)];
            const std::int64_t k0 = std::max(b, r * nz) - r * nz;
            const std::int64_t k1 = std::min(e, (r + 1) * nz) - r * nz;
            // What blend takes from the row's x and y cells, taken once per row: the four depth
            // columns and their weights, in blend's order, so that every value is blend's.
            const std::int64_t ix[2] = {cx.lo, cx.hi}, iy[2] = {cy.lo, cy.hi};
            const double wx[2] = {1 - cx.t, cx.t}, wy[2] = {1 - cy.t, cy.t};
            const V* column[4];
            double wxy[4];
            for (int p = 0; p < 2; ++p)
            {
                for (int q = 0; q < 2; ++q)
                {
                    wxy[2 * p + q] = wx[p] * wy[q];
                    column[2 * p + q] = a + (ix[p] * ny_in + iy[q]) * nz_in;
                }
            }
            const Cell* cz = axes[2].cells.data();
            float* o = out + r * nz - b;
            for (std::int64_t k = k0; k < k1; ++k)
            {
                const std::int64_t z0 = cz[k].lo, z1 = cz[k].hi;
                const double wz0 = 1 - cz[k].t, wz1 = cz[k].t;
                double value = 0.0;
                for (int c = 0; c < 4; ++c)
                {
                    value = value + static_cast<double>(column[c][z0]) * (wxy[c] * wz0);
                    value = value + static_cast<double>(column[c][z1]) * (wxy[c] * wz1);
                }
                o[k] = static_cast<float>(value);
            }
        }
    }

    // Points [b, e) into out[0, e − b), in parallel by blocks of points.
    void evaluate(std::int64_t b, std::int64_t e, float* out) const
    {
        tbb::parallel_for(tbb::blocked_range<std::int64_t>(b, e, 16384),
                          [&](const tbb::blocked_range<std::int64_t>& range)
                          {
                              float* o = out + (range.begin() - b);
                              if (f.values().dtype() == DType::float32)
                              {
                                  evaluate_rows(f.values().values<float>().data(), range.begin(),
                                                range.end(), o);
                              }
                              else
                              {
                                  evaluate_rows(f.values().values<double>().data(), range.begin(),
                                                range.end(), o);
                              }
                          });
    }
};

} // namespace

RegularGridInterpolator::RegularGridInterpolator(std::array<std::vector<std::int32_t>, 3> grid,
                                                 NdArray values)
    : grid_(std::move(grid))
{
    detail::check_array3d(values);
    // Dimension by dimension, its order before its length.
    for (std::size_t d = 0; d < 3; ++d)
    {
        if (std::adjacent_find(grid_[d].begin(), grid_[d].end(), std::greater_equal<>()) !=
            grid_[d].end())
        {
            throw_not_ascending(d);
        }
        check_axis_length(static_cast<std::int64_t>(grid_[d].size()), values.shape()[d], d);
    }
    values_ = values.dtype() == DType::float32 || values.dtype() == DType::float64
                  ? std::move(values)
                  : values.astype(DType::float64);
}

NdArray RegularGridInterpolator::operator()(const NdArray& pts) const
{
    if (pts.ndim() != 2 || pts.shape()[1] != 3)
    {
        throw ValueError("points must be of shape (n, 3), not " + shape_text(pts.shape()));
    }
    const std::span<const std::int32_t> p = pts.values<std::int32_t>();
    const std::int64_t n = pts.shape()[0];
    std::vector<Cell> cells(static_cast<std::size_t>(3 * n));
    for (int d = 0; d < 3; ++d)
    {
        for (std::int64_t i = 0; i < n; ++i)
        {
            const auto at = static_cast<std::size_t>(3 * i + d);
            if (!locate(grid_[static_cast<std::size_t>(d)], p[at], cells[at]))
            {
                throw_outside(d);
            }
        }
    }
    NdArray out = NdArray::uninitialized(DType::float64, {n});
    double* o = out.values<double>().data();
    const std::int64_t ny = values_.shape()[1];
    const std::int64_t nz = values_.shape()[2];
    for (std::int64_t i = 0; i < n; ++i)
    {
        const Cell* c = &cells[static_cast<std::size_t>(3 * i)];
        o[i] = values_.dtype() == DType::float32
                   ? blend(values_.values<float>().data(), ny, nz, c[0], c[1], c[2])
                   : blend(values_.values<double>().data(), ny, nz, c[0], c[1], c[2]);
    }
    return out;
}

NdArray rspCube_RGI(const NdArray& array3d, const DictVidx& dict_vidx,
                    const DictVidx& dict_vidx_new, std::int64_t nptsCap)
{
    if (nptsCap < 1)
    {
        throw ValueError("nptsCap must be at least 1, not " + std::to_string(nptsCap));
    }
    myprint("$$Interpolation Start @", now());
    const DictVidx& v = dict_vidx;
    const std::array<std::int64_t, 3> old_counts = {detail::whole_count(v.IL_AMNT, "IL_AMNT"),
                                                    detail::whole_count(v.XL_AMNT, "XL_AMNT"),
                                                    detail::whole_count(v.DP_AMNT, "DP_AMNT")};
    detail::check_array3d(array3d);
    const double ends[3][2] = {
        {v.IL_FRST, v.IL_LAST}, {v.XL_FRST, v.XL_LAST}, {v.DP_FRST, v.DP_LAST}};
    Axes old_axes;
    for (std::size_t d = 0; d < 3; ++d)
    {
        // An axis that does not match the array is never built, so that a count far beyond the
        // array allocates nothing; its order is still reported before its length, as the
        // interpolator does.
        if (old_counts[d] != array3d.shape()[d])
        {
            if (!axis_ascends(ends[d][0], ends[d][1], old_counts[d]))
            {
                throw_not_ascending(d);
            }
            check_axis_length(old_counts[d], array3d.shape()[d], d);
        }
        old_axes[d] = line_axis(ends[d][0], ends[d][1], old_counts[d]);
        if (std::adjacent_find(old_axes[d].begin(), old_axes[d].end(), std::greater_equal<>()) !=
            old_axes[d].end())
        {
            throw_not_ascending(d);
        }
    }
    const RegularGridInterpolator f(std::move(old_axes), array3d);
    const DictVidx& n = dict_vidx_new;
    const std::array<std::int64_t, 3> counts = {detail::whole_count(n.IL_AMNT, "IL_AMNT"),
                                                detail::whole_count(n.XL_AMNT, "XL_AMNT"),
                                                detail::whole_count(n.DP_AMNT, "DP_AMNT")};
    const std::int64_t npts = detail::point_count(counts);
    const Axes new_axes = {line_axis(n.IL_FRST, n.IL_LAST, counts[0]),
                           line_axis(n.XL_FRST, n.XL_LAST, counts[1]),
                           line_axis(n.DP_FRST, n.DP_LAST, counts[2])};
    myprint("Number of points to interpolate =", npts);
    GridPlan plan{f,
                  {axis_cells(f.grid()[0], new_axes[0]), axis_cells(f.grid()[1], new_axes[1]),
                   axis_cells(f.grid()[2], new_axes[2])},
                  counts[1],
                  counts[2]};
    detail::check_output_fits(counts[0], counts[1], counts[2]);
    NdArray out =
        NdArray::uninitialized_for_parallel_fill(DType::float32, {counts[0], counts[1], counts[2]});
    float* o = out.values<float>().data();
    if (npts < nptsCap)
    {
        plan.check_bounds(0, npts);
        plan.evaluate(0, npts, o);
    }
    else
    {
        const std::int64_t nsplit =
            trunc_to_int64(static_cast<double>(npts) / static_cast<double>(nptsCap)) + 1;
        myprint(fmt::format("So many points - Split to {} parts", nsplit));
        const std::int64_t q = npts / nsplit;
        const std::int64_t r = npts % nsplit;
        std::int64_t b = 0;
        for (std::int64_t i = 0; i < nsplit; ++i)
        {
            myprint(fmt::format("Interpolating part {} of {}", i, nsplit));
            const std::int64_t e = b + q + (i < r ? 1 : 0);
            plan.check_bounds(b, e);
            plan.evaluate(b, e, o + b);
            b = e;
        }
    }
    myprint("Number of points interpolated =", npts);
    myprint("$$Interpolation Ended @", now());
    return out;
}

NdArray rspSlab(std::int64_t i, const NdArray& xv, const NdArray& yv, const NdArray& zv,
                const RegularGridInterpolator& f)
{
    myprint("Interpolating", i);
    const std::int64_t n = xv.size();
    for (const NdArray* col : {&yv, &zv})
    {
        if (col->size() != n)
        {
            throw ValueError("could not broadcast input array from shape (" +
                             std::to_string(col->size()) + ",) into shape (" + std::to_string(n) +
                             ",)");
        }
    }
    NdArray pts = NdArray::zeros(DType::int32, {n, 3});
    std::span<std::int32_t> p = pts.values<std::int32_t>();
    const NdArray* cols[3] = {&xv, &yv, &zv};
    for (std::size_t c = 0; c < 3; ++c)
    {
        const NdArray col = cols[c]->astype(DType::int32);
        const std::span<const std::int32_t> v = col.values<std::int32_t>();
        for (std::size_t k = 0; k < v.size(); ++k)
        {
            p[3 * k + c] = v[k];
        }
    }
    return f(pts);
}

} // namespace tavik::gocube::resample
