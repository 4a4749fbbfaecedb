// Small host helpers shared by the viewers.
#pragma once

#include <tsl/ordered_map.h>

#include <string>

namespace tavik::utils::functions
{

/// What a viewer shows: object name -> child name (such as "properties") -> grandchild name
/// (such as a property name) -> shown (true) or hidden (false), in insertion order.
using DisplayState =
    tsl::ordered_map<std::string,
                     tsl::ordered_map<std::string, tsl::ordered_map<std::string, bool>>>;

/// Stores `flag` in `state` at `object` / `child` / `grandchild`, adding the levels that are
/// missing and replacing an earlier flag there.
void save_display_state(DisplayState& state, const std::string& object, const std::string& child,
                        const std::string& grandchild, bool flag);

} // namespace tavik::utils::functions
