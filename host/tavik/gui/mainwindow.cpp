#include "tavik/gui/mainwindow.h"

#include "tavik/config/base.h"

#include <QDockWidget>

namespace tavik::gui::mainwindow
{

using config::base::_;

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , treebase(new objtree::ObjectTree)
{
    auto* dock = new QDockWidget(_("Object tree"), this);
    dock->setObjectName("object_tree_dock");
    dock->setWidget(treebase);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    treebase->main = this;
}

} // namespace tavik::gui::mainwindow
