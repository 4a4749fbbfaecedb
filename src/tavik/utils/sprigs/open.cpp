/*
 * Opens the host's forms by module name and passes what they send to workers of the hub or to a
 * slot of the tree. One shared function builds a form, lets the caller prepare it, connects its
 * two signals to one guarded slot and shows it. The openers differ in module, label and receiver,
 * and relay makes each receiver by unpacking the payload into a member function's parameters. The
 * worker runs later, when the form sends its values.
 */
#include "tavik/utils/sprigs.h"

#include "tavik/dialogs/hostforms.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/sprigs/open_p.h"

#include <utility>

namespace tavik::utils::sprigs
{

using detail::relay;
using dialogs::hostforms::HostForm;
using dialogs::hostforms::Payload;

// Either function may be empty: without prepare the form is shown as built, and without receive
// nothing is connected. The slot stores the pointer what, not a copy of the text, so callers must
// pass a string that outlives the form, such as a literal.
HostForm* Dava::open_host_form(const char* module, const char* what,
                               std::function<void(const Payload&)> receive,
                               const std::function<void(HostForm&)>& prepare)
{
    auto* form = new HostForm(base, module);
    if (prepare)
    {
        // Runs before the connections and before show, so a prepare that throws keeps the form
        // from being shown.
        prepare(*form);
    }
    if (receive)
    {
        auto slot = [form, what, receive = std::move(receive)](const Payload& payload)
        {
            detail::receive_guarded(form, what,
                                    [&]
                                    {
                                        receive(payload);
                                    });
        };
        // Start and apply share one slot. With slot_context() as receiver, Qt drops both
        // connections when that object is destroyed.
        QObject::connect(form, &HostForm::sig_start, slot_context(), slot);
        QObject::connect(form, &HostForm::sigApply, slot_context(), slot);
    }
    form->show();
    return form;
}

void Dava::open_face_change()
{
    open_host_form("tavik.gocube.face_change", "face_change",
                   relay(base, &ObjectTree::face_change));
}

void Dava::tsurf_gridslope()
{
    open_host_form("tavik.gotsurf.tool.gridslope", "tsurf_gridslope_worker",
                   relay(this, &Dava::tsurf_gridslope_worker));
}

void Dava::gsurf_new_from_point()
{
    open_host_form("tavik.gogsurf.new.from_point", "gsurf_new_trigrid_worker",
                   relay(this, &Dava::gsurf_new_trigrid_worker));
}

void Dava::tsurf_new_from_point()
{
    open_host_form("tavik.gotsurf.new.dialog", "tsurf_new_from_point_worker",
                   relay(this, &Dava::tsurf_new_from_point_worker));
}

void Dava::cube_extract_subcube()
{
    open_host_form("tavik.gocube.new.extract_subcube", "cube_extract_subcube_worker",
                   relay(this, &Dava::cube_extract_subcube_worker));
}

void Dava::cube_export_voxet()
{
    open_host_form("tavik.gocube.expt.voxet", "cube_export_voxet_manager",
                   relay(this, &Dava::cube_export_voxet_manager));
}

void Dava::cube_export_parms()
{
    open_host_form("tavik.gocube.expt.parms", "cube_export_parms_manager",
                   relay(this, &Dava::cube_export_parms_manager));
}

void Dava::cube_cut_aline_section()
{
    open_host_form("tavik.gocube.cut_dialog", "cube_cut_aline_section_worker",
                   relay(this, &Dava::cube_cut_aline_section_worker));
}

} // namespace tavik::utils::sprigs
