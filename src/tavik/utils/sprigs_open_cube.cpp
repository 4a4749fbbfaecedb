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
#include "tavik/gui/slotguard.h"

#include <type_traits>

namespace tavik::utils::sprigs
{

namespace
{

std::string text(const QString& value)
{
    return value.toStdString();
}

// Builds `Form` with the tree as parent, connects `signal` to `body` (guarded: an error is
// logged as "<what>: <error>") with `context` as receiver, and shows the form modeless.
template <class Form, class... Args, class Body>
void show_form(ObjectTree* tree, QObject* context, void (Form::*signal)(Args...), const char* what,
               Body body)
{
    auto* form = new Form(tree);
    QObject::connect(form, signal, context,
                     [what, body](std::decay_t<Args>... args)
                     {
                         gui::slotguard::slot_guard(what,
                                                    [&]
                                                    {
                                                        body(args...);
                                                    });
                     });
    form->show();
}

} // namespace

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
              "gsurf_gridslope_worker",
              [this](const QString& names)
              {
                  gsurf_gridslope_worker(text(names));
              });
}

void Dava::gsurf_new_trigrid()
{
    show_form(base, slot_context(), &gogsurf::new_::trigrid::Dialog::sig_start,
              "gsurf_new_trigrid_worker",
              [this](const QString& tsurf, const QString& gsurf, const DictSidx& sidx,
                     const QString& method)
              {
                  gsurf_new_trigrid_worker(text(tsurf), text(gsurf), sidx, text(method));
              });
}

void Dava::cube_new_volbuild()
{
    show_form(base, slot_context(), &gocube::new_::volbuild::Dialog::sig_start,
              "cube_new_volbuild_manager",
              [this](const DictVidx& vidx, const QString& cube, const QString& prop,
                     const QString& method)
              {
                  cube_new_volbuild_manager(vidx, text(cube), text(prop), text(method));
              });
}

void Dava::cube_create_layerfill()
{
    show_form(base, slot_context(), &gocube::tool::layerfill::Dialog::sig_start,
              "cube_layerfill_worker",
              [this](const QString& cube, const QString& gsurfs, const QString& props, int nthread)
              {
                  cube_layerfill_worker(text(cube), text(gsurfs), text(props), nthread);
              });
}

void Dava::cube_create_layerclip()
{
    show_form(base, slot_context(), &gocube::tool::layerclip::Dialog::sig_start,
              "cube_layerclip_worker",
              [this](const QString& cube, const QString& gsurf, const QString& prop, int nthread)
              {
                  cube_layerclip_worker(text(cube), text(gsurf), text(prop), nthread);
              });
}

void Dava::cube_export_segy()
{
    show_form(base, slot_context(), &gocube::expt::segy::Dialog::sig_start,
              "cube_export_segy_manager",
              [this](const QString& cube, const QString& prop, const QString& file)
              {
                  cube_export_segy_manager(text(cube), text(prop), text(file));
              });
}

void Dava::cube_export_javaseis()
{
    show_form(base, slot_context(), &gocube::expt::javaseis::Dialog::sig_start,
              "cube_export_javaseis_worker",
              [this](const QString& cube, const QString& prop, const QString& dir)
              {
                  cube_export_javaseis_worker(text(cube), text(prop), text(dir));
              });
}

} // namespace tavik::utils::sprigs
