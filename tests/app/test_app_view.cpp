// The main window's 3-D viewer as a person first sees it: the sample project's objects on
// screen, framed by the camera, read from the picture the shown widget composes.
#include "tavik/app/sample.h"
#include "tavik/app/window.h"
#include "tavik/plotting/figure.h"
#include "tavik/plotting/scene_viewer.h"
#include "tavik/utils/sqlite_array.h"
#include "test_support.h"
#include "widgets/test_scenepane_fixture.h"

#include <QTreeWidgetItem>
#include <QImage>
#include <QTest>
#include <QVTKOpenGLNativeWidget.h>
#include <vtkRenderer.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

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

using test::run_until;

class AppViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::canvas_app();
        utils::sqlite_array::register_codec();
        const std::string sample = (dir_ / "sample.db").string();
        ASSERT_TRUE(app::sample::write_sample_project(sample));
        window_ = std::make_unique<app::window::AppWindow>();
        window_->open_project(sample);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        canvas_ = window_->viewer_canvas();
        ASSERT_NE(canvas_, nullptr);
    }

    // The picture the viewer's widget shows, as a Qt paint composes it.
    QImage screen() const
    {
        return canvas_->canvas->vtk_widget()->grabFramebuffer();
    }

    // Shows the objects named in `shown` and hides the others, as the tree's check boxes do.
    void show_only(const std::set<std::string>& shown)
    {
        for (int i = 0; i < window_->treebase->topLevelItemCount(); ++i)
        {
            QTreeWidgetItem* branch = window_->treebase->topLevelItem(i);
            for (int j = 0; j < branch->childCount(); ++j)
            {
                const std::string name =
                    branch->child(j)->data(0, Qt::UserRole).toString().toStdString();
                branch->child(j)->setCheckState(0,
                                                shown.contains(name) ? Qt::Checked : Qt::Unchecked);
            }
        }
    }

    test::TempDir dir_;
    std::unique_ptr<app::window::AppWindow> window_;
    plotting::scene_viewer::SceneViewer* canvas_ = nullptr;
};

TEST_F(AppViewTest, SampleProjectIsDrawnOnScreenAndFramedAtStartUp)
{
    const QColor background = canvas_->bgcolor();
    double share = 0;
    EXPECT_TRUE(run_until(
        [&]
        {
            share = drawn_share(screen(), background);
            return share >= 0.2;
        }));
    EXPECT_LT(share, 0.95);

    // Every shown object lies inside the view.
    vtkRenderer* renderer = canvas_->canvas00->renderer();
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

TEST_F(AppViewTest, LabelTextsShowOverASurface)
{
    // White texts over a blue to red surface on black: only the texts have light pixels.
    show_only({"top_horizon", "survey_box_label"});
    auto light_pixels = [&]
    {
        const QImage image = screen();
        int light = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                // The orientation marker's captions in the lower left corner are white too.
                if (x < image.width() / 4 && y > image.height() * 3 / 4)
                {
                    continue;
                }
                const QColor c = image.pixelColor(x, y);
                light += c.red() >= 200 && c.green() >= 200 && c.blue() >= 200 ? 1 : 0;
            }
        }
        return light;
    };
    EXPECT_TRUE(run_until(
        [&]
        {
            return light_pixels() >= 30;
        }));
    show_only({"top_horizon"});
    EXPECT_TRUE(run_until(
        [&]
        {
            return light_pixels() == 0;
        }));
}

} // namespace
