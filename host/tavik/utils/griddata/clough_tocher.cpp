#include "tavik/utils/clough_tocher.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>

namespace tavik::utils::clough_tocher
{

namespace
{

// A vertex's 2 x 2 normal matrix [[q0, q1], [q1, q3]], summed over its edges, and its inverse
// as (a, b, d) of [[a, b], [b, d]]: zero where the edges fix no gradient.
struct NormalMatrix
{
    double q0 = 0, q1 = 0, q3 = 0;

    void add(double ex, double ey, double w)
    {
        q0 += 4 * ex * ex * w;
        q1 += 4 * ex * ey * w;
        q3 += 4 * ey * ey * w;
    }

    // Returns whether the matrix could be inverted.
    bool invert_into(double* q) const
    {
        const double det = q0 * q3 - q1 * q1;
        const bool solvable = det > 0 && std::isfinite(det);
        q[0] = solvable ? q3 / det : 0.0;
        q[1] = solvable ? -q1 / det : 0.0;
        q[2] = solvable ? q0 / det : 0.0;
        return solvable;
    }
};

} // namespace

CloughTocher::CloughTocher(const delaunay2d::Delaunay2d& tri)
    : tri_(tri)
{
    // The triangles' factors do not need the neighbour lists: both are made at once.
    tbb::parallel_invoke(
        [&]
        {
            tri.vertex_neighbors(indptr_, indices_);
        },
        [&]
        {
            edge_factors();
        });
    vertex_factors();
}

void CloughTocher::vertex_factors()
{
    const delaunay2d::Delaunay2d& tri = tri_;
    const std::int64_t n = tri.n_points();
    const auto p = tri.points().values<double>();
    edge_dx_.resize(indices_.size());
    edge_dy_.resize(indices_.size());
    edge_w_.resize(indices_.size());
    q_inverse_.resize(static_cast<std::size_t>(3 * n));
    tbb::parallel_for(std::int64_t{0}, n,
                      [&](std::int64_t i)
                      {
                          NormalMatrix q;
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
                              q.add(ex, ey, w);
                          }
                          q.invert_into(&q_inverse_[3 * i]);
                      });
}

void CloughTocher::edge_factors()
{
    const delaunay2d::Delaunay2d& tri = tri_;
    const auto p = tri.points().values<double>();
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
                              g_[3 * t + k] = (2 * a + b - 1) / (2 - 3 * a - 3 * b);
                          }
                      });
}

namespace
{

// What one sweep reads: vertex i's edges are `ends[i] .. ends[i + 1]` (none for a vertex that
// keeps a zero gradient), each with its neighbour j, the offset (ex, ey) to it and its weight
// w; and per vertex its value and inverse normal matrix.
struct SweepTables
{
    const std::int64_t* ends;
    const std::int64_t* j;
    const double* ex;
    const double* ey;
    const double* w;
    const double* values;
    const double* q_inverse;
};

// One Gauss–Seidel sweep over vertexes [b, e) in index order, in place in `g`; a neighbour j
// for which `current(j)` is false is read from `before` instead. Returns the largest relative
// change.
template <class Current>
double sweep_range(const SweepTables& s, std::int64_t b, std::int64_t e, Current current, double* g,
                   const double* before)
{
    double err = 0;
    for (std::int64_t i = b; i < e; ++i)
    {
        if (s.ends[i] == s.ends[i + 1])
        {
            continue;
        }
        const double f1 = s.values[i];
        double s0 = 0, s1 = 0;
        for (std::int64_t k = s.ends[i]; k < s.ends[i + 1]; ++k)
        {
            const std::int64_t j = s.j[k];
            const double* gj = (current(j) ? g : before) + 2 * j;
            const double ex = s.ex[k], ey = s.ey[k];
            const double df2 = -ex * gj[0] - ey * gj[1];
            const double t = (6 * (f1 - s.values[j]) - 2 * df2) * s.w[k];
            s0 += t * ex;
            s1 += t * ey;
        }
        const double* qi = &s.q_inverse[3 * i];
        const double r0 = qi[0] * s0 + qi[1] * s1;
        const double r1 = qi[1] * s0 + qi[2] * s1;
        double change = std::max(std::fabs(g[2 * i] + r0), std::fabs(g[2 * i + 1] + r1));
        g[2 * i] = -r0;
        g[2 * i + 1] = -r1;
        change /= std::max(1.0, std::max(std::fabs(r0), std::fabs(r1)));
        err = std::max(err, change);
    }
    return err;
}

// Large surfaces are swept in blocks of consecutive vertexes: first all even blocks at once,
// then all odd ones. Inside a block one vertex after another, as over the whole surface; a
// neighbour in a block of the other kind is read as it stands (the odd blocks see the even
// blocks' new gradients), one in another block of the same kind as it stood before the sweep.
// The blocks are fixed by the vertex count alone, so the gradients are the same on any number
// of threads; they differ from one sweep over all vertexes in index order by about the
// tolerance.
constexpr std::int64_t k_block = 1024;
constexpr std::int64_t k_min_blocks = 8;

// One sweep in blocks; `before` receives the gradients as they stand first.
double sweep_blocks(const SweepTables& tables, std::int64_t n, double* g, double* before)
{
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, 2 * n, 1 << 15),
                      [&](const tbb::blocked_range<std::int64_t>& r)
                      {
                          std::copy(g + r.begin(), g + r.end(), before + r.begin());
                      });
    const std::int64_t blocks = (n + k_block - 1) / k_block;
    double err = 0;
    for (const std::int64_t parity : {0, 1})
    {
        const double worst = tbb::parallel_reduce(
            tbb::blocked_range<std::int64_t>(0, (blocks + 1 - parity) / 2, 1), 0.0,
            [&](const tbb::blocked_range<std::int64_t>& r, double most)
            {
                for (std::int64_t h = r.begin(); h != r.end(); ++h)
                {
                    const std::int64_t k = 2 * h + parity;
                    const auto current = [k, parity](std::int64_t j)
                    {
                        const std::int64_t block = j / k_block;
                        return block == k || (parity == 1 && block % 2 == 0);
                    };
                    const std::int64_t b = k * k_block, e = std::min(n, b + k_block);
                    most = std::max(most, sweep_range(tables, b, e, current, g, before));
                }
                return most;
            },
            [](double x, double y)
            {
                return std::max(x, y);
            });
        err = std::max(err, worst);
    }
    return err;
}

// Sweeps until converged or `max_sweeps`, the gradients in `g` (2 N).
void sweep_all(const SweepTables& tables, std::int64_t n, int max_sweeps, double tolerance,
               double* g, Gradients& out)
{
    const bool in_blocks = n >= k_block * k_min_blocks;
    std::vector<double, DefaultInitAllocator<double>> before(
        static_cast<std::size_t>(in_blocks ? 2 * n : 0));
    for (int sweep = 0; sweep < max_sweeps; ++sweep)
    {
        const double err = in_blocks ? sweep_blocks(tables, n, g, before.data())
                                     : sweep_range(
                                           tables, 0, n,
                                           [](std::int64_t)
                                           {
                                               return true;
                                           },
                                           g, g);
        out.sweeps = sweep + 1;
        if (err < tolerance)
        {
            out.converged = true;
            return;
        }
    }
}

// The tables without the edges to vertexes whose value is not finite; those vertexes keep
// no edges and a zero gradient.
struct FiniteTables
{
    std::vector<std::int64_t> ends, j;
    std::vector<double> ex, ey, w, q_inverse;
};

} // namespace

Gradients CloughTocher::estimate_gradients(std::span<const double> values, int max_sweeps,
                                           double tolerance) const
{
    const std::int64_t n = tri_.n_points();
    Gradients out;
    out.xy.assign(static_cast<std::size_t>(2 * n), 0.0);
    const bool all_finite = std::all_of(values.begin(), values.end(),
                                        [](double f)
                                        {
                                            return std::isfinite(f);
                                        });
    if (all_finite)
    {
        const SweepTables tables{indptr_.data(), indices_.data(), edge_dx_.data(),  edge_dy_.data(),
                                 edge_w_.data(), values.data(),   q_inverse_.data()};
        sweep_all(tables, n, max_sweeps, tolerance, out.xy.data(), out);
        return out;
    }
    // A vertex without a finite value (a null) must not spoil the gradients of the whole
    // surface through the sweeps: its neighbours estimate theirs from their other edges, and
    // it keeps a zero gradient (the triangles at it give no number anyway, as with "linear").
    FiniteTables f;
    f.ends.assign(static_cast<std::size_t>(n) + 1, 0);
    f.q_inverse.assign(static_cast<std::size_t>(3 * n), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
    {
        const bool own = std::isfinite(values[i]);
        NormalMatrix q;
        for (std::int64_t e = indptr_[i]; own && e < indptr_[i + 1]; ++e)
        {
            if (!std::isfinite(values[indices_[e]]))
            {
                continue;
            }
            f.j.push_back(indices_[e]);
            f.ex.push_back(edge_dx_[e]);
            f.ey.push_back(edge_dy_[e]);
            f.w.push_back(edge_w_[e]);
            q.add(edge_dx_[e], edge_dy_[e], edge_w_[e]);
        }
        // Too few finite neighbours to fix a gradient: it stays zero.
        if (!q.invert_into(&f.q_inverse[3 * i]))
        {
            f.j.resize(static_cast<std::size_t>(f.ends[i]));
            f.ex.resize(f.j.size());
            f.ey.resize(f.j.size());
            f.w.resize(f.j.size());
        }
        f.ends[i + 1] = static_cast<std::int64_t>(f.j.size());
    }
    const SweepTables tables{f.ends.data(), f.j.data(),    f.ex.data(),       f.ey.data(),
                             f.w.data(),    values.data(), f.q_inverse.data()};
    sweep_all(tables, n, max_sweeps, tolerance, out.xy.data(), out);
    return out;
}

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
    const double df21 = -(grad[2 * v2] * e12x + grad[2 * v2 + 1] * e12y);
    const double df23 = grad[2 * v2] * e23x + grad[2 * v2 + 1] * e23y;
    const double df32 = -(grad[2 * v3] * e23x + grad[2 * v3 + 1] * e23y);
    const double df31 = grad[2 * v3] * e31x + grad[2 * v3 + 1] * e31y;
    const double df13 = -(grad[2 * v1] * e31x + grad[2 * v1 + 1] * e31y);

    // Bézier ordinates c_ijkl: i, j, k towards the corners, l towards the centroid.
    const double c3000 = values[v1], c0300 = values[v2], c0030 = values[v3];
    const double c2100 = (df12 + 3 * c3000) / 3;
    const double c2010 = (df13 + 3 * c3000) / 3;
    const double c1200 = (df21 + 3 * c0300) / 3;
    const double c0210 = (df23 + 3 * c0300) / 3;
    const double c1020 = (df31 + 3 * c0030) / 3;
    const double c0120 = (df32 + 3 * c0030) / 3;

    const double c2001 = (c2100 + c2010 + c3000) / 3;
    const double c0201 = (c1200 + c0300 + c0210) / 3;
    const double c0021 = (c1020 + c0120 + c0030) / 3;

    // The cross-boundary derivative is made linear along each edge, which fixes the
    // ordinates next to the edge midpoints and keeps the surface C1 across triangles.
    const double* g = &g_[3 * simplex];
    const double c0111 = (g[0] * (-c0300 + 3 * c0210 - 3 * c0120 + c0030) +
                          (-c0300 + 2 * c0210 - c0120 + c0021 + c0201)) /
                         2;
    const double c1011 = (g[1] * (-c0030 + 3 * c1020 - 3 * c2010 + c3000) +
                          (-c0030 + 2 * c1020 - c2010 + c2001 + c0021)) /
                         2;
    const double c1101 = (g[2] * (-c3000 + 3 * c2100 - 3 * c1200 + c0300) +
                          (-c3000 + 2 * c2100 - c1200 + c2001 + c0201)) /
                         2;

    const double c1002 = (c1101 + c1011 + c2001) / 3;
    const double c0102 = (c1101 + c0111 + c0201) / 3;
    const double c0012 = (c1011 + c0111 + c0021) / 3;
    const double c0003 = (c1002 + c0102 + c0012) / 3;

    // Barycentric coordinates in the sub-triangle that holds the point: the smallest weight
    // goes to the centroid.
    const double minval = std::min({b[0], b[1], b[2]});
    const double b1 = b[0] - minval, b2 = b[1] - minval, b3 = b[2] - minval;
    const double b4 = 3 * minval;

    return b1 * b1 * b1 * c3000 + 3 * b1 * b1 * b2 * c2100 + 3 * b1 * b1 * b3 * c2010 +
           3 * b1 * b1 * b4 * c2001 + 3 * b1 * b2 * b2 * c1200 + 6 * b1 * b2 * b4 * c1101 +
           3 * b1 * b3 * b3 * c1020 + 6 * b1 * b3 * b4 * c1011 + 3 * b1 * b4 * b4 * c1002 +
           b2 * b2 * b2 * c0300 + 3 * b2 * b2 * b3 * c0210 + 3 * b2 * b2 * b4 * c0201 +
           3 * b2 * b3 * b3 * c0120 + 6 * b2 * b3 * b4 * c0111 + 3 * b2 * b4 * b4 * c0102 +
           b3 * b3 * b3 * c0030 + 3 * b3 * b3 * b4 * c0021 + 3 * b3 * b4 * b4 * c0012 +
           b4 * b4 * b4 * c0003;
}

} // namespace tavik::utils::clough_tocher
