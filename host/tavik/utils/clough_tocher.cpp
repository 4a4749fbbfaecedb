/*
 * Interpolates values at the points of a Delaunay triangulation by a smooth piecewise cubic
 * surface. The constructor works out what depends on the points alone, so one object serves many
 * sets of values. For each set, `estimate_gradients` finds a gradient per point by repeated
 * sweeps, and `value` then combines the values and those gradients into the cubic of one triangle.
 * The gradients passed to `value` have to come from the same values, stored as x, y pairs in point
 * order.
 */
#include "tavik/utils/clough_tocher.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace tavik::utils::clough_tocher
{

// Prepares two things: per vertex, its edges and the inverse of its 2 × 2 gradient system; per
// triangle side, the factor in `g_` that `value` uses to join neighbours smoothly. Each parallel
// task writes only the slots of its own vertex or triangle, so the tasks need no locks.
CloughTocher::CloughTocher(const delaunay2d::Delaunay2d& tri)
    : tri_(tri)
{
    tri.vertex_neighbors(indptr_, indices_);
    const std::int64_t n = tri.n_points();
    const auto p = tri.points().values<double>();
    edge_dx_.resize(indices_.size());
    edge_dy_.resize(indices_.size());
    edge_w_.resize(indices_.size());
    q_inverse_.resize(static_cast<std::size_t>(3 * n));
    tbb::parallel_for(std::int64_t{0}, n,
                      [&](std::int64_t i)
                      {
                          // The system is the sum over the edges of 4 w e eᵀ with w = 1 / length³,
                          // so short edges count most. It is symmetric, hence three numbers
                          // instead of four.
                          double q0 = 0, q1 = 0, q3 = 0;
                          for (std::int64_t e = indptr_[i]; e < indptr_[i + 1]; ++e)
                          {
                              const std::int64_t j = indices_[e];
                              const double ex = p[2 * j] - p[2 * i];
                              const double ey = p[2 * j + 1] - p[2 * i + 1];
                              const double length = std::sqrt(ex * ex + ey * ey);
                              const double w = 1.0 / (length * length * length);
                              edge_dx_[e] = ex;
                              edge_dy_[e] = ey;
                              edge_w_[e] = w;
                              q0 += 4 * ex * ex * w;
                              q1 += 4 * ex * ey * w;
                              q3 += 4 * ey * ey * w;
                          }
                          if (indptr_[i + 1] > indptr_[i])
                          {
                              const double det = q0 * q3 - q1 * q1;
                              // Stored as xx, xy, yy. Neighbours at offsets (1, 0) and (0, 1) give
                              // q0 = q3 = 4 and q1 = 0, so the inverse is 0.25, 0, 0.25.
                              q_inverse_[3 * i] = q3 / det;
                              q_inverse_[3 * i + 1] = -q1 / det;
                              q_inverse_[3 * i + 2] = q0 / det;
                          }
                          else
                          {
                              // A vertex that no triangle uses has no edges and would divide by a
                              // zero determinant.
                              q_inverse_[3 * i] = q_inverse_[3 * i + 1] = q_inverse_[3 * i + 2] = 0;
                          }
                      });

    const std::int64_t m = tri.n_simplices();
    const auto sim = tri.simplices().values<std::int64_t>();
    const auto nbr = tri.neighbors().values<std::int64_t>();
    g_.resize(static_cast<std::size_t>(3 * m));
    tbb::parallel_for(std::int64_t{0}, m,
                      [&](std::int64_t t)
                      {
                          for (int k = 0; k < 3; ++k)
                          {
                              const std::int64_t other = nbr[3 * t + k];
                              if (other < 0)
                              {
                                  // On the hull: the derivative towards the centroid direction
                                  // instead.
                                  g_[3 * t + k] = -0.5;
                                  continue;
                              }
                              double cx = 0, cy = 0;
                              for (int v = 0; v < 3; ++v)
                              {
                                  cx += p[2 * sim[3 * other + v]];
                                  cy += p[2 * sim[3 * other + v] + 1];
                              }
                              const std::array<double, 3> c = tri.barycentric(t, cx / 3, cy / 3);
                              // Edge k lies opposite vertex k, between vertexes k + 1 and k + 2.
                              const double a = c[(k + 2) % 3];
                              const double b = c[(k + 1) % 3];
                              // The neighbour's centroid lies beyond edge k, so its weight for
                              // vertex k is negative and a + b exceeds 1; the denominator
                              // therefore stays below -1. If the two triangles form a
                              // parallelogram, a = b = 2/3 and the result is (4/3 + 2/3 - 1) / (2
                              // - 4) = -0.5, the same factor as on the hull.
                              g_[3 * t + k] = (2 * a + b - 1) / (2 - 3 * a - 3 * b);
                          }
                      });
}

// Solves for the gradients by Gauss-Seidel: each vertex in turn takes the gradient that bends the
// cubics along its edges least, with its neighbours' gradients held fixed. `values` needs one
// number per point. Sweeps stop once the largest change falls below `tolerance`, which has to be
// positive for that to happen, or after `max_sweeps`; the last gradients are returned either way,
// with `converged` telling which. With no sweeps at all, every gradient is zero.
Gradients CloughTocher::estimate_gradients(std::span<const double> values, int max_sweeps,
                                           double tolerance) const
{
    const std::int64_t n = tri_.n_points();
    Gradients out;
    out.xy.assign(static_cast<std::size_t>(2 * n), 0.0);
    double* g = out.xy.data();

    // A vertex without a finite value (a null) must not spoil the gradients of the whole
    // surface through the sweeps: its neighbours estimate theirs from their other edges, and
    // it keeps a zero gradient (the triangles at it give no number anyway, as with "linear").
    std::vector<char> finite;
    Reals q_local;
    const double* q_inverse = q_inverse_.data();
    if (!std::all_of(values.begin(), values.end(),
                     [](double f)
                     {
                         return std::isfinite(f);
                     }))
    {
        finite.resize(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i)
        {
            finite[i] = std::isfinite(values[i]) ? 1 : 0;
        }
        // Works on a copy because `q_inverse_` belongs to the points and serves other sets of
        // values. Only vertices with a null neighbour get a new inverse, built from the edges that
        // remain.
        q_local = q_inverse_;
        for (std::int64_t i = 0; i < n; ++i)
        {
            bool touched = false;
            double q0 = 0, q1 = 0, q3 = 0;
            for (std::int64_t e = indptr_[i]; e < indptr_[i + 1]; ++e)
            {
                if (!finite[indices_[e]])
                {
                    touched = true;
                    continue;
                }
                q0 += 4 * edge_dx_[e] * edge_dx_[e] * edge_w_[e];
                q1 += 4 * edge_dx_[e] * edge_dy_[e] * edge_w_[e];
                q3 += 4 * edge_dy_[e] * edge_dy_[e] * edge_w_[e];
            }
            if (!touched)
            {
                continue;
            }
            // Too few finite neighbours to fix a gradient: it stays zero.
            const double det = q0 * q3 - q1 * q1;
            // One remaining neighbour, or several on one line, cannot fix both components: a
            // single edge (1, 0) gives q0 = 4, q1 = q3 = 0 and a determinant of 0.
            const bool solvable = finite[i] && det > 0 && std::isfinite(det);
            q_local[3 * i] = solvable ? q3 / det : 0.0;
            q_local[3 * i + 1] = solvable ? -q1 / det : 0.0;
            q_local[3 * i + 2] = solvable ? q0 / det : 0.0;
        }
        q_inverse = q_local.data();
    }

    // Per directed edge what the sweeps read of it, side by side: the neighbour, the offset to
    // it, its weight, and 6 (f_i - f_j), which the values fix for all sweeps. An edge to a
    // vertex without a finite value is left out. The arithmetic is the sweep's own, so the
    // gradients are the same to the last bit.
    struct Edge
    {
        std::int64_t j;
        double ex, ey, w, c;
    };
    // Sized for the case without nulls. When edges are left out, the entries from ends[n] on are
    // neither written nor read.
    std::vector<Edge, DefaultInitAllocator<Edge>> edges(indices_.size());
    std::vector<std::int64_t, DefaultInitAllocator<std::int64_t>> ends(static_cast<std::size_t>(n) +
                                                                       1);
    {
        // Counts first, then the edges in place; every vertex's edges keep their order.
        std::vector<std::int64_t, DefaultInitAllocator<std::int64_t>> kept(
            static_cast<std::size_t>(n));
        tbb::parallel_for(std::int64_t{0}, n,
                          [&](std::int64_t i)
                          {
                              // The test for keeping an edge has to match the one in the filling
                              // loop below, or a vertex would write into the next one's range.
                              std::int64_t k = 0;
                              if (finite.empty() || finite[i])
                              {
                                  for (std::int64_t e = indptr_[i]; e < indptr_[i + 1]; ++e)
                                  {
                                      k += finite.empty() || finite[indices_[e]] ? 1 : 0;
                                  }
                              }
                              kept[i] = k;
                          });
        ends[0] = 0;
        // Turns counts into start positions: kept 2, 0, 3 gives ends 0, 2, 2, 5, and vertex i owns
        // the edges from ends[i] up to ends[i + 1].
        for (std::int64_t i = 0; i < n; ++i)
        {
            ends[i + 1] = ends[i] + kept[i];
        }
        tbb::parallel_for(
            std::int64_t{0}, n,
            [&](std::int64_t i)
            {
                if (!finite.empty() && !finite[i])
                {
                    return;
                }
                const double f1 = values[i];
                std::int64_t at = ends[i];
                for (std::int64_t e = indptr_[i]; e < indptr_[i + 1]; ++e)
                {
                    const std::int64_t j = indices_[e];
                    if (!finite.empty() && !finite[j])
                    {
                        continue;
                    }
                    edges[at++] = {j, edge_dx_[e], edge_dy_[e], edge_w_[e], 6 * (f1 - values[j])};
                }
            });
    }

    for (int sweep = 0; sweep < max_sweeps; ++sweep)
    {
        double err = 0;
        // Runs serially and in index order on purpose: a vertex reads gradients already renewed in
        // this sweep, so splitting the loop over threads would make the result depend on timing.
        for (std::int64_t i = 0; i < n; ++i)
        {
            const std::int64_t begin = indptr_[i], end = indptr_[i + 1];
            if (begin == end || (!finite.empty() && !finite[i]))
            {
                continue;
            }
            double s0 = 0, s1 = 0;
            for (std::int64_t e = ends[i]; e < ends[i + 1]; ++e)
            {
                const Edge& d = edges[e];
                // The slope at the neighbour along the edge, pointing back to vertex i. For the
                // plane f = x with a neighbour at (1, 0) whose gradient is (1, 0), df2 = -1 and t
                // = -6 + 2 = -4; with q0 = 4 the new x slope is 1, so a plane's gradient stays as
                // it is.
                const double df2 = -d.ex * g[2 * d.j] - d.ey * g[2 * d.j + 1];
                const double t = (d.c - 2 * df2) * d.w;
                s0 += t * d.ex;
                s1 += t * d.ey;
            }
            const double* qi = &q_inverse[3 * i];
            const double r0 = qi[0] * s0 + qi[1] * s1;
            const double r1 = qi[1] * s0 + qi[2] * s1;
            // The new gradient is -r, so g + r is the old one minus the new one. This has to be
            // taken before g is overwritten.
            double change = std::max(std::fabs(g[2 * i] + r0), std::fabs(g[2 * i + 1] + r1));
            g[2 * i] = -r0;
            g[2 * i + 1] = -r1;
            // Relative for gradients above 1 and absolute below, so that nearly flat surfaces do
            // not divide by a tiny number.
            change /= std::max(1.0, std::max(std::fabs(r0), std::fabs(r1)));
            err = std::max(err, change);
        }
        out.sweeps = sweep + 1;
        if (err < tolerance)
        {
            out.converged = true;
            break;
        }
    }
    return out;
}

// Evaluates the cubic of triangle `simplex` at barycentric weights `b`, given in the order of its
// corners and adding up to 1. The triangle is split at its centroid into three, each with its own
// cubic. The weights are not clamped or checked, so the caller has to pick the triangle that holds
// the point.
double CloughTocher::value(std::int64_t simplex, const std::array<double, 3>& b,
                           std::span<const double> values, std::span<const double> grad) const
{
    const auto p = tri_.points().values<double>();
    const auto sim = tri_.simplices().values<std::int64_t>();
    const std::int64_t v1 = sim[3 * simplex], v2 = sim[3 * simplex + 1], v3 = sim[3 * simplex + 2];
    const double e12x = p[2 * v2] - p[2 * v1], e12y = p[2 * v2 + 1] - p[2 * v1 + 1];
    const double e23x = p[2 * v3] - p[2 * v2], e23y = p[2 * v3 + 1] - p[2 * v2 + 1];
    const double e31x = p[2 * v1] - p[2 * v3], e31y = p[2 * v1 + 1] - p[2 * v3 + 1];

    // Derivatives along the edges at their ends, from the vertex gradients.
    const double df12 = grad[2 * v1] * e12x + grad[2 * v1 + 1] * e12y;
    // The minus sign makes the slope point from the second corner back into the edge. Edge vectors
    // are not normalised, so these are changes over the whole edge, as the ordinates below need.
    const double df21 = -(grad[2 * v2] * e12x + grad[2 * v2 + 1] * e12y);
    const double df23 = grad[2 * v2] * e23x + grad[2 * v2 + 1] * e23y;
    const double df32 = -(grad[2 * v3] * e23x + grad[2 * v3 + 1] * e23y);
    const double df31 = grad[2 * v3] * e31x + grad[2 * v3 + 1] * e31y;
    const double df13 = -(grad[2 * v1] * e31x + grad[2 * v1 + 1] * e31y);

    // Bézier ordinates c_ijkl: i, j, k towards the corners, l towards the centroid.
    const double c3000 = values[v1], c0300 = values[v2], c0030 = values[v3];
    // An ordinate next to a corner is the corner's value plus a third of the slope along the edge:
    // value 6 and slope 3 give 7.
    const double c2100 = (df12 + 3 * c3000) / 3;
    const double c2010 = (df13 + 3 * c3000) / 3;
    const double c1200 = (df21 + 3 * c0300) / 3;
    const double c0210 = (df23 + 3 * c0300) / 3;
    const double c1020 = (df31 + 3 * c0030) / 3;
    const double c0120 = (df32 + 3 * c0030) / 3;

    // The mean of a corner and its two edge ordinates lies in the tangent plane at that corner, so
    // the sub-triangles meeting there share one gradient.
    const double c2001 = (c2100 + c2010 + c3000) / 3;
    const double c0201 = (c1200 + c0300 + c0210) / 3;
    const double c0021 = (c1020 + c0120 + c0030) / 3;

    // The cross-boundary derivative is made linear along each edge, which fixes the
    // ordinates next to the edge midpoints and keeps the surface C1 across triangles.
    const double* g = &g_[3 * simplex];
    // Each formula uses the factor of the side opposite the corner whose index is 0. With all
    // ordinates equal to v, the bracket after g cancels and the rest gives 2v / 2 = v, so a
    // constant surface stays constant.
    const double c0111 = (g[0] * (-c0300 + 3 * c0210 - 3 * c0120 + c0030) +
                          (-c0300 + 2 * c0210 - c0120 + c0021 + c0201)) /
                         2;
    const double c1011 = (g[1] * (-c0030 + 3 * c1020 - 3 * c2010 + c3000) +
                          (-c0030 + 2 * c1020 - c2010 + c2001 + c0021)) /
                         2;
    const double c1101 = (g[2] * (-c3000 + 3 * c2100 - 3 * c1200 + c0300) +
                          (-c3000 + 2 * c2100 - c1200 + c2001 + c0201)) /
                         2;

    // Averaging the three surrounding ordinates makes the sub-triangles join smoothly along the
    // inner edges and at the centroid. The order matters, since `c0003` needs the three means
    // before it.
    const double c1002 = (c1101 + c1011 + c2001) / 3;
    const double c0102 = (c1101 + c0111 + c0201) / 3;
    const double c0012 = (c1011 + c0111 + c0021) / 3;
    const double c0003 = (c1002 + c0102 + c0012) / 3;

    // Barycentric coordinates in the sub-triangle that holds the point: the smallest weight
    // goes to the centroid.
    const double minval = std::min({b[0], b[1], b[2]});
    // Weights (0.5, 0.3, 0.2) become 0.3, 0.1, 0 for the corners and 0.6 for the centroid, again
    // adding up to 1.
    const double b1 = b[0] - minval, b2 = b[1] - minval, b3 = b[2] - minval;
    const double b4 = 3 * minval;

    // The cubic Bernstein sum with factors 1, 3 and 6. At least one of b1, b2, b3 is zero, so the
    // term with all three is left out and one expression serves all three sub-triangles. At a
    // corner only its own term remains, which returns the given value there.
    return b1 * b1 * b1 * c3000 + 3 * b1 * b1 * b2 * c2100 + 3 * b1 * b1 * b3 * c2010 +
           3 * b1 * b1 * b4 * c2001 + 3 * b1 * b2 * b2 * c1200 + 6 * b1 * b2 * b4 * c1101 +
           3 * b1 * b3 * b3 * c1020 + 6 * b1 * b3 * b4 * c1011 + 3 * b1 * b4 * b4 * c1002 +
           b2 * b2 * b2 * c0300 + 3 * b2 * b2 * b3 * c0210 + 3 * b2 * b2 * b4 * c0201 +
           3 * b2 * b3 * b3 * c0120 + 6 * b2 * b3 * b4 * c0111 + 3 * b2 * b4 * b4 * c0102 +
           b3 * b3 * b3 * c0030 + 3 * b3 * b3 * b4 * c0021 + 3 * b3 * b4 * b4 * c0012 +
           b4 * b4 * b4 * c0003;
}

} // namespace tavik::utils::clough_tocher
