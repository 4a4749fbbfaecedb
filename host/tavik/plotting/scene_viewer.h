// The host's 3-D viewer: a window holding the chain of host objects above a canvas, the viewer
// widget with its pick button, and a canvas that shows the 3-D visuals of data objects and picks
// points by the canvas base's rule. Made, it becomes the main window's current viewer.
//
// The viewer shows the earth the way up a geoscientist expects: depth grows downwards on
// screen. Its cell draws through a display transform (depth turned over), never by changing
// the objects' data; pick records are mapped back into the data's own coordinates.
#pragma once

#include "tavik/plotting/viewer.h"
#include "tavik/utils/projvault.h"
#include "tavik/widgets/scenepane.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace tavik::gui::mainwindow
{
class MainWindow;
}

namespace tavik::plotting::scene_viewer
{

using utils::projvault::ViewerOptions;

/// The view direction of a camera: the azimuth of the camera seen from the point it looks at,
/// counter-clockwise from east (+x) in degrees, and its elevation above that point's horizon
/// in degrees (90: straight down onto the map).
struct ViewAngles
{
    double azimuth = -90;
    double elevation = 50;
};

/// The canvas of the 3-D viewer. GUI thread only.
class SceneViewer : public widgets::scenepane::ScenePane
{
    Q_OBJECT

public:
    explicit SceneViewer(viewer::Viewer* parent);
    ~SceneViewer() override;

    /// Shows the 3-D visual of `dob`: a line gets a new one under the viewer key "viewer";
    /// any other object shows the visual it holds there. A visual of the same object the viewer
    /// already shows is taken out first, so an object is never drawn twice. The first visual
    /// shown gives the frame of picks. Throws ValueError for an object without one.
    void show_object(api::dataobject::DataObject& dob);
    /// The default view: looks obliquely from above and from the south (north up on screen)
    /// onto everything shown.
    void reset_camera();
    /// Looks from `angles` onto everything shown.
    void view_from(const ViewAngles& angles);
    /// Moves the camera, keeping its direction, so that everything shown fills the view.
    void frame_all();
    /// Moves the camera, keeping its direction, so that the object's visual fills the view.
    /// Returns false, changing nothing, when the viewer shows no visual of `dob`.
    bool frame_object(const api::dataobject::DataObject& dob);
    /// True when some part of the box around the object's visual lies in the view (false when
    /// the viewer shows no visual of it).
    bool in_view(const api::dataobject::DataObject& dob) const;
    /// The box around the object's visual in the data's own coordinates (x min, x max, y min,
    /// y max, z min, z max); none when the viewer shows no visual of it or it has no extent.
    std::optional<std::array<double, 6>> data_bounds(const api::dataobject::DataObject& dob) const;

    /// Perspective (true, the default) or orthographic projection.
    bool perspective() const;
    void set_perspective(bool on);

    /// The camera and background as the project stores them: the point looked at ("center", in
    /// the data's own coordinates), the camera's distance from it, its `ViewAngles`, the view
    /// angle in degrees (0 for an orthographic view, whose visible height is then that of a
    /// 30-degree view from the same distance) and the background colour (fractions 0 to 1).
    ViewerOptions viewer_options() const;
    /// Puts the camera and background where `options` say. Throws ValueError for a distance
    /// that is not a positive number or angles that are not numbers.
    void apply_viewer_options(const ViewerOptions& options);

    /// Takes every visual out of the scene.
    void clear() override;

private:
    struct Marker;
    std::unique_ptr<Marker> marker_;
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
