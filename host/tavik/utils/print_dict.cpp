/*
 * Prints a volume index record through myprint, which puts one blank between its arguments, so
 * each label ends at its equals sign without a trailing blank.
 */
#include "tavik/utils/print_dict.h"

#include "tavik/utils/print_overload.h"

namespace tavik::utils::print_dict
{

void print_vidx(const DictVidx& v)
{
    using print_overload::myprint;
    myprint("IL_FRST, IL_LAST, IL_NCRT, IL_AMNT =", v.IL_FRST, v.IL_LAST, v.IL_NCRT, v.IL_AMNT);
    myprint("XL_FRST, XL_LAST, XL_NCRT, XL_AMNT =", v.XL_FRST, v.XL_LAST, v.XL_NCRT, v.XL_AMNT);
    myprint("DP_FRST, DP_LAST, DP_NCRT, DP_AMNT =", v.DP_FRST, v.DP_LAST, v.DP_NCRT, v.DP_AMNT);
}

} // namespace tavik::utils::print_dict
