/*
 * Builds a help button whose default action carries the icon, text and tooltip and whose trigger
 * runs the caller's function inside slot_guard.
 */
#include "tavik/utils/qthelpers.h"

#include "tavik/config/base.h"
#include "tavik/gui/slotguard.h"

#include <QAction>
#include <QStyle>
#include <QToolButton>

#include <utility>

namespace tavik::utils::qthelpers
{

QToolButton* create_toolbutton_help(QWidget* parent, std::function<void()> triggered)
{
    auto* button = new QToolButton(parent);
    auto* action = new QAction(button);
    action->setIcon(button->style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    action->setText(config::base::_("Help"));
    action->setToolTip(config::base::_("Help"));
    // The button is both the action's parent and the connection's context, so destroying it ends
    // the connection and the stored function is not called afterwards.
    QObject::connect(action, &QAction::triggered, button,
                     [body = std::move(triggered)](bool)
                     {
                         gui::slotguard::slot_guard("Help", body);
                     });
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    return button;
}

} // namespace tavik::utils::qthelpers
