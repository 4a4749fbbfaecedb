// The host's factory of new triangulated surfaces.
#pragma once

#include <memory>
#include <string>

namespace tavik::gopoint::point
{
class Point;
}
namespace tavik::gotsurf::surface
{
class Tsurface;
}

namespace tavik::gotsurf::new_::new_
{

/// A new tsurf `tsurf_name` through the vertexes of `point`: the vertexes (copied, in order)
/// joined by the Delaunay triangles of their map positions, each per-vertex property copied, the
/// point set's current property current, the point set's survey kept. Throws ValueError
/// "cannot triangulate: ..." when the vertexes span no area.
std::shared_ptr<surface::Tsurface> from_points(const gopoint::point::Point& point,
                                               const std::string& tsurf_name);

} // namespace tavik::gotsurf::new_::new_
