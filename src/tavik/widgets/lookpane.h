// The base of every style page of the style editor. A page is made with the style dialog as its
// only argument, finds its object through the dialog (the dialog's tree and object name), is set
// up and filled once by `initialize`, and writes its edits back in `apply_changes`.
#pragma once

#include "tavik/dialogs/config_dialog.h"

#include <QIcon>
#include <QString>

#include <memory>
#include <optional>

class QTableWidget;

namespace tavik::api::dataobject
{
class DataObject;
}

namespace tavik::widgets::lookpane
{

using dialogs::config_dialog::ConfigDialog;

/// A style page. A page class sets its own title and icon by overriding `get_name` and
/// `get_icon` to return its class values, and fills in `setup_page`, `load_style` and
/// `apply_changes`. GUI thread only.
class LookPane : public dialogs::config_dialog::ConfigPage
{
    Q_OBJECT

public:
    /// The base's title and icon: none.
    static const std::optional<QString>& NAME();
    static const std::optional<QIcon>& ICON();

    /// A page of the style dialog `parent` (also its Qt parent), bound to the object that the
    /// dialog's tree holds under the dialog's object name: the live object, not a copy. With no
    /// dialog, the page is a top-level widget without an object. Throws KeyError with the name
    /// when the tree has no such object.
    explicit LookPane(ConfigDialog* parent = nullptr);

    /// The style dialog the page was made for, or none.
    ConfigDialog* const parent_dialog;
    /// The object the page shows and edits; none for a page made without a dialog.
    const std::shared_ptr<api::dataobject::DataObject> dob;
    /// The property table of a page class that shows one; none in the base.
    QTableWidget* prop_table = nullptr;

    /// `setup_page`, then `load_style`. An error from `setup_page` leaves before `load_style`.
    void initialize();
    /// Builds the page's widgets. Throws NotImplementedError in the base.
    virtual void setup_page();
    /// Copies the object's settings into the widgets. Throws NotImplementedError in the base.
    virtual void load_style();

    /// The class's title and icon, unchanged (the same object at every call).
    const std::optional<QString>& get_name() const override;
    const std::optional<QIcon>& get_icon() const override;

    /// Brings `prop_table` up to date with the object's properties. Throws ValueError when the
    /// page has no property table or no object.
    void refresh_prop_table();

protected:
    /// The object; throws ValueError when the page was made without a dialog.
    api::dataobject::DataObject& data_object() const;
};

} // namespace tavik::widgets::lookpane
