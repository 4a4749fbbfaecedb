// The record of a cube section that is not an inline, crossline or depth slice: an arbitrary
// line through the cube, handed to the cube, the object tree and the canvases' section hooks.
#pragma once

#include "tavik/core/ndarray.h"

#include <string>

namespace tavik
{

/// A cube section: "type" ("aline" for an arbitrary line), "name" and "line_grid", the grid of
/// the section's line.
struct CubeSection
{
    std::string type;
    std::string name;
    NdArray line_grid;
};

} // namespace tavik
