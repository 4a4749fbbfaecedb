// The base of every viewer canvas: a plotting figure in a widget, pick mode and the pick record
// a press produces, the report of what lies under the cursor, the display state, the aspect
// setting, the background colour and the PNG picture of the canvas.
#pragma once

#include "tavik/plotting/figure.h"
#include "tavik/plotting/viewer.h"
#include "tavik/utils/functions.h"

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace tavik::api::dataobject
{
class DataObject;
}
namespace tavik::gui::mainwindow
{
class MainWindow;
}
namespace tavik::gui::objtree
{
class ObjectTree;
}
namespace tavik::utils::projvault
{
class ProjVault;
}

namespace tavik::widgets::scenepane
{

using api::dataobject::DataObject;
using api::dataobject::Visual;
using plotting::figure::Figure;
using plotting::figure::MouseEvent;
using plotting::figure::PickRecord;
using plotting::figure::Pixel;
using plotting::figure::PlotCell;
using plotting::viewer::CubeSection;
using plotting::viewer::Viewer;
using utils::functions::DisplayState;

/// Writes the report of a press at pixel `pos` over `selected`: the pixel, the press mapped into
/// the visual's frame, its name, and, when it carries vertexes, the first vertex within 5 pixels
/// of the press in x and y with the value of each property there (properties by name in
/// character-code order). Logs at info level only; throws when the visual's data are not as
/// described (a property without "array1d", an index past an array's end), after the lines
/// before the failure were logged.
void display_selection(Figure& fig, const Visual& selected, const Pixel& pos);

/// The viewer canvas base. A host viewer derives from it, sets `view` and `state`, adds its
/// visuals to `canvas->visuals` and overrides the hooks. GUI thread only.
class ScenePane : public QWidget
{
    Q_OBJECT

public:
    /// The display name of the canvas kind and its help text, translated once.
    static const QString& NAME();
    static const QString& HELP();

    /// Builds the canvas inside the viewer `parent` (also its Qt parent), named `name`. The main
    /// window is found two host links above the viewer (`parent->host_parent->host_parent->main`).
    /// Throws ValueError naming the missing link, before any figure is made, when that chain
    /// breaks (no viewer included) or the main window has no object tree.
    explicit ScenePane(Viewer* parent, std::optional<QString> name = std::nullopt);
    ~ScenePane() override;

    /// The viewer that holds the canvas; its `pick_btn` is the pick button.
    Viewer* const parent_viewer;
    gui::mainwindow::MainWindow* const main;
    gui::objtree::ObjectTree* const treebase;
    /// The main window's project database when the canvas was made; may be none.
    std::shared_ptr<utils::projvault::ProjVault> database;
    /// Properties shown (true) and hidden (false) per object; see `save_display_state`.
    DisplayState dpState;
    /// Kept for viewers; the base never reads them.
    std::optional<QVariantMap> opts;
    bool hasState = false;
    std::shared_ptr<Visual> colorbar;
    bool colorbar_on = false;
    /// The plotting figure, made without being shown; its native widget fills the canvas.
    const std::unique_ptr<Figure> canvas;
    /// The figure's cell at row 0, column 0.
    PlotCell* const canvas00;

    /// Ray casting of the viewer: the pick radius in pixels and the radius of the sphere around
    /// a ray, in scene units. Set by the ray-casting form; the base itself never reads them.
    int pick_radius = 50;
    double sphere_radius = 1.0;
    /// Set by the viewer: the cell whose background `bgcolor` reads and writes.
    PlotCell* view = nullptr;
    /// Set by the viewer: its state map, handed to the aspect-ratio dialog.
    std::optional<QVariantMap> state;
    /// The aspect last applied ("Auto", "Equal" or "Fixed") and its ratio (none for "Auto");
    /// the method is none until the first aspect is applied. The base stores them only.
    std::optional<QString> aspect_method;
    std::optional<double> aspect_ratio;

    const std::optional<QString>& name() const noexcept
    {
        return name_;
    }
    void set_name(std::optional<QString> name)
    {
        name_ = std::move(name);
    }

    /// The background colour of `view`, 8 bits per channel. Throws ValueError when the viewer
    /// has set no view.
    QColor bgcolor() const;
    /// Sets the background of `view` from (red, green, blue, alpha) fractions 0 to 1. Throws
    /// ValueError when there is no view or a component is not a fraction; nothing changes then.
    void set_bgcolor(const std::array<double, 4>& rgba);

    /// Takes `item` out of the scene, then out of `canvas->visuals` (its first occurrence, when
    /// listed).
    void remove_item(const std::shared_ptr<Visual>& item);
    /// Records `flag` in `dpState` at object / child / grandchild.
    virtual void save_display_state(const std::string& object, const std::string& child,
                                    const std::string& grandchild, bool flag);
    /// Records the property `prop` of `dob` as shown, or as hidden.
    void add_item_prop(const DataObject& dob, const std::string& prop);
    void remove_item_prop(const DataObject& dob, const std::string& prop);
    /// Hooks for a cube section shown or removed; nothing in the base.
    virtual void add_cube_section(DataObject& dob, const CubeSection& section);
    virtual void remove_cube_section(DataObject& dob, const CubeSection& section);

    /// Lets the user pick the background colour, starting from the current one; a cancelled
    /// dialog changes nothing. Throws ValueError when there is no view.
    void set_background_color();

    /// Opens a new export-canvas form (a Qt child of the canvas) without blocking; its
    /// `sig_start` drives `snapshot_worker`.
    void snapshot();
    /// Renders the whole figure at its current size, logs "Save picture to {}", writes the
    /// picture as PNG to `fn` exactly as given, then, when `copy2clipboard` is true, hands `fn`
    /// to the clipboard. Throws (ValueError from the rendering, OSError from the writing) and
    /// stops at the failing step: no clipboard call after a failed write.
    void snapshot_worker(const QString& fn, bool copy2clipboard);

    /// Emits `sig_hide_all`.
    void hide_all();
    /// Hook that empties the view; nothing in the base.
    virtual void clear();
    /// Calls `clear`, then empties `dpState`. The slot of the tree's `sig_unchecked_all`.
    void clear_all();

    /// With none, opens a new aspect-ratio dialog loaded from `state` (ValueError when the viewer
    /// has set none); otherwise applies the aspect state's "aspect_method" and "aspect_ratio"
    /// (KeyError naming a missing key).
    void set_aspect(const std::optional<QVariantMap>& aspect_state = std::nullopt);
    /// Stores the aspect: "Auto" with no ratio, "Equal" with 1.0, "Fixed" with `ratio` as given.
    /// Any other method logs the error "Unknown value" and stores nothing.
    void apply_aspect(const QString& method, double ratio = 1.0);

    /// Turns pick mode on (arrow cursor) or off (open-hand cursor).
    void toggle_pick_mode(bool checked);
    /// Logs "Mouse pressed at coordinate {}" with the record. The first receiver of
    /// `sigPickedPoint`.
    void print_coord(const tavik::plotting::figure::PickRecord& point);

    /// Colour-bar hooks: NotImplementedError in the base.
    virtual void colorbar_switch();
    virtual void add_colorbar(std::shared_ptr<Visual> cb);
    virtual void remove_colorbar();

Q_SIGNALS:
    /// Asks listeners to hide every item.
    void sig_hide_all();
    /// A point picked in the canvas.
    void sigPickedPoint(const tavik::plotting::figure::PickRecord& point);

private:
    void on_mouse_press(const MouseEvent& event);

    std::optional<QString> name_;
};

} // namespace tavik::widgets::scenepane
