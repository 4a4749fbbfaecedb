// The application's main window: it owns the object tree, holds the project database and knows
// the viewer the user works in.
//
// This class is the whole of what forms, canvases and the operations hub may ask of the main
// window; the application fills in its behaviour behind these members.
#pragma once

#include "tavik/gui/objtree.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QProgressBar;

namespace tavik::utils::projvault
{
class ProjVault;
}
namespace tavik::widgets::scenepane
{
class ScenePane;
}

namespace tavik::gui::mainwindow
{

/// The main window. GUI thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    /// Builds the window with a new object tree in a dock and a progress bar in the status
    /// bar; the tree's `main` is this window.
    explicit MainWindow(QWidget* parent = nullptr);

    /// The object tree, a Qt child of the window; never none.
    objtree::ObjectTree* const treebase;
    /// The progress bar of long operations, in the status bar; never none.
    QProgressBar* const progress_bar;
    /// The project database, or none while no project is open.
    std::shared_ptr<utils::projvault::ProjVault> database;
    /// The canvas of the viewer the user works in (its `sigPickedPoint`, its viewer's pick
    /// button), or none; the viewer sets it. Becomes none by itself when that canvas goes.
    QPointer<widgets::scenepane::ScenePane> current_viewer;

    /// Puts `plugin` into a new dock of the window, titled by the plug-in's window title; the
    /// window becomes its Qt parent. A plug-in already in a dock of the window is shown there
    /// again. Throws ValueError for none.
    virtual void add_dockwidget(QWidget* plugin);
};

} // namespace tavik::gui::mainwindow
