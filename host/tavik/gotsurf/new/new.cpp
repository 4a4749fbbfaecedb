/*
 * Builds a surface that owns copies of a point set's coordinates and property values, so later
 * edits to either leave the other alone.
 */
#include "tavik/gotsurf/new/new.h"

#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"

namespace tavik::gotsurf::new_::new_
{

std::shared_ptr<surface::Tsurface> from_points(const gopoint::point::Point& point,
                                               const std::string& tsurf_name)
{
    auto tsurf = std::make_shared<surface::Tsurface>(tsurf_name);
    tsurf->set_vertexes(point.vertexes.xyz.array.copy());
    // Needs the vertexes set first: delaunay() triangulates this surface's own coordinates, so the
    // indexes name its rows.
    tsurf->set_triangles(tsurf->delaunay()->simplices().copy());
    for (auto it = point.prop.begin(); it != point.prop.end(); ++it)
    {
        tsurf->add_property(it->first, it->second.array(point.prop_array_key).copy());
    }
    tsurf->current_property = point.current_property;
    tsurf->survey = point.survey;
    return tsurf;
}

} // namespace tavik::gotsurf::new_::new_
