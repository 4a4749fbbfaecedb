// The hub's style editor on the host's style dialog, and the ray-casting form.
#include "tavik/utils/sprigs.h"

#include "tavik/core/error.h"
#include "tavik/dialogs/beampick.h"
#include "tavik/dialogs/config_dialog.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/golabel/looksheets.h"
#include "tavik/utils/sprigs_style.h"
#include "tavik/widgets/lookpane.h"

#include <QTreeWidgetItem>

#include <memory>

namespace tavik::utils::sprigs
{

using dialogs::config_dialog::ConfigDialog;
using widgets::lookpane::LookPane;

namespace
{

/// The page the hub calls `name`, made with `dialog` as its only argument: the label pages are
/// this system's own, every other page is the host's.
LookPane* make_style_page(const std::string& name, ConfigDialog& dialog)
{
    if (name == "lbGraphicsPage")
    {
        return new golabel::looksheets::GraphicsPage(&dialog);
    }
    if (name == "lbDataInfoPage")
    {
        return new golabel::looksheets::DataInfoPage(&dialog);
    }
    return new dialogs::hostforms::HostPage(&dialog, name);
}

} // namespace

void Dava::open_style_editor(const DataObject& object)
{
    // The dialog lives only for this opening: once its modal run is over nothing refers to it,
    // and a page that failed to build goes with it.
    const auto dialog = std::make_unique<ConfigDialog>(base, QString::fromStdString(object.name));
    run_style_editor<ConfigDialog, LookPane>(*dialog, object.geometry_type(), prefs_dialog_size,
                                             prefs_index, make_style_page, slot_context());
}

void Dava::open_style_editor_rc()
{
    if (base->itemRightClicked == nullptr)
    {
        throw ValueError("style editor: no item of the object tree was right-clicked");
    }
    // Held for the modal run, so that the object outlives the dialog even if the tree lets it go.
    const std::shared_ptr<DataObject> object =
        base->object(base->itemRightClicked->text(0).toStdString());
    open_style_editor(*object);
}

void Dava::open_beampick()
{
    auto form = std::make_unique<dialogs::beampick::Dialog>(base);
    form->load();
    // The tree owns the form from now on.
    form.release()->show();
}

} // namespace tavik::utils::sprigs
