#include "tavik/plotting/scene_viewer.h"

#include "tavik/core/error.h"
#include "tavik/goline/line.h"
#include "tavik/goline/visual.h"
#include "tavik/gui/mainwindow.h"

#include <QVBoxLayout>

#include <vtkCamera.h>
#include <vtkRenderer.h>

namespace tavik::plotting::scene_viewer
{

SceneViewer::SceneViewer(viewer::Viewer* parent)
    : ScenePane(parent, QString("3-D viewer"))
{
    view = canvas00;
    goline::visual::register_line_plot();
}

void SceneViewer::show_object(api::dataobject::DataObject& dob)
{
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
}

void SceneViewer::reset_camera()
{
    vtkRenderer* renderer = canvas00->renderer();
    renderer->ResetCamera();
    vtkCamera* camera = renderer->GetActiveCamera();
    double f[3];
    camera->GetFocalPoint(f);
    const double distance = camera->GetDistance();
    camera->ParallelProjectionOn();
    camera->SetPosition(f[0], f[1], f[2] + distance);
    camera->SetViewUp(0, 1, 0);
    renderer->ResetCamera();
    renderer->ResetCameraClippingRange();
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
