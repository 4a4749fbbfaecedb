// The main window's 3-D viewer as a person first sees it: the sample project's objects on
// screen, framed by the camera, read from the picture the shown widget composes.
#include "tavik/app/sample.h"
#include "tavik/app/window.h"
#include "tavik/plotting/figure.h"
#include "tavik/plotting/scene_viewer.h"
#include "tavik/utils/sqlite_array.h"
#include "test_support.h"
#include "widgets/test_scenepane_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QVTKOpenGLNativeWidget.h>
#include <vtkRenderer.h>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;

// The share of the picture's pixels that differ from `background`.
double drawn_share(const QImage& image, QColor background)
{
    if (image.isNull())
    {
        return 0;
    }
    std::int64_t drawn = 0;
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            drawn += image.pixelColor(x, y) != background ? 1 : 0;
        }
    }
    return static_cast<double>(drawn) / (static_cast<double>(image.width()) * image.height());
}

TEST(AppViewTest, SampleProjectIsDrawnOnScreenAndFramedAtStartUp)
{
    test::canvas_app();
    utils::sqlite_array::register_codec();
    test::TempDir dir;
    const std::string sample = (dir / "sample.db").string();
    ASSERT_TRUE(app::sample::write_sample_project(sample));
    app::window::AppWindow w;
    w.open_project(sample);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* canvas = w.viewer_canvas();
    ASSERT_NE(canvas, nullptr);
    QVTKOpenGLNativeWidget* widget = canvas->canvas->vtk_widget();
    const QColor background = canvas->bgcolor();

    // The application's own loop, which waits for events, until the scene shows.
    QElapsedTimer clock;
    clock.start();
    double share = 0;
    while ((share = drawn_share(widget->grabFramebuffer(), background)) < 0.2 &&
           clock.elapsed() < 5000)
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_GE(share, 0.2);
    EXPECT_LT(share, 0.95);

    // Every shown object lies inside the view.
    vtkRenderer* renderer = canvas->canvas00->renderer();
    double bounds[6];
    renderer->ComputeVisiblePropBounds(bounds);
    ASSERT_LE(bounds[0], bounds[1]);
    const int* size = renderer->GetSize();
    for (int corner = 0; corner < 8; ++corner)
    {
        renderer->SetWorldPoint(bounds[corner & 1], bounds[2 + ((corner >> 1) & 1)],
                                bounds[4 + ((corner >> 2) & 1)], 1.0);
        renderer->WorldToDisplay();
        double d[3];
        renderer->GetDisplayPoint(d);
        EXPECT_GE(d[0], 0) << corner;
        EXPECT_GE(d[1], 0) << corner;
        EXPECT_LE(d[0], size[0]) << corner;
        EXPECT_LE(d[1], size[1]) << corner;
    }
}

} // namespace
