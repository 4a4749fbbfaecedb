// Records printed to the console, one line per group of keys.
#pragma once

#include "tavik/core/records.h"

namespace tavik::utils::print_dict
{

/// Prints the volume index in three lines through the console print, e.g.
/// "IL_FRST, IL_LAST, IL_NCRT, IL_AMNT = 1 101 1 101", then the XL and DP lines.
void print_vidx(const DictVidx& dict_vidx);

} // namespace tavik::utils::print_dict
