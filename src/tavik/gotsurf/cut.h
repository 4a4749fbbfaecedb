// The section cut of a tsurf: where a cube's current inline or crossline section crosses a
// triangulated surface, as a polyline of one point per trace of the section, made into a new
// line or moved onto an existing cut line.
#pragma once

#include "tavik/core/ndarray.h"

#include <memory>
#include <string>

namespace tavik::gotsurf::surface
{
class Tsurface;
}
namespace tavik::gocube::cube
{
class Cube;
}
namespace tavik::goline::line
{
class Line;
}

namespace tavik::gotsurf::cut
{

/// The cut of `tsurf` along the cube's current section of `section_type` ("iline" or "xline"):
/// float64 (K, 3) rows x, y, z in trace order. The traces run evenly over the cube's whole range
/// of the other index (its count taken as a whole number) at the cube's section number; x, y is
/// a trace's map position in the cube's survey, z the plain mean of the depths of the three
/// corners of the tsurf triangle holding it. A trace outside the tsurf's triangulation gives no
/// row.
/// Throws ValueError "Unknown value" for another section type (before the cube is read),
/// ValueError when the cube has no survey or no trace lies on the tsurf, and passes on the
/// errors of the survey, the grid conversion and the triangulation.
NdArray calc_tsurf_cut_vertexes(const surface::Tsurface& tsurf, const gocube::cube::Cube& cube,
                                const std::string& section_type);

/// A new line named `line_name` through the cut (see calc_tsurf_cut_vertexes), made by the
/// host's line factory; it is neither added to a tree nor shown.
std::shared_ptr<goline::line::Line> make_tsurf_cut(const surface::Tsurface& tsurf,
                                                   const gocube::cube::Cube& cube,
                                                   const std::string& section_type,
                                                   const std::string& line_name);

/// Moves `line` onto the cut at the cube's current section: its vertex positions become the cut
/// (see calc_tsurf_cut_vertexes); its name and everything else stay. On any error the line is
/// left as it was.
void update_tsurf_cut(const surface::Tsurface& tsurf, const gocube::cube::Cube& cube,
                      const std::string& section_type, goline::line::Line& line);

} // namespace tavik::gotsurf::cut
