// Scattered-data interpolation onto a regular grid: values given at points of a plane,
// evaluated at every node of a grid by the nearest point's value, or over the Delaunay
// triangulation of the points linearly or piecewise-cubically (Clough–Tocher), with a fill value
// outside the convex hull.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/utils/clough_tocher.h"
#include "tavik/utils/delaunay2d.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace tavik::utils::griddata
{

enum class Method
{
    nearest,
    linear,
    cubic,
};

/// The method named "nearest", "linear" or "cubic". Throws ValueError "Unknown interpolation
/// method '{text}' for 2 dimensional data" for any other text.
Method method_from_text(std::string_view text);

struct NearestPoint;

/// One point set, interpolated for any number of value sets. The search structure is made at
/// the first interpolation and then serves every value set: a k-d tree for "nearest", the
/// Delaunay triangulation for "linear" and "cubic" (with the cubic interpolant's geometry at
/// the first cubic one).
///
/// Points at one position share one vertex, whose value is that of the lowest input index there.
class ScatteredGrid
{
public:
    /// Takes the points, a numeric (N, 2) array (read as float64). Nothing is checked yet.
    explicit ScatteredGrid(NdArray points);
    ~ScatteredGrid();
    ScatteredGrid(ScatteredGrid&&) noexcept;
    ScatteredGrid& operator=(ScatteredGrid&&) noexcept;

    /// The values (N of them, one per point, any numeric type) at every node (xi[i], yi[j]):
    /// float64 (xi.size(), yi.size()), element [i, j] at node (xi[i], yi[j]). "nearest" gives
    /// every node the value of the point nearest to it by straight-line distance; "linear" and
    /// "cubic" give `fill_value` at nodes outside the convex hull of the points. Nodes are
    /// evaluated in parallel; the result does not depend on the thread count.
    ///
    /// Throws ValueError "cannot interpolate: ..." for another count of values, no points, or
    /// (with "nearest") a coordinate that is not finite, and for "linear" and "cubic" the
    /// triangulation's ValueError "cannot triangulate: ..." for points that cannot be
    /// triangulated ("nearest" serves points on one line too).
    NdArray interpolate(const NdArray& values, std::span<const double> xi,
                        std::span<const double> yi, Method method, double fill_value = 0.0);

    /// The triangulation, made now if not yet made (errors as in interpolate).
    const delaunay2d::Delaunay2d& triangulation();

private:
    NdArray points_;
    std::unique_ptr<NearestPoint> nearest_;
    std::unique_ptr<delaunay2d::Delaunay2d> tri_;
    std::unique_ptr<clough_tocher::CloughTocher> cubic_;
};

} // namespace tavik::utils::griddata
