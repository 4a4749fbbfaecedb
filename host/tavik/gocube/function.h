// Small helpers of the host around a cube's volume index.
#pragma once

#include "tavik/core/records.h"

#include <vector>

namespace tavik::gocube::function
{

/// The twelve numbers of `dict_vidx` in the order inline first, last, increment, count, then
/// the same four for the crossline and for the depth.
std::vector<double> vidx_dict2list(const DictVidx& dict_vidx);

} // namespace tavik::gocube::function
