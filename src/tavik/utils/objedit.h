// Object edits the operations hub runs on data objects: the layout a property of an object must
// have, the copy of a property between objects, and the vertexes and update of the target-lines
// polyline.
#pragma once

#include "tavik/api/dataobject.h"

#include <memory>
#include <string>

namespace tavik::goline::line
{
class Line;
}
namespace tavik::gosurvey::survey
{
class Survey;
}

namespace tavik::utils::objedit
{

using api::dataobject::DataObject;

/// The vertex coordinates ((N, 3)) of an object that has vertexes: points, lines, tsurfs and
/// labels. Throws TypeError naming the object for another kind.
const NdArray& vertex_xyz(const DataObject& dob);

/// The shape every property array of `dob` has: (N,) per vertex for points, lines, tsurfs and
/// labels, (inline count, crossline count) for gsurfs, (inline, crossline, depth counts) for
/// cubes. Throws NotImplementedError for a kind without properties.
Shape property_layout(const DataObject& dob);

/// Copies the property `from_prop` of `src` (its array, colour clip and colour gradient) to
/// `dst` as `to_prop`; the copy owns its array. Only the source's kind is tested: "Point",
/// "Line", "Tsurface", "Gsurface" and "Cube" copy, any other kind throws NotImplementedError
/// without a message. Throws KeyError for an unknown property, ValueError naming both layouts
/// when the array does not fit the destination's (property_layout); nothing is added then.
void copy_property(const DataObject& src, const std::string& from_prop, DataObject& dst,
                   const std::string& to_prop);

/// The vertexes of the target lines: float64 (N, 3), map x and y of the (inline, crossline)
/// rows of `points` ((N, 2) numeric) in `survey`, z = 0. Throws ValueError when there is no
/// survey ("cannot draw target lines: the project has no survey") or the points are not (N, 2).
NdArray target_line_xyz(const NdArray& points,
                        const std::shared_ptr<gosurvey::survey::Survey>& survey);

/// Puts the target lines' vertexes `xyz` into the existing line `dob` in place: vertexes, the
/// coordinate properties to match them, connection flags and segments (closed as its style
/// says), then its 2-D and 3-D visuals. Throws ValueError when `dob` is not a line ("the object
/// TARGET_LINES is a {kind}, not a line"), before anything changes.
void update_target_line(DataObject& dob, const NdArray& xyz);

} // namespace tavik::utils::objedit
