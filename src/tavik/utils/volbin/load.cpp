// Loading a binary cube file pair into a cube of the host.
#include "tavik/utils/volbin.h"

#include "tavik/core/memlimit.h"
#include "tavik/core/textfile.h"
#include "tavik/gocube/cube.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/utils/convert_parms.h"
#include "tavik/utils/print_dict.h"

#include <algorithm>

namespace tavik::utils::volbin
{
namespace
{

// Without a survey the cube's own corners are the geometry: inline 1 and crossline 1 at the
// origin, the last crossline (NTRACE) at the far end of the first inline, the last inline
// (NPANEL) at the far end of the first crossline. A cube of one panel (or one trace), such as a
// single section, has no far end on that axis: the corner one step beyond, where line 2 would
// stand, takes its place, so that the grid still spans the map and the cube loads.
DictSgmt corner_geometry(const DictParm& parm, const DictVxyz& c)
{
    DictSgmt g;
    g.P1_ILNO = 1;
    g.P1_XLNO = 1;
    g.P1_CRSX = c.AXIS_ORX;
    g.P1_CRSY = c.AXIS_ORY;
    g.P2_ILNO = 1;
    g.P2_XLNO = need(parm.NTRACE, "NTRACE");
    g.P2_CRSX = c.AXIS_XLX;
    g.P2_CRSY = c.AXIS_XLY;
    if (g.P2_XLNO == 1)
    {
        g.P2_XLNO = 2;
        g.P2_CRSX = c.AXIS_ORX + need(parm.TRDX, "TRDX");
        g.P2_CRSY = c.AXIS_ORY + need(parm.TRDY, "TRDY");
    }
    g.P3_ILNO = need(parm.NPANEL, "NPANEL");
    g.P3_XLNO = 1;
    g.P3_CRSX = c.AXIS_ILX;
    g.P3_CRSY = c.AXIS_ILY;
    if (g.P3_ILNO == 1)
    {
        g.P3_ILNO = 2;
        g.P3_CRSX = c.AXIS_ORX + need(parm.PNDX, "PNDX");
        g.P3_CRSY = c.AXIS_ORY + need(parm.PNDY, "PNDY");
    }
    return g;
}

// Fills `cube` as read_parms says; `add_values(name, array)` adds the samples as a property.
template <class AddValues>
void read_parms_with(gocube::cube::Cube& cube, const std::string& parmfn,
                     std::shared_ptr<gosurvey::survey::Survey> survey, const AddValues& add_values)
{
    DictParm parm = read_parm(parmfn);
    const std::int64_t npanel = need(parm.NPANEL, "NPANEL");
    const std::int64_t ntrace = need(parm.NTRACE, "NTRACE");
    const std::int64_t nsample = need(parm.NSAMPLE, "NSAMPLE");
    const std::string seisfn = parmfn.substr(0, extension_pos(parmfn)) + ".seis";
    const std::string what = "cannot load cube '" + parmfn + "' of " + std::to_string(npanel) +
                             " x " + std::to_string(ntrace) + " x " + std::to_string(nsample) +
                             " samples";
    check_fits_memory(
        array_bytes({std::max<std::int64_t>(npanel, 0), std::max<std::int64_t>(ntrace, 0),
                     std::max<std::int64_t>(nsample, 0)},
                    4, what),
        what);
    NdArray array3d = read_seis(seisfn, npanel, ntrace, nsample);
    const DictVxyz vxyz = convert_parms::get_vxyz_from_parm(parm);
    const DictSgmt sgmt = survey == nullptr ? corner_geometry(parm, vxyz) : survey->geometry();
    const DictVidx vidx = convert_parms::get_vidx_from_parm(parm, sgmt);
    print_dict::print_vidx(vidx);
    add_values(need(parm.DATA_VEL_TYPE, "DATA_VEL_TYPE"), std::move(array3d));
    cube.dict_parm = std::move(parm);
    cube.dict_vidx = vidx;
    cube.dict_vxyz = vxyz;
    cube.survey = std::move(survey);
}

} // namespace

void read_parms(gocube::cube::Cube& cube, const std::string& parmfn,
                std::shared_ptr<gosurvey::survey::Survey> survey)
{
    read_parms_with(cube, parmfn, std::move(survey),
                    [&cube](const std::string& name, NdArray array)
                    {
                        cube.add_property(name, std::move(array));
                    });
}

std::shared_ptr<gocube::cube::Cube> load_cube(const std::string& fufn,
                                              std::shared_ptr<gosurvey::survey::Survey> survey,
                                              std::optional<std::string> object_name)
{
    auto cube = std::make_shared<gocube::cube::Cube>(object_name ? std::move(*object_name)
                                                                 : std::string(file_stem(fufn)));
    // The percentile clip, which the display takes, replaces the clip of the values' whole range
    // that add_property would find in a pass over every value: the clip is given straight away,
    // and the whole range is looked for only when no sampled value is finite. The cube's one
    // property then has what calc_prop_percentile would give it.
    read_parms_with(*cube, fufn, std::move(survey),
                    [&cube](const std::string& name, NdArray array)
                    {
                        if (const auto clip = gocube::cube::Cube::percentile_clip(array))
                        {
                            cube->add_property(name, std::move(array), *clip, {});
                        }
                        else
                        {
                            cube->add_property(name, std::move(array));
                        }
                    });
    cube->init_xyz_range();
    cube->set_section_number();
    cube->init_colormap();
    cube->set_current_property();
    return cube;
}

} // namespace tavik::utils::volbin
