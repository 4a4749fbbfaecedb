/*
 * Defines the shared default styles. The initializers are positional, so their values must follow
 * the member order of each struct.
 */
#include "tavik/utils/plotting.h"

namespace tavik::utils::plotting
{

const AtomStyle ATOM_STYLE{"disc", 5, 0, 0, {255, 255, 255, 255}, 255};
const LineStyle LINE_STYLE{2, {255, 255, 0, 255}, 255, false, {255, 255, 0}};
const SurfStyle SURF_STYLE{false, false, true, {0.5, 0.5, 1.0, 1.0}, {0.0, 0.0, 0.0, 1.0}};
const TextStyle TEXT_STYLE{12, 0, {0, 0}, {255, 255, 255, 255}, 255};

} // namespace tavik::utils::plotting
