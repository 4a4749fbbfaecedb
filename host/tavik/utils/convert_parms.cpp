/*
 * Works out where a cube lies from its parameter record, once as corner points and once as survey
 * line numbers. The line numbers come from mapping the origin and the points one panel and one
 * trace away from it through convert_grid, so the two results rest on the same record keys.
 */
#include "tavik/utils/convert_parms.h"

#include "tavik/core/ndarray.h"
#include "tavik/utils/convert_grid.h"

#include <cmath>

namespace tavik::utils::convert_parms
{
namespace
{

// Rounds to 6 decimals: 2.9999999997 becomes 3.
double round6(double v)
{
    return std::round(v * 1e6) / 1e6;
}

} // namespace

DictVxyz get_vxyz_from_parm(const DictParm& p)
{
    const double orx = need(p.TRACE_START, "TRACE_START");
    const double ory = need(p.PANEL_START, "PANEL_START");
    const double orz = need(p.SAMPLE_START, "SAMPLE_START");
    // N panels span N - 1 steps: with 5 panels the last lies 4 steps from the origin. Traces and
    // samples follow the same rule.
    const auto last_panel = static_cast<double>(need(p.NPANEL, "NPANEL") - 1);
    const auto last_trace = static_cast<double>(need(p.NTRACE, "NTRACE") - 1);
    const auto last_sample = static_cast<double>(need(p.NSAMPLE, "NSAMPLE") - 1);
    DictVxyz v;
    v.AXIS_ORX = orx;
    v.AXIS_ORY = ory;
    v.AXIS_ORZ = orz;
    v.AXIS_ILX = orx + last_panel * need(p.PNDX, "PNDX");
    v.AXIS_ILY = ory + last_panel * need(p.PNDY, "PNDY");
    v.AXIS_ILZ = orz;
    v.AXIS_XLX = orx + last_trace * need(p.TRDX, "TRDX");
    v.AXIS_XLY = ory + last_trace * need(p.TRDY, "TRDY");
    v.AXIS_XLZ = orz;
    v.AXIS_DPX = orx;
    v.AXIS_DPY = ory;
    v.AXIS_DPZ = orz + last_sample * need(p.SAMPLE_INC, "SAMPLE_INC");
    return v;
}

DictVidx get_vidx_from_parm(const DictParm& p, const DictSgmt& g)
{
    const double orx = need(p.TRACE_START, "TRACE_START");
    const double ory = need(p.PANEL_START, "PANEL_START");
    const NdArray xy = NdArray::from_values(
        std::vector<double>{orx, ory, orx + need(p.PNDX, "PNDX"), ory + need(p.PNDY, "PNDY"),
                            orx + need(p.TRDX, "TRDX"), ory + need(p.TRDY, "TRDY")},
        {3, 2});
    const auto s = convert_grid::get_step(g);
    const convert_grid::SurveyStep step{{s[0], s[1]}, {s[2], s[3]}};
    const NdArray ln = convert_grid::xy2ln(xy, g, step);
    const auto l = ln.values<double>();

    DictVidx v;
    // The array l holds inline and crossline in turn: l[0], l[1] for the origin, l[2], l[3] one
    // panel on, l[4], l[5] one trace on. The inline increment is read from the panel step, the
    // crossline increment from the trace step.
    v.IL_FRST = round6(l[0]);
    v.IL_NCRT = round6(l[2] - l[0]);
    v.IL_AMNT = static_cast<double>(need(p.NPANEL, "NPANEL"));
    v.IL_LAST = round6(v.IL_FRST + (v.IL_AMNT - 1) * v.IL_NCRT);
    v.XL_FRST = round6(l[1]);
    v.XL_NCRT = round6(l[5] - l[1]);
    v.XL_AMNT = static_cast<double>(need(p.NTRACE, "NTRACE"));
    v.XL_LAST = round6(v.XL_FRST + (v.XL_AMNT - 1) * v.XL_NCRT);
    v.DP_FRST = need(p.SAMPLE_START, "SAMPLE_START");
    v.DP_NCRT = need(p.SAMPLE_INC, "SAMPLE_INC");
    v.DP_AMNT = static_cast<double>(need(p.NSAMPLE, "NSAMPLE"));
    v.DP_LAST = v.DP_FRST + (v.DP_AMNT - 1) * v.DP_NCRT;
    return v;
}

} // namespace tavik::utils::convert_parms
