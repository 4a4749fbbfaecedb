// The 3-D visuals of point sets, labels and cube sections: what the application's viewer draws
// of these objects. Each visual reads its object again on `handy_update`, so a changed object
// (a moved cube section, new vertexes) is shown as it now is.
#pragma once

#include "tavik/api/dataobject.h"

#include <memory>
#include <string>

namespace tavik::gopoint::point
{
class Point;
}
namespace tavik::golabel::label
{
class Label;
}
namespace tavik::gocube::cube
{
class Cube;
}

namespace tavik::plotting::objvisuals
{

/// The vertexes of a point set as round dots of the marker's size, coloured by the current
/// property's gradient, or by the marker's face colour without one. GUI thread only.
std::shared_ptr<api::dataobject::Visual> point_visual(gopoint::point::Point& point);

/// Each text of a label object at its position, facing the camera, in the text style's colour
/// and size. GUI thread only.
std::shared_ptr<api::dataobject::Visual> label_visual(golabel::label::Label& label);

/// The cube's three shown sections (inline, crossline and depth, at `section_number`) as
/// planes, and its arbitrary-line sections as curtains down their traces, coloured by the
/// current property's gradient within its colour clip. Throws
/// ValueError for a cube without a property or with fewer than one line on an axis. GUI thread
/// only.
std::shared_ptr<api::dataobject::Visual> cube_visual(gocube::cube::Cube& cube);

/// Shows or hides the arbitrary-line section `section` in the cube visual `visual` (a visual of
/// another kind is left alone). A cube visual draws every arbitrary-line section of its cube,
/// coloured like its other sections, unless hidden here.
void set_aline_shown(api::dataobject::Visual& visual, const std::string& section, bool shown);

/// The 3-D visual of `dob` for the viewer key "viewer", made and kept in `dob.vs3d` when it
/// has none: point sets (not lines), labels and cubes get the visuals above; other kinds are
/// left to their own visuals. Returns the visual, or none for another kind without one.
std::shared_ptr<api::dataobject::Visual> ensure_vs3d(api::dataobject::DataObject& dob);

} // namespace tavik::plotting::objvisuals
