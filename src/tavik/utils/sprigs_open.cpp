/*
 * Opens the hub's input forms and connects each to the command that takes its values. Every opener
 * calls open_host_form with the form's module, a name for the guard and a callback; the call
 * returns as soon as the form is shown. When the form later signals a start or an apply, the
 * callback runs inside slot_guard, unpacks the payload into typed values and calls the worker or
 * manager. As that happens after the opener has returned, the callbacks may capture only what
 * outlives it.
 */
#include "tavik/utils/sprigs.h"

#include "tavik/dialogs/hostforms.h"
#include "tavik/gui/slotguard.h"

#include <utility>

namespace tavik::utils::sprigs
{

using dialogs::hostforms::HostForm;
using dialogs::hostforms::Payload;
using dialogs::hostforms::unpack;

namespace
{

// Gives UTF-8; a null QString becomes an empty string, which a worker that checks its input
// rejects like an empty row.
std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace

// Returns the shown form without waiting for input. `what` is kept as a bare pointer until the
// form signals, so it must point to text that lasts that long, such as a string literal.
HostForm* Dava::open_host_form(const char* module, const char* what,
                               std::function<void(const Payload&)> receive,
                               const std::function<void(HostForm&)>& prepare)
{
    auto* form = new HostForm(base, module);
    // Runs before the connections are made, so signals the form sends while being prepared do not
    // reach `receive`.
    if (prepare)
    {
        prepare(*form);
    }
    // Without a receiver the form is shown all the same, with neither signal connected here.
    if (receive)
    {
        auto slot = [what, receive = std::move(receive)](const Payload& payload)
        {
            // The inner lambda borrows `payload` and `receive` by reference, so it is valid only
            // during this call and must not be stored.
            gui::slotguard::slot_guard(what,
                                       [&]
                                       {
                                           receive(payload);
                                       });
        };
        // Both signals get a copy of the same slot, so applying and starting run the same command.
        // With slot_context() as the context object, Qt drops the connections when that object is
        // destroyed, and the callbacks are not called after that.
        QObject::connect(form, &HostForm::sig_start, slot_context(), slot);
        QObject::connect(form, &HostForm::sigApply, slot_context(), slot);
    }
    form->show();
    return form;
}

void Dava::open_face_change()
{
    // Copied into a local so that the callback holds the tree pointer itself and does not need the
    // hub.
    ObjectTree* tree = base;
    open_host_form("tavik.gocube.face_change", "face_change",
                   [tree](const Payload& p)
                   {
                       const auto [names] = unpack<QString>(p);
                       tree->face_change(names);
                   });
}

void Dava::tsurf_gridslope()
{
    open_host_form("tavik.gotsurf.tool.gridslope", "tsurf_gridslope_worker",
                   [this](const Payload& p)
                   {
                       // The type list has to match what the form sends, in number and order; here
                       // it is a single names text, which the worker splits.
                       const auto [names] = unpack<QString>(p);
                       tsurf_gridslope_worker(text(names));
                   });
}

void Dava::gsurf_new_from_point()
{
    open_host_form("tavik.gogsurf.new.from_point", "gsurf_new_trigrid_worker",
                   [this](const Payload& p)
                   {
                       // Three texts and the grid description, in the form's order. The grid
                       // description goes on as it is, while the texts are converted first.
                       const auto [src, name, sidx, method] =
                           unpack<QString, QString, DictSidx, QString>(p);
                       gsurf_new_trigrid_worker(text(src), text(name), sidx, text(method));
                   });
}

void Dava::tsurf_new_from_point()
{
    open_host_form("tavik.gotsurf.new.dialog", "tsurf_new_from_point_worker",
                   [this](const Payload& p)
                   {
                       const auto [point, tsurf] = unpack<QString, QString>(p);
                       tsurf_new_from_point_worker(text(point), text(tsurf));
                   });
}

void Dava::cube_extract_subcube()
{
    open_host_form("tavik.gocube.new.extract_subcube", "cube_extract_subcube_worker",
                   [this](const Payload& p)
                   {
                       // The last value is a DictVidx, where the gridding form sends a DictSidx.
                       const auto [cube, name, vidx] = unpack<QString, QString, DictVidx>(p);
                       cube_extract_subcube_worker(text(cube), text(name), vidx);
                   });
}

void Dava::cube_export_voxet()
{
    open_host_form("tavik.gocube.expt.voxet", "cube_export_voxet_manager",
                   [this](const Payload& p)
                   {
                       const auto [cube, props, file] = unpack<QString, QString, QString>(p);
                       cube_export_voxet_manager(text(cube), text(props), text(file));
                   });
}

void Dava::cube_export_parms()
{
    open_host_form("tavik.gocube.expt.parms", "cube_export_parms_manager",
                   [this](const Payload& p)
                   {
                       const auto [cube, prop, file] = unpack<QString, QString, QString>(p);
                       cube_export_parms_manager(text(cube), text(prop), text(file));
                   });
}

void Dava::cube_cut_aline_section()
{
    open_host_form("tavik.gocube.cut_dialog", "cube_cut_aline_section_worker",
                   [this](const Payload& p)
                   {
                       const auto [cube, line, section] = unpack<QString, QString, QString>(p);
                       cube_cut_aline_section_worker(text(cube), text(line), text(section));
                   });
}

} // namespace tavik::utils::sprigs
