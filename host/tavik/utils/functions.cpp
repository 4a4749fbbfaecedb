/*
 * Stores one display flag through three chained subscripts, each inserting an empty entry for an
 * absent key.
 */
#include "tavik/utils/functions.h"

namespace tavik::utils::functions
{

void save_display_state(DisplayState& state, const std::string& object, const std::string& child,
                        const std::string& grandchild, bool flag)
{
    state[object][child][grandchild] = flag;
}

} // namespace tavik::utils::functions
