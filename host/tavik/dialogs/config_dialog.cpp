/*
 * Shows a set of pages behind a list of titles. The list, the stack and pages_ are filled in the
 * same order, so one index means the same page in all three. Selection starts at the list, whose
 * row change moves the stack, and the stack's change is what currentChanged reports. OK and Apply
 * both write the pages through apply_changes inside slot_guard.
 */
#include "tavik/dialogs/config_dialog.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/gui/objtree.h"
#include "tavik/gui/slotguard.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace tavik::dialogs::config_dialog
{

using config::base::_;

namespace
{

// One hook shared by every dialog, returned by reference so that set_exec_hook can replace it in
// place.
ConfigDialog::ExecHook& exec_hook()
{
    static ConfigDialog::ExecHook hook;
    return hook;
}

// Runs inside the initializer list, so a null tree throws before the QDialog base is constructed.
gui::objtree::ObjectTree* checked_tree(gui::objtree::ObjectTree* tree)
{
    if (tree == nullptr)
    {
        throw ValueError("the style dialog needs the object tree");
    }
    return tree;
}

} // namespace

ConfigDialog::ConfigDialog(gui::objtree::ObjectTree* tree, QString name)
    : QDialog(checked_tree(tree))
    , treebase(tree)
    , objname(std::move(name))
    , contents_(new QListWidget)
    , stack_(new QStackedWidget)
{
    setWindowTitle(_("Style editor") + " - " + objname);
    contents_->setMaximumWidth(180);
    auto* pages_row = new QHBoxLayout;
    pages_row->addWidget(contents_);
    pages_row->addWidget(stack_, 1);

    auto* ok = new QPushButton(_("OK"));
    auto* apply = new QPushButton(_("Apply"));
    auto* cancel = new QPushButton(_("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);

    // The list, the stack and the buttons were created without a parent; adding their rows to this
    // installed layout makes the dialog their owner.
    auto* column = new QVBoxLayout(this);
    column->addLayout(pages_row);
    column->addLayout(buttons);

    connect(contents_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);
    connect(stack_, &QStackedWidget::currentChanged, this, &ConfigDialog::currentChanged);
    connect(ok, &QPushButton::clicked, this,
            [this]
            {
                // Closes only when the guard reports success, so a page that throws leaves the
                // dialog open with its edits.
                if (gui::slotguard::slot_guard("Style editor: OK",
                                               [this]
                                               {
                                                   apply_changes();
                                               }))
                {
                    accept();
                }
            });
    connect(apply, &QPushButton::clicked, this,
            [this]
            {
                gui::slotguard::slot_guard("Style editor: Apply",
                                           [this]
                                           {
                                               apply_changes();
                                           });
            });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ConfigDialog::add_page(ConfigPage* page)
{
    // Checked before anything is appended, which keeps the list, the stack and pages_ in step.
    if (page == nullptr)
    {
        throw ValueError("cannot add a style page: no page given");
    }
    pages_.push_back(page);
    // The page enters the stack before its list item exists, because selecting a row at once asks
    // the stack for the same index.
    stack_->addWidget(page);
    auto* item = new QListWidgetItem(page->get_name().value_or(QString()));
    if (page->get_icon())
    {
        item->setIcon(*page->get_icon());
    }
    contents_->addItem(item);
    // A list has no current row until one is set, so this selects the first page and leaves a
    // later selection alone.
    if (contents_->currentRow() < 0)
    {
        contents_->setCurrentRow(0);
    }
}

int ConfigDialog::current_index() const
{
    return stack_->currentIndex();
}

void ConfigDialog::set_current_index(int index)
{
    // Without this test, -1 would clear the list's current row.
    if (index < 0 || index >= static_cast<int>(pages_.size()))
    {
        return;
    }
    contents_->setCurrentRow(index);
}

void ConfigDialog::apply_changes()
{
    // If the second of three pages throws, the first has already been written and the third is not
    // reached.
    for (ConfigPage* page : pages_)
    {
        page->apply_changes();
    }
}

int ConfigDialog::exec()
{
    // Runs a copy, so a hook that calls set_exec_hook does not destroy itself while running.
    const ExecHook hook = exec_hook();
    return hook ? hook(*this) : QDialog::exec();
}

ConfigDialog::ExecHook ConfigDialog::set_exec_hook(ExecHook hook)
{
    // An empty `hook` brings back Qt's modal loop; passing the returned value back in restores the
    // earlier state.
    return std::exchange(exec_hook(), std::move(hook));
}

void ConfigDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Q_EMIT size_change(event->size());
}

} // namespace tavik::dialogs::config_dialog
