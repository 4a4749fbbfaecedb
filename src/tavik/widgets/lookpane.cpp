/*
 * Ties a style page to the object it edits and runs its filling in two steps. The constructor
 * resolves the object through the dialog and shares its ownership, so later changes to the tree's
 * registry do not affect the page's hold on it. `initialize` is a separate call because virtual
 * calls made in the base constructor would not reach a page class's overrides.
 */
#include "tavik/widgets/lookpane.h"

#include "tavik/api/dataobject.h"
#include "tavik/core/error.h"
#include "tavik/gui/objtree.h"
#include "tavik/widgets/property_table.h"

namespace tavik::widgets::lookpane
{

namespace
{

// The page keeps neither the tree nor the name: it looks its object up once and holds it.
std::shared_ptr<api::dataobject::DataObject> object_of(const ConfigDialog* dialog)
{
    if (dialog == nullptr)
    {
        return nullptr;
    }
    const std::string name = dialog->objname.toStdString();
    const auto& registry = dialog->treebase->object_data;
    const auto found = registry.find(name);
    if (found == registry.end())
    {
        // Thrown while the constructor initializes `dob`, so no page comes into being for an
        // unknown name.
        throw KeyError(name);
    }
    return found->second;
}

} // namespace

const std::optional<QString>& LookPane::NAME()
{
    // Static because callers receive a reference, which must outlive the call.
    static const std::optional<QString> name;
    return name;
}

const std::optional<QIcon>& LookPane::ICON()
{
    static const std::optional<QIcon> icon;
    return icon;
}

LookPane::LookPane(ConfigDialog* parent)
    : ConfigPage(parent)
    , parent_dialog(parent)
    , dob(object_of(parent))
{
}

void LookPane::initialize()
{
    setup_page();
    load_style();
}

void LookPane::setup_page()
{
    throw NotImplementedError("");
}

void LookPane::load_style()
{
    throw NotImplementedError("");
}

const std::optional<QString>& LookPane::get_name() const
{
    return NAME();
}

const std::optional<QIcon>& LookPane::get_icon() const
{
    return ICON();
}

void LookPane::refresh_prop_table()
{
    // Checked before the object, so a page lacking both reports the missing table. `get_name` is
    // virtual, so the message carries the page class's own title, or an empty one if it has none.
    if (prop_table == nullptr)
    {
        throw ValueError("style page '" + get_name().value_or(QString()).toStdString() +
                         "' has no property table");
    }
    property_table::refresh(prop_table, data_object().prop);
}

api::dataobject::DataObject& LookPane::data_object() const
{
    if (dob == nullptr)
    {
        throw ValueError("style page '" + get_name().value_or(QString()).toStdString() +
                         "' was made without a style dialog and has no object");
    }
    return *dob;
}

} // namespace tavik::widgets::lookpane
