// The cube wrapper and the stand-alone run of the resampling module.
#include "tavik/gocube/resample.h"

#include "tavik/core/checked.h"
#include "tavik/core/keyed.h"
#include "tavik/core/module_main.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/cube_old.h"
#include "tavik/gosurvey/impt/geomparse.h"
#include "tavik/utils/print_overload.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tavik::gocube::resample
{

using utils::print_overload::myprint;

std::shared_ptr<cube::Cube> rspCube_wrap(const cube::Cube& wex, const DictVidx& dict_vidx_new,
                                         const DictSgmt& dict_sgmt)
{
    const NdArray array3d = wex.array3d();
    NdArray array3dNew = rspCube_Map(array3d, wex.dict_vidx, dict_vidx_new);
    if (!wex.dict_parm)
    {
        throw ValueError("cube '" + wex.name + "' has no parameter record (dict_parm)");
    }
    const DictParm& parm = *wex.dict_parm;
    cube_old::VolbuildParams params;
    params.dataPrecision = need(parm.DATA_PRECISION, "DATA_PRECISION");
    params.dataVelType = need(parm.DATA_VEL_TYPE, "DATA_VEL_TYPE");
    params.depthOutput = need(parm.DEPTH_OUTPUT, "DEPTH_OUTPUT");
    params.traceUnit = need(parm.TRACE_UNIT, "TRACE_UNIT");
    params.panelUnit = need(parm.PANEL_UNIT, "PANEL_UNIT");
    params.sampleUnit = need(parm.SAMPLE_UNIT, "SAMPLE_UNIT");
    params.dataUnit = need(parm.DATA_UNIT, "DATA_UNIT");
    auto out = std::make_shared<cube::Cube>();
    cube_old::instvolbuildD(*out, dict_vidx_new, dict_sgmt, std::move(array3dNew), params);
    return out;
}

namespace
{

constexpr const char* k_usage =
    "usage: tavik-run tavik.gocube.resample [parmfile [sgmtfile [IL_FRST IL_LAST IL_NCRT "
    "XL_FRST XL_LAST XL_NCRT DP_FRST DP_LAST DP_NCRT [slab_points]]]]\n";

struct RunArgs
{
    std::string parmfn = "cube.parm";
    std::string sgmtfn = "/data/tavik/survey.sgmt";
    // First, last and increment of the inline, crossline and depth axes.
    double grid[9] = {4100, 6300, 1, 3800, 5550, 1, 0, 5400, 4};
    std::int64_t slab_points = std::int64_t{1} << 28;
};

RunArgs parse_args(int argc, char** argv)
{
    RunArgs a;
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.size() > 12 || (args.size() > 2 && args.size() < 11))
    {
        throw TypeError("wrong number of arguments");
    }
    if (!args.empty())
    {
        a.parmfn = args[0];
    }
    if (args.size() > 1)
    {
        a.sgmtfn = args[1];
    }
    for (std::size_t k = 2; k < std::min<std::size_t>(args.size(), 11); ++k)
    {
        a.grid[k - 2] = parse_double(args[k]);
    }
    if (args.size() == 12)
    {
        a.slab_points = parse_int(args[11]);
    }
    return a;
}

// The new index: count = ⌊(last − first) / increment⌋ + 1, last moved onto the increment grid.
DictVidx new_index(const double (&g)[9])
{
    DictVidx v;
    double* fields[3][4] = {{&v.IL_FRST, &v.IL_LAST, &v.IL_NCRT, &v.IL_AMNT},
                            {&v.XL_FRST, &v.XL_LAST, &v.XL_NCRT, &v.XL_AMNT},
                            {&v.DP_FRST, &v.DP_LAST, &v.DP_NCRT, &v.DP_AMNT}};
    for (int a = 0; a < 3; ++a)
    {
        const double first = g[3 * a], last = g[3 * a + 1], incr = g[3 * a + 2];
        const std::int64_t count = trunc_to_int64(checked_fdiv(last - first, incr)) + 1;
        *fields[a][0] = first;
        *fields[a][1] = first + incr * static_cast<double>(count - 1);
        *fields[a][2] = incr;
        *fields[a][3] = static_cast<double>(count);
    }
    return v;
}

int run(const RunArgs& a)
{
    const DictSgmt dict_sgmt = gosurvey::impt::geomparse::read_sgmt(a.sgmtfn).complete();
    cube::Cube wex;
    cube_old::instfromParmF(wex, a.parmfn, a.sgmtfn);
    const DictVidx dict_vidx_new = new_index(a.grid);
    const double npts = dict_vidx_new.IL_AMNT * dict_vidx_new.XL_AMNT * dict_vidx_new.DP_AMNT;
    if (npts <= static_cast<double>(a.slab_points))
    {
        rspCube_wrap(wex, dict_vidx_new, dict_sgmt);
    }
    else
    {
        // A grid this large would not fit in memory as one cube: it is evaluated slab by slab.
        rspCube_Map_slabs(wex.array3d(), wex.dict_vidx, dict_vidx_new, a.slab_points,
                          [](std::int64_t, const NdArray&) {});
    }
    myprint("stop here");
    return 0;
}

} // namespace

} // namespace tavik::gocube::resample

// The stand-alone run: tavik-run tavik.gocube.resample [parmfile [sgmtfile [IL_FRST IL_LAST
// IL_NCRT XL_FRST XL_LAST XL_NCRT DP_FRST DP_LAST DP_NCRT [slab_points]]]]. Loads the cube
// and resamples it onto the grid (counts ⌊(last − first) / increment⌋ + 1); a grid of at most
// `slab_points` points (default 2^28) becomes a new cube, a larger one is evaluated slab by
// slab. Prints "stop here" and returns 0; returns 2 with a usage line for bad arguments.
extern "C" int tavik_module_main(int argc, char** argv)
{
    using namespace tavik::gocube::resample;
    RunArgs args;
    try
    {
        args = parse_args(argc, argv);
    }
    catch (const tavik::Error& e)
    {
        std::fprintf(stderr, "%s: %s\n%s", e.kind(), e.what(), k_usage);
        return 2;
    }
    return run(args);
}
