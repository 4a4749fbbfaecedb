/*
 * Flattens a volume index into one plain list, axis by axis, without checking any value.
 */
#include "tavik/gocube/function.h"

namespace tavik::gocube::function
{

std::vector<double> vidx_dict2list(const DictVidx& v)
{
    return {v.IL_FRST, v.IL_LAST, v.IL_NCRT, v.IL_AMNT, v.XL_FRST, v.XL_LAST,
            v.XL_NCRT, v.XL_AMNT, v.DP_FRST, v.DP_LAST, v.DP_NCRT, v.DP_AMNT};
}

} // namespace tavik::gocube::function
