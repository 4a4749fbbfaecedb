// The host's 3-D viewer: a window holding the chain of host objects above a canvas, the viewer
// widget with its pick button, and a canvas that shows the 3-D visuals of data objects and picks
// points by the canvas base's rule. Made, it becomes the main window's current viewer.
#pragma once

#include "tavik/plotting/viewer.h"
#include "tavik/widgets/scenepane.h"

#include <QWidget>

namespace tavik::gui::mainwindow
{
class MainWindow;
}

namespace tavik::plotting::scene_viewer
{

/// The canvas of the 3-D viewer. GUI thread only.
class SceneViewer : public widgets::scenepane::ScenePane
{
    Q_OBJECT

public:
    explicit SceneViewer(viewer::Viewer* parent);

    /// Shows the 3-D visual of `dob`: a line gets a new one under the viewer key "viewer";
    /// any other object shows the visual it holds there. The first visual shown gives the frame
    /// of picks. Throws ValueError for an object without one.
    void show_object(api::dataobject::DataObject& dob);
    /// Looks straight down on everything shown (parallel projection, y up).
    void reset_camera();
    /// Takes every visual out of the scene.
    void clear() override;
};

/// A top-level viewer window. Becomes the main window's `current_viewer` when made; when the
/// window goes, so does the canvas, and the main window's pointer turns none by itself.
class SceneWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SceneWindow(gui::mainwindow::MainWindow* main, QWidget* qt_parent = nullptr);
    ~SceneWindow() override;

    viewer::Viewer* viewer() const noexcept
    {
        return viewer_;
    }
    SceneViewer* canvas() const noexcept
    {
        return canvas_;
    }

private:
    // The chain above the viewer: the viewer's host parent, and the node that knows the main
    // window.
    viewer::HostNode top_;
    viewer::HostNode mid_;
    viewer::Viewer* viewer_ = nullptr;
    SceneViewer* canvas_ = nullptr;
};

} // namespace tavik::plotting::scene_viewer
