/*
 * Turns mouse presses on an embedded plotting figure into pick records and log reports, and keeps
 * the display settings that derived viewers build on. The constructor finds the main window and
 * object tree through the viewer's host links, then makes the figure and connects its press
 * callback. With pick mode on and a visual listed, a press reaches on_mouse_press, which emits a
 * record and passes the front visual under the cursor to display_selection; a right press only
 * logs a name. The viewer has to set view before the background colour is used, and state before
 * the aspect dialog is opened.
 */
#include "tavik/widgets/scenepane.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/dialogs/aspect_ratio.h"
#include "tavik/dialogs/snapshot.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/convert_grid.h"
#include "tavik/utils/copy_to_clipboard.h"
#include "tavik/utils/logger.h"

#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tavik::widgets::scenepane
{

using config::base::_;
using utils::logger::logger;

namespace
{

// The selection box reaches this many pixels either side of a press.
constexpr double k_box_half_width = 5.0;

// Climbs one link at a time and tests each before following it, so the error names the link that
// is broken. It runs in the constructor's initialiser list, where a throw ends construction before
// the figure is made.
gui::mainwindow::MainWindow* main_window_of(Viewer* viewer)
{
    const std::string context = "cannot find the main window of the canvas: ";
    if (viewer == nullptr)
    {
        throw ValueError(context + "it has no viewer");
    }
    const plotting::viewer::HostNode* up = viewer->host_parent;
    if (up == nullptr)
    {
        throw ValueError(context + "the viewer has no parent");
    }
    up = up->host_parent;
    if (up == nullptr)
    {
        throw ValueError(context + "the viewer's parent has no parent");
    }
    if (up->main == nullptr)
    {
        throw ValueError(context + "the viewer's grandparent holds no main window");
    }
    return up->main;
}

// The result is kept in a const pointer, so the main window must already have its tree when a
// canvas is made; a tree set later would not be noticed.
gui::objtree::ObjectTree* tree_of(gui::mainwindow::MainWindow* main)
{
    if (main->treebase == nullptr)
    {
        throw ValueError("cannot find the object tree of the canvas: the main window has none");
    }
    return main->treebase;
}

std::string point_text(const std::array<double, 3>& point)
{
    return "[" + format_double(point[0]) + ", " + format_double(point[1]) + ", " +
           format_double(point[2]) + "]";
}

// The rows of (N, 2 or more) coordinates whose x and y lie in the box, bounds included, in
// ascending order.
std::vector<std::int64_t> rows_in_box(const NdArray& xyz, double x_min, double x_max, double y_min,
                                      double y_max)
{
    // The flat indexing below needs exactly two dimensions and at least the x and y columns, so
    // other shapes are refused before a value is read. Zero rows pass and give an empty result.
    if (xyz.dtype() == DType::text || xyz.ndim() != 2 || xyz.shape()[1] < 2)
    {
        throw ValueError("vertex coordinates must be numbers of shape (N, 3), not " +
                         shape_text(xyz.shape()));
    }
    const std::int64_t n = xyz.shape()[0];
    const std::int64_t columns = xyz.shape()[1];
    std::vector<std::int64_t> rows;
    for (std::int64_t r = 0; r < n; ++r)
    {
        // Values lie row after row: with 3 columns, row 2 has its x at flat index 6 and its y at
        // 7. Further columns are skipped, so a vertex matches whatever its depth.
        const double x = xyz.value_at(r * columns);
        const double y = xyz.value_at(r * columns + 1);
        // A NaN coordinate fails these comparisons, so such a vertex is not selected.
        if (x >= x_min && x <= x_max && y >= y_min && y <= y_max)
        {
            rows.push_back(r);
        }
    }
    return rows;
}

// The row `index` of a per-vertex property: the value of a one-column property, "[a, b, ...]"
// of a property with several columns.
std::string row_text(const NdArray& array, std::int64_t index)
{
    if (array.ndim() != 1 && array.ndim() != 2)
    {
        throw ValueError("a per-vertex property has one value or one row per vertex, not shape " +
                         shape_text(array.shape()));
    }
    const std::int64_t rows = array.shape()[0];
    // The index was found in the vertex array, while the property is a separate array that may be
    // shorter; the check turns such a mismatch into an IndexError.
    if (index < 0 || index >= rows)
    {
        throw IndexError("index " + std::to_string(index) +
                         " is out of bounds for axis 0 with size " + std::to_string(rows));
    }
    if (array.ndim() == 1)
    {
        return format_double(array.value_at(index));
    }
    const std::int64_t columns = array.shape()[1];
    std::string text = "[";
    for (std::int64_t c = 0; c < columns; ++c)
    {
        // With 3 columns, index 2 reads flat positions 6, 7 and 8. The separator goes before each
        // value but the first.
        text += (c > 0 ? ", " : "") + format_double(array.value_at(index * columns + c));
    }
    return text + "]";
}

// `index` is the matching vertex, or -1 when none matched (each value is then an empty
// selection).
void report_properties(const PropMap& prop, std::int64_t index)
{
    // Sorting the names keeps the order of the log lines independent of the map's own order.
    for (const std::string& name : sorted_prop_names(prop))
    {
        // The array is fetched even when no vertex matched, so a property without "array1d" throws
        // in that case too.
        const NdArray& values = prop.at(name).array("array1d");
        logger.info("{} = {}", name, index >= 0 ? row_text(values, index) : std::string("[]"));
    }
}

} // namespace

void display_selection(Figure& fig, const Visual& selected, const Pixel& pos)
{
    logger.info("Mouse pressed at pixel ({}, {})", format_double(pos[0]), format_double(pos[1]));
    // A press at pixel (100, 40) gives the corners (95, 35) and (105, 45).
    const Pixel pos_min{pos[0] - k_box_half_width, pos[1] - k_box_half_width};
    const Pixel pos_max{pos[0] + k_box_half_width, pos[1] + k_box_half_width};
    const std::array<double, 3> at = fig.map_to_visual(selected, pos);
    const std::array<double, 3> corner_a = fig.map_to_visual(selected, pos_min);
    const std::array<double, 3> corner_b = fig.map_to_visual(selected, pos_max);
    // Mapping can reverse an axis, so the corner with the smaller pixel may have the larger
    // coordinate. Corners mapped to y 12 and 8 give y_min 8 and y_max 12; unsorted, the box would
    // match nothing.
    const double x_min = std::min(corner_a[0], corner_b[0]);
    const double x_max = std::max(corner_a[0], corner_b[0]);
    const double y_min = std::min(corner_a[1], corner_b[1]);
    const double y_max = std::max(corner_a[1], corner_b[1]);
    logger.info("Clicked at {}", point_text(at));
    logger.info("Object name: {}", selected.name);
    // Without vertexes there is no row to look up, so the properties are left out as well.
    if (!selected.vertexes)
    {
        return;
    }
    const std::vector<std::int64_t> rows =
        rows_in_box(selected.vertexes->xyz.array, x_min, x_max, y_min, y_max);
    // The first match in vertex order, not the vertex nearest to the press.
    const std::int64_t index = rows.empty() ? -1 : rows.front();
    logger.info("Data index = {}", index >= 0 ? std::to_string(index) : std::string("[]"));
    if (selected.prop)
    {
        report_properties(*selected.prop, index);
    }
}

const QString& ScenePane::NAME()
{
    // The text is made at the first call and then kept, so a language change after that call does
    // not alter it.
    static const QString text = _("VTK canvas");
    return text;
}

const QString& ScenePane::HELP()
{
    static const QString text = _("TODO");
    return text;
}

// Members are initialised in the order the header declares them: main before treebase and
// database, canvas before canvas00. Each of these reads an earlier one, so moving the declarations
// would read members not yet set.
ScenePane::ScenePane(Viewer* parent, std::optional<QString> name)
    : QWidget(parent)
    , parent_viewer(parent)
    , main(main_window_of(parent))
    , treebase(tree_of(main))
    , database(main->database)
    , canvas(std::make_unique<Figure>(this))
    , canvas00(&canvas->cell(0, 0))
    , name_(std::move(name))
{
    // Registration lets the record travel through queued connections as well as direct ones.
    qRegisterMetaType<PickRecord>();
    // Code that holds only the figure emits pick records through it as the canvas's own.
    connect(canvas.get(), &Figure::sigPickedPoint, this, &ScenePane::sigPickedPoint);
    // Sets the flag and the cursor together from the start; the figure must exist by now because
    // the flag lives in it.
    toggle_pick_mode(false);
    // The first receiver: every record is logged before anyone else sees it.
    connect(this, &ScenePane::sigPickedPoint, this, &ScenePane::print_coord);
    auto* column = new QVBoxLayout(this);
    column->addWidget(canvas->native());
    setLayout(column);
    // The callback holds a bare pointer to this canvas, which relies on the figure being owned by
    // it.
    canvas->connect_mouse_press(
        [this](const MouseEvent& event)
        {
            on_mouse_press(event);
        });
}

ScenePane::~ScenePane() = default;

QColor ScenePane::bgcolor() const
{
    if (view == nullptr)
    {
        throw ValueError("the canvas has no view: its viewer has not set one");
    }
    return view->bgcolor();
}

void ScenePane::set_bgcolor(const std::array<double, 4>& rgba)
{
    if (view == nullptr)
    {
        throw ValueError("the canvas has no view: its viewer has not set one");
    }
    view->set_bgcolor(rgba);
    // Reached only when the view accepted the colour, so a refused one causes no redraw.
    canvas->request_render();
}

void ScenePane::remove_item(const std::shared_ptr<Visual>& item)
{
    // Detaching comes first because item may refer to the very element of visuals that is erased
    // below, and would then no longer be valid to use.
    canvas->set_parent(*item, nullptr);
    auto& visuals = canvas->visuals;
    const auto found = std::find(visuals.begin(), visuals.end(), item);
    if (found != visuals.end())
    {
        visuals.erase(found);
    }
}

void ScenePane::save_display_state(const std::string& object, const std::string& child,
                                   const std::string& grandchild, bool flag)
{
    // The full qualification is needed: the plain name would find this member function instead of
    // the free one.
    utils::functions::save_display_state(dpState, object, child, grandchild, flag);
}

void ScenePane::add_item_prop(const DataObject& dob, const std::string& prop)
{
    save_display_state(dob.name, "properties", prop, true);
}

void ScenePane::remove_item_prop(const DataObject& dob, const std::string& prop)
{
    save_display_state(dob.name, "properties", prop, false);
}

void ScenePane::add_cube_section(DataObject& /*dob*/, const CubeSection& /*section*/)
{
}

void ScenePane::remove_cube_section(DataObject& /*dob*/, const CubeSection& /*section*/)
{
}

void ScenePane::set_background_color()
{
    // Throws when no view is set, before a dialog appears.
    const QColor current = bgcolor();
    const QColor initial(current.red(), current.green(), current.blue(), current.alpha());
    const QColor chosen = gui::dialogs::provider().color(initial);
    if (!chosen.isValid())
    {
        return;
    }
    qreal r = 0;
    qreal g = 0;
    qreal b = 0;
    qreal a = 0;
    // The view takes fractions, not 8-bit channels: 255 becomes 1.0 and 51 becomes 0.2.
    chosen.getRgbF(&r, &g, &b, &a);
    set_bgcolor({r, g, b, a});
}

void ScenePane::snapshot()
{
    // The form lives on as a Qt child of the canvas; nothing else refers to it.
    auto* form = new dialogs::snapshot::Dialog(this);
    connect(form, &dialogs::snapshot::Dialog::sig_start, this, &ScenePane::snapshot_worker);
    form->show();
}

void ScenePane::snapshot_worker(const QString& fn, bool copy2clipboard)
{
    // The picture is taken when the form starts the work, so changes made to the scene while the
    // form was open appear in it.
    const QImage image = canvas->render();
    logger.info("Save picture to {}", fn.toStdString());
    plotting::figure::write_png(image, fn);
    if (copy2clipboard)
    {
        utils::copy_to_clipboard::copy_to_clipboard(fn);
    }
}

void ScenePane::hide_all()
{
    Q_EMIT sig_hide_all();
}

void ScenePane::clear()
{
}

void ScenePane::clear_all()
{
    // The virtual hook runs first, so an override can still read the display state it is about to
    // lose.
    clear();
    dpState = DisplayState();
}

void ScenePane::set_aspect(const std::optional<QVariantMap>& aspect_state)
{
    if (!aspect_state)
    {
        if (!state)
        {
            throw ValueError("the canvas has no state: its viewer has not set one");
        }
        auto* dialog = new dialogs::aspect_ratio::Dialog(this);
        dialog->load_state(*state);
        dialog->show();
        // Connected after load_state, so filling the form cannot itself apply an aspect.
        connect(dialog, &dialogs::aspect_ratio::Dialog::sigApply, this, &ScenePane::apply_aspect);
        return;
    }
    // Both keys are checked before a value is read; with both missing, the error names
    // "aspect_method".
    for (const char* key : {"aspect_method", "aspect_ratio"})
    {
        if (!aspect_state->contains(key))
        {
            throw KeyError(key);
        }
    }
    bool ok = false;
    // A numeric string such as "2.5" converts too; "abc" leaves ok false.
    const double ratio = aspect_state->value("aspect_ratio").toDouble(&ok);
    const QString method = aspect_state->value("aspect_method").toString();
    // "Auto" and "Equal" ignore the ratio, whatever it holds.
    if (!ok && method == "Fixed")
    {
        throw TypeError("aspect_ratio must be a number");
    }
    // An unknown method with an unusable ratio also gets here, and apply_aspect logs it instead of
    // a TypeError being thrown.
    apply_aspect(method, ok ? ratio : 1.0);
}

void ScenePane::apply_aspect(const QString& method, double ratio)
{
    // The ratio is worked out in a local first, so an unknown method returns with the stored
    // method and ratio both untouched.
    std::optional<double> stored;
    if (method == "Auto")
    {
        stored = std::nullopt;
    }
    else if (method == "Equal")
    {
        stored = 1.0;
    }
    else if (method == "Fixed")
    {
        stored = ratio;
    }
    else
    {
        logger.error("Unknown value");
        return;
    }
    aspect_method = method;
    aspect_ratio = stored;
}

void ScenePane::toggle_pick_mode(bool checked)
{
    canvas->pick_mode = checked;
    setCursor(checked ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

void ScenePane::print_coord(const PickRecord& point)
{
    logger.info("Mouse pressed at coordinate {}", plotting::figure::to_text(point).toStdString());
}

void ScenePane::colorbar_switch()
{
    throw NotImplementedError("");
}

void ScenePane::add_colorbar(std::shared_ptr<Visual> /*cb*/)
{
    throw NotImplementedError("");
}

void ScenePane::remove_colorbar()
{
    throw NotImplementedError("");
}

void ScenePane::on_mouse_press(const MouseEvent& event)
{
    Figure& fig = *canvas;
    // The list must not be empty because its first visual supplies the mapping below.
    if (!fig.pick_mode || fig.visuals.empty())
    {
        return;
    }
    if (event.button == plotting::figure::MouseButton::right)
    {
        const auto under = fig.visuals_at(event.pos);
        if (!under.empty())
        {
            logger.info("Object name {}", under.front()->name);
        }
        return;
    }
    // The first listed visual gives the frame, not the one under the cursor, so a press on empty
    // space still yields a record.
    const std::array<double, 3> at = fig.map_to_visual(*fig.visuals.front(), event.pos);
    // The two leading zeros remain in the record when no survey is loaded.
    PickRecord record{0, 0, at[0], at[1], at[2]};
    // The survey is read at every press: one loaded after the canvas was made counts at once.
    if (const auto& survey = treebase->survey)
    {
        const NdArray ln =
            utils::convert_grid::xy2ln(NdArray::from_values(std::vector<double>{at[0], at[1]}),
                                       survey->geometry(), survey->step());
        // Guards the two reads below against a result of another size; on a throw no record is
        // emitted.
        if (ln.size() != 2)
        {
            throw ValueError("xy2ln gave " + std::to_string(ln.size()) + " values, not 2");
        }
        record.ilno = ln.value_at(0);
        record.xlno = ln.value_at(1);
    }
    // Receivers connected directly run before the next line, so the visuals are looked up after
    // any change they make to the scene.
    Q_EMIT sigPickedPoint(record);
    const auto under = fig.visuals_at(event.pos);
    if (!under.empty())
    {
        display_selection(fig, *under.front(), event.pos);
    }
}

} // namespace tavik::widgets::scenepane
