#include "tavik/utils/griddata.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <numeric>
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

bool all_finite(const NdArray& points)
{
    const auto v = points.values<double>();
    return std::all_of(v.begin(), v.end(),
                       [](double x)
                       {
                           return std::isfinite(x);
                       });
}

// Runs `row(i, out_row)` for every grid row. Each row is one independent walk (its first node
// searched without a hint), so the result does not depend on how rows meet threads.
template <class RowFn>
NdArray for_each_row(std::int64_t nx, std::int64_t ny, RowFn row)
{
    NdArray out = NdArray::uninitialized(DType::float64, {nx, ny});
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

} // namespace

ScatteredGrid::ScatteredGrid(NdArray points)
    : points_(std::move(points))
{
}

ScatteredGrid::~ScatteredGrid() = default;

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
    const NdArray v64 = values.astype(DType::float64);
    const std::span<const double> v = v64.values<double>();
    const auto nx = static_cast<std::int64_t>(xi.size());
    const auto ny = static_cast<std::int64_t>(yi.size());

    if (method == Method::nearest && !tri_)
    {
        const NdArray p64 = points_.astype(DType::float64);
        if (all_finite(p64))
        {
            try
            {
                triangulation();
            }
            catch (const ValueError&)
            {
                // Fewer than three distinct points or all on one line: no triangulation, but
                // every node still has a nearest point.
                return nearest_on_line(v, xi, yi);
            }
        }
    }
    const Delaunay2d& tri = triangulation();

    if (method == Method::nearest)
    {
        return for_each_row(nx, ny,
                            [&](std::int64_t i, double* out)
                            {
                                std::int64_t hint = -1;
                                for (std::int64_t j = 0; j < ny; ++j)
                                {
                                    const auto found =
                                        tri.nearest_vertex_with_hint(xi[i], yi[j], hint);
                                    out[j] = v[found[0]];
                                    hint = found[1];
                                }
                            });
    }
    const auto sim = tri.simplices().values<std::int64_t>();
    if (method == Method::linear)
    {
        return for_each_row(nx, ny,
                            [&](std::int64_t i, double* out)
                            {
                                std::int64_t hint = -1;
                                for (std::int64_t j = 0; j < ny; ++j)
                                {
                                    const std::int64_t t = tri.find_simplex(xi[i], yi[j], hint);
                                    if (t < 0)
                                    {
                                        out[j] = fill_value;
                                        continue;
                                    }
                                    hint = t;
                                    const auto b = tri.barycentric(t, xi[i], yi[j]);
                                    out[j] = b[0] * v[sim[3 * t]] + b[1] * v[sim[3 * t + 1]] +
                                             b[2] * v[sim[3 * t + 2]];
                                }
                            });
    }
    if (!cubic_)
    {
        cubic_ = std::make_unique<clough_tocher::CloughTocher>(tri);
    }
    const clough_tocher::Gradients grad = cubic_->estimate_gradients(v);
    if (!grad.converged)
    {
        logger.warning("Gradient estimation did not converge, the results may be inaccurate");
    }
    const clough_tocher::CloughTocher& cubic = *cubic_;
    return for_each_row(nx, ny,
                        [&](std::int64_t i, double* out)
                        {
                            std::int64_t hint = -1;
                            for (std::int64_t j = 0; j < ny; ++j)
                            {
                                const std::int64_t t = tri.find_simplex(xi[i], yi[j], hint);
                                if (t < 0)
                                {
                                    out[j] = fill_value;
                                    continue;
                                }
                                hint = t;
                                out[j] =
                                    cubic.value(t, tri.barycentric(t, xi[i], yi[j]), v, grad.xy);
                            }
                        });
}

NdArray ScatteredGrid::nearest_on_line(std::span<const double> values, std::span<const double> xi,
                                       std::span<const double> yi) const
{
    const NdArray p64 = points_.astype(DType::float64);
    const auto p = p64.values<double>();
    const std::int64_t n = p64.rows();
    // Positions along the line through point 0 towards the point farthest from it.
    std::int64_t far = 0;
    double far_d2 = 0;
    for (std::int64_t k = 0; k < n; ++k)
    {
        const double dx = p[2 * k] - p[0], dy = p[2 * k + 1] - p[1];
        if (dx * dx + dy * dy > far_d2)
        {
            far_d2 = dx * dx + dy * dy;
            far = k;
        }
    }
    const double dx = p[2 * far] - p[0], dy = p[2 * far + 1] - p[1];
    std::vector<double> t(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k)
    {
        t[k] = (p[2 * k] - p[0]) * dx + (p[2 * k + 1] - p[1]) * dy;
    }
    std::vector<std::int64_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), std::int64_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&t](std::int64_t a, std::int64_t b)
                     {
                         return t[a] < t[b];
                     });
    auto dist2 = [&p](std::int64_t k, double x, double y)
    {
        const double ex = p[2 * k] - x, ey = p[2 * k + 1] - y;
        return ex * ex + ey * ey;
    };
    return for_each_row(static_cast<std::int64_t>(xi.size()), static_cast<std::int64_t>(yi.size()),
                        [&](std::int64_t i, double* out)
                        {
                            for (std::size_t j = 0; j < yi.size(); ++j)
                            {
                                const double tq = (xi[i] - p[0]) * dx + (yi[j] - p[1]) * dy;
                                auto it = std::lower_bound(order.begin(), order.end(), tq,
                                                           [&t](std::int64_t k, double value)
                                                           {
                                                               return t[k] < value;
                                                           });
                                std::int64_t best = it == order.end() ? order.back() : *it;
                                if (it != order.begin())
                                {
                                    // The run of equal positions before `it` starts with the
                                    // lowest index there.
                                    auto before =
                                        std::lower_bound(order.begin(), order.end(), t[*(it - 1)],
                                                         [&t](std::int64_t k, double value)
                                                         {
                                                             return t[k] < value;
                                                         });
                                    if (it == order.end() ||
                                        dist2(*before, xi[i], yi[j]) <= dist2(best, xi[i], yi[j]))
                                    {
                                        best = *before;
                                    }
                                }
                                out[j] = values[best];
                            }
                        });
}

} // namespace tavik::utils::griddata
