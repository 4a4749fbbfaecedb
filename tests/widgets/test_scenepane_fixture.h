// The fixture of the canvas tests: a main window two host links above a viewer that holds a
// canvas, drawn in a real OpenGL context.
#pragma once

#include "qt_app.h"
#include "test_support.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/gui/objtree.h"
#include "tavik/plotting/scene_visual.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/scenepane.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSurfaceFormat>
#include <QTest>
#include <QTimer>
#include <QVTKOpenGLNativeWidget.h>
#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkNew.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace tavik::test
{

using plotting::viewer::HostNode;
using plotting::viewer::Viewer;
using widgets::scenepane::ScenePane;

constexpr int k_size = 200;

inline QApplication& canvas_app()
{
    // VTK draws through a core-profile context, which must be the default before the
    // application object exists.
    static const bool format_set = []
    {
        QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
        return true;
    }();
    (void)format_set;
    return qt_app();
}

// Runs the event loop, waiting for events as the application does (so that idle work runs),
// until `done` holds; false when it still does not after five seconds.
inline bool run_until(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done())
    {
        if (clock.elapsed() > 5000)
        {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A red square from (20, 20) to (80, 80) at z = 0.
class Square : public plotting::figure::SceneVisual
{
public:
    Square()
    {
        plane->SetOrigin(20, 20, 0);
        plane->SetPoint1(80, 20, 0);
        plane->SetPoint2(20, 80, 0);
        mapper->SetInputConnection(plane->GetOutputPort());
        actor->SetMapper(mapper);
        actor->GetProperty()->SetColor(1, 0, 0);
        actor->GetProperty()->LightingOff();
        actor->GetProperty()->SetAmbient(1.0);
        actor->GetProperty()->SetDiffuse(0.0);
        name = "square";
    }
    void handy_update(const api::dataobject::VisualUpdate&) override
    {
    }
    vtkProp* node() const override
    {
        return actor;
    }

    vtkNew<vtkPlaneSource> plane;
    vtkNew<vtkPolyDataMapper> mapper;
    vtkNew<vtkActor> actor;
};

inline NdArray xyz_rows(const std::vector<double>& values)
{
    return NdArray::from_values(values, {static_cast<std::int64_t>(values.size() / 3), 3});
}

inline PropEntry prop_of(const std::vector<double>& values)
{
    PropEntry entry;
    entry.array1d = NdArray::from_values(values);
    return entry;
}

// A main window two host links above a viewer that holds a canvas. The figure is 200 × 200
// pixels and shows world x, y from 0 to 100 with y up, so that pixel (px, py) lies at
// (px / 2, (199 - py) / 2).
class CanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas_app();
        main = std::make_unique<gui::mainwindow::MainWindow>();
        top.main = main.get();
        mid.host_parent = &top;
        viewer = std::make_unique<Viewer>(&mid);
        pane = new ScenePane(viewer.get());
        viewer->add_canvas(pane,
                           [this](bool checked)
                           {
                               pane->toggle_pick_mode(checked);
                           });
        pane->canvas->native()->setFixedSize(k_size, k_size);
        pane->view = pane->canvas00;
        vtkCamera* camera = pane->canvas00->renderer()->GetActiveCamera();
        camera->ParallelProjectionOn();
        camera->SetFocalPoint(50, 50, 0);
        camera->SetPosition(50, 50, 100);
        camera->SetViewUp(0, 1, 0);
        camera->SetParallelScale(50);
        pane->canvas00->renderer()->ResetCameraClippingRange(-10, 110, -10, 110, -10, 10);
        viewer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
    }

    void add_square()
    {
        square = std::make_shared<Square>();
        pane->canvas->set_parent(*square, pane->canvas00);
        pane->canvas->visuals.push_back(square);
    }

    void press(Qt::MouseButton button, QPoint at = {100, 100})
    {
        QTest::mousePress(pane->canvas->native(), button, {}, at);
        QTest::mouseRelease(pane->canvas->native(), button, {}, at);
    }

    std::unique_ptr<gui::mainwindow::MainWindow> main;
    HostNode top;
    HostNode mid;
    std::unique_ptr<Viewer> viewer;
    ScenePane* pane = nullptr;
    std::shared_ptr<Square> square;
};

// The PNG's IHDR: width, height, bit depth and colour type.
struct PngHeader
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = 0;
};

inline PngHeader read_png_header(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char bytes[26] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, bytes));
    auto be32 = [&](int at)
    {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    return {be32(16), be32(20), bytes[24], bytes[25]};
}

} // namespace tavik::test
