// The host's factories of new lines.
#pragma once

#include "tavik/gopoint/new/new.h"
#include "tavik/utils/dframe.h"

#include <memory>
#include <string>

namespace tavik::goline::line
{
class Line;
}

namespace tavik::gopoint::point
{
class Point;
}

namespace tavik::goline::new_::new_
{

/// A new open line named `name` through the rows of `dframe`, in row order: its vertexes from
/// the coordinate columns (COORDINATE_PROPERTY_NAMES), one property per column, every vertex
/// joined to the next. Text cells must read as numbers. Throws KeyError for a missing
/// coordinate column and ValueError for a cell that is no number.
std::shared_ptr<line::Line> init_dob_from_dframe(const std::string& name,
                                                 const utils::dframe::DataFrame& dframe);

/// A new line named `line_name` through the vertexes of the point set `src` in their stored
/// order, with own copies of its properties, every vertex joined to the next. With `is_closed`
/// the line style is closed, and a line of more than two vertexes whose ends differ is closed
/// by its first vertex appended. Throws ValueError when a property of `src` has not one value
/// per vertex, before anything is made.
std::shared_ptr<line::Line> from_point(const gopoint::point::Point& src,
                                       const std::string& line_name, bool is_closed);

/// The non-template part of `from_coordinate`: an open line through `xyz` ((N, 3) float64)
/// with the coordinate properties.
std::shared_ptr<line::Line> line_at(const std::string& line_name, const NdArray& xyz);

/// A new open line named `line_name` through the typed `coords` ((N, 3): x, y, z or inline,
/// crossline, z as `kind` says), with the coordinate properties (COORDINATE_PROPERTY_NAMES).
/// `survey` may be none for map coordinates; the line keeps it.
template <class SurveyT>
std::shared_ptr<line::Line> from_coordinate(const std::string& line_name, const NdArray& coords,
                                            gopoint::new_::new_::CoordinateKind kind,
                                            const std::shared_ptr<SurveyT>& survey)
{
    auto dob = line_at(line_name,
                       gopoint::new_::new_::coordinates_to_xyz(coords, kind, survey, line_name));
    dob->set_survey(survey);
    return dob;
}

} // namespace tavik::goline::new_::new_
