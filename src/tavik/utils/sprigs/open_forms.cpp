// Openers of the point and line commands on this system's own forms: merge, crop by polygon,
// points from three properties, line numbers and hand picking.
#include "tavik/utils/sprigs.h"

#include "tavik/gopoint/edit/fenceclip.h"
#include "tavik/gopoint/edit/gridindexer.h"
#include "tavik/gopoint/new/ptsderive.h"
#include "tavik/gopoint/new/ptsunion.h"
#include "tavik/goline/new/pick.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/utils/sprigs/open_p.h"
#include "tavik/utils/sprigs_pick.h"

namespace tavik::utils::sprigs
{

using detail::show_form;

void Dava::point_ptsunion()
{
    show_form(base, slot_context(), &gopoint::new_::ptsunion::Dialog::sig_start,
              "point_ptsunion_worker", this, &Dava::point_ptsunion_worker);
}

void Dava::point_fenceclip()
{
    show_form(base, slot_context(), &gopoint::edit::fenceclip::Dialog::sig_start,
              "point_fenceclip_worker", this, &Dava::point_fenceclip_worker);
}

void Dava::point_new_ptsderive()
{
    show_form(base, slot_context(), &gopoint::new_::ptsderive::Dialog::sig_start,
              "point_new_xyz_worker", this, &Dava::point_new_xyz_worker);
}

void Dava::calc_line_numbers()
{
    show_form(base, slot_context(), &gopoint::edit::gridindexer::Dialog::sig_start,
              "calc_line_numbers_worker", this, &Dava::calc_line_numbers_worker);
}

void Dava::line_new_by_picking()
{
    using Form = goline::new_::pick::HandPick;
    auto* form = new Form(base);
    // The viewer current now is the one this form picks in, whatever is current later.
    const QPointer<widgets::scenepane::ScenePane> viewer =
        main != nullptr ? main->current_viewer : QPointer<widgets::scenepane::ScenePane>();
    wire_hand_picking(form, viewer, base, slot_context());
    form->show();
}

} // namespace tavik::utils::sprigs
