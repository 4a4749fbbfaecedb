// The grid of a line through a cube: the traces an arbitrary-line section passes, from the
// line's vertexes in inline/crossline numbers.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"

namespace tavik::goline::grid
{

/// The traces of the cube of `dict_vidx` along the polyline `ln` (float (N, 2) inline, crossline
/// numbers, N >= 1): each segment is walked in steps of at most one trace along either axis,
/// every point snapped to the nearest inline and crossline of the cube; points outside the cube
/// and repeats of the previous trace are left out. Returns float64 (M, 2) inline and crossline
/// numbers in walking order. Throws ValueError for another shape, a number that is not finite,
/// a cube index with an increment of 0 or a count below 1, and a line that meets no trace.
NdArray grid_line(const NdArray& ln, const DictVidx& dict_vidx);

} // namespace tavik::goline::grid
