#include "tavik/utils/griddata.h"

#include "tavik/core/default_init.h"
#include "tavik/core/error.h"
#include "tavik/utils/logger.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tavik::utils::griddata
{

using delaunay2d::Delaunay2d;
using logger::logger;

Method method_from_text(std::string_view text)
{
    if (text == "nearest")
    {
        return Method::nearest;
    }
    if (text == "linear")
    {
        return Method::linear;
    }
    if (text == "cubic")
    {
        return Method::cubic;
    }
    throw ValueError("Unknown interpolation method '" + std::string(text) +
                     "' for 2 dimensional data");
}

namespace
{

// Runs `row(i, out_row)` for every grid row. Each row is one independent walk (its first node
// searched without a hint), so the result does not depend on how rows meet threads.
template <class RowFn>
NdArray for_each_row(std::int64_t nx, std::int64_t ny, RowFn row)
{
    NdArray out = NdArray::uninitialized_for_parallel_fill(DType::float64, {nx, ny});
    double* data = out.values<double>().data();
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, nx),
                      [&](const tbb::blocked_range<std::int64_t>& rows)
                      {
                          for (std::int64_t i = rows.begin(); i != rows.end(); ++i)
                          {
                              row(i, data + i * ny);
                          }
                      });
    return out;
}

// Runs `value(t, barycentric)` at every node that lies in a triangle t; a node outside the hull
// takes `fill_value`. Each row walks from node to node, the last triangle found as the hint.
template <class ValueFn>
NdArray for_each_located_node(const Delaunay2d& tri, std::span<const double> xi,
                              std::span<const double> yi, double fill_value, ValueFn value)
{
    const auto ny = static_cast<std::int64_t>(yi.size());
    return for_each_row(static_cast<std::int64_t>(xi.size()), ny,
                        [&](std::int64_t i, double* out)
                        {
                            std::int64_t hint = -1;
                            std::array<double, 3> b{};
                            for (std::int64_t j = 0; j < ny; ++j)
                            {
                                const std::int64_t t = tri.find_simplex(xi[i], yi[j], hint, b);
                                if (t < 0)
                                {
                                    out[j] = fill_value;
                                    continue;
                                }
                                hint = t;
                                out[j] = value(t, b);
                            }
                        });
}

// The triangle of every node (-1 outside the hull) into `out` (xi.size() x yi.size()), each row
// one walk as in for_each_located_node.
void locate_rows(const Delaunay2d& tri, std::span<const double> xi, std::span<const double> yi,
                 std::int64_t* out)
{
    const auto ny = static_cast<std::int64_t>(yi.size());
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, static_cast<std::int64_t>(xi.size())),
                      [&](const tbb::blocked_range<std::int64_t>& rows)
                      {
                          for (std::int64_t i = rows.begin(); i != rows.end(); ++i)
                          {
                              std::int64_t hint = -1;
                              for (std::int64_t j = 0; j < ny; ++j)
                              {
                                  const std::int64_t t = tri.find_simplex(xi[i], yi[j], hint);
                                  out[i * ny + j] = t;
                                  hint = t < 0 ? hint : t;
                              }
                          }
                      });
}

// `a` as float64: itself (shared, not copied) when it is float64 already.
NdArray as_float64(const NdArray& a)
{
    return a.dtype() == DType::float64 ? a : a.astype(DType::float64);
}

} // namespace

// A k-d tree over the distinct positions, each named by its lowest input index. Every part of
// the points is split at its median along the wider side of its box until a part holds at most
// k_leaf points; the parts of a node are the ranges [b, m) and [m, e) of `order`, m = b + (e - b) /
// 2, and its children are nodes 2k + 1 and 2k + 2. Large parts are split on several cores; each
// part is split by one task, so the tree does not depend on the thread count.
struct NearestPoint
{
    static constexpr std::int64_t k_leaf = 16;
    // Parts of more points than this are split on every core (select_in_parallel).
    static constexpr std::int64_t k_parallel_select = 1 << 17;
    // A point with its input index, moved about as a whole so that the splitting and the
    // searching read memory in order.
    struct Entry
    {
        double c[2];
        std::int64_t i;
    };
    // Left unset when made: the points are written into it on every core.
    std::vector<Entry, DefaultInitAllocator<Entry>> order;
    std::vector<Entry, DefaultInitAllocator<Entry>> scratch; // while the tree is built
    std::vector<double> split;
    std::vector<std::uint8_t> axis;

    explicit NearestPoint(const NdArray& points)
    {
        const NdArray p64 = as_float64(points);
        const std::span<const double> xy = p64.values<double>();
        using Range = tbb::blocked_range<std::int64_t>;
        const auto coordinates = static_cast<std::int64_t>(xy.size());
        // The first coordinate that is not finite, whatever the thread count.
        const std::int64_t bad = tbb::parallel_reduce(
            Range(0, coordinates, 1 << 15), coordinates,
            [&](const Range& r, std::int64_t first)
            {
                for (std::int64_t k = r.begin(); k < r.end() && k < first; ++k)
                {
                    if (!std::isfinite(xy[k]))
                    {
                        return k;
                    }
                }
                return first;
            },
            [](std::int64_t a, std::int64_t b)
            {
                return std::min(a, b);
            });
        if (bad < coordinates)
        {
            throw ValueError("cannot interpolate: point " + std::to_string(bad / 2) +
                             " is not finite");
        }
        // Each point with a position of its own, or else the lowest index at each position.
        const std::optional<std::vector<std::int64_t>> shared =
            delaunay2d::lowest_index_if_shared(xy);
        const auto n = static_cast<std::int64_t>(xy.size() / 2);
        const std::int64_t distinct =
            !shared ? n
                    : tbb::parallel_reduce(
                          Range(0, n, 1 << 14), std::int64_t{0},
                          [&](const Range& r, std::int64_t count)
                          {
                              for (std::int64_t i = r.begin(); i != r.end(); ++i)
                              {
                                  count += (*shared)[static_cast<std::size_t>(i)] == i ? 1 : 0;
                              }
                              return count;
                          },
                          std::plus<>());
        order.resize(static_cast<std::size_t>(distinct));
        if (distinct == n)
        {
            tbb::parallel_for(Range(0, n, 1 << 14),
                              [&](const Range& r)
                              {
                                  for (std::int64_t i = r.begin(); i != r.end(); ++i)
                                  {
                                      order[i] = {{xy[2 * i], xy[2 * i + 1]}, i};
                                  }
                              });
        }
        else
        {
            std::size_t k = 0;
            const std::vector<std::int64_t>& rep = *shared;
            for (std::int64_t i = 0; i < n; ++i)
            {
                if (rep[static_cast<std::size_t>(i)] == i)
                {
                    order[k++] = {{xy[2 * i], xy[2 * i + 1]}, i};
                }
            }
        }
        using Box = std::array<double, 4>; // lowest x, lowest y, highest x, highest y
        const double inf = std::numeric_limits<double>::infinity();
        const Box box = tbb::parallel_reduce(
            Range(0, distinct, 1 << 14), Box{inf, inf, -inf, -inf},
            [&](const Range& r, Box b)
            {
                for (std::int64_t k = r.begin(); k != r.end(); ++k)
                {
                    for (int a = 0; a < 2; ++a)
                    {
                        b[a] = std::min(b[a], order[k].c[a]);
                        b[2 + a] = std::max(b[2 + a], order[k].c[a]);
                    }
                }
                return b;
            },
            [](const Box& p, const Box& q)
            {
                return Box{std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[2], q[2]),
                           std::max(p[3], q[3])};
            });
        std::size_t nodes = 2;
        for (std::int64_t size = distinct; size > k_leaf; size = (size + 1) / 2)
        {
            nodes *= 2;
        }
        split.resize(nodes);
        axis.resize(nodes);
        const std::array<double, 2> lo = {box[0], box[1]};
        const std::array<double, 2> hi = {box[2], box[3]};
        if (distinct > k_parallel_select)
        {
            scratch.resize(static_cast<std::size_t>(distinct));
        }
        build(0, 0, static_cast<std::int64_t>(order.size()), lo, hi);
        scratch = {};
    }

    // Puts the point of rank m - b of part [b, e) at m, those before it in [b, m) and those after
    // it in (m, e), as nth_element does, on every core: the part is cut at two points of a
    // sample on either side of the rank, the points of each side are moved together (block by
    // block in order, through `scratch`, so that the order does not depend on the thread count),
    // and only the points between the two are left to nth_element.
    template <class Less>
    void select_in_parallel(std::int64_t b, std::int64_t m, std::int64_t e, const Less& less)
    {
        constexpr std::int64_t k_sample = 2048;
        constexpr std::int64_t k_margin = 96;
        constexpr std::int64_t k_block = 1 << 14;
        const std::int64_t n = e - b;
        Entry* part = order.data() + b;
        std::vector<Entry> sample(static_cast<std::size_t>(k_sample));
        for (std::int64_t s = 0; s < k_sample; ++s)
        {
            sample[static_cast<std::size_t>(s)] = part[s * n / k_sample];
        }
        std::sort(sample.begin(), sample.end(), less);
        const std::int64_t rank = (m - b) * k_sample / n;
        const Entry low =
            sample[static_cast<std::size_t>(std::max<std::int64_t>(0, rank - k_margin))];
        const Entry high =
            sample[static_cast<std::size_t>(std::min(k_sample - 1, rank + k_margin))];
        // Side 0: before `low`; side 2: after `high`; side 1: between (both included).
        const auto side = [&](const Entry& p)
        {
            return less(p, low) ? 0 : less(high, p) ? 2 : 1;
        };
        const std::int64_t blocks = (n + k_block - 1) / k_block;
        std::vector<std::array<std::int64_t, 3>> count(static_cast<std::size_t>(blocks));
        tbb::parallel_for(std::int64_t{0}, blocks,
                          [&](std::int64_t k)
                          {
                              std::array<std::int64_t, 3> c{0, 0, 0};
                              for (std::int64_t j = k * k_block; j < std::min(n, (k + 1) * k_block);
                                   ++j)
                              {
                                  ++c[static_cast<std::size_t>(side(part[j]))];
                              }
                              count[static_cast<std::size_t>(k)] = c;
                          });
        std::array<std::int64_t, 3> total{0, 0, 0};
        for (const auto& c : count)
        {
            for (std::size_t s = 0; s < 3; ++s)
            {
                total[s] += c[s];
            }
        }
        if (m - b < total[0] || m - b >= total[0] + total[1])
        {
            // The sample missed the rank (a rare draw): the plain way.
            std::nth_element(part, order.data() + m, part + n, less);
            return;
        }
        // Where each block's points of each side go.
        std::array<std::int64_t, 3> next{0, total[0], total[0] + total[1]};
        for (auto& c : count)
        {
            for (std::size_t s = 0; s < 3; ++s)
            {
                const std::int64_t here = c[s];
                c[s] = next[s];
                next[s] += here;
            }
        }
        Entry* moved = scratch.data() + b;
        tbb::parallel_for(std::int64_t{0}, blocks,
                          [&](std::int64_t k)
                          {
                              std::array<std::int64_t, 3> to = count[static_cast<std::size_t>(k)];
                              for (std::int64_t j = k * k_block; j < std::min(n, (k + 1) * k_block);
                                   ++j)
                              {
                                  moved[to[static_cast<std::size_t>(side(part[j]))]++] = part[j];
                              }
                          });
        tbb::parallel_for(std::int64_t{0}, blocks,
                          [&](std::int64_t k)
                          {
                              std::copy(moved + k * k_block, moved + std::min(n, (k + 1) * k_block),
                                        part + k * k_block);
                          });
        std::nth_element(part + total[0], order.data() + m, part + total[0] + total[1], less);
    }

    // Splits part [b, e) of node `node`, whose points lie in the box [lo, hi].
    void build(std::size_t node, std::int64_t b, std::int64_t e, std::array<double, 2> lo,
               std::array<double, 2> hi)
    {
        if (e - b <= k_leaf)
        {
            return;
        }
        const int a = hi[1] - lo[1] > hi[0] - lo[0] ? 1 : 0;
        const std::int64_t m = b + (e - b) / 2;
        const auto less = [a](const Entry& p, const Entry& q)
        {
            return p.c[a] < q.c[a] || (p.c[a] == q.c[a] && p.i < q.i);
        };
        if (e - b > k_parallel_select)
        {
            select_in_parallel(b, m, e, less);
        }
        else
        {
            std::nth_element(order.begin() + b, order.begin() + m, order.begin() + e, less);
        }
        axis[node] = static_cast<std::uint8_t>(a);
        split[node] = order[m].c[a];
        const auto left = [&]
        {
            std::array<double, 2> top = hi;
            top[a] = split[node];
            build(2 * node + 1, b, m, lo, top);
        };
        const auto right = [&]
        {
            std::array<double, 2> bottom = lo;
            bottom[a] = split[node];
            build(2 * node + 2, m, e, bottom, hi);
        };
        if (e - b > (1 << 15))
        {
            tbb::parallel_invoke(left, right);
        }
        else
        {
            left();
            right();
        }
    }

    // Points in [b, m) lie at or below the split, those in [m, e) at or above it: the far part
    // is searched only when it may hold a point as near as the best so far (equally near too,
    // so that of points at one distance the lowest index wins, whatever the tree's shape).
    void search(std::size_t node, std::int64_t b, std::int64_t e, double x, double y, double& best,
                std::int64_t& found) const
    {
        if (e - b <= k_leaf)
        {
            for (std::int64_t k = b; k < e; ++k)
            {
                const Entry& p = order[k];
                const double dx = p.c[0] - x, dy = p.c[1] - y;
                const double d = dx * dx + dy * dy;
                if (d < best || (d == best && p.i < found))
                {
                    best = d;
                    found = p.i;
                }
            }
            return;
        }
        const std::int64_t m = b + (e - b) / 2;
        const double diff = (axis[node] == 0 ? x : y) - split[node];
        if (diff < 0)
        {
            search(2 * node + 1, b, m, x, y, best, found);
            if (diff * diff <= best)
            {
                search(2 * node + 2, m, e, x, y, best, found);
            }
        }
        else
        {
            search(2 * node + 2, m, e, x, y, best, found);
            if (diff * diff <= best)
            {
                search(2 * node + 1, b, m, x, y, best, found);
            }
        }
    }

    std::int64_t index(double x, double y) const
    {
        double best = std::numeric_limits<double>::infinity();
        std::int64_t found = -1;
        search(0, 0, static_cast<std::int64_t>(order.size()), x, y, best, found);
        return found;
    }
};

ScatteredGrid::ScatteredGrid(NdArray points)
    : points_(std::move(points))
{
}

ScatteredGrid::~ScatteredGrid() = default;
ScatteredGrid::ScatteredGrid(ScatteredGrid&&) noexcept = default;
ScatteredGrid& ScatteredGrid::operator=(ScatteredGrid&&) noexcept = default;

const Delaunay2d& ScatteredGrid::triangulation()
{
    if (!tri_)
    {
        tri_ = std::make_unique<Delaunay2d>(points_);
    }
    return *tri_;
}

NdArray ScatteredGrid::interpolate(const NdArray& values, std::span<const double> xi,
                                   std::span<const double> yi, Method method, double fill_value)
{
    if (points_.ndim() != 2 || points_.shape()[1] != 2 || points_.dtype() == DType::text)
    {
        throw ValueError("cannot interpolate: points must be a numeric (N, 2) array, not " +
                         points_.dtype_name() + " " + shape_text(points_.shape()));
    }
    const std::int64_t n = points_.rows();
    if (n == 0)
    {
        throw ValueError("cannot interpolate: no points");
    }
    if (values.size() != n || values.rows() != n)
    {
        throw ValueError("cannot interpolate: " + shape_text(values.shape()) + " values for " +
                         std::to_string(n) + " points");
    }
    const NdArray v64 = as_float64(values);
    const std::span<const double> v = v64.values<double>();
    const auto nx = static_cast<std::int64_t>(xi.size());
    const auto ny = static_cast<std::int64_t>(yi.size());

    if (method == Method::nearest)
    {
        if (!nearest_)
        {
            nearest_ = std::make_unique<NearestPoint>(points_);
        }
        const NearestPoint& nearest = *nearest_;
        return for_each_row(nx, ny,
                            [&](std::int64_t i, double* out)
                            {
                                for (std::int64_t j = 0; j < ny; ++j)
                                {
                                    out[j] = v[nearest.index(xi[i], yi[j])];
                                }
                            });
    }
    const Delaunay2d& tri = triangulation();
    const auto sim = tri.simplices().values<std::int64_t>();
    if (method == Method::linear)
    {
        return for_each_located_node(tri, xi, yi, fill_value,
                                     [&](std::int64_t t, const std::array<double, 3>& b)
                                     {
                                         return b[0] * v[sim[3 * t]] + b[1] * v[sim[3 * t + 1]] +
                                                b[2] * v[sim[3 * t + 2]];
                                     });
    }
    if (!cubic_)
    {
        cubic_ = std::make_unique<clough_tocher::CloughTocher>(tri);
    }
    const clough_tocher::CloughTocher& cubic = *cubic_;
    // The gradients and the nodes' triangles side by side, each parallel in itself: the
    // threads that wait between the gradients' sweeps locate nodes meanwhile.
    clough_tocher::Gradients grad;
    std::vector<std::int64_t, DefaultInitAllocator<std::int64_t>> located(
        static_cast<std::size_t>(nx * ny));
    tbb::parallel_invoke(
        [&]
        {
            grad = cubic.estimate_gradients(v);
        },
        [&]
        {
            locate_rows(tri, xi, yi, located.data());
        });
    if (!grad.converged)
    {
        logger.warning("Gradient estimation did not converge, the results may be inaccurate");
    }
    return for_each_row(nx, ny,
                        [&](std::int64_t i, double* out)
                        {
                            const std::int64_t* row = located.data() + i * ny;
                            for (std::int64_t j = 0; j < ny; ++j)
                            {
                                const std::int64_t t = row[j];
                                out[j] = t < 0 ? fill_value
                                               : cubic.value(t, tri.barycentric(t, xi[i], yi[j]), v,
                                                             grad.xy);
                            }
                        });
}

} // namespace tavik::utils::griddata
