// The openers of the system's cube and surface forms: the section player, gridding and gsurf
// normals, the new cube, the cube property and mask from gsurfs, and the SEG-Y and JavaSeis
// exports.
#include "tavik/utils/sprigs.h"

#include "tavik/gocube/expt/javaseis.h"
#include "tavik/gocube/expt/segy.h"
#include "tavik/gocube/new/volbuild.h"
#include "tavik/gocube/slabreel.h"
#include "tavik/gocube/tool/layerclip.h"
#include "tavik/gocube/tool/layerfill.h"
#include "tavik/gogsurf/new/trigrid.h"
#include "tavik/gogsurf/tool/gridslope.h"
#include "tavik/utils/sprigs/open_p.h"

namespace tavik::utils::sprigs
{

using detail::show_form;

void Dava::open_slabreel()
{
    auto* player = new gocube::slabreel::SlabReel(base);
    player->show();
}

void Dava::open_slabreel_rc()
{
    auto* player = new gocube::slabreel::SlabReel(base);
    // A player with no cube would only show the empty axes: it is shown once a cube is loaded.
    if (!player->grab_cube())
    {
        player->deleteLater();
        return;
    }
    player->show();
}

void Dava::gsurf_gridslope()
{
    show_form(base, slot_context(), &gogsurf::tool::gridslope::Dialog::sig_start,
              "gsurf_gridslope_worker", this, &Dava::gsurf_gridslope_worker);
}

void Dava::gsurf_new_trigrid()
{
    show_form(base, slot_context(), &gogsurf::new_::trigrid::Dialog::sig_start,
              "gsurf_new_trigrid_worker", this, &Dava::gsurf_new_trigrid_worker);
}

void Dava::cube_new_volbuild()
{
    show_form(base, slot_context(), &gocube::new_::volbuild::Dialog::sig_start,
              "cube_new_volbuild_manager", this, &Dava::cube_new_volbuild_manager);
}

void Dava::cube_create_layerfill()
{
    show_form(base, slot_context(), &gocube::tool::layerfill::Dialog::sig_start,
              "cube_layerfill_worker", this, &Dava::cube_layerfill_worker);
}

void Dava::cube_create_layerclip()
{
    show_form(base, slot_context(), &gocube::tool::layerclip::Dialog::sig_start,
              "cube_layerclip_worker", this, &Dava::cube_layerclip_worker);
}

void Dava::cube_export_segy()
{
    show_form(base, slot_context(), &gocube::expt::segy::Dialog::sig_start,
              "cube_export_segy_manager", this, &Dava::cube_export_segy_manager);
}

void Dava::cube_export_javaseis()
{
    show_form(base, slot_context(), &gocube::expt::javaseis::Dialog::sig_start,
              "cube_export_javaseis_worker", this, &Dava::cube_export_javaseis_worker);
}

} // namespace tavik::utils::sprigs
