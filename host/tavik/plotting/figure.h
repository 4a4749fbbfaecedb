// The host's plotting figure: a grid of plot cells drawn by VTK in one native Qt widget. It
// delivers mouse presses to registered handlers, finds the visuals under a pixel, maps pixels
// into a visual's frame and renders itself to an RGBA image.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/plotting/scene_visual.h"

#include <QColor>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QVTKOpenGLNativeWidget;
class QWidget;
class vtkGenericOpenGLRenderWindow;
class vtkRenderer;

namespace tavik::plotting::figure
{

using api::dataobject::Visual;

/// A picked point: inline and crossline numbers of its map position, then its scene
/// coordinates x, y, z.
struct PickRecord
{
    double ilno = 0;
    double xlno = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const PickRecord&) const = default;
};

/// "(ilno, xlno, x, y, z)", each number in its shortest exact form.
QString to_text(const PickRecord& record);

/// A pixel position in the figure's native widget: x to the right and y down from the top
/// left corner, in logical (not device) pixels.
using Pixel = std::array<double, 2>;

/// The mouse button of a press.
enum class MouseButton
{
    other,
    left,
    right,
    middle,
};

/// A mouse press as handlers receive it: the button, and `pos` where it happened.
struct MouseEvent
{
    MouseButton button = MouseButton::other;
    Pixel pos{};
};

/// One plot cell of a figure: a renderer over its share of the window, with its own camera and
/// background colour. Owned by its figure; used on the GUI thread only.
class PlotCell
{
public:
    PlotCell(int row, int col);
    ~PlotCell();
    PlotCell(const PlotCell&) = delete;
    PlotCell& operator=(const PlotCell&) = delete;

    int row() const noexcept
    {
        return row_;
    }
    int col() const noexcept
    {
        return col_;
    }
    vtkRenderer* renderer() const noexcept;

    /// The background colour as the cell stores it: 8 bits per channel.
    QColor bgcolor() const noexcept
    {
        return bgcolor_;
    }
    /// Sets the background colour from (red, green, blue, alpha) fractions 0 to 1. Throws
    /// ValueError, changing nothing, for a component that is not a number from 0 to 1.
    void set_bgcolor(const std::array<double, 4>& rgba);

    /// The transform from the data's coordinates to the cell's scene (none: the same), which
    /// every visual the cell draws is placed by. Set it through Figure::set_display_matrix.
    const std::optional<DisplayMatrix>& display_matrix() const noexcept
    {
        return display_matrix_;
    }
    void set_display_matrix(const std::optional<DisplayMatrix>& matrix);

private:
    int row_;
    int col_;
    QColor bgcolor_;
    std::optional<DisplayMatrix> display_matrix_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The plotting figure. Its native widget is made without being shown; the holder puts it in
/// a layout. `visuals`, `pick_mode`, `pick_radius` and `sphere_radius` are the settings that
/// canvases and viewers keep on it; the figure itself reads only `visuals` (to tell which
/// visual a picked scene node draws). Used on the GUI thread only.
class Figure : public QObject
{
    Q_OBJECT

public:
    /// Makes the figure with cell (0, 0); `parent` becomes the native widget's Qt parent.
    explicit Figure(QWidget* parent = nullptr);
    ~Figure() override;

    /// The native widget the figure draws in (a Qt OpenGL widget owned by its Qt parent, or by
    /// the figure when it has none).
    QWidget* native() const noexcept;
    QVTKOpenGLNativeWidget* vtk_widget() const noexcept;
    vtkGenericOpenGLRenderWindow* render_window() const noexcept;

    /// The cell at grid row `row`, column `col` (both from 0), made when missing; the grid
    /// grows to hold it and every cell gets an equal share of the window. Throws ValueError for
    /// a negative index.
    PlotCell& cell(int row, int col);

    /// The visuals shown, in the order they were added; the first gives the frame of picks.
    std::vector<std::shared_ptr<Visual>> visuals;
    /// True while presses pick points.
    bool pick_mode = false;
    /// Settings a viewer provides for ray casting: the pick radius in pixels and the radius of
    /// the marker spheres in scene units. Absent until a viewer sets them.
    std::optional<int> pick_radius;
    std::optional<double> sphere_radius;

    /// Draws `visual` in `cell`: its scene node joins the cell's renderer (and leaves any other
    /// cell). With none as `cell`, the node leaves the scene and is no longer drawn. A visual
    /// without a scene node is ignored. `visuals` is not changed.
    void set_parent(const Visual& visual, PlotCell* cell);
    /// Makes `matrix` the display transform of `cell` and places every visual it draws by it.
    void set_display_matrix(PlotCell& cell, const std::optional<DisplayMatrix>& matrix);
    /// Redraws every visual of `visuals` whose object changed since it was last drawn (see
    /// SceneVisual::follow_object); a visual whose redraw fails is logged and the others go on.
    /// Runs by itself before every idle render check.
    void follow_objects();
    /// The cell whose scene draws `visual`, or none.
    PlotCell* parent_of(const Visual& visual) const;

    /// Calls `handler` for every mouse press on the native widget, in the order handlers were
    /// added. A handler's exception is logged at error level and goes no further, so that the
    /// event loop and later presses are unaffected.
    void connect_mouse_press(std::function<void(const MouseEvent&)> handler);

    /// The visuals of `visuals` drawn under the pixel `pos`, nearest first (the cells
    /// themselves are never returned). Renders the figure to find them.
    std::vector<std::shared_ptr<Visual>> visuals_at(const Pixel& pos);

    /// Maps the pixel `pos` into the frame of `visual`: onto the plane through the focal point
    /// of the camera of the cell that draws it, then through the inverse of the visual's own
    /// placement (the cell's display transform included), so that the point is in the data's
    /// own coordinates. Throws ValueError when no cell draws the visual.
    std::array<double, 3> map_to_visual(const Visual& visual, const Pixel& pos) const;

    /// Renders every cell off-screen at the figure's current size in device pixels into an
    /// image with 8-bit red, green, blue and alpha, every visual showing its object as it now
    /// is (see `follow_objects`). Throws ValueError when the native widget
    /// has no drawable size or no graphics context.
    QImage render();

    /// Asks for the scene to be drawn again on screen. The native widget shows what was last
    /// rendered, and a Qt repaint does not render; so the figure renders once from the event
    /// loop, however many requests came before. A figure that is not shown renders once it is.
    /// The figure also renders by itself whenever the event loop goes idle after anything its
    /// cells draw has changed (a visual's data or style, a camera, a background).
    void request_render();

Q_SIGNALS:
    /// Pick records emitted by whoever holds the figure; a canvas passes them on as its own.
    void sigPickedPoint(const tavik::plotting::figure::PickRecord& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layout_cells();
    void deliver(const MouseEvent& event);
    bool drawable() const;
    void queue_render();
    void render_if_changed();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Writes `image` to `path` as a PNG of 8-bit red, green, blue and alpha, creating or replacing
/// the file under exactly that name (no extension added) through `ReplacingFile`: the file is
/// replaced only once the whole picture is written, and what no writer replaces (a folder, no
/// regular file, a project open for writing) is refused. Throws OSError naming the path when the
/// file cannot be written; an existing file is then left as it was, and no new one is made.
void write_png(const QImage& image, const QString& path);

} // namespace tavik::plotting::figure

Q_DECLARE_METATYPE(tavik::plotting::figure::PickRecord)
