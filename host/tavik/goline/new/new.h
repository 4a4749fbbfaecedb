// The host's factories of new lines.
#pragma once

#include "tavik/utils/dframe.h"

#include <memory>
#include <string>

namespace tavik::goline::line
{
class Line;
}

namespace tavik::goline::new_::new_
{

/// A new open line named `name` through the rows of `dframe`, in row order: its vertexes from
/// the coordinate columns (COORDINATE_PROPERTY_NAMES), one property per column, every vertex
/// joined to the next. Text cells must read as numbers. Throws KeyError for a missing
/// coordinate column and ValueError for a cell that is no number.
std::shared_ptr<line::Line> init_dob_from_dframe(const std::string& name,
                                                 const utils::dframe::DataFrame& dframe);

} // namespace tavik::goline::new_::new_
