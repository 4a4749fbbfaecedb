// The 2-D Delaunay triangulation of scattered points in a plane: its triangle list, point
// location, barycentric coordinates and nearest vertex. The gridding of surfaces and the tsurf's
// triangulation stand on it.
#pragma once

#include "tavik/core/default_init.h"
#include "tavik/core/ndarray.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tavik::utils::delaunay2d
{

/// For each of the N points (x, y interleaved in `xy`), the lowest index of a point at the same
/// position (its own index unless an earlier point is there).
std::vector<std::int64_t> lowest_index_at_position(std::span<const double> xy);

/// The same when some of the points share a position; nothing when every point has a position of
/// its own (each its own lowest index), which takes half the time to tell.
std::optional<std::vector<std::int64_t>> lowest_index_if_shared(std::span<const double> xy);

/// A Delaunay triangulation of N points (x, y). Triangles and vertexes are named by indexes of
/// the input rows, so values given per input point stay attached.
///
/// Points at one position: the triangulation has one vertex per position, represented by the
/// lowest input index at that position (`representative`); the other indexes at that position
/// appear in no triangle.
///
/// Read-only after construction: every query may run on many threads at once.
class Delaunay2d
{
public:
    /// Index lists that are filled in full after they are sized (their elements are not
    /// zeroed first).
    using Indexes = std::vector<std::int64_t, DefaultInitAllocator<std::int64_t>>;

    /// Triangulates the rows of `points`, a numeric (N, 2) array (read as float64). Throws
    /// ValueError "cannot triangulate: ..." for another shape, a coordinate that is not finite,
    /// fewer than three distinct positions, or all positions on one straight line.
    explicit Delaunay2d(const NdArray& points);
    ~Delaunay2d();
    Delaunay2d(Delaunay2d&&) noexcept;
    Delaunay2d& operator=(Delaunay2d&&) noexcept;
    Delaunay2d(const Delaunay2d&) = delete;
    Delaunay2d& operator=(const Delaunay2d&) = delete;

    /// Number of input points N.
    std::int64_t n_points() const noexcept;
    /// Number of triangles M.
    std::int64_t n_simplices() const noexcept;
    /// The input points as float64 (N, 2).
    const NdArray& points() const noexcept;
    /// The triangles: int64 (M, 3) input indexes, each row counter-clockwise.
    const NdArray& simplices() const noexcept;
    /// The triangles beside each triangle: int64 (M, 3); column k is the triangle across the
    /// edge opposite vertex k, -1 on the convex hull.
    const NdArray& neighbors() const noexcept;
    /// For input index i, the input index of the vertex at its position (i itself unless an
    /// earlier point has that position).
    const std::vector<std::int64_t>& representative() const noexcept;

    /// The triangle holding (x, y): its row in `simplices`, or -1 outside the convex hull. A
    /// point on an edge or a vertex belongs to one of its triangles. `hint` (a triangle index,
    /// typically the previous result; -1 for none) starts the search near it, which makes a
    /// walk over neighbouring points fast.
    std::int64_t find_simplex(double x, double y, std::int64_t hint = -1) const;
    /// find_simplex with the barycentric coordinates of (x, y) in the triangle found, the same
    /// as `barycentric` gives (unset when the triangle is -1). Cheaper than the two calls: the
    /// corners are read where the search has just been.
    std::int64_t find_simplex(double x, double y, std::int64_t hint,
                              std::array<double, 3>& weights) const;
    /// find_simplex for each row of a numeric (K, 2) array: int64 (K,). Throws ValueError for
    /// another shape.
    NdArray find_simplex(const NdArray& points) const;

    /// Barycentric coordinates of (x, y) in triangle `simplex`, weights of its three vertexes
    /// in the order of its row in `simplices`; they sum to 1. Throws IndexError for a triangle
    /// index out of range.
    std::array<double, 3> barycentric(std::int64_t simplex, double x, double y) const;

    /// The input index (a representative) of the vertex nearest to (x, y) by straight-line
    /// distance. `hint` as in find_simplex.
    std::int64_t nearest_vertex(double x, double y, std::int64_t hint = -1) const;
    /// The triangle the last nearest-vertex search ended in, usable as the next hint; the
    /// pair is (vertex input index, triangle index).
    std::array<std::int64_t, 2> nearest_vertex_with_hint(double x, double y,
                                                         std::int64_t hint = -1) const;

    /// For each representative vertex, its neighbour vertexes along triangle edges, as input
    /// indexes: the neighbours of vertex i are `indices[indptr[i] .. indptr[i + 1])`; a point
    /// that is no vertex has none. indptr has N + 1 entries.
    void vertex_neighbors(std::vector<std::int64_t>& indptr, Indexes& indices) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavik::utils::delaunay2d
