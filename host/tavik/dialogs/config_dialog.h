// The style dialog: the pages on which the display settings of one object of the tree are seen
// and edited, a list of their titles to switch between them, and OK, Apply and Cancel. Apply
// hands every page's edits to its object.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QListWidget;
class QStackedWidget;

namespace tavik::gui::objtree
{
class ObjectTree;
}

namespace tavik::dialogs::config_dialog
{

/// One page of the style dialog. A page writes its edits back to its object in
/// `apply_changes`; it may throw, and the dialog then logs the error and stays open.
class ConfigPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    /// Writes the page's edits into its object.
    virtual void apply_changes() = 0;
    /// The page's title, or none.
    virtual const std::optional<QString>& get_name() const = 0;
    /// The page's icon, or none.
    virtual const std::optional<QIcon>& get_icon() const = 0;
};

/// The style dialog of the object `objname` of `treebase`. GUI thread only.
class ConfigDialog : public QDialog
{
    Q_OBJECT

public:
    /// The dialog on the object named `objname` of the tree `treebase`, which is also its Qt
    /// parent. Throws ValueError for no tree.
    ConfigDialog(gui::objtree::ObjectTree* treebase, QString objname);

    /// The object tree whose object the pages edit.
    gui::objtree::ObjectTree* const treebase;
    /// The name of that object in the tree's `object_data`.
    const QString objname;

    /// Appends `page` (its title and icon in the list); the dialog becomes its Qt parent. The
    /// first page added is current. Throws ValueError for none.
    void add_page(ConfigPage* page);
    /// The pages, in the order they were added.
    const std::vector<ConfigPage*>& pages() const noexcept
    {
        return pages_;
    }
    /// The index of the current page; -1 while there is none.
    int current_index() const;
    /// Makes page `index` current; an index outside the pages is ignored.
    void set_current_index(int index);

    /// Calls `apply_changes` on every page, in order. The first error leaves, and later pages
    /// are not applied.
    void apply_changes();

    /// Runs the dialog modally through the exec hook and returns its result (Accepted or
    /// Rejected).
    int exec() override;

    /// What `exec` runs; none runs Qt's modal loop.
    using ExecHook = std::function<int(ConfigDialog&)>;
    /// Installs `hook` for every style dialog and returns the previous one; tests install one
    /// that answers at once.
    static ExecHook set_exec_hook(ExecHook hook);

Q_SIGNALS:
    /// The dialog's new size, after each resize.
    void size_change(const QSize& size);
    /// The index of the new current page.
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget* contents_;
    QStackedWidget* stack_;
    std::vector<ConfigPage*> pages_;
};

} // namespace tavik::dialogs::config_dialog
