// Openers of the point and line commands on this system's own forms: merge, crop by polygon,
// points from three properties, line numbers and hand picking.
#include "tavik/utils/sprigs.h"

#include "tavik/gopoint/edit/fenceclip.h"
#include "tavik/gopoint/edit/gridindexer.h"
#include "tavik/gopoint/new/ptsderive.h"
#include "tavik/gopoint/new/ptsunion.h"
#include "tavik/goline/new/pick.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/sprigs_pick.h"

namespace tavik::utils::sprigs
{

namespace
{

// The forms' signals carry QString while the workers take std::string; toStdString encodes as
// UTF-8, so names outside ASCII keep their characters.
std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace

// Returns as soon as the form is on screen; the worker runs later, once for each sig_start the
// form emits. Each call builds a new form, so two calls leave two independent ones.
void Dava::point_ptsunion()
{
    using Form = gopoint::new_::ptsunion::Dialog;
    // On the heap because show() does not block: a local form would be destroyed when this method
    // returns.
    auto* form = new Form(base);
    // Qt drops the connection when the form or the context object is destroyed, so the captured
    // raw `this` is not used once the context has gone.
    QObject::connect(form, &Form::sig_start, slot_context(),
                     [this](const QString& names, const QString& name)
                     {
                         // An exception must not escape a slot into Qt's event loop; the guard
                         // takes it here, and the string labels the failure.
                         gui::slotguard::slot_guard("point_ptsunion_worker",
                                                    [&]
                                                    {
                                                        point_ptsunion_worker(text(names),
                                                                              text(name));
                                                    });
                     });
    form->show();
}

void Dava::point_fenceclip()
{
    using Form = gopoint::edit::fenceclip::Dialog;
    auto* form = new Form(base);
    QObject::connect(form, &Form::sig_start, slot_context(),
                     [this](const QString& point, const QString& line)
                     {
                         gui::slotguard::slot_guard("point_fenceclip_worker",
                                                    [&]
                                                    {
                                                        point_fenceclip_worker(text(point),
                                                                               text(line));
                                                    });
                     });
    form->show();
}

void Dava::point_new_ptsderive()
{
    using Form = gopoint::new_::ptsderive::Dialog;
    auto* form = new Form(base);
    QObject::connect(form, &Form::sig_start, slot_context(),
                     [this](const QString& point, const QString& px, const QString& py,
                            const QString& pz, const QString& name)
                     {
                         // The label is the worker's name, which differs from that of this opener
                         // and its form; search for it when tracing a logged error.
                         gui::slotguard::slot_guard("point_new_xyz_worker",
                                                    [&]
                                                    {
                                                        // All five arguments are strings, so the compiler
                                                        // would not notice a swap: keep the signal's order.
                                                        point_new_xyz_worker(text(point), text(px),
                                                                             text(py), text(pz),
                                                                             text(name));
                                                    });
                     });
    form->show();
}

void Dava::calc_line_numbers()
{
    using Form = gopoint::edit::gridindexer::Dialog;
    auto* form = new Form(base);
    QObject::connect(form, &Form::sig_start, slot_context(),
                     [this](const QString& name, const QString& pi, const QString& pj)
                     {
                         gui::slotguard::slot_guard("calc_line_numbers_worker",
                                                    [&]
                                                    {
                                                        calc_line_numbers_worker(
                                                            text(name), text(pi), text(pj));
                                                    });
                     });
    form->show();
}

// No worker is involved here: each finished line goes from the form straight into the tree `base`.
// Without a main window the viewer is null; the form still opens, but Start only logs an error.
void Dava::line_new_by_picking()
{
    using Form = goline::new_::pick::HandPick;
    auto* form = new Form(base);
    // The viewer current now is the one this form picks in, whatever is current later.
    const QPointer<widgets::scenepane::ScenePane> viewer =
        main != nullptr ? main->current_viewer : QPointer<widgets::scenepane::ScenePane>();
    // Wired before show(), so the handlers are in place before the user can press anything. The
    // QPointer turns null if the viewer is destroyed, which Start and Close both check.
    wire_hand_picking(form, viewer, base, slot_context());
    form->show();
}

} // namespace tavik::utils::sprigs
