// The application's main window: it owns the object tree, holds the project database and knows
// the viewer the user works in.
#pragma once

#include "tavik/gui/objtree.h"

#include <QMainWindow>

#include <memory>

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
    /// Builds the window with a new object tree in a dock; the tree's `main` is this window.
    explicit MainWindow(QWidget* parent = nullptr);

    /// The object tree, a Qt child of the window; never none.
    objtree::ObjectTree* const treebase;
    /// The project database, or none while no project is open.
    std::shared_ptr<utils::projvault::ProjVault> database;
    /// The canvas of the viewer the user works in, or none; the viewer sets it.
    widgets::scenepane::ScenePane* current_viewer = nullptr;
};

} // namespace tavik::gui::mainwindow
