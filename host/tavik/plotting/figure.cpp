/*
 * Draws data objects' visuals in a grid of VTK renderers inside one Qt widget, and turns the
 * result into pictures and pick answers. Each visual remembers a fingerprint of what it last drew;
 * before the event loop sleeps, the figure compares fingerprints, redraws visuals that differ,
 * then compares VTK's modification times with the time of the last render. A render needed on
 * screen is queued on a zero timer, so that many changes share one. Picking and picture taking
 * bring the visuals up to date and render at once instead. A visual's node sits in at most one
 * cell, whose display matrix is its placement.
 */
#include "tavik/plotting/figure.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/core/replacefile.h"
#include "tavik/gui/slotguard.h"
#include "tavik/plotting/scene_visual.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QEvent>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVTKOpenGLNativeWidget.h>
#include <QWidget>
#include <vtkAssemblyNode.h>
#include <vtkAssemblyPath.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkColorTransferFunction.h>
#include <vtkMapper.h>
#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkProp.h>
#include <vtkProp3D.h>
#include <vtkPropCollection.h>
#include <vtkPropPicker.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>
#include <vtkTimeStamp.h>
#include <vtkWindowToImageFilter.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace tavik::plotting::figure
{

SceneVisual::~SceneVisual() = default;

namespace
{

// Copies the bit pattern so that drawn states compare exactly: a NaN equals itself here, which it
// would not as a double, and would otherwise look like a change at every check.
std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::uint64_t address_of(const void* p)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

// An array as drawn: where its values lie and how many there are. A changed array is a new
// one, or its stamp moved.
void add_array(std::vector<std::uint64_t>& parts, const NdArray& array)
{
    parts.push_back(address_of(array.data()));
    parts.push_back(static_cast<std::uint64_t>(array.size()));
}

// The stamp's tick count shows a change made in place, where the address and size that add_array
// records stay the same.
void add_stamp(std::vector<std::uint64_t>& parts, const Stamp& stamp)
{
    parts.push_back(static_cast<std::uint64_t>(stamp.time_since_epoch().count()));
}

} // namespace

// Builds the fingerprint as a flat list of numbers compared as a whole by follow_object. It holds
// addresses, sizes and stamps, not array contents, so its cost does not grow with the number of
// values in an array. Without a host object it is empty and drawn_parts is not asked.
std::vector<std::uint64_t> SceneVisual::drawn_state() const
{
    std::vector<std::uint64_t> parts;
    if (host_dob == nullptr)
    {
        return parts;
    }
    api::dataobject::DataObject& dob = *host_dob;
    dob.for_each_block(
        [&parts](Block& block)
        {
            add_array(parts, block.array);
            add_stamp(parts, block.LMT);
        });
    parts.push_back(address_of(dob.survey.get()));
    // The name is hashed, with 0 for no current property, so switching between two properties
    // shows even when their arrays and colours agree.
    parts.push_back(dob.current_property ? std::hash<std::string>{}(*dob.current_property) : 0);
    // Both a missing current property and a name that the object does not hold end up as end(),
    // which leaves out the property's part of the list.
    const auto found = dob.current_property ? dob.prop.find(*dob.current_property) : dob.prop.end();
    if (found != dob.prop.end())
    {
        const PropEntry& e = found->second;
        // An absent array adds nothing, so gaining or losing one changes the length of the list
        // and with it the comparison.
        for (const std::optional<NdArray>* a : {&e.array1d, &e.array2d, &e.array3d})
        {
            if (a->has_value())
            {
                add_array(parts, **a);
            }
        }
        add_stamp(parts, e.arrayLMT);
        // Clip range and ticks go in by value, because restyling a property need not move its
        // array stamp.
        parts.push_back(bits_of(e.colorClip[0]));
        parts.push_back(bits_of(e.colorClip[1]));
        for (const ColorTick& t : e.colorGradient.ticks)
        {
            parts.push_back(bits_of(t.value));
            for (const double c : t.color)
            {
                parts.push_back(bits_of(c));
            }
        }
    }
    drawn_parts(parts);
    return parts;
}

// Redraws through handy_update when the fingerprint differs from the one kept in drawn_, and says
// whether it did so.
bool SceneVisual::follow_object()
{
    std::vector<std::uint64_t> now = drawn_state();
    if (now == drawn_)
    {
        return false;
    }
    // Stored before the redraw: if handy_update throws, the same state is not tried again at every
    // idle check, but only after something else changes.
    drawn_ = std::move(now);
    handy_update();
    return true;
}

// Takes the present state as drawn without redrawing, so that follow_object stays quiet until the
// next change.
void SceneVisual::mark_drawn()
{
    drawn_ = drawn_state();
}

// The default adds nothing; a visual that draws from more than its object's blocks and current
// property overrides this to append what else must trigger a redraw.
void SceneVisual::drawn_parts(std::vector<std::uint64_t>& /*parts*/) const
{
}

// The matrix is kept even when there is no node to place, or one that is no vtkProp3D, as the cast
// gives null for both.
void SceneVisual::set_display_matrix(const std::optional<DisplayMatrix>& matrix)
{
    display_matrix_ = matrix;
    auto* placed = vtkProp3D::SafeDownCast(node());
    if (placed == nullptr)
    {
        return;
    }
    if (!matrix)
    {
        placed->SetUserMatrix(nullptr);
        return;
    }
    // A new matrix for each call: the node holds a reference to it, so it must not share one that
    // somebody else may change later.
    vtkNew<vtkMatrix4x4> m;
    m->DeepCopy(matrix->data());
    placed->SetUserMatrix(m);
}

// Without ticks the colours run from blue at the lower clip value to red at the upper one. With
// ticks, the clip range plays no part and the ticks' own values set the range.
vtkSmartPointer<vtkColorTransferFunction> gradient_function(const PropEntry& entry)
{
    auto ctf = vtkSmartPointer<vtkColorTransferFunction>::New();
    if (entry.colorGradient.ticks.empty())
    {
        ctf->AddRGBPoint(entry.colorClip[0], 0, 0, 1);
        ctf->AddRGBPoint(entry.colorClip[1], 1, 0, 0);
    }
    for (const ColorTick& t : entry.colorGradient.ticks)
    {
        // Ticks keep channels from 0 to 255 while VTK wants 0 to 1: a channel of 51 becomes 0.2.
        ctf->AddRGBPoint(t.value, t.color[0] / 255.0, t.color[1] / 255.0, t.color[2] / 255.0);
    }
    // Values beyond the first or last point take the colour of that end.
    ctf->ClampingOn();
    return ctf;
}

// The mapper must take its range from the table; otherwise its own scalar range would count and
// the ticks' values would not be met.
void apply_gradient(vtkMapper& mapper, const PropEntry& entry)
{
    mapper.SetLookupTable(gradient_function(entry));
    mapper.UseLookupTableScalarRangeOn();
    mapper.ScalarVisibilityOn();
}

// The matrix is stored row by row, with the shift in elements 3, 7 and 11: an identity with 5 in
// element 11 takes (1, 2, 3) to (1, 2, 8). The fourth row is not used, so the matrix must be
// affine. No matrix returns the point as it is.
std::array<double, 3> apply_matrix(const std::optional<DisplayMatrix>& matrix,
                                   const std::array<double, 3>& point)
{
    if (!matrix)
    {
        return point;
    }
    const DisplayMatrix& m = *matrix;
    std::array<double, 3> out{};
    for (std::size_t r = 0; r < 3; ++r)
    {
        out[r] =
            m[4 * r] * point[0] + m[4 * r + 1] * point[1] + m[4 * r + 2] * point[2] + m[4 * r + 3];
    }
    return out;
}

// Null for a visual that is no SceneVisual as well as for one without a node; callers treat both
// as nothing to draw.
vtkProp* scene_node(const api::dataobject::Visual& visual)
{
    const auto* drawn = dynamic_cast<const SceneVisual*>(&visual);
    return drawn != nullptr ? drawn->node() : nullptr;
}

QString to_text(const PickRecord& record)
{
    const std::string text = "(" + format_double(record.ilno) + ", " + format_double(record.xlno) +
                             ", " + format_double(record.x) + ", " + format_double(record.y) +
                             ", " + format_double(record.z) + ")";
    return QString::fromStdString(text);
}

struct PlotCell::Impl
{
    vtkNew<vtkRenderer> renderer;
};

PlotCell::PlotCell(int row, int col)
    : row_(row)
    , col_(col)
    , bgcolor_(0, 0, 0, 255)
    , impl_(std::make_unique<Impl>())
{
    impl_->renderer->SetBackground(0, 0, 0);
    impl_->renderer->SetBackgroundAlpha(1.0);
}

PlotCell::~PlotCell() = default;

vtkRenderer* PlotCell::renderer() const noexcept
{
    return impl_->renderer;
}

// Only stores the matrix. Visuals already in the cell are moved by Figure::set_display_matrix, and
// later ones pick it up in Figure::set_parent.
void PlotCell::set_display_matrix(const std::optional<DisplayMatrix>& matrix)
{
    display_matrix_ = matrix;
}

void PlotCell::set_bgcolor(const std::array<double, 4>& rgba)
{
    for (const double c : rgba)
    {
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too. All four components are checked before anything is set, so a throw leaves the
        // colour as it was.
        if (!(c >= 0.0 && c <= 1.0))
        {
            throw ValueError("colour components must be numbers from 0 to 1, not " +
                             format_double(c));
        }
    }
    // The cell keeps 8 bits per channel, like every colour the user picks; the renderer draws
    // exactly the stored colour, so that reading it back gives what is shown.
    bgcolor_ = QColor::fromRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
    impl_->renderer->SetBackground(bgcolor_.redF(), bgcolor_.greenF(), bgcolor_.blueF());
    impl_->renderer->SetBackgroundAlpha(bgcolor_.alphaF());
    // Moves the renderer's time even when the colour is unchanged, which scene_mtime sees as a
    // reason to render.
    impl_->renderer->Modified();
}

struct Figure::Impl
{
    // The widget may go with its Qt parent before the figure does.
    QPointer<QVTKOpenGLNativeWidget> widget;
    // Owns the widget only while no Qt parent does.
    std::unique_ptr<QVTKOpenGLNativeWidget> orphan;
    vtkNew<vtkGenericOpenGLRenderWindow> window;
    // Keyed by row and column. Each cell lives on the heap, so a reference handed out by
    // Figure::cell stays good while further cells are added.
    std::map<std::pair<int, int>, std::unique_ptr<PlotCell>> cells;
    std::vector<std::function<void(const MouseEvent&)>> handlers;
    // A render was asked for and has not run yet.
    bool render_due = false;
    // A render is queued in the event loop.
    bool render_queued = false;
    // When the window last finished a render, whoever asked for it (this figure, the
    // interactor, the widget's own first paint).
    vtkTimeStamp rendered;
    vtkNew<vtkCallbackCommand> on_rendered;

    // The latest change to anything the cells draw: the renderers, their cameras and every
    // part of every prop, with the data and style it draws.
    vtkMTimeType scene_mtime() const
    {
        // VTK draws its modification times from one global counter, so the largest of them can be
        // compared directly with the time of the last render. It stays 0 when there are no cells.
        vtkMTimeType latest = 0;
        for (const auto& [key, cell] : cells)
        {
            vtkRenderer* renderer = cell->renderer();
            latest = std::max(latest, renderer->GetMTime());
            latest = std::max(latest, renderer->GetActiveCamera()->GetMTime());
            vtkPropCollection* props = renderer->GetViewProps();
            vtkCollectionSimpleIterator it;
            props->InitTraversal(it);
            while (vtkProp* prop = props->GetNextProp(it))
            {
                latest = std::max(latest, prop->GetRedrawMTime());
                // The parts of an assembly: their mappers and data are not in its own time.
                prop->InitPathTraversal();
                while (vtkAssemblyPath* path = prop->GetNextPath())
                {
                    latest = std::max(latest, path->GetLastNode()->GetViewProp()->GetRedrawMTime());
                }
            }
        }
        return latest;
    }
};

// Ownership of the widget depends on the parent: Qt deletes it when there is one, otherwise orphan
// does. The render observer and event filter are in place before the first cell is made.
Figure::Figure(QWidget* parent)
    : impl_(std::make_unique<Impl>())
{
    auto widget = std::make_unique<QVTKOpenGLNativeWidget>(parent);
    impl_->widget = widget.get();
    if (parent == nullptr)
    {
        impl_->orphan = std::move(widget);
    }
    else
    {
        widget.release(); // owned by its Qt parent
    }
    impl_->widget->setRenderWindow(impl_->window);
    impl_->widget->installEventFilter(this);
    // The observer gets a bare pointer to Impl, so it must be removed before Impl goes; the
    // destructor does that.
    impl_->on_rendered->SetClientData(impl_.get());
    impl_->on_rendered->SetCallback(
        [](vtkObject*, unsigned long, void* client, void*)
        {
            auto* impl = static_cast<Impl*>(client);
            impl->render_due = false;
            impl->rendered.Modified();
        });
    impl_->window->AddObserver(vtkCommand::EndEvent, impl_->on_rendered);
    // Changes made anywhere (a form restyling a visual, a section moved) reach the screen once
    // the events that made them are handled.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
    {
        // Giving this as the context drops the connection with the figure. In a thread without a
        // dispatcher there is no idle check, and renders come only from explicit requests.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [this]
                {
                    gui::slotguard::slot_guard("Render check",
                                               [&]
                                               {
                                                   render_if_changed();
                                               });
                });
    }
    // Cell (0, 0) exists from the start, so the window has a renderer before any visual is added.
    cell(0, 0);
}

// The observer goes first because the window may be kept alive by the widget and finish a render
// after Impl is gone. The widget is null here when its Qt parent has already deleted it.
Figure::~Figure()
{
    impl_->window->RemoveObserver(impl_->on_rendered);
    if (impl_->widget != nullptr)
    {
        impl_->widget->removeEventFilter(this);
    }
}

QWidget* Figure::native() const noexcept
{
    return impl_->widget;
}

QVTKOpenGLNativeWidget* Figure::vtk_widget() const noexcept
{
    return impl_->widget;
}

vtkGenericOpenGLRenderWindow* Figure::render_window() const noexcept
{
    return impl_->window;
}

// Makes the cell on first use. Cells between are not filled in: asking for (1, 1) lays out a grid
// of two by two with only (0, 0) and (1, 1) present.
PlotCell& Figure::cell(int row, int col)
{
    if (row < 0 || col < 0)
    {
        throw ValueError("plot cell (" + std::to_string(row) + ", " + std::to_string(col) +
                         ") has a negative index");
    }
    auto& slot = impl_->cells[{row, col}];
    if (!slot)
    {
        slot = std::make_unique<PlotCell>(row, col);
        impl_->window->AddRenderer(slot->renderer());
        layout_cells();
    }
    return *slot;
}

// Recomputed for all cells, since a new row or column shrinks the others. With two rows and one
// column, row 0 gets y from 0.5 to 1 and row 1 from 0 to 0.5.
void Figure::layout_cells()
{
    int rows = 1;
    int cols = 1;
    for (const auto& [key, cell] : impl_->cells)
    {
        rows = std::max(rows, key.first + 1);
        cols = std::max(cols, key.second + 1);
    }
    // Row 0 is the top row; VTK's viewports count from the bottom.
    for (const auto& [key, cell] : impl_->cells)
    {
        const double x0 = static_cast<double>(key.second) / cols;
        const double y1 = 1.0 - static_cast<double>(key.first) / rows;
        cell->renderer()->SetViewport(x0, y1 - 1.0 / rows, x0 + 1.0 / cols, y1);
    }
}

// Moves the visual's node into target, or out of the figure when target is null. The list of
// visuals is not touched, and a visual without a node is ignored without asking for a render.
void Figure::set_parent(const Visual& visual, PlotCell* target)
{
    vtkProp* node = scene_node(visual);
    if (node == nullptr)
    {
        return;
    }
    // Taking the node out of the other cells first keeps it in one cell at most, which parent_of
    // relies on when it returns the first match.
    for (const auto& [key, cell] : impl_->cells)
    {
        if (cell.get() != target && cell->renderer()->HasViewProp(node))
        {
            cell->renderer()->RemoveViewProp(node);
        }
    }
    if (target != nullptr && !target->renderer()->HasViewProp(node))
    {
        target->renderer()->AddViewProp(node);
    }
    if (auto* drawn = dynamic_cast<const SceneVisual*>(&visual))
    {
        // The figure places what it draws; the visual itself is the object's, so its placement
        // follows whichever cell draws it.
        const_cast<SceneVisual*>(drawn)->set_display_matrix(
            target != nullptr ? target->display_matrix() : std::nullopt);
    }
    request_render();
}

// Stores the matrix for visuals that join the cell later and hands it to those the cell draws now.
void Figure::set_display_matrix(PlotCell& target, const std::optional<DisplayMatrix>& matrix)
{
    target.set_display_matrix(matrix);
    for (const auto& visual : visuals)
    {
        if (parent_of(*visual) == &target)
        {
            if (auto* drawn = dynamic_cast<SceneVisual*>(visual.get()))
            {
                drawn->set_display_matrix(matrix);
            }
        }
    }
    request_render();
}

void Figure::follow_objects()
{
    // A copy: a redraw may not change the list, but a handler reached from it might.
    const std::vector<std::shared_ptr<Visual>> shown = visuals;
    for (const auto& visual : shown)
    {
        if (auto* drawn = dynamic_cast<SceneVisual*>(visual.get()))
        {
            // Guarded one by one, so that a redraw that fails is reported under its visual's name
            // and kept apart from the others.
            gui::slotguard::slot_guard("Redraw " + visual->name,
                                       [&]
                                       {
                                           drawn->follow_object();
                                       });
        }
    }
}

// The answer is read from the renderers themselves rather than kept separately, so it cannot
// disagree with what is drawn.
PlotCell* Figure::parent_of(const Visual& visual) const
{
    vtkProp* node = scene_node(visual);
    if (node == nullptr)
    {
        return nullptr;
    }
    for (const auto& [key, cell] : impl_->cells)
    {
        if (cell->renderer()->HasViewProp(node))
        {
            return cell.get();
        }
    }
    return nullptr;
}

void Figure::connect_mouse_press(std::function<void(const MouseEvent&)> handler)
{
    impl_->handlers.push_back(std::move(handler));
}

namespace
{

MouseButton button_of(Qt::MouseButton button)
{
    switch (button)
    {
    case Qt::LeftButton:
        return MouseButton::left;
    case Qt::RightButton:
        return MouseButton::right;
    case Qt::MiddleButton:
        return MouseButton::middle;
    default:
        return MouseButton::other;
    }
}

} // namespace

bool Figure::eventFilter(QObject* watched, QEvent* event)
{
    // A resized widget shows its last picture stretched until VTK renders at the new size.
    if (watched == impl_->widget && event->type() == QEvent::Resize)
    {
        request_render();
    }
    if (watched == impl_->widget && event->type() == QEvent::MouseButtonPress)
    {
        const auto* press = static_cast<QMouseEvent*>(event);
        deliver({button_of(press->button()), {press->localPos().x(), press->localPos().y()}});
    }
    // The press goes on to VTK's own interaction as well.
    return false;
}

void Figure::deliver(const MouseEvent& event)
{
    for (const auto& handler : impl_->handlers)
    {
        // A handler's failure must not unwind through Qt's event loop.
        gui::slotguard::slot_guard("Mouse press",
                                   [&]
                                   {
                                       handler(event);
                                   });
    }
}

namespace
{

// VTK's display coordinates: device pixels from the bottom left corner, rows counted as VTK's
// own Qt adapter counts them.
std::array<double, 2> display_point(const QWidget& widget, const Pixel& pos)
{
    // Qt counts logical pixels from the top. In a widget 100 high with ratio 2, the position (10,
    // 0) becomes (20, 199): 200 device rows, less 0, less 1.
    const double ratio = widget.devicePixelRatioF();
    const double height = std::round(widget.height() * ratio);
    return {pos[0] * ratio, height - pos[1] * ratio - 1.0};
}

} // namespace

// Returns the visuals under the pixel, nearest first. Only those in the cell under the pixel are
// candidates; a pixel in no cell falls back to the window's first renderer.
std::vector<std::shared_ptr<Visual>> Figure::visuals_at(const Pixel& pos)
{
    std::vector<std::shared_ptr<Visual>> found;
    if (visuals.empty())
    {
        return found;
    }
    follow_objects();
    const auto [dx, dy] = display_point(*impl_->widget, pos);
    vtkRenderer* renderer = impl_->window->GetRenderers()->GetFirstRenderer();
    for (const auto& [key, cell] : impl_->cells)
    {
        if (cell->renderer()->IsInViewport(static_cast<int>(dx), static_cast<int>(dy)))
        {
            renderer = cell->renderer();
        }
    }
    // Rendered at once, not queued, so that the pick meets the objects as follow_objects has just
    // left them.
    impl_->window->Render();
    vtkNew<vtkPropCollection> candidates;
    for (const auto& visual : visuals)
    {
        vtkProp* node = scene_node(*visual);
        if (node != nullptr && renderer->HasViewProp(node))
        {
            candidates->AddItem(node);
        }
    }
    // One pick finds the nearest node; taking it out and picking again finds the ones behind.
    vtkNew<vtkPropPicker> picker;
    while (candidates->GetNumberOfItems() > 0 &&
           picker->PickProp(dx, dy, renderer, candidates) != 0)
    {
        vtkProp* hit = picker->GetViewProp();
        // Every hit leaves the candidates, so each round has one fewer and the loop ends when none
        // is left or nothing more is hit.
        candidates->RemoveItem(hit);
        for (const auto& visual : visuals)
        {
            if (scene_node(*visual) == hit)
            {
                found.push_back(visual);
                break;
            }
        }
    }
    return found;
}

// A pixel gives no depth of its own, so the point is taken on the plane through the camera's focal
// point, parallel to the screen, and then brought back into the data's coordinates.
std::array<double, 3> Figure::map_to_visual(const Visual& visual, const Pixel& pos) const
{
    const PlotCell* cell = parent_of(visual);
    if (cell == nullptr)
    {
        throw ValueError("visual '" + visual.name + "' is not drawn in the figure");
    }
    vtkRenderer* renderer = cell->renderer();
    double focal[3];
    renderer->GetActiveCamera()->GetFocalPoint(focal);
    // Overwrites focal with display coordinates; only its third value, the depth, is used below.
    renderer->WorldToDisplay(focal[0], focal[1], focal[2]);
    const auto [dx, dy] = display_point(*impl_->widget, pos);
    renderer->SetDisplayPoint(dx, dy, focal[2]);
    renderer->DisplayToWorld();
    double world[4];
    renderer->GetWorldPoint(world);
    if (world[3] == 0.0)
    {
        throw ValueError("pixel does not map into the scene");
    }
    // World points are homogeneous and are divided by their fourth value: (8, 4, 2, 2) is the
    // point (4, 2, 1). A fourth value of 0 was refused above.
    double point[4] = {world[0] / world[3], world[1] / world[3], world[2] / world[3], 1.0};
    vtkNew<vtkMatrix4x4> inverse;
    if (auto* placed = vtkProp3D::SafeDownCast(scene_node(visual)))
    {
        // The node's placement holds the cell's display transform: undone here, so that a
        // point is always in the data's own coordinates.
        vtkMatrix4x4::Invert(placed->GetMatrix(), inverse);
        inverse->MultiplyPoint(point, point);
    }
    else if (cell->display_matrix())
    {
        vtkNew<vtkMatrix4x4> m;
        m->DeepCopy(cell->display_matrix()->data());
        vtkMatrix4x4::Invert(m, inverse);
        inverse->MultiplyPoint(point, point);
    }
    return {point[0], point[1], point[2]};
}

// Renders now and copies the window into an image in device pixels: a widget of 300 by 200 at
// ratio 2 gives 600 by 400. Throws ValueError when the widget has no size or no valid OpenGL
// context.
QImage Figure::render()
{
    QWidget& widget = *impl_->widget;
    const double ratio = widget.devicePixelRatioF();
    const int width = static_cast<int>(std::lround(widget.width() * ratio));
    const int height = static_cast<int>(std::lround(widget.height() * ratio));
    if (width <= 0 || height <= 0 || !impl_->widget->isValid())
    {
        throw ValueError("the figure has no drawable surface to render");
    }
    follow_objects();
    impl_->window->Render();
    vtkNew<vtkWindowToImageFilter> grab;
    grab->SetInput(impl_->window);
    grab->SetInputBufferTypeToRGBA();
    grab->ReadFrontBufferOff();
    grab->ShouldRerenderOn();
    grab->Update();
    vtkImageData* data = grab->GetOutput();
    int dims[3];
    data->GetDimensions(dims);
    // The copy below takes four bytes for each pixel, so any other number of components is refused
    // first.
    if (dims[0] <= 0 || dims[1] <= 0 || data->GetNumberOfScalarComponents() != 4)
    {
        throw ValueError("the figure rendered no RGBA picture");
    }
    QImage image(dims[0], dims[1], QImage::Format_RGBA8888);
    const auto* pixels = static_cast<const unsigned char*>(data->GetScalarPointer());
    const auto row_bytes = static_cast<std::size_t>(dims[0]) * 4;
    // VTK's rows run from the bottom up, an image's from the top down.
    for (int r = 0; r < dims[1]; ++r)
    {
        // With 100 rows, VTK's row 0 lands in image row 99. Four bytes a pixel keep image rows
        // aligned to 4 bytes, so a row is copied whole without padding.
        std::memcpy(image.scanLine(dims[1] - 1 - r),
                    pixels + row_bytes * static_cast<std::size_t>(r), row_bytes);
    }
    return image;
}

bool Figure::drawable() const
{
    const QVTKOpenGLNativeWidget* widget = impl_->widget;
    return widget != nullptr && widget->isVisible() && widget->isValid() && widget->width() > 0 &&
           widget->height() > 0;
}

// The request is remembered even if nothing can be queued, which lets render_if_changed take it up
// once the figure is drawable.
void Figure::request_render()
{
    impl_->render_due = true;
    queue_render();
}

void Figure::queue_render()
{
    // A figure not shown queues nothing: the idle check renders it once it is shown.
    if (impl_->render_queued || !drawable())
    {
        return;
    }
    impl_->render_queued = true;
    // The zero timer runs after the events now pending, so requests made until then share this
    // render. With this as context, the timer's call is dropped if the figure is destroyed first.
    QTimer::singleShot(0, this,
                       [this]
                       {
                           // Cleared before rendering, so that a change made while the render runs
                           // can queue the next one.
                           impl_->render_queued = false;
                           gui::slotguard::slot_guard("Render",
                                                      [&]
                                                      {
                                                          // The widget may have been hidden since the render
                                                          // was queued; render_due then stays set for a later
                                                          // check.
                                                          if (drawable())
                                                          {
                                                              impl_->window->Render();
                                                              // Even a render VTK skipped
                                                              // settles the request.
                                                              impl_->render_due = false;
                                                              // A skipped render sends no end event, so the time
                                                              // is moved here. Otherwise the scene would stay
                                                              // newer than the last render and every idle check
                                                              // would queue another.
                                                              impl_->rendered.Modified();
                                                          }
                                                      });
                       });
}

// Visuals are followed first, because their redraws move the VTK times compared next. If the
// scene's latest time is 120 and the last render's 118, a render is queued; at 118 and 120 nothing
// happens.
void Figure::render_if_changed()
{
    follow_objects();
    if (impl_->render_due || impl_->scene_mtime() > impl_->rendered.GetMTime())
    {
        queue_render();
    }
}

void write_png(const QImage& image, const QString& path)
{
    // Refused before the picture is encoded, as every writer that replaces a file refuses.
    ReplacingFile file(path.toStdString());
    // The picture is encoded in memory first, so an encoding error throws before a byte is
    // written, and commit is reached only after the whole picture was handed to the file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image.convertToFormat(QImage::Format_RGBA8888)))
    {
        throw OSError("cannot write picture '" + path.toStdString() +
                      "': " + writer.errorString().toStdString());
    }
    file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file.commit();
}

} // namespace tavik::plotting::figure
