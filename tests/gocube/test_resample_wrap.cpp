// The cube wrapper, the host cube's older interface it uses, and the stand-alone run.
#include "tavik/gocube/resample.h"

#include "gocube/resample_support.h"
#include "test_support.h"

#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/function.h"
#include "tavik/utils/volbin.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace tavik;
using namespace tavik::test;
using gocube::cube::Cube;
using gocube::resample::rspCube_Map;
using gocube::resample::rspCube_wrap;

// Inlines 1..3 along y every 12.5 m, crosslines 10..13 along x every 25 m, origin (1000, 2000).
const DictSgmt k_sgmt = {1, 10, 1000, 2000, 1, 13, 1075, 2000, 3, 10, 1000, 2025};
// The counts 3, 4 and 5 match the shape of the value array in input_cube; the depths are 100, 104,
// 108, 112 and 116.
const DictVidx k_in = vidx({1, 3, 1, 3}, {10, 13, 1, 4}, {100, 116, 4, 5});

// Sets the seven fields that the wrapper test compares one by one. The grid fields stay as
// DictParm leaves them; write_cube_pair fills them in on top of this record before writing its
// file.
DictParm unusual_parm()
{
    DictParm p;
    p.DATA_PRECISION = 8;
    p.DATA_VEL_TYPE = "INTVEL";
    p.DEPTH_OUTPUT = "NEGATIVE";
    p.TRACE_UNIT = "FEET";
    p.PANEL_UNIT = "YARDS";
    p.SAMPLE_UNIT = "METERS";
    p.DATA_UNIT = "FEETPERSEC";
    return p;
}

// Builds a new cube on each call, so a test may strip fields from the parameter record without
// changing another test's input.
std::unique_ptr<Cube> input_cube()
{
    auto c = std::make_unique<Cube>("vel");
    c->add_property("INTVEL", noise_cube(3, 4, 5, 6));
    c->current_property = "INTVEL";
    c->dict_vidx = k_in;
    c->dict_parm = unusual_parm();
    return c;
}

TEST(ResampleWrap, NewCubeHoldsTheResampledValuesAndTheInputParameters)
{
    const auto wex = input_cube();
    const std::vector<float> before = floats(wex->array3d());
    // Five inline numbers at step 0.5, and the depths 96, 104, 112 and 120. The first and last
    // depth lie outside the input's 100 to 116, and the wrapper has to accept them: no exception
    // is expected here.
    const DictVidx n = vidx({1, 3, 0.5, 5}, {10, 13, 1, 4}, {96, 120, 8, 4});
    std::shared_ptr<Cube> a, b;
    NdArray direct;
    stdout_of(
        [&]
        {
            // Two calls with the same arguments must give two separate cubes. The direct
            // rspCube_Map call supplies the values that the first cube must hold exactly.
            a = rspCube_wrap(*wex, n, k_sgmt);
            b = rspCube_wrap(*wex, n, k_sgmt);
            direct = rspCube_Map(wex->array3d(), k_in, n);
        });
    EXPECT_NE(a, b);
    EXPECT_EQ(a->array3d(), direct);
    EXPECT_EQ(a->dict_vidx, n);
    const DictParm& p = a->dict_parm.value();
    const DictParm want = unusual_parm();
    EXPECT_EQ(p.DATA_PRECISION, want.DATA_PRECISION);
    EXPECT_EQ(p.DATA_VEL_TYPE, want.DATA_VEL_TYPE);
    EXPECT_EQ(p.DEPTH_OUTPUT, want.DEPTH_OUTPUT);
    EXPECT_EQ(p.TRACE_UNIT, want.TRACE_UNIT);
    EXPECT_EQ(p.PANEL_UNIT, want.PANEL_UNIT);
    EXPECT_EQ(p.SAMPLE_UNIT, want.SAMPLE_UNIT);
    EXPECT_EQ(p.DATA_UNIT, want.DATA_UNIT);
    EXPECT_EQ(a->current_property, "INTVEL");
    // The corners in the survey's map coordinates: the last inline lies 25 m up, the last
    // crossline 75 m east.
    EXPECT_DOUBLE_EQ(a->dict_vxyz.AXIS_ORX, 1000);
    EXPECT_DOUBLE_EQ(a->dict_vxyz.AXIS_ILY, 2025);
    EXPECT_DOUBLE_EQ(a->dict_vxyz.AXIS_XLX, 1075);
    // The deepest corner follows the new index, whose last depth is 120, and not the input's,
    // which ends at 116.
    EXPECT_DOUBLE_EQ(a->dict_vxyz.AXIS_DPZ, 120);
    // The input is only read.
    EXPECT_EQ(floats(wex->array3d()), before);
    EXPECT_EQ(wex->dict_vidx, k_in);
    EXPECT_EQ(wex->dict_parm, unusual_parm());
}

// Takes more away from the input at each step: first one field, then the whole record, then the
// value array. The three failures differ in type or message, so a caller can tell them apart.
TEST(ResampleWrap, MissingParametersFailAfterTheInterpolation)
{
    auto wex = input_cube();
    wex->dict_parm->DATA_UNIT.reset();
    const std::string out = expect_error<KeyError>(
        [&]
        {
            rspCube_wrap(*wex, k_in, k_sgmt);
        },
        "DATA_UNIT");
    // The engine's closing line is the last thing printed, so the missing field is noticed after
    // the values have been computed.
    EXPECT_EQ(masked_lines(out).back(), "$$Interpolation Ended @ <now>");
    wex->dict_parm.reset();
    expect_error<ValueError>(
        [&]
        {
            rspCube_wrap(*wex, k_in, k_sgmt);
        },
        "cube 'vel' has no parameter record (dict_parm)");
    expect_error<ValueError>(
        [&]
        {
            rspCube_wrap(Cube("empty"), k_in, k_sgmt);
        },
        "cube 'empty' has no value array");
}

TEST(ResampleWrap, VolumeIndexListRunsInlineCrosslineDepth)
{
    EXPECT_EQ(gocube::function::vidx_dict2list(k_in),
              (std::vector<double>{1, 3, 1, 3, 10, 13, 1, 4, 100, 116, 4, 5}));
}

// A 3 × 4 × 5 cube file pair in the north survey's line numbers (inlines 100.., crosslines
// 20.., depth 0..16).
void write_cube_pair(const TempDir& dir)
{
    DictParm p = unusual_parm();
    // Traces are the crosslines and panels the inlines, so 4, 3 and 5 have to agree with
    // ramp_cube(3, 4, 5) below, whose extents run panel, trace, sample.
    p.NTRACE = 4;
    p.NPANEL = 3;
    p.NSAMPLE = 5;
    p.TRACE_START = 1000;
    p.PANEL_START = 2000;
    p.SAMPLE_START = 0;
    p.TRACE_INC = 25;
    p.PANEL_INC = 12.5;
    p.SAMPLE_INC = 4;
    // The same steps as TRACE_INC and PANEL_INC, split into x and y parts: a trace step is 25
    // along x, a panel step 12.5 along y. Change both forms together.
    p.TRDX = 25;
    p.TRDY = 0;
    p.PNDX = 0;
    p.PNDY = 12.5;
    stdout_of(
        [&]
        {
            // The two files share one stem in one directory, because the run is handed vel.parm
            // alone.
            utils::volbin::write_parm((dir / "vel.parm").string(), p);
            utils::volbin::write_seis((dir / "vel.seis").string(), ramp_cube(3, 4, 5));
        });
}

// Changes into the directory first, so that a bare name such as vel.parm resolves there. The
// arguments reach the shell as given, so a caller quotes a path itself.
CommandResult run_resample(const TempDir& dir, const std::string& args)
{
    return run_command("cd '" + dir.path().string() + "' && '" + TAVIK_BIN_DIR +
                           "/tavik-run' tavik.gocube.resample " + args,
                       false);
}

// Keeps the order and any repeats of the lines it finds, so comparing the result also shows a line
// that is missing, doubled or out of place. Other output of the run is dropped.
std::vector<std::string> lines_among(const std::vector<std::string>& lines,
                                     const std::vector<std::string>& wanted)
{
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [&](const std::string& l)
                 {
                     return std::find(wanted.begin(), wanted.end(), l) != wanted.end();
                 });
    return out;
}

TEST(ResampleMain, RunsOnTheGivenFilesAndGrid)
{
    TempDir dir;
    write_cube_pair(dir);
    const std::string sgmt = k_data + "/survey_north.sgmt";
    // Parts 1 to 3 are not listed, so the filter drops their lines.
    const std::vector<std::string> engine = {
        "$$Interpolation Start @ <now>",     "Number of points to interpolate = 180",
        "So many points - Split to 5 parts", "Interpolating part 0 of 5",
        "Interpolating part 4 of 5",         "Number of points interpolated = 180",
        "$$Interpolation Ended @ <now>",     "stop here"};
    // 5 × 4 × 9 nodes: one cube, made by the wrapper.
    const CommandResult r = run_resample(dir, "vel.parm '" + sgmt + "' 100 102 0.5 20 23 1 0 16 2");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> lines = masked_lines(r.output);
    EXPECT_EQ(lines.front(), "--Reading-- " + sgmt);
    // Entries 2 to 4, the split line and the part lines, must be absent when no cap is given.
    EXPECT_EQ(lines_among(lines, engine),
              (std::vector<std::string>{engine[0], engine[1], engine[5], engine[6], engine[7]}));
    EXPECT_EQ(lines.back(), "stop here");
    // With at most 40 points per slab the grid is evaluated one inline (36 points) at a time.
    const CommandResult s =
        run_resample(dir, "vel.parm '" + sgmt + "' 100 102 0.5 20 23 1 0 16 2 40");
    ASSERT_EQ(s.status, 0) << s.output;
    EXPECT_EQ(lines_among(masked_lines(s.output), engine), engine);
}

TEST(ResampleMain, BadArgumentsShowTheUsage)
{
    TempDir dir;
    // Two file names but just three of the nine grid numbers, so the count itself is refused.
    const CommandResult r = run_command("'" + std::string(TAVIK_BIN_DIR) +
                                        "/tavik-run' tavik.gocube.resample a b 1 2 3");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("TypeError: wrong number of arguments\nusage: tavik-run "
                            "tavik.gocube.resample [parmfile [sgmtfile [IL_FRST"),
              std::string::npos)
        << r.output;
    // Files that are not there end the run with the reader's error, before "stop here".
    const CommandResult m = run_resample(dir, "nothere.parm '" + k_data + "/survey_north.sgmt'");
    // Status 1 here against 2 above: the argument count is accepted and the failure comes from
    // reading.
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(m.output.find("stop here"), std::string::npos);
}

} // namespace
