// The host's factories of new label objects.
#pragma once

#include "tavik/utils/dframe.h"

#include <memory>
#include <string>

namespace tavik::golabel::label
{
class Label;
}

namespace tavik::golabel::new_::new_
{

/// A new label object named `name`: one text per row of `dframe`, from its "Label" column,
/// placed at the row's coordinate columns (COORDINATE_PROPERTY_NAMES; text cells must read as
/// numbers). Throws KeyError for a missing column and ValueError for a coordinate that is no
/// number.
std::shared_ptr<label::Label> init_dob_from_dframe(const std::string& name,
                                                   const utils::dframe::DataFrame& dframe);

} // namespace tavik::golabel::new_::new_
