// Resampling by trilinear interpolation at fractional array positions, edges extended by their
// values.
//
// The nodes of the new grid are the product of three axes, so the position, the two
// neighbouring input indexes and the two weights of every node are worked out once per axis;
// no per-point coordinate array exists. What is kept identical to evaluating the points one by
// one: each axis position is computed in float64 and held as float32 (the engine's coordinate
// type) before it is used; a position is clamped to [0, n − 1] on its axis; the neighbours are
// ⌊c⌋ and ⌊c⌋ + 1 with the weights 1 − t and 1 − (1 − t), t = c − ⌊c⌋ (each weight one less the
// node's distance, as scipy.ndimage.map_coordinates computes its order-1 spline weights); every
// output value blends the same eight input values with the same float64 weights, in float64,
// rounded to float32 at the end.
// What differs: the blend is grouped per axis (inline and crossline first, once for every input
// depth sample of the row, then depth), so a value may differ from a point-by-point float64 sum
// in the last bits of the float64 sum, which the float32 rounding almost always hides. A
// position on an input node (weights 0 and 1) gives that node's value exactly, and a midway
// position the correctly rounded mean.
#include "tavik/gocube/resample.h"
#include "tavik/gocube/resample/resample_p.h"

#include "tavik/core/checked.h"
#include "tavik/core/stamps.h"
#include "tavik/utils/print_overload.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace tavik::gocube::resample
{
namespace
{

using detail::linspace;
using detail::whole_count;
using utils::print_overload::myprint;

constexpr const char* k_axis_names[3] = {"inline", "crossline", "depth"};

// Input neighbours and weights of the new nodes of one axis.
struct AxisTable
{
    std::vector<std::int64_t> lo, hi;
    std::vector<double> w0, w1;
};

// The fractional end positions and the node count of one new axis.
struct AxisSpan
{
    double pc1 = 0, pc2 = 0;
    std::int64_t count = 0;
};

AxisSpan axis_span(double frst_in, double ncrt_in, double frst_new, double last_new,
                   double amnt_new, const char* amnt_key)
{
    const double pc1 = checked_fdiv(frst_new - frst_in, ncrt_in);
    const double pc2 = checked_fdiv(last_new - frst_in, ncrt_in);
    return {pc1, pc2, whole_count(amnt_new, amnt_key)};
}

// The array positions of the new nodes of one axis, as float32.
std::vector<float> axis_positions(const AxisSpan& span)
{
    const std::vector<double> v = linspace(span.pc1, span.pc2, span.count);
    std::vector<float> out(v.size());
    constexpr double k_max = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        // Beyond float32's range the position is an infinity (taken at the edge), as a float32
        // cast gives it.
        out[k] = v[k] > k_max    ? std::numeric_limits<float>::infinity()
                 : v[k] < -k_max ? -std::numeric_limits<float>::infinity()
                                 : static_cast<float>(v[k]);
    }
    return out;
}

AxisTable axis_table(const std::vector<float>& positions, std::int64_t n, int axis)
{
    AxisTable t;
    const std::size_t m = positions.size();
    t.lo.resize(m);
    t.hi.resize(m);
    t.w0.resize(m);
    t.w1.resize(m);
    for (std::size_t k = 0; k < m; ++k)
    {
        const double c = positions[k];
        if (std::isnan(c))
        {
            throw ValueError(std::string("the new index gives no array position on the ") +
                             k_axis_names[axis] + " axis (not a number)");
        }
        std::int64_t lo = 0;
        std::int64_t hi = 0;
        double w = 0;
        if (c >= static_cast<double>(n - 1))
        {
            lo = hi = n - 1;
        }
        else if (c > 0)
        {
            lo = static_cast<std::int64_t>(std::floor(c)); // 0 <= c < n - 1: in range
            hi = lo + 1;
            w = c - static_cast<double>(lo);
        }
        t.lo[k] = lo;
        t.hi[k] = hi;
        // The upper weight is 1 − (1 − t): one less its distance from the node, as the lower
        // weight is. For a fraction below 2^-53 the upper node then adds nothing.
        t.w0[k] = 1.0 - w;
        t.w1[k] = 1.0 - t.w0[k];
    }
    return t;
}

struct MapPlan
{
    NdArray a32;
    std::array<std::int64_t, 3> counts{};
    std::int64_t npts = 0;
    AxisTable x, y, z;
    std::int64_t kmin = 0, kspan = 0; // input depth samples any new depth node touches
};

MapPlan begin_map(const NdArray& array3d, const DictVidx& v, const DictVidx& n)
{
    myprint("$$Interpolation Start @", now());
    const AxisSpan sx = axis_span(v.IL_FRST, v.IL_NCRT, n.IL_FRST, n.IL_LAST, n.IL_AMNT, "IL_AMNT");
    const AxisSpan sy = axis_span(v.XL_FRST, v.XL_NCRT, n.XL_FRST, n.XL_LAST, n.XL_AMNT, "XL_AMNT");
    const AxisSpan sz = axis_span(v.DP_FRST, v.DP_NCRT, n.DP_FRST, n.DP_LAST, n.DP_AMNT, "DP_AMNT");
    MapPlan p;
    p.counts = {sx.count, sy.count, sz.count};
    // Sizes are checked before any node is allocated.
    p.npts = detail::point_count(p.counts);
    const std::vector<float> xs = axis_positions(sx);
    const std::vector<float> ys = axis_positions(sy);
    const std::vector<float> zs = axis_positions(sz);
    myprint("Number of points to interpolate =", p.npts);
    detail::check_array3d(array3d);
    const Shape& s = array3d.shape();
    if (p.npts > 0 && (s[0] == 0 || s[1] == 0 || s[2] == 0))
    {
        throw ValueError("cannot interpolate in an array of shape " + shape_text(s));
    }
    p.a32 = array3d.dtype() == DType::float32 ? array3d : array3d.astype(DType::float32);
    if (p.npts == 0)
    {
        return p;
    }
    p.x = axis_table(xs, s[0], 0);
    p.y = axis_table(ys, s[1], 1);
    p.z = axis_table(zs, s[2], 2);
    p.kmin = *std::min_element(p.z.lo.begin(), p.z.lo.end());
    p.kspan = *std::max_element(p.z.hi.begin(), p.z.hi.end()) - p.kmin + 1;
    return p;
}

// Output rows [row_begin, row_end) (row = new inline × new crossline) into `out`, which points
// at the first value of `row_begin`.
void map_rows(const MapPlan& p, std::int64_t row_begin, std::int64_t row_end, float* out)
{
    const float* a = p.a32.values<float>().data();
    const std::int64_t ny_in = p.a32.shape()[1];
    const std::int64_t nz_in = p.a32.shape()[2];
    const std::int64_t ny = p.counts[1];
    const std::int64_t nz = p.counts[2];
    std::vector<double> q(static_cast<std::size_t>(p.kspan));
    std::vector<std::int64_t> zlo(static_cast<std::size_t>(nz));
    std::vector<std::int64_t> zhi(static_cast<std::size_t>(nz));
    for (std::int64_t k = 0; k < nz; ++k)
    {
        zlo[static_cast<std::size_t>(k)] = p.z.lo[static_cast<std::size_t>(k)] - p.kmin;
        zhi[static_cast<std::size_t>(k)] = p.z.hi[static_cast<std::size_t>(k)] - p.kmin;
    }
    for (std::int64_t r = row_begin; r < row_end; ++r)
    {
        const auto i = static_cast<std::size_t>(r / ny);
        const auto j = static_cast<std::size_t>(r % ny);
        const float* p00 = a + (p.x.lo[i] * ny_in + p.y.lo[j]) * nz_in + p.kmin;
        const float* p01 = a + (p.x.lo[i] * ny_in + p.y.hi[j]) * nz_in + p.kmin;
        const float* p10 = a + (p.x.hi[i] * ny_in + p.y.lo[j]) * nz_in + p.kmin;
        const float* p11 = a + (p.x.hi[i] * ny_in + p.y.hi[j]) * nz_in + p.kmin;
        const double wx0 = p.x.w0[i], wx1 = p.x.w1[i], wy0 = p.y.w0[j], wy1 = p.y.w1[j];
        double* qd = q.data();
        for (std::int64_t k = 0; k < p.kspan; ++k)
        {
            qd[k] = (static_cast<double>(p00[k]) * wy0 + static_cast<double>(p01[k]) * wy1) * wx0 +
                    (static_cast<double>(p10[k]) * wy0 + static_cast<double>(p11[k]) * wy1) * wx1;
        }
        float* o = out + (r - row_begin) * nz;
        const double* zw0 = p.z.w0.data();
        const double* zw1 = p.z.w1.data();
        for (std::int64_t k = 0; k < nz; ++k)
        {
            o[k] = static_cast<float>(qd[zlo[static_cast<std::size_t>(k)]] * zw0[k] +
                                      qd[zhi[static_cast<std::size_t>(k)]] * zw1[k]);
        }
    }
}

// Rows [row_begin, row_end) in parallel; each task writes its own rows, so the values do not
// depend on how the rows are shared out.
void map_rows_parallel(const MapPlan& p, std::int64_t row_begin, std::int64_t row_end, float* out)
{
    const std::int64_t grain =
        std::max<std::int64_t>(1, 16384 / std::max<std::int64_t>(1, p.counts[2]));
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(row_begin, row_end, grain),
                      [&](const tbb::blocked_range<std::int64_t>& range)
                      {
                          map_rows(p, range.begin(), range.end(),
                                   out + (range.begin() - row_begin) * p.counts[2]);
                      });
}

} // namespace

NdArray rspCube_Map(const NdArray& array3d, const DictVidx& dict_vidx,
                    const DictVidx& dict_vidx_new)
{
    const MapPlan p = begin_map(array3d, dict_vidx, dict_vidx_new);
    detail::check_output_fits(p.counts[0], p.counts[1], p.counts[2]);
    NdArray out = NdArray::uninitialized_for_parallel_fill(DType::float32,
                                                           {p.counts[0], p.counts[1], p.counts[2]});
    if (p.npts > 0)
    {
        map_rows_parallel(p, 0, p.counts[0] * p.counts[1], out.values<float>().data());
    }
    myprint("Number of points interpolated =", out.size());
    myprint("$$Interpolation Ended @", now());
    return out;
}

void rspCube_Map_slabs(const NdArray& array3d, const DictVidx& dict_vidx,
                       const DictVidx& dict_vidx_new, std::int64_t slab_points,
                       const std::function<void(std::int64_t, const NdArray&)>& sink)
{
    if (slab_points < 1)
    {
        throw ValueError("slab_points must be at least 1, not " + std::to_string(slab_points));
    }
    const MapPlan p = begin_map(array3d, dict_vidx, dict_vidx_new);
    const std::int64_t per_inline = p.counts[1] * p.counts[2];
    const std::int64_t inlines =
        per_inline == 0 ? std::max<std::int64_t>(p.counts[0], 1)
                        : std::clamp<std::int64_t>(slab_points / per_inline, 1, p.counts[0]);
    const std::int64_t nslab = p.counts[0] == 0 ? 1 : (p.counts[0] + inlines - 1) / inlines;
    if (nslab > 1)
    {
        myprint(fmt::format("So many points - Split to {} parts", nslab));
    }
    detail::check_output_fits(std::min(inlines, p.counts[0]), p.counts[1], p.counts[2]);
    NdArray buf = NdArray::uninitialized(
        DType::float32, {std::min(inlines, p.counts[0]), p.counts[1], p.counts[2]});
    std::int64_t done = 0;
    for (std::int64_t s = 0; s < nslab; ++s)
    {
        if (nslab > 1)
        {
            myprint(fmt::format("Interpolating part {} of {}", s, nslab));
        }
        const std::int64_t i0 = s * inlines;
        const std::int64_t i1 = std::min(i0 + inlines, p.counts[0]);
        NdArray slab = buf.slice_rows(0, i1 - i0);
        if (p.npts > 0)
        {
            map_rows_parallel(p, i0 * p.counts[1], i1 * p.counts[1], slab.values<float>().data());
        }
        sink(i0, slab);
        done += slab.size();
    }
    myprint("Number of points interpolated =", done);
    myprint("$$Interpolation Ended @", now());
}

} // namespace tavik::gocube::resample
