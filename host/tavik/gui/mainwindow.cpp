/*
 * Builds the main window around the object tree and takes in further panels as docks, with Qt's
 * parent-child links owning the widgets.
 */
#include "tavik/gui/mainwindow.h"

#include "tavik/config/base.h"

#include "tavik/core/error.h"

#include <QDockWidget>
#include <QProgressBar>
#include <QStatusBar>

namespace tavik::gui::mainwindow
{

using config::base::_;

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , treebase(new objtree::ObjectTree)
    , progress_bar(new QProgressBar)
{
    statusBar()->addPermanentWidget(progress_bar);
    auto* dock = new QDockWidget(_("Object tree"), this);
    // QMainWindow tells docks apart by object name when it saves and restores a layout.
    dock->setObjectName("object_tree_dock");
    dock->setWidget(treebase);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    treebase->main = this;
}

void MainWindow::add_dockwidget(QWidget* plugin)
{
    if (plugin == nullptr)
    {
        throw ValueError("cannot add a dock: no plug-in given");
    }
    // A plug-in that already has its dock here is shown there again, not moved into a new one.
    if (auto* held = qobject_cast<QDockWidget*>(plugin->parentWidget());
        held != nullptr && held->parentWidget() == this && held->widget() == plugin)
    {
        // show() brings back a closed dock; raise() brings it to the front of a tab group.
        held->show();
        held->raise();
        return;
    }
    auto* dock = new QDockWidget(plugin->windowTitle(), this);
    // A plug-in named log gives log_dock; one without a name falls back to its window title.
    dock->setObjectName(plugin->objectName().isEmpty() ? plugin->windowTitle()
                                                       : plugin->objectName() + "_dock");
    dock->setWidget(plugin);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
}

} // namespace tavik::gui::mainwindow
