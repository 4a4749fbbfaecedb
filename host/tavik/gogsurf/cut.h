// The host's line factory for section cuts: a line through given vertexes.
#pragma once

#include "tavik/core/ndarray.h"

#include <memory>
#include <string>

namespace tavik::goline::line
{
class Line;
}

namespace tavik::gogsurf::cut
{

/// A new open line named `line_name` through `vertexes` ((N, 3) x, y, z, in order), with the
/// properties "X", "Y" and "Z" and every vertex joined to the next. Throws ValueError for
/// another shape.
std::shared_ptr<goline::line::Line> make_line_from_vertexes(const std::string& line_name,
                                                            const NdArray& vertexes);

} // namespace tavik::gogsurf::cut
