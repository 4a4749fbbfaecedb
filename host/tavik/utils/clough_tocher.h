// The piecewise-cubic, continuously differentiable (C1) interpolant of Clough–Tocher type over
// a 2-D Delaunay triangulation: vertex gradients estimated globally over the triangulation,
// then cubic Bézier patches on the three sub-triangles of each triangle.
#pragma once

#include "tavik/core/default_init.h"
#include "tavik/utils/delaunay2d.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tavik::utils::clough_tocher
{

/// Vertex gradients of one set of values.
struct Gradients
{
    /// d/dx and d/dy per input index (2 N, interleaved); 0 at points that are no vertex.
    std::vector<double> xy;
    /// Sweeps made; `converged` is false when the last allowed sweep still changed a gradient
    /// by more than the tolerance (the gradients are then the last sweep's).
    int sweeps = 0;
    bool converged = false;
};

/// The interpolant's geometry over one triangulation, shared by every set of values. It keeps
/// a reference to `tri`, which must outlive it. Read-only after construction: `value` may run
/// on many threads at once.
class CloughTocher
{
public:
    explicit CloughTocher(const delaunay2d::Delaunay2d& tri);

    /// Gradients that make the interpolant as smooth as possible: each sweep gives every vertex,
    /// in input index order, the gradient that minimises the integrated squared second
    /// derivative along its edges with its neighbours' gradients held (Gauss–Seidel). From
    /// 8192 vertexes on, a sweep runs over blocks of 1024 consecutive vertexes on many threads
    /// (even blocks, then odd ones; a neighbour in another block of the same kind is read as it
    /// stood before the sweep); the result does not depend on the thread count. Stops
    /// when no gradient changed by more than `tolerance` (relative to the gradient where that
    /// is larger than 1) or after `max_sweeps` sweeps. `values` holds one value per input
    /// index (N); only the values of vertexes are read. A vertex whose value is not finite
    /// keeps a zero gradient and its neighbours leave their edges to it out, so that it
    /// spoils only the triangles at it.
    Gradients estimate_gradients(std::span<const double> values, int max_sweeps = 400,
                                 double tolerance = 1e-6) const;

    /// The interpolant in triangle `simplex` at the point of barycentric coordinates `b` (in
    /// the order of the triangle's row in `simplices`), from the vertex `values` and their
    /// gradients `grad` (as from estimate_gradients).
    double value(std::int64_t simplex, const std::array<double, 3>& b,
                 std::span<const double> values, std::span<const double> grad) const;

private:
    // Per vertex: the edge offsets, weights and the inverse normal matrix (needs the
    // neighbour lists). Per triangle: the cross-boundary factors.
    void vertex_factors();
    void edge_factors();

    const delaunay2d::Delaunay2d& tri_;
    // Vertex adjacency in compressed rows and, per directed edge, the offset to the neighbour
    // and 1 / length³.
    std::vector<std::int64_t> indptr_;
    delaunay2d::Delaunay2d::Indexes indices_;
    // The tables below are filled in parallel, every element once: they are not zeroed first,
    // so that their pages come present on the threads that fill them.
    using Reals = std::vector<double, DefaultInitAllocator<double>>;
    Reals edge_dx_;
    Reals edge_dy_;
    Reals edge_w_;
    // Per vertex the inverse of the 2 × 2 normal matrix: (a, b, d) of [[a, b], [b, d]].
    Reals q_inverse_;
    // Per triangle and edge the factor that makes the cross-boundary derivative linear along
    // the edge, from the centroid of the neighbour across it (-1/2 on the hull).
    Reals g_;
};

} // namespace tavik::utils::clough_tocher
