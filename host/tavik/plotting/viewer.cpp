/*
 * Stacks the pick button over a canvas and passes the button's toggles to a callback, run under
 * `slot_guard`.
 */
#include "tavik/plotting/viewer.h"

#include "tavik/config/base.h"
#include "tavik/gui/slotguard.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tavik::plotting::viewer
{

Viewer::Viewer(HostNode* up, QWidget* qt_parent)
    : QWidget(qt_parent)
    , pick_btn(new QToolButton(this))
    , column_(new QVBoxLayout(this))
{
    host_parent = up;
    pick_btn->setText(config::base::_("Pick"));
    pick_btn->setCheckable(true);
    column_->addWidget(pick_btn);
}

void Viewer::add_canvas(QWidget* canvas, std::function<void(bool)> toggle_pick)
{
    column_->addWidget(canvas, 1);
    // With `canvas` as context the connection ends when the canvas is destroyed, so the callback
    // is not called after that. `toggled` also fires when code changes the check state.
    connect(pick_btn, &QToolButton::toggled, canvas,
            [toggle_pick = std::move(toggle_pick)](bool checked)
            {
                gui::slotguard::slot_guard("Pick",
                                           [&]
                                           {
                                               toggle_pick(checked);
                                           });
            });
}

} // namespace tavik::plotting::viewer
