// The cube's older interface that builds a cube from an index and values or from a binary cube
// file pair.
#include "tavik/gocube/cube_old.h"

#include "tavik/core/checked.h"
#include "tavik/gosurvey/impt/geomparse.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/utils/convert_grid.h"
#include "tavik/utils/volbin.h"

#include <cmath>

namespace tavik::gocube::cube_old
{

using cube::Cube;
namespace
{

using utils::convert_grid::SurveyStep;

// Panels are inlines and traces are crosslines, following the (inline, crossline, depth) order of
// the shape. The map steps per line number are multiplied by the line increment: a crossline step
// of (3, 4) with an increment of 2 gives TRDX 6, TRDY 8 and TRACE_INC 10.
DictParm parm_of(const DictVidx& v, const DictVxyz& c, const SurveyStep& step, const Shape& shape,
                 const VolbuildParams& p)
{
    DictParm r;
    r.NPANEL = shape[0];
    r.NTRACE = shape[1];
    r.NSAMPLE = shape[2];
    // The two starts hold the map x and y of the origin corner, not a crossline and an inline
    // number.
    r.TRACE_START = c.AXIS_ORX;
    r.PANEL_START = c.AXIS_ORY;
    r.SAMPLE_START = v.DP_FRST;
    r.TRDX = step.xline[0] * v.XL_NCRT;
    r.TRDY = step.xline[1] * v.XL_NCRT;
    r.PNDX = step.iline[0] * v.IL_NCRT;
    r.PNDY = step.iline[1] * v.IL_NCRT;
    r.TRACE_INC = std::hypot(*r.TRDX, *r.TRDY);
    r.PANEL_INC = std::hypot(*r.PNDX, *r.PNDY);
    r.SAMPLE_INC = v.DP_NCRT;
    r.DATA_PRECISION = p.dataPrecision;
    r.DATA_VEL_TYPE = p.dataVelType;
    r.DEPTH_OUTPUT = p.depthOutput;
    r.TRACE_UNIT = p.traceUnit;
    r.PANEL_UNIT = p.panelUnit;
    r.SAMPLE_UNIT = p.sampleUnit;
    r.DATA_UNIT = p.dataUnit;
    return r;
}

} // namespace

// Every check and corner computation comes before the first assignment to the cube, so a
// mismatched index throws with the cube unchanged.
void instvolbuildD(Cube& cube, const DictVidx& vidx, const DictSgmt& sgmt, NdArray values,
                   const VolbuildParams& params)
{
    const Shape want = {trunc_to_int64(vidx.IL_AMNT), trunc_to_int64(vidx.XL_AMNT),
                        trunc_to_int64(vidx.DP_AMNT)};
    // Comparing the truncated counts with the originals refuses fractional ones: 10.5 inlines
    // truncate to 10 and could match the shape, but 10 != 10.5.
    if (values.shape() != want || static_cast<double>(want[0]) != vidx.IL_AMNT ||
        static_cast<double>(want[1]) != vidx.XL_AMNT ||
        static_cast<double>(want[2]) != vidx.DP_AMNT)
    {
        throw ValueError("cube values of shape " + shape_text(values.shape()) +
                         " do not match the index counts");
    }
    const std::array<double, 4> s = utils::convert_grid::get_step(sgmt);
    const SurveyStep step{{s[0], s[1]}, {s[2], s[3]}};
    // Three (inline, crossline) pairs: the origin, the last inline on the first crossline, and the
    // first inline on the last crossline. Their map positions are read below in that order, as
    // c[0..1], c[2..3] and c[4..5].
    const std::vector<double> ln = {vidx.IL_FRST, vidx.XL_FRST, vidx.IL_LAST,
                                    vidx.XL_FRST, vidx.IL_FRST, vidx.XL_LAST};
    const NdArray xy = utils::convert_grid::ln2xy(NdArray::from_values(ln, {3, 2}), sgmt, step);
    const std::span<const double> c = xy.values<double>();
    DictVxyz vxyz;
    vxyz.AXIS_ORX = c[0];
    vxyz.AXIS_ORY = c[1];
    vxyz.AXIS_ORZ = vidx.DP_FRST;
    vxyz.AXIS_ILX = c[2];
    vxyz.AXIS_ILY = c[3];
    vxyz.AXIS_ILZ = vidx.DP_FRST;
    vxyz.AXIS_XLX = c[4];
    vxyz.AXIS_XLY = c[5];
    vxyz.AXIS_XLZ = vidx.DP_FRST;
    // The depth axis is vertical: its end keeps the origin's x and y and differs only in z.
    vxyz.AXIS_DPX = c[0];
    vxyz.AXIS_DPY = c[1];
    vxyz.AXIS_DPZ = vidx.DP_LAST;
    // This reads the shape of the values, so it has to come before they are moved into the
    // property.
    cube.dict_parm = parm_of(vidx, vxyz, step, values.shape(), params);
    cube.dict_vidx = vidx;
    cube.dict_vxyz = vxyz;
    cube.add_property(params.dataVelType, std::move(values));
    cube.current_property = params.dataVelType;
    cube.set_section_number();
    cube.init_xyz_range();
}

// The survey gets its geometry from the segment file and is initialized before the parameter
// reader takes it over; the local pointer is empty after that.
void instfromParmF(Cube& cube, const std::string& parmfn, const std::string& sgmtfn)
{
    const DictSgmt sgmt = gosurvey::impt::geomparse::read_sgmt(sgmtfn).complete();
    auto geometry = std::make_shared<gosurvey::survey::Survey>();
    geometry->set_geometry(sgmt);
    geometry->initialize();
    utils::volbin::read_parms(cube, parmfn, std::move(geometry));
    cube.set_current_property();
    cube.set_section_number();
    cube.init_xyz_range();
}

} // namespace tavik::gocube::cube_old
