/*
 * Interpolates values at scattered points onto the nodes of a grid, by nearest point, linearly
 * within triangles, or with a cubic Clough-Tocher surface. ScatteredGrid::interpolate checks its
 * input, builds the search structure that the method needs on first use, and keeps it for later
 * calls, since it depends on the points and not on the values. The grid rows are then filled in
 * parallel, with the shared structures only read. Because the kept structures are set without a
 * lock, calls on one ScatteredGrid must not overlap.
 */
#include "tavik/utils/griddata.h"

#include "tavik/core/default_init.h"
#include "tavik/core/error.h"
#include "tavik/utils/logger.h"

#include <CGAL/Orthogonal_k_neighbor_search.h>
#include <CGAL/Search_traits_2.h>
#include <CGAL/Search_traits_adapter.h>
#include <CGAL/Simple_cartesian.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <cmath>
#include <string>
#include <vector>

namespace tavik::utils::griddata
{

using delaunay2d::Delaunay2d;
using logger::logger;

// The match is exact and case-sensitive: "linear" is accepted, "Linear" throws.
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

using KdKernel = CGAL::Simple_cartesian<double>;
using KdPoint = KdKernel::Point_2;

// The tree holds point indexes; this map gives their positions.
struct IndexToPoint
{
    using key_type = std::int64_t;
    using value_type = KdPoint;
    using reference = const KdPoint&;
    using category = boost::readable_property_map_tag;
    // Not owned: the vector must outlive every tree and distance object that carries this map, and
    // stay at the same address.
    const std::vector<KdPoint>* points = nullptr;

    // CGAL's search traits find this function by argument-dependent lookup; the returned reference
    // points into the vector, so no point is copied.
    friend reference get(const IndexToPoint& map, key_type i)
    {
        return (*map.points)[static_cast<std::size_t>(i)];
    }
};

using KdTraits =
    CGAL::Search_traits_adapter<std::int64_t, IndexToPoint, CGAL::Search_traits_2<KdKernel>>;
using KdSearch = CGAL::Orthogonal_k_neighbor_search<KdTraits>;

// Points per leaf of the k-d tree: larger than the library's ten, which makes the tree quicker to
// build for a search that costs a few comparisons more.
constexpr unsigned k_bucket_size = 32;

// Runs `row(i, out_row)` for every grid row. Each row is one independent walk (its first node
// searched without a hint), so the result does not depend on how rows meet threads.
template <class RowFn>
NdArray for_each_row(std::int64_t nx, std::int64_t ny, RowFn row)
{
    // The elements start out unset, so `row` must write all ny values of its row.
    NdArray out = NdArray::uninitialized_for_parallel_fill(DType::float64, {nx, ny});
    double* data = out.values<double>().data();
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, nx),
                      [&](const tbb::blocked_range<std::int64_t>& rows)
                      {
                          for (std::int64_t i = rows.begin(); i != rows.end(); ++i)
                          {
                              // Row i starts at element i * ny (with ny = 4, row 2 covers elements
                              // 8 to 11), so the threads write to separate ranges and need no
                              // lock.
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
                            for (std::int64_t j = 0; j < ny; ++j)
                            {
                                const std::int64_t t = tri.find_simplex(xi[i], yi[j], hint);
                                if (t < 0)
                                {
                                    out[j] = fill_value;
                                    // Leaves `hint` at the last triangle found, so a row that
                                    // leaves the hull and enters it again resumes from there
                                    // instead of searching without a hint.
                                    continue;
                                }
                                hint = t;
                                out[j] = value(t, tri.barycentric(t, xi[i], yi[j]));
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
                                  // The -1 of a node outside the hull is stored too; the cubic
                                  // pass reads it as the sign to use the fill value.
                                  out[i * ny + j] = t;
                                  hint = t < 0 ? hint : t;
                              }
                          }
                      });
}

} // namespace

// A k-d tree over the distinct positions, each named by its lowest input index.
struct NearestPoint
{
    // One entry per input point, duplicates included, so an input index addresses it directly. The
    // tree's traits keep a pointer to this member, so a NearestPoint must not be moved or copied
    // once built; ScatteredGrid holds it by pointer, which keeps its address fixed.
    std::vector<KdPoint> positions;
    std::unique_ptr<KdSearch::Tree> tree;

    // Builds in a fixed order: finite check, duplicate removal, positions, tree. The positions
    // must be complete before the tree is built, because the build reads them through
    // IndexToPoint.
    explicit NearestPoint(const NdArray& points)
    {
        const NdArray p64 = points.astype(DType::float64);
        const auto xy = p64.values<double>();
        for (std::size_t k = 0; k < xy.size(); ++k)
        {
            if (!std::isfinite(xy[k]))
            {
                // x and y are interleaved, so k / 2 is the point's row: k = 7 is the y of point 3.
                throw ValueError("cannot interpolate: point " + std::to_string(k / 2) +
                                 " is not finite");
            }
        }
        const std::vector<std::int64_t> rep = delaunay2d::lowest_index_at_position(xy);
        const auto n = static_cast<std::int64_t>(rep.size());
        positions.resize(rep.size());
        tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, n, 1 << 14),
                          [&](const tbb::blocked_range<std::int64_t>& r)
                          {
                              for (std::int64_t i = r.begin(); i != r.end(); ++i)
                              {
                                  positions[i] = KdPoint(xy[2 * i], xy[2 * i + 1]);
                              }
                          });
        std::vector<std::int64_t> distinct;
        distinct.reserve(rep.size());
        for (std::int64_t i = 0; i < n; ++i)
        {
            // A point is kept only when it is the first at its position: rep {0, 1, 0} gives
            // distinct {0, 1}, and point 2 is never returned by a search.
            if (rep[i] == i)
            {
                distinct.push_back(i);
            }
        }
        tree = std::make_unique<KdSearch::Tree>(distinct.begin(), distinct.end(),
                                                KdSearch::Tree::Splitter(k_bucket_size),
                                                KdTraits(IndexToPoint{&positions}));
        // Built now, so that the searches afterwards only read it and may run in parallel.
        tree->template build<CGAL::Parallel_if_available_tag>();
    }

    // Returns the input index of the point nearest to (x, y).
    std::int64_t index(double x, double y) const
    {
        // Asks for one neighbour with an error bound of 0.0, which makes the search exact; `true`
        // selects the nearest rather than the farthest.
        KdSearch search(*tree, KdPoint(x, y), 1, 0.0, true,
                        KdSearch::Distance(IndexToPoint{&positions}));
        // Dereferencing begin() needs a tree with at least one point, which interpolate ensures by
        // refusing an empty point array first.
        return search.begin()->first;
    }
};

// Only stores the points; their shape and type are checked in interpolate, and their coordinates
// when a search structure is built.
ScatteredGrid::ScatteredGrid(NdArray points)
    : points_(std::move(points))
{
}

// Defaulted here, below the definition of NearestPoint, because destroying the owned object needs
// the complete type.
ScatteredGrid::~ScatteredGrid() = default;
ScatteredGrid::ScatteredGrid(ScatteredGrid&&) noexcept = default;
ScatteredGrid& ScatteredGrid::operator=(ScatteredGrid&&) noexcept = default;

// Triangulates on the first call and returns the same object afterwards. If the construction
// throws, tri_ stays empty and the next call tries again.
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
    // The axis count is tested first, so that shape()[1] is read only when there is a second axis.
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
    // Both tests are needed: for 5 points, a (5, 2) array has the right rows but 10 elements, and
    // a (1, 5) array has 5 elements but one row. A (5, 1) array passes.
    if (values.size() != n || values.rows() != n)
    {
        throw ValueError("cannot interpolate: " + shape_text(values.shape()) + " values for " +
                         std::to_string(n) + " points");
    }
    const NdArray v64 = values.astype(DType::float64);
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
                                    // Every node has a nearest point, so fill_value plays no part
                                    // in this method. Where points share a position, the value of
                                    // the lowest index is used.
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
                                         // Weighted mean of the corner values: weights 0.5, 0.25,
                                         // 0.25 on values 10, 20, 40 give 5 + 5 + 10 = 20. Corners
                                         // are representative indexes, so the values of later
                                         // points at the same position are not read.
                                         return b[0] * v[sim[3 * t]] + b[1] * v[sim[3 * t + 1]] +
                                                b[2] * v[sim[3 * t + 2]];
                                     });
    }
    // Built from the triangulation alone, so further calls with other values reuse it and only
    // estimate new gradients.
    if (!cubic_)
    {
        cubic_ = std::make_unique<clough_tocher::CloughTocher>(tri);
    }
    const clough_tocher::CloughTocher& cubic = *cubic_;
    // The gradients are one sweep after another in vertex order, on one thread; the other
    // threads locate the nodes in their triangles meanwhile.
    clough_tocher::Gradients grad;
    // The elements are not zeroed; locate_rows writes every one before the last pass reads them.
    std::vector<std::int64_t, DefaultInitAllocator<std::int64_t>> located(
        static_cast<std::size_t>(nx * ny));
    // Returns only when both tasks have ended, so `grad` and `located` are complete below. Each
    // task writes its own variable and only reads the triangulation, so they need no lock.
    tbb::parallel_invoke(
        [&]
        {
            grad = cubic.estimate_gradients(v);
        },
        [&]
        {
            locate_rows(tri, xi, yi, located.data());
        });
    // Failing to converge is not an error: the gradients reached so far are still used for the
    // surface.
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
                                // The sign must be tested before the call, since barycentric
                                // throws IndexError for a triangle index of -1.
                                out[j] = t < 0 ? fill_value
                                               : cubic.value(t, tri.barycentric(t, xi[i], yi[j]), v,
                                                             grad.xy);
                            }
                        });
}

} // namespace tavik::utils::griddata
