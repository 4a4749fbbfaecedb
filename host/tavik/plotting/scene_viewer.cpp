#include "tavik/plotting/scene_viewer.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/goline/line.h"
#include "tavik/goline/visual.h"
#include "tavik/gui/mainwindow.h"

#include <QVBoxLayout>

#include <vtkAxesActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCaptionActor2D.h>
#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkProp.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>
#include <vtkTransform.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tavik::plotting::scene_viewer
{

namespace
{

// Depth turned over: the scene's z is up, the data's depth grows downwards.
const figure::DisplayMatrix k_depth_down = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

constexpr double k_degree = std::numbers::pi / 180.0;
// Elevations beyond this many degrees count as looking straight down or up.
constexpr double k_vertical = 89.0;
// The view angle whose visible height an orthographic view of the same distance keeps.
constexpr double k_reference_angle = 30.0;

// The unit vector from the point looked at towards the camera, in the scene.
std::array<double, 3> direction_of(const ViewAngles& a)
{
    const double az = a.azimuth * k_degree;
    const double el = a.elevation * k_degree;
    return {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
}

// Up on screen: the scene's up, or, looking straight down or up, away from the camera's side
// (north for a camera to the south).
std::array<double, 3> view_up_of(const ViewAngles& a)
{
    if (std::abs(a.elevation) > k_vertical)
    {
        const double az = a.azimuth * k_degree;
        const double sign = a.elevation > 0 ? 1.0 : -1.0;
        return {-sign * std::cos(az), -sign * std::sin(az), 0};
    }
    return {0, 0, 1};
}

void fit_clipping_range(vtkRenderer* renderer);

std::array<double, 3> to_data(const std::array<double, 3>& scene)
{
    // The display transform is its own inverse.
    return figure::apply_matrix(k_depth_down, scene);
}

} // namespace

// The orientation marker: x, y and depth axes in a corner, turned with the main camera.
struct SceneViewer::Marker
{
    vtkNew<vtkRenderer> renderer;
    vtkNew<vtkAxesActor> axes;
    vtkNew<vtkCallbackCommand> follow;
    vtkRenderer* main = nullptr;
    vtkRenderWindow* window = nullptr;
    unsigned long observer = 0;

    void turn()
    {
        // Whoever moved the camera (the mouse, a command), the clipping range fits the scene.
        fit_clipping_range(main);
        vtkCamera* from = main->GetActiveCamera();
        vtkCamera* to = renderer->GetActiveCamera();
        double p[3];
        double f[3];
        from->GetPosition(p);
        from->GetFocalPoint(f);
        double d[3] = {p[0] - f[0], p[1] - f[1], p[2] - f[2]};
        if (vtkMath::Normalize(d) == 0.0)
        {
            return;
        }
        to->SetFocalPoint(0, 0, 0);
        to->SetPosition(4 * d[0], 4 * d[1], 4 * d[2]);
        to->SetViewUp(from->GetViewUp());
        to->SetParallelProjection(from->GetParallelProjection());
        to->SetParallelScale(1.3);
        to->SetViewAngle(30);
        renderer->ResetCameraClippingRange();
    }
};

SceneViewer::SceneViewer(viewer::Viewer* parent)
    : ScenePane(parent, QString("3-D viewer"))
    , marker_(std::make_unique<Marker>())
{
    view = canvas00;
    goline::visual::register_line_plot();
    canvas->set_display_matrix(*canvas00, k_depth_down);
    canvas00->renderer()->GetActiveCamera()->ParallelProjectionOff();

    Marker& m = *marker_;
    m.main = canvas00->renderer();
    m.window = canvas->render_window();
    vtkNew<vtkTransform> flip;
    flip->Scale(1, 1, -1);
    m.axes->SetUserTransform(flip);
    m.axes->SetXAxisLabelText("x");
    m.axes->SetYAxisLabelText("y");
    m.axes->SetZAxisLabelText("depth");
    for (vtkCaptionActor2D* caption :
         {m.axes->GetXAxisCaptionActor2D(), m.axes->GetYAxisCaptionActor2D(),
          m.axes->GetZAxisCaptionActor2D()})
    {
        caption->GetTextActor()->SetTextScaleModeToNone();
        caption->GetCaptionTextProperty()->SetFontSize(12);
    }
    m.renderer->AddActor(m.axes);
    m.renderer->SetViewport(0.0, 0.0, 0.16, 0.2);
    m.renderer->InteractiveOff();
    m.window->SetNumberOfLayers(std::max(2, m.window->GetNumberOfLayers()));
    m.renderer->SetLayer(1);
    m.window->AddRenderer(m.renderer);
    m.follow->SetClientData(marker_.get());
    m.follow->SetCallback(
        [](vtkObject*, unsigned long, void* client, void*)
        {
            static_cast<Marker*>(client)->turn();
        });
    m.observer = m.window->AddObserver(vtkCommand::StartEvent, m.follow);
}

SceneViewer::~SceneViewer()
{
    marker_->window->RemoveObserver(marker_->observer);
    marker_->window->RemoveRenderer(marker_->renderer);
}

void SceneViewer::show_object(api::dataobject::DataObject& dob)
{
    // A visual of the object already shown leaves first: showing again replaces it.
    const std::vector<std::shared_ptr<api::dataobject::Visual>> shown = canvas->visuals;
    for (const auto& visual : shown)
    {
        if (visual->host_dob == &dob)
        {
            remove_item(visual);
        }
    }
    if (auto* line = dynamic_cast<goline::line::Line*>(&dob))
    {
        line->make_vs3d("viewer");
    }
    const auto found = dob.vs3d.find("viewer");
    if (found == dob.vs3d.end() || found->second == nullptr)
    {
        throw ValueError("cannot show " + dob.name + ": a " + dob.geometry_type() +
                         " has no 3-D visual here");
    }
    const std::shared_ptr<api::dataobject::Visual> visual = found->second;
    visual->queryable_in_3d = true;
    canvas->set_parent(*visual, canvas00);
    canvas->visuals.push_back(visual);
    // The object may have changed while it was not shown.
    if (auto* drawn = dynamic_cast<figure::SceneVisual*>(visual.get()))
    {
        drawn->follow_object();
    }
}

namespace
{

// A framed box fills this share of the view's height or width, whichever it reaches first.
constexpr double k_fill = 0.9;
// The nearest clipping plane comes no closer than this share of the farthest: a far object
// shown beside a near one leaves the depth buffer this much room.
constexpr double k_near_share = 1e-6;

// The camera's unit axes: right and up on screen, and from the point looked at towards the
// camera.
struct CameraAxes
{
    std::array<double, 3> right{};
    std::array<double, 3> up{};
    std::array<double, 3> back{};
};

CameraAxes axes_of(vtkCamera* camera)
{
    CameraAxes a;
    double p[3];
    double f[3];
    camera->GetPosition(p);
    camera->GetFocalPoint(f);
    a.back = {p[0] - f[0], p[1] - f[1], p[2] - f[2]};
    if (vtkMath::Normalize(a.back.data()) == 0.0)
    {
        a.back = {0, 0, 1};
    }
    const double* view_up = camera->GetViewUp();
    vtkMath::Cross(view_up, a.back.data(), a.right.data());
    if (vtkMath::Normalize(a.right.data()) == 0.0)
    {
        // An up along the view: any right across it.
        vtkMath::Perpendiculars(a.back.data(), a.right.data(), nullptr, 0.0);
    }
    vtkMath::Cross(a.back.data(), a.right.data(), a.up.data());
    return a;
}

std::array<double, 3> corner_of(const double bounds[6], int c)
{
    return {bounds[c & 1], bounds[2 + ((c >> 1) & 1)], bounds[4 + ((c >> 2) & 1)]};
}

// Sets the clipping range around every prop shown, each box taken on its own: the nearest plane
// lies just before the nearest box in front of the camera, however far the farthest lies (one
// box around everything would put a small object near the camera inside it, and the nearest
// plane at a share of the farthest distance, past the small object).
void fit_clipping_range(vtkRenderer* renderer)
{
    vtkCamera* camera = renderer->GetActiveCamera();
    double p[3];
    camera->GetPosition(p);
    double n[3];
    camera->GetDirectionOfProjection(n);
    double nearest = std::numeric_limits<double>::infinity();
    double farthest = -nearest;
    bool surrounds = false;
    vtkPropCollection* props = renderer->GetViewProps();
    vtkCollectionSimpleIterator it;
    props->InitTraversal(it);
    while (vtkProp* prop = props->GetNextProp(it))
    {
        const double* b =
            prop->GetVisibility() != 0 && prop->GetUseBounds() ? prop->GetBounds() : nullptr;
        if (b == nullptr || !(b[0] <= b[1]) || !(b[2] <= b[3]) || !(b[4] <= b[5]))
        {
            continue;
        }
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (int c = 0; c < 8; ++c)
        {
            const std::array<double, 3> q = corner_of(b, c);
            const double d = (q[0] - p[0]) * n[0] + (q[1] - p[1]) * n[1] + (q[2] - p[2]) * n[2];
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= 0)
        {
            continue; // behind the camera
        }
        surrounds = surrounds || lo <= 0;
        nearest = std::min(nearest, lo > 0 ? lo : hi);
        farthest = std::max(farthest, hi);
    }
    if (!(farthest > 0))
    {
        renderer->ResetCameraClippingRange();
        return;
    }
    // A little room on both sides, so that faces on a box's side are not cut.
    const double room = 0.01 * (farthest - nearest) + 1e-6 * farthest;
    double near_plane = nearest - room;
    if (surrounds)
    {
        near_plane = std::min(near_plane, 1e-3 * farthest);
    }
    near_plane = std::max(near_plane, k_near_share * farthest);
    camera->SetClippingRange(near_plane, farthest + room);
}

// Moves the camera along its direction and onto the middle of `bounds` so that the whole box
// fills the view (k_fill), then fits the clipping range.
void fit_view(vtkRenderer* renderer, const double bounds[6])
{
    vtkCamera* camera = renderer->GetActiveCamera();
    const CameraAxes a = axes_of(camera);
    const std::array<double, 3> centre = {(bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2,
                                          (bounds[4] + bounds[5]) / 2};
    const double diagonal =
        std::hypot(bounds[1] - bounds[0], bounds[3] - bounds[2], bounds[5] - bounds[4]);
    const double aspect = renderer->GetTiledAspectRatio() > 0 ? renderer->GetTiledAspectRatio() : 1;
    const bool parallel = camera->GetParallelProjection() != 0;
    const double tan_v = std::tan(camera->GetViewAngle() * k_degree / 2) * k_fill;
    const double tan_h = tan_v * aspect;
    double distance = 0;
    double half_height = 0;
    double front = 0;
    for (int c = 0; c < 8; ++c)
    {
        const std::array<double, 3> q = corner_of(bounds, c);
        const double rel[3] = {q[0] - centre[0], q[1] - centre[1], q[2] - centre[2]};
        const double u = std::abs(vtkMath::Dot(rel, a.right.data()));
        const double v = std::abs(vtkMath::Dot(rel, a.up.data()));
        const double w = vtkMath::Dot(rel, a.back.data());
        front = std::max(front, w);
        // A corner at depth (distance - w) before the camera shows inside both view angles.
        distance = std::max(distance, w + std::max(u / tan_h, v / tan_v));
        half_height = std::max(half_height, std::max(v, u / aspect) / k_fill);
    }
    // The camera stays outside the box, also for a box seen end-on.
    distance = std::max(distance, front) + 0.01 * diagonal;
    if (parallel)
    {
        distance = front + diagonal;
        camera->SetParallelScale(half_height > 0 ? half_height : 1.0);
    }
    if (!(distance > 0))
    {
        distance = 1.0;
    }
    camera->SetFocalPoint(centre[0], centre[1], centre[2]);
    camera->SetPosition(centre[0] + distance * a.back[0], centre[1] + distance * a.back[1],
                        centre[2] + distance * a.back[2]);
    camera->SetViewUp(a.up[0], a.up[1], a.up[2]);
    fit_clipping_range(renderer);
}

} // namespace

void SceneViewer::reset_camera()
{
    view_from(ViewAngles{});
}

void SceneViewer::view_from(const ViewAngles& angles)
{
    vtkRenderer* renderer = canvas00->renderer();
    vtkCamera* camera = renderer->GetActiveCamera();
    canvas->follow_objects();
    renderer->ResetCamera();
    double f[3];
    camera->GetFocalPoint(f);
    const double distance = camera->GetDistance();
    const std::array<double, 3> d = direction_of(angles);
    const std::array<double, 3> up = view_up_of(angles);
    camera->SetPosition(f[0] + distance * d[0], f[1] + distance * d[1], f[2] + distance * d[2]);
    camera->SetViewUp(up[0], up[1], up[2]);
    frame_all();
}

void SceneViewer::frame_all()
{
    canvas->follow_objects();
    vtkRenderer* renderer = canvas00->renderer();
    double bounds[6];
    renderer->ComputeVisiblePropBounds(bounds);
    if (bounds[0] <= bounds[1] && bounds[2] <= bounds[3] && bounds[4] <= bounds[5])
    {
        fit_view(renderer, bounds);
    }
    canvas->request_render();
}

namespace
{

// The scene node of the object's visual, drawn as the object now is.
vtkProp* node_of(figure::Figure& fig, const api::dataobject::DataObject& dob)
{
    fig.follow_objects();
    for (const auto& visual : fig.visuals)
    {
        if (visual->host_dob == &dob)
        {
            return figure::scene_node(*visual);
        }
    }
    return nullptr;
}

// The scene box of a node; none without an extent.
std::optional<std::array<double, 6>> scene_bounds(vtkProp* node)
{
    const double* b = node != nullptr ? node->GetBounds() : nullptr;
    if (b == nullptr || !(b[0] <= b[1]) || !(b[2] <= b[3]) || !(b[4] <= b[5]))
    {
        return std::nullopt;
    }
    return std::array<double, 6>{b[0], b[1], b[2], b[3], b[4], b[5]};
}

} // namespace

bool SceneViewer::frame_object(const api::dataobject::DataObject& dob)
{
    const auto b = scene_bounds(node_of(*canvas, dob));
    if (!b)
    {
        return false;
    }
    double bounds[6];
    std::copy(b->begin(), b->end(), bounds);
    fit_view(canvas00->renderer(), bounds);
    canvas->request_render();
    return true;
}

bool SceneViewer::in_view(const api::dataobject::DataObject& dob) const
{
    const auto b = scene_bounds(node_of(*canvas, dob));
    if (!b)
    {
        return false;
    }
    vtkRenderer* renderer = canvas00->renderer();
    // The range the next render takes.
    fit_clipping_range(renderer);
    double planes[24];
    renderer->GetActiveCamera()->GetFrustumPlanes(renderer->GetTiledAspectRatio(), planes);
    // The box lies outside when all its corners lie outside one plane of the view.
    for (int p = 0; p < 6; ++p)
    {
        const double* n = planes + 4 * p;
        bool any_inside = false;
        for (int c = 0; c < 8 && !any_inside; ++c)
        {
            const double x = (*b)[c & 1];
            const double y = (*b)[2 + ((c >> 1) & 1)];
            const double z = (*b)[4 + ((c >> 2) & 1)];
            any_inside = n[0] * x + n[1] * y + n[2] * z + n[3] >= 0;
        }
        if (!any_inside)
        {
            return false;
        }
    }
    return true;
}

std::optional<std::array<double, 6>>
SceneViewer::data_bounds(const api::dataobject::DataObject& dob) const
{
    const auto b = scene_bounds(node_of(*canvas, dob));
    if (!b)
    {
        return std::nullopt;
    }
    const std::array<double, 3> low = to_data({(*b)[0], (*b)[2], (*b)[4]});
    const std::array<double, 3> high = to_data({(*b)[1], (*b)[3], (*b)[5]});
    return std::array<double, 6>{std::min(low[0], high[0]), std::max(low[0], high[0]),
                                 std::min(low[1], high[1]), std::max(low[1], high[1]),
                                 std::min(low[2], high[2]), std::max(low[2], high[2])};
}

bool SceneViewer::perspective() const
{
    return canvas00->renderer()->GetActiveCamera()->GetParallelProjection() == 0;
}

void SceneViewer::set_perspective(bool on)
{
    vtkCamera* camera = canvas00->renderer()->GetActiveCamera();
    if (perspective() == on)
    {
        return;
    }
    if (!on)
    {
        // The orthographic view keeps the height the perspective view showed at the focal
        // point.
        camera->SetParallelScale(camera->GetDistance() *
                                 std::tan(camera->GetViewAngle() * k_degree / 2));
    }
    else
    {
        camera->SetViewAngle(k_reference_angle);
        // The perspective view shows at the focal point the height the orthographic view did.
        const double distance =
            camera->GetParallelScale() / std::tan(k_reference_angle * k_degree / 2);
        camera->Dolly(camera->GetDistance() / distance);
    }
    camera->SetParallelProjection(on ? 0 : 1);
    fit_clipping_range(canvas00->renderer());
    canvas->request_render();
}

ViewerOptions SceneViewer::viewer_options() const
{
    vtkCamera* camera = canvas00->renderer()->GetActiveCamera();
    double p[3];
    double f[3];
    camera->GetPosition(p);
    camera->GetFocalPoint(f);
    double d[3] = {p[0] - f[0], p[1] - f[1], p[2] - f[2]};
    vtkMath::Normalize(d);
    ViewerOptions o;
    o.elevation = std::asin(std::clamp(d[2], -1.0, 1.0)) / k_degree;
    o.azimuth = std::atan2(d[1], d[0]) / k_degree;
    if (std::abs(o.elevation) > k_vertical)
    {
        // Looking straight down (or up) the direction tells no azimuth: the camera's side is
        // the one away from up on screen (see view_up_of).
        const double* up = camera->GetViewUp();
        const double sign = o.elevation > 0 ? 1.0 : -1.0;
        o.azimuth = std::atan2(-sign * up[1], -sign * up[0]) / k_degree;
    }
    if (camera->GetParallelProjection() != 0)
    {
        o.fov = 0;
        o.distance = camera->GetParallelScale() / std::tan(k_reference_angle * k_degree / 2);
    }
    else
    {
        o.fov = camera->GetViewAngle();
        o.distance = camera->GetDistance();
    }
    o.center = to_data({f[0], f[1], f[2]});
    const QColor bg = bgcolor();
    o.bgcolor = {bg.redF(), bg.greenF(), bg.blueF(), bg.alphaF()};
    return o;
}

void SceneViewer::apply_viewer_options(const ViewerOptions& o)
{
    const bool numbers = std::isfinite(o.azimuth) && std::isfinite(o.elevation) &&
                         std::isfinite(o.fov) && std::isfinite(o.center[0]) &&
                         std::isfinite(o.center[1]) && std::isfinite(o.center[2]);
    if (!numbers || !(o.distance > 0) || !std::isfinite(o.distance) || o.fov < 0 || o.fov >= 180)
    {
        throw ValueError("cannot restore the viewer's camera: distance " +
                         format_double(o.distance) + ", azimuth " + format_double(o.azimuth) +
                         ", elevation " + format_double(o.elevation) + ", view angle " +
                         format_double(o.fov));
    }
    set_bgcolor(o.bgcolor);
    vtkCamera* camera = canvas00->renderer()->GetActiveCamera();
    const ViewAngles angles{o.azimuth, o.elevation};
    const std::array<double, 3> f = to_data(o.center);
    const std::array<double, 3> d = direction_of(angles);
    const std::array<double, 3> up = view_up_of(angles);
    camera->SetFocalPoint(f[0], f[1], f[2]);
    camera->SetPosition(f[0] + o.distance * d[0], f[1] + o.distance * d[1],
                        f[2] + o.distance * d[2]);
    camera->SetViewUp(up[0], up[1], up[2]);
    if (o.fov > 0)
    {
        camera->SetParallelProjection(0);
        camera->SetViewAngle(o.fov);
    }
    else
    {
        camera->SetParallelProjection(1);
        camera->SetParallelScale(o.distance * std::tan(k_reference_angle * k_degree / 2));
    }
    fit_clipping_range(canvas00->renderer());
    canvas->request_render();
}

void SceneViewer::clear()
{
    for (const auto& visual : canvas->visuals)
    {
        canvas->set_parent(*visual, nullptr);
    }
    canvas->visuals.clear();
}

SceneWindow::SceneWindow(gui::mainwindow::MainWindow* main, QWidget* qt_parent)
    : QWidget(qt_parent)
{
    if (main == nullptr)
    {
        throw ValueError("a viewer window needs the main window");
    }
    top_.main = main;
    mid_.host_parent = &top_;
    setWindowTitle("3-D viewer");
    auto* layout = new QVBoxLayout(this);
    viewer_ = new viewer::Viewer(&mid_, this);
    layout->addWidget(viewer_);
    canvas_ = new SceneViewer(viewer_);
    SceneViewer* pane = canvas_;
    viewer_->add_canvas(pane,
                        [pane](bool checked)
                        {
                            pane->toggle_pick_mode(checked);
                        });
    main->current_viewer = canvas_;
}

SceneWindow::~SceneWindow()
{
    // The canvas and its viewer go while the host chain they were built on still stands.
    delete viewer_;
}

} // namespace tavik::plotting::scene_viewer
