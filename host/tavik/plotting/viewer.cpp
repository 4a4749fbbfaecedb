#include "tavik/plotting/viewer.h"

#include "tavik/config/base.h"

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

void Viewer::add_canvas(QWidget* canvas)
{
    column_->addWidget(canvas, 1);
}

} // namespace tavik::plotting::viewer
