#include "tavik/utils/delaunay2d.h"

#include "tavik/core/default_init.h"
#include "tavik/core/error.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_data_structure_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

namespace tavik::utils::delaunay2d
{

namespace
{

// Exact predicates: whether a point lies inside, on an edge or outside is decided exactly, so
// a node on a shared edge is never lost between two triangles.
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<std::int64_t, Kernel>;
using FaceBase = CGAL::Triangulation_face_base_with_info_2<std::int64_t, Kernel>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Triangulation = CGAL::Delaunay_triangulation_2<Kernel, Tds>;
using CgalPoint = Kernel::Point_2;
using FaceHandle = Triangulation::Face_handle;
using VertexHandle = Triangulation::Vertex_handle;

std::vector<double> read_points(const NdArray& points)
{
    if (points.ndim() != 2 || points.shape()[1] != 2 || points.dtype() == DType::text)
    {
        throw ValueError("cannot triangulate: points must be a numeric (N, 2) array, not " +
                         points.dtype_name() + " " + shape_text(points.shape()));
    }
    NdArray as_double = points.astype(DType::float64);
    std::span<const double> values = as_double.values<double>();
    for (std::size_t k = 0; k < values.size(); ++k)
    {
        if (!std::isfinite(values[k]))
        {
            throw ValueError("cannot triangulate: point " + std::to_string(k / 2) +
                             " is not finite");
        }
    }
    return {values.begin(), values.end()};
}

} // namespace

namespace
{

// lowest_index_at_position; with `only_if_shared`, nothing when no two points share a position,
// which the filling of the table tells without the second pass.
std::optional<std::vector<std::int64_t>> lowest_index(std::span<const double> xy,
                                                      bool only_if_shared)
{
    const auto n = static_cast<std::int64_t>(xy.size() / 2);
    // An open-addressing table keyed by position, filled from every core: each slot keeps the
    // lowest index at its position (an atomic minimum), so the result does not depend on the
    // order in which threads meet the points. Positions compare as numbers: -0 and +0 are one.
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(n))
    {
        size *= 2;
    }
    const std::size_t mask = size - 1;
    std::vector<std::int64_t, DefaultInitAllocator<std::int64_t>> table(size);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, size, 1 << 16),
                      [&](const tbb::blocked_range<std::size_t>& r)
                      {
                          std::fill(table.begin() + static_cast<std::ptrdiff_t>(r.begin()),
                                    table.begin() + static_cast<std::ptrdiff_t>(r.end()), -1);
                      });
    const auto same_position = [&](std::int64_t a, std::int64_t b)
    {
        return xy[2 * a] == xy[2 * b] && xy[2 * a + 1] == xy[2 * b + 1];
    };
    const auto first_slot = [&](std::int64_t i)
    {
        const std::uint64_t x = std::bit_cast<std::uint64_t>(xy[2 * i] + 0.0);
        const std::uint64_t y = std::bit_cast<std::uint64_t>(xy[2 * i + 1] + 0.0);
        // Every bit of both coordinates reaches the low bits that pick the slot: whole numbers
        // (points on a lattice) have dozens of trailing zero bits, which a plain product keeps
        // in the low bits, so that their slots would crowd together.
        const auto mix = [](std::uint64_t z)
        {
            z ^= z >> 33;
            z *= 0xFF51AFD7ED558CCDULL;
            z ^= z >> 33;
            z *= 0xC4CEB9FE1A85EC53ULL;
            z ^= z >> 33;
            return z;
        };
        return static_cast<std::size_t>(mix(x ^ mix(y + 0x9E3779B97F4A7C15ULL))) & mask;
    };
    using Range = tbb::blocked_range<std::int64_t>;
    // The number of positions: the slots taken.
    const std::int64_t positions = tbb::parallel_reduce(
        Range(0, n, 1 << 12), std::int64_t{0},
        [&](const Range& r, std::int64_t taken)
        {
            for (std::int64_t i = r.begin(); i != r.end(); ++i)
            {
                for (std::size_t s = first_slot(i);; s = (s + 1) & mask)
                {
                    std::atomic_ref slot(table[s]);
                    std::int64_t held = slot.load(std::memory_order_relaxed);
                    if (held < 0 && slot.compare_exchange_strong(held, i))
                    {
                        ++taken;
                        break;
                    }
                    if (!same_position(held, i))
                    {
                        continue;
                    }
                    while (i < held && !slot.compare_exchange_weak(held, i))
                    {
                    }
                    break;
                }
            }
            return taken;
        },
        std::plus<>());
    if (only_if_shared && positions == n)
    {
        return std::nullopt;
    }
    std::vector<std::int64_t> rep(static_cast<std::size_t>(n));
    tbb::parallel_for(Range(0, n, 1 << 12),
                      [&](const Range& r)
                      {
                          for (std::int64_t i = r.begin(); i != r.end(); ++i)
                          {
                              std::size_t s = first_slot(i);
                              while (!same_position(table[s], i))
                              {
                                  s = (s + 1) & mask;
                              }
                              rep[i] = table[s];
                          }
                      });
    return rep;
}

} // namespace

std::vector<std::int64_t> lowest_index_at_position(std::span<const double> xy)
{
    return *lowest_index(xy, false);
}

std::optional<std::vector<std::int64_t>> lowest_index_if_shared(std::span<const double> xy)
{
    return lowest_index(xy, true);
}

struct Delaunay2d::Impl
{
    Triangulation tri;
    NdArray points;
    NdArray simplices;
    NdArray neighbors;
    std::vector<FaceHandle> faces;
    // A finite triangle at each vertex (-1 for an input point that is no vertex): the hint
    // for the search after a nearest-vertex query.
    std::vector<std::int64_t> vertex_face;
    std::vector<std::int64_t> representative;

    std::int64_t finite_face_at(VertexHandle v) const
    {
        return vertex_face[v->info()];
    }

    // The triangle holding (x, y) and its face (-1 and no face outside the hull).
    std::pair<std::int64_t, FaceHandle> locate(double x, double y, std::int64_t hint) const
    {
        if (!std::isfinite(x) || !std::isfinite(y))
        {
            return {-1, FaceHandle()};
        }
        Triangulation::Locate_type lt;
        int li = 0;
        const FaceHandle f = tri.locate(CgalPoint(x, y), lt, li, hint_face(hint));
        std::int64_t t = -1;
        switch (lt)
        {
        case Triangulation::FACE:
            return {f->info(), f};
        case Triangulation::EDGE:
            // On a hull edge the search may answer with the outer (infinite) side.
            t = tri.is_infinite(f) ? f->neighbor(li)->info() : f->info();
            break;
        case Triangulation::VERTEX:
            t = tri.is_infinite(f) ? finite_face_at(f->vertex(li)) : f->info();
            break;
        default:
            return {-1, FaceHandle()};
        }
        return {t, faces[static_cast<std::size_t>(t)]};
    }

    FaceHandle hint_face(std::int64_t hint) const
    {
        if (hint >= 0 && hint < static_cast<std::int64_t>(faces.size()))
        {
            return faces[static_cast<std::size_t>(hint)];
        }
        return FaceHandle();
    }
};

Delaunay2d::Delaunay2d(const NdArray& points)
    : impl_(std::make_unique<Impl>())
{
    std::vector<double> xy = read_points(points);
    const std::int64_t n = static_cast<std::int64_t>(xy.size() / 2);
    impl_->points = NdArray::from_values(xy, {n, 2});

    std::vector<CgalPoint> cgal_points(static_cast<std::size_t>(n));
    std::vector<std::size_t> order(static_cast<std::size_t>(n));
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, n, 1 << 14),
                      [&](const tbb::blocked_range<std::int64_t>& r)
                      {
                          for (std::int64_t i = r.begin(); i != r.end(); ++i)
                          {
                              cgal_points[i] = CgalPoint(xy[2 * i], xy[2 * i + 1]);
                              order[i] = static_cast<std::size_t>(i);
                          }
                      });
    // The points are inserted along a space-filling curve, each located from the vertex before
    // it: the order CGAL gives a range of points, with the sorting shared out over the cores.
    using SortTraits =
        CGAL::Spatial_sort_traits_adapter_2<Kernel, CGAL::Pointer_property_map<CgalPoint>::type>;
    CGAL::spatial_sort<CGAL::Parallel_if_available_tag>(
        order.begin(), order.end(), SortTraits(CGAL::make_property_map(cgal_points)));
    Triangulation& tri = impl_->tri;
    FaceHandle hint;
    for (const std::size_t i : order)
    {
        const VertexHandle v = tri.insert(cgal_points[i], hint);
        v->info() = static_cast<std::int64_t>(i);
        hint = v->face();
    }
    const auto distinct = static_cast<std::int64_t>(tri.number_of_vertices());
    if (distinct < n)
    {
        // A point at the position of an earlier one is no new vertex, and which index the
        // vertex kept depends on the insertion order: name it by its lowest index.
        impl_->representative = lowest_index_at_position(xy);
        for (VertexHandle v : tri.finite_vertex_handles())
        {
            v->info() = impl_->representative[v->info()];
        }
    }
    else
    {
        impl_->representative.resize(static_cast<std::size_t>(n));
        std::iota(impl_->representative.begin(), impl_->representative.end(), std::int64_t{0});
    }
    if (distinct < 3)
    {
        throw ValueError("cannot triangulate: fewer than three distinct points (" +
                         std::to_string(distinct) + ")");
    }
    if (tri.dimension() < 2)
    {
        throw ValueError("cannot triangulate: all " + std::to_string(distinct) +
                         " distinct points lie on one straight line");
    }

    const std::int64_t m = static_cast<std::int64_t>(tri.number_of_faces());
    impl_->faces.reserve(static_cast<std::size_t>(m));
    std::int64_t index = 0;
    for (auto f = tri.all_faces_begin(); f != tri.all_faces_end(); ++f)
    {
        f->info() = -1;
    }
    for (FaceHandle f : tri.finite_face_handles())
    {
        f->info() = index++;
        impl_->faces.push_back(f);
    }
    impl_->simplices = NdArray::uninitialized(DType::int64, {m, 3});
    impl_->neighbors = NdArray::uninitialized(DType::int64, {m, 3});
    std::span<std::int64_t> sim = impl_->simplices.values<std::int64_t>();
    std::span<std::int64_t> nbr = impl_->neighbors.values<std::int64_t>();
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, m, 1 << 13),
                      [&](const tbb::blocked_range<std::int64_t>& r)
                      {
                          for (std::int64_t t = r.begin(); t != r.end(); ++t)
                          {
                              FaceHandle f = impl_->faces[static_cast<std::size_t>(t)];
                              for (int k = 0; k < 3; ++k)
                              {
                                  sim[3 * t + k] = f->vertex(k)->info();
                                  nbr[3 * t + k] = f->neighbor(k)->info();
                              }
                          }
                      });
    impl_->vertex_face.assign(static_cast<std::size_t>(n), -1);
    for (std::int64_t t = 0; t < m; ++t)
    {
        for (int k = 0; k < 3; ++k)
        {
            impl_->vertex_face[sim[3 * t + k]] = t;
        }
    }
}

Delaunay2d::~Delaunay2d() = default;
Delaunay2d::Delaunay2d(Delaunay2d&&) noexcept = default;
Delaunay2d& Delaunay2d::operator=(Delaunay2d&&) noexcept = default;

std::int64_t Delaunay2d::n_points() const noexcept
{
    return impl_->points.rows();
}

std::int64_t Delaunay2d::n_simplices() const noexcept
{
    return impl_->simplices.rows();
}

const NdArray& Delaunay2d::points() const noexcept
{
    return impl_->points;
}

const NdArray& Delaunay2d::simplices() const noexcept
{
    return impl_->simplices;
}

const NdArray& Delaunay2d::neighbors() const noexcept
{
    return impl_->neighbors;
}

const std::vector<std::int64_t>& Delaunay2d::representative() const noexcept
{
    return impl_->representative;
}

namespace
{

// Barycentric coordinates of (x, y) in the triangle of corners a, b, c: the weights of a and b
// and the rest for c. The one formula for both ways of reading the corners.
std::array<double, 3> weights_in(double ax, double ay, double bx, double by, double cx, double cy,
                                 double x, double y)
{
    const double ux = ax - cx, uy = ay - cy;
    const double vx = bx - cx, vy = by - cy;
    const double dx = x - cx, dy = y - cy;
    const double det = ux * vy - vx * uy;
    const double l0 = (vy * dx - vx * dy) / det;
    const double l1 = (ux * dy - uy * dx) / det;
    return {l0, l1, 1.0 - l0 - l1};
}

} // namespace

std::int64_t Delaunay2d::find_simplex(double x, double y, std::int64_t hint) const
{
    return impl_->locate(x, y, hint).first;
}

std::int64_t Delaunay2d::find_simplex(double x, double y, std::int64_t hint,
                                      std::array<double, 3>& weights) const
{
    const auto [t, f] = impl_->locate(x, y, hint);
    if (t >= 0)
    {
        const CgalPoint& a = f->vertex(0)->point();
        const CgalPoint& b = f->vertex(1)->point();
        const CgalPoint& c = f->vertex(2)->point();
        weights = weights_in(a.x(), a.y(), b.x(), b.y(), c.x(), c.y(), x, y);
    }
    return t;
}

NdArray Delaunay2d::find_simplex(const NdArray& points) const
{
    if (points.ndim() != 2 || points.shape()[1] != 2 || points.dtype() == DType::text)
    {
        throw ValueError("cannot locate points: they must be a numeric (K, 2) array, not " +
                         points.dtype_name() + " " + shape_text(points.shape()));
    }
    NdArray as_double = points.astype(DType::float64);
    std::span<const double> xy = as_double.values<double>();
    NdArray out = NdArray::uninitialized(DType::int64, {points.rows()});
    std::span<std::int64_t> idx = out.values<std::int64_t>();
    std::int64_t hint = -1;
    for (std::int64_t k = 0; k < points.rows(); ++k)
    {
        idx[k] = find_simplex(xy[2 * k], xy[2 * k + 1], hint);
        if (idx[k] >= 0)
        {
            hint = idx[k];
        }
    }
    return out;
}

std::array<double, 3> Delaunay2d::barycentric(std::int64_t simplex, double x, double y) const
{
    if (simplex < 0 || simplex >= n_simplices())
    {
        throw IndexError("triangle " + std::to_string(simplex) + " is out of range for " +
                         std::to_string(n_simplices()) + " triangles");
    }
    std::span<const std::int64_t> sim = impl_->simplices.values<std::int64_t>();
    std::span<const double> p = impl_->points.values<double>();
    const std::int64_t a = sim[3 * simplex], b = sim[3 * simplex + 1], c = sim[3 * simplex + 2];
    return weights_in(p[2 * a], p[2 * a + 1], p[2 * b], p[2 * b + 1], p[2 * c], p[2 * c + 1], x, y);
}

std::array<std::int64_t, 2> Delaunay2d::nearest_vertex_with_hint(double x, double y,
                                                                 std::int64_t hint) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        throw ValueError("cannot find the nearest vertex of a point that is not finite");
    }
    VertexHandle v = impl_->tri.nearest_vertex(CgalPoint(x, y), impl_->hint_face(hint));
    return {v->info(), impl_->vertex_face[v->info()]};
}

std::int64_t Delaunay2d::nearest_vertex(double x, double y, std::int64_t hint) const
{
    return nearest_vertex_with_hint(x, y, hint)[0];
}

void Delaunay2d::vertex_neighbors(std::vector<std::int64_t>& indptr, Indexes& indices) const
{
    const std::int64_t n = n_points();
    const std::int64_t m = n_simplices();
    const std::int64_t* sim = impl_->simplices.values<std::int64_t>().data();
    const std::int64_t* nbr = impl_->neighbors.values<std::int64_t>().data();
    // Each edge once: from the triangle with the lower index, or from its only triangle on the
    // hull. Edge k of a triangle joins its vertexes k + 1 and k + 2. A vertex lists its
    // neighbours in the order of the edges (triangle, then edge) that name them.
    const auto each_edge = [&](std::int64_t t0, std::int64_t t1, auto visit)
    {
        for (std::int64_t t = t0; t < t1; ++t)
        {
            for (int k = 0; k < 3; ++k)
            {
                if (nbr[3 * t + k] < 0 || nbr[3 * t + k] > t)
                {
                    visit(sim[3 * t + (k + 1) % 3], sim[3 * t + (k + 2) % 3]);
                }
            }
        }
    };
    indptr.assign(static_cast<std::size_t>(n + 1), 0);
    // The triangles are cut into blocks, one per thread; each block counts its edges per vertex,
    // so that every block knows where its edges go and writes them in the same order as one
    // pass over all triangles would: the lists do not depend on the number of blocks. The
    // counts take blocks x N integers.
    constexpr std::int64_t k_count_bytes = std::int64_t{64} << 20;
    const std::int64_t blocks = std::clamp<std::int64_t>(
        std::min<std::int64_t>(tbb::this_task_arena::max_concurrency(),
                               k_count_bytes / (4 * std::max<std::int64_t>(n, 1))),
        1, m / 4096 + 1);
    const auto block_range = [&](std::int64_t k)
    {
        return std::pair{m * k / blocks, m * (k + 1) / blocks};
    };
    // at[k * n + v]: first the count of block k's edges at v, then where they start.
    std::vector<std::int32_t, DefaultInitAllocator<std::int32_t>> at(
        static_cast<std::size_t>(blocks * n));
    tbb::parallel_for(std::int64_t{0}, blocks,
                      [&](std::int64_t k)
                      {
                          std::int32_t* count = at.data() + k * n;
                          std::fill(count, count + n, 0);
                          const auto [t0, t1] = block_range(k);
                          each_edge(t0, t1,
                                    [&](std::int64_t a, std::int64_t b)
                                    {
                                        ++count[a];
                                        ++count[b];
                                    });
                      });
    // Per stretch of vertexes, block after block: the counts become offsets inside each
    // vertex's list (32 bits suffice: a vertex has fewer neighbours than that) and the totals
    // its length.
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, n, 1 << 12),
                      [&](const tbb::blocked_range<std::int64_t>& r)
                      {
                          for (std::int64_t v = r.begin(); v != r.end(); ++v)
                          {
                              indptr[v + 1] = 0;
                          }
                          for (std::int64_t k = 0; k < blocks; ++k)
                          {
                              std::int32_t* row = at.data() + k * n;
                              for (std::int64_t v = r.begin(); v != r.end(); ++v)
                              {
                                  const std::int32_t c = row[v];
                                  row[v] = static_cast<std::int32_t>(indptr[v + 1]);
                                  indptr[v + 1] += c;
                              }
                          }
                      });
    std::partial_sum(indptr.begin(), indptr.end(), indptr.begin());
    indices.resize(static_cast<std::size_t>(indptr.back()));
    tbb::parallel_for(std::int64_t{0}, blocks,
                      [&](std::int64_t k)
                      {
                          std::int32_t* next = at.data() + k * n;
                          const auto [t0, t1] = block_range(k);
                          each_edge(t0, t1,
                                    [&](std::int64_t a, std::int64_t b)
                                    {
                                        indices[indptr[a] + next[a]++] = b;
                                        indices[indptr[b] + next[b]++] = a;
                                    });
                      });
}

} // namespace tavik::utils::delaunay2d
