// The main window's 3-D viewer as a person first sees it: the sample project's objects on
// screen, framed by the camera, read from the picture the shown widget composes.
#include "tavik/api/meshvisual.h"
#include "tavik/app/project.h"
#include "tavik/app/sample.h"
#include "tavik/app/window.h"
#include "tavik/dialogs/snapshot.h"
#include "tavik/gocube/cube.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/gui/objtree.h"
#include "tavik/plotting/figure.h"
#include "tavik/plotting/scene_viewer.h"
#include "tavik/utils/dbapi.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sprigs.h"
#include "tavik/utils/sqlite_array.h"
#include "readers_support.h"
#include "test_support.h"
#include "widgets/test_scenepane_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTreeWidgetItem>
#include <QImage>
#include <QTest>
#include <QVTKOpenGLNativeWidget.h>
#include <vtkRenderer.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include <unistd.h>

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

    // Waits until at least `least` of the viewer's pixels differ from its background, and
    // returns the share drawn by then (whether it reached `least` or the wait ran out).
    double drawn_share_reaching(double least) const
    {
        const QColor background = canvas_->bgcolor();
        double share = 0;
        run_until(
            [&]
            {
                share = drawn_share(screen(), background);
                return share >= least;
            });
        return share;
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
    const double share = drawn_share_reaching(0.2);
    EXPECT_GE(share, 0.2);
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

// The mesh a surface's viewer visual holds, as the normals command reads it.
const utils::meshdata::MeshData& mesh_of(const api::dataobject::DataObject& dob)
{
    const auto* mesh =
        dynamic_cast<const api::meshvisual::MeshVisual*>(dob.vs3d.at("viewer").get());
    EXPECT_NE(mesh, nullptr);
    return *mesh->mesh().mesh_data();
}

TEST_F(AppViewTest, VisualsFollowTheirObjectsAndAnObjectIsShownOnce)
{
    app::window::AppWindow& w = *window_;
    utils::sprigs::Dava& hub = w.hub();
    QCoreApplication::processEvents();
    w.sync_viewer();
    const auto top =
        std::dynamic_pointer_cast<gotsurf::surface::Tsurface>(w.treebase->object("top_horizon"));

    // Turned faces: the visual draws them, and the normals turn with them.
    hub.tsurf_gridslope_worker("top_horizon");
    const double before = top->prop.at("Normalz").array1d->value_at(0);
    w.treebase->face_change("top_horizon");
    QCoreApplication::processEvents();
    EXPECT_EQ(mesh_of(*top).faces().values<std::int64_t>()[1],
              top->triangles.ijk.array.value_at(1));
    hub.tsurf_gridslope_worker("top_horizon");
    EXPECT_NEAR(top->prop.at("Normalz").array1d->value_at(0), -before, 1e-12);

    // Depths turned over and a move in depth: each drawn where the object now lies.
    const auto base = w.treebase->object("base_horizon");
    const auto cube = w.treebase->object("sample_cube");
    const auto base_before = canvas_->data_bounds(*base);
    const auto cube_before = canvas_->data_bounds(*cube);
    ASSERT_TRUE(base_before && cube_before);
    hub.object_flip_depth_worker("base_horizon");
    hub.object_translate_xyz_worker("sample_cube", 0, 0, 100);
    QCoreApplication::processEvents();
    const auto base_after = canvas_->data_bounds(*base);
    const auto cube_after = canvas_->data_bounds(*cube);
    EXPECT_NEAR((*base_after)[4], -(*base_before)[5], 1e-6);
    EXPECT_NEAR((*base_after)[5], -(*base_before)[4], 1e-6);
    EXPECT_NEAR((*cube_after)[4], (*cube_before)[4] + 100, 1e-6);
    EXPECT_NEAR((*cube_after)[5], (*cube_before)[5] + 100, 1e-6);

    // Shown again, the line is drawn by its new visual alone.
    const auto well = w.treebase->object("well_path");
    canvas_->show_object(*well);
    canvas_->show_object(*well);
    const auto& shown = canvas_->canvas->visuals;
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [&](const auto& v)
                            {
                                return v->host_dob == well.get();
                            }),
              1);
}

TEST_F(AppViewTest, DepthGrowsDownwardsOnScreenAndPicksReportTheDatasDepth)
{
    app::window::AppWindow& w = *window_;
    show_only({"base_horizon"});
    QCoreApplication::processEvents();
    w.sync_viewer();
    const auto base = w.treebase->object("base_horizon");
    const auto bounds = canvas_->data_bounds(*base);
    ASSERT_TRUE(bounds);
    ASSERT_GT((*bounds)[4], 500); // the data's own depths

    // On screen the deeper part of the surface lies lower: in a side view from the south the
    // scene's up is the data's shallower side.
    w.action("view_from_south")->trigger();
    vtkRenderer* renderer = canvas_->canvas00->renderer();
    const auto screen_y = [&](double depth)
    {
        renderer->SetWorldPoint((*bounds)[0], (*bounds)[2], -depth, 1.0);
        renderer->WorldToDisplay();
        return renderer->GetDisplayPoint()[1];
    };
    EXPECT_GT(screen_y((*bounds)[4]), screen_y((*bounds)[5]));

    // A pick in the map view at the middle of the canvas lands on the point looked at, reported
    // at the data's depth, not its mirror.
    w.action("view_from_above")->trigger();
    QSignalSpy picked(canvas_, &plotting::scene_viewer::SceneViewer::sigPickedPoint);
    canvas_->toggle_pick_mode(true);
    QWidget* native = canvas_->canvas->native();
    QTest::mouseClick(native, Qt::LeftButton, {},
                      QPoint(native->width() / 2, native->height() / 2));
    ASSERT_EQ(picked.count(), 1);
    const auto record = picked.at(0).at(0).value<plotting::figure::PickRecord>();
    EXPECT_NEAR(record.z, ((*bounds)[4] + (*bounds)[5]) / 2, 1.0);
    EXPECT_NEAR(record.x, ((*bounds)[0] + (*bounds)[1]) / 2, 50.0);
    EXPECT_NEAR(record.y, ((*bounds)[2] + (*bounds)[3]) / 2, 50.0);
}

TEST_F(AppViewTest, TreeListsPropertiesWithTheCurrentOneAndItsMenuMakesOneCurrent)
{
    app::window::AppWindow& w = *window_;
    QCoreApplication::processEvents();
    const auto cube = w.treebase->object("sample_cube");
    w.hub().cube_layerclip_worker("sample_cube", "base_horizon", "below", 1);
    QCoreApplication::processEvents();
    const auto items = [&]
    {
        std::vector<std::pair<std::string, bool>> out;
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < w.treebase->topLevelItemCount() && item == nullptr; ++i)
        {
            for (int j = 0; j < w.treebase->topLevelItem(i)->childCount(); ++j)
            {
                if (w.treebase->topLevelItem(i)->child(j)->text(0) == "sample_cube")
                {
                    item = w.treebase->topLevelItem(i)->child(j);
                }
            }
        }
        for (int c = 0; item != nullptr && c < item->childCount(); ++c)
        {
            out.emplace_back(item->child(c)->text(0).toStdString(), item->child(c)->font(0).bold());
        }
        return out;
    };
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(items(), (Items{{"AVGVEL", true}, {"below", false}}));

    QTreeWidgetItem* below =
        w.treebase->findItems("below", Qt::MatchExactly | Qt::MatchRecursive)[0];
    std::unique_ptr<QMenu> menu(w.child_menu(below));
    ASSERT_TRUE(menu);
    menu->findChild<QAction*>("rc_show_property")->trigger();
    EXPECT_EQ(cube->current_property, "below");
    EXPECT_EQ(items(), (Items{{"AVGVEL", false}, {"below", true}}));

    // A click on a property makes it current too.
    QTreeWidgetItem* avgvel =
        w.treebase->findItems("AVGVEL", Qt::MatchExactly | Qt::MatchRecursive)[0];
    w.treebase->scrollToItem(avgvel);
    QTest::mouseClick(w.treebase->viewport(), Qt::LeftButton, {},
                      w.treebase->visualItemRect(avgvel).center());
    EXPECT_EQ(cube->current_property, "AVGVEL");
    EXPECT_EQ(items(), (Items{{"AVGVEL", true}, {"below", false}}));
}

TEST_F(AppViewTest, EveryCubeAndSurfaceCommandRunsOnTheSampleAsItIs)
{
    app::window::AppWindow& w = *window_;
    utils::sprigs::Dava& hub = w.hub();
    auto dialogs = std::make_shared<gui::dialogs::ScriptedDialogProvider>();
    gui::dialogs::ScopedProvider scoped(dialogs);
    QCoreApplication::processEvents();
    w.sync_viewer();
    const std::string out = dir_.path().string();
    const auto has = [&](const std::string& name)
    {
        return w.treebase->object_data.contains(name);
    };
    const auto cube =
        std::dynamic_pointer_cast<gocube::cube::Cube>(w.treebase->object("sample_cube"));

    // Cube menu.
    EXPECT_NO_THROW(
        hub.cube_layerfill_worker("sample_cube", "top_horizon_grid, base_horizon", "Z", 2));
    EXPECT_TRUE(cube->prop.contains("Z"));
    EXPECT_NO_THROW(hub.cube_layerclip_worker("sample_cube", "base_horizon", "below", 2));
    EXPECT_TRUE(cube->prop.contains("below"));
    DictVidx part = cube->dict_vidx;
    part.IL_LAST = 150, part.IL_AMNT = 26;
    EXPECT_NO_THROW(hub.cube_extract_subcube_worker("sample_cube", "west_cube", part));
    EXPECT_TRUE(has("west_cube"));
    EXPECT_NO_THROW(hub.cube_new_volbuild_worker(cube->dict_vidx, "zero_cube", "P", "zeros"));
    EXPECT_TRUE(has("zero_cube"));
    EXPECT_NO_THROW(hub.cube_cut_aline_section_worker("sample_cube", "survey_box", "rim"));
    EXPECT_EQ(cube->aline_sections.size(), 1U);
    EXPECT_NO_THROW(hub.cube_export_segy_worker("sample_cube", "AVGVEL", out + "/c.sgy"));
    EXPECT_NO_THROW(hub.cube_export_voxet_worker("sample_cube", "AVGVEL, Z", out + "/c.vo"));
    EXPECT_NO_THROW(hub.cube_export_parms_worker("sample_cube", "AVGVEL", out + "/c.parms"));
    for (const char* file : {"c.sgy", "c.vo", "c.parms"})
    {
        EXPECT_TRUE(std::filesystem::exists(dir_ / file)) << file;
    }
    w.treebase->select("sample_cube");
    // (The binary cube parameters are those of a cube loaded from such a file; the sample's
    // cube was not.)
    for (const char* table : {"cube_table_index", "cube_table_corners", "cube_table_survey"})
    {
        EXPECT_NO_THROW(w.action(table)->trigger()) << table;
    }

    // Surface menu.
    EXPECT_NO_THROW(hub.tsurf_new_from_point_worker("fault_points", "fault_tsurf"));
    DictSidx grid{100, 200, 2, 51, 200, 300, 2, 51};
    EXPECT_NO_THROW(hub.gsurf_new_trigrid_worker("fault_points", "fault_grid", grid, "linear"));
    EXPECT_NO_THROW(hub.gsurf_new_trigrid_worker("top_horizon", "top_again", grid, "linear"));
    EXPECT_NO_THROW(hub.tsurf_gridslope_worker("top_horizon"));
    EXPECT_NO_THROW(hub.gsurf_gridslope_worker("base_horizon, top_horizon_grid"));
    EXPECT_NO_THROW(w.treebase->face_change("top_horizon"));
    for (const char* made : {"fault_tsurf", "fault_grid", "top_again"})
    {
        EXPECT_TRUE(has(made)) << made;
    }
    EXPECT_TRUE(w.treebase->object("base_horizon")->prop.contains("Normalz"));
    EXPECT_TRUE(dialogs->calls.empty()) << dialogs->calls.front().text.toStdString();
}

} // namespace

namespace
{

TEST_F(AppViewTest, NewObjectOutsideTheViewIsFramedAndFrameAllShowsEverything)
{
    app::window::AppWindow& w = *window_;
    QCoreApplication::processEvents();
    w.sync_viewer();
    const auto cube = w.treebase->object("sample_cube");
    ASSERT_TRUE(canvas_->in_view(*cube));

    // A point set 1000 km away, as an import of another survey's file brings.
    auto far = std::make_shared<gopoint::point::Point>("far_points");
    far->set_atom_style();
    far->set_vertexes(
        NdArray::from_values(std::vector<double>{1.5e6, 7e6, 100, 1.501e6, 7.001e6, 300}, {2, 3}));
    ASSERT_TRUE(w.treebase->add_item(far));
    QCoreApplication::processEvents();
    w.sync_viewer();
    EXPECT_TRUE(canvas_->in_view(*far));
    EXPECT_FALSE(canvas_->in_view(*cube));

    w.action("view_frame_all")->trigger();
    EXPECT_TRUE(canvas_->in_view(*far));
    EXPECT_TRUE(canvas_->in_view(*cube));

    // The object's own menu frames it, showing it first when it was hidden.
    show_only({"far_points"});
    std::unique_ptr<QMenu> menu(w.context_menu("sample_cube"));
    menu->findChild<QAction*>("rc_frame")->trigger();
    EXPECT_TRUE(canvas_->in_view(*cube));
    EXPECT_FALSE(canvas_->in_view(*far));
}

// An arbitrary-line section is the user's work: Exit asks about it ("Discard" closes the window
// and leaves the file as it was), and "Save" keeps it, with the viewer state, in the objects'
// commit. Once Exit asked nothing and the section was lost.
TEST_F(AppViewTest, ANewSectionIsAskedAboutAndSurvivesSaveAndReopen)
{
    app::window::AppWindow& w = *window_;
    auto dialogs = std::make_shared<gui::dialogs::ScriptedDialogProvider>();
    gui::dialogs::ScopedProvider scoped(dialogs);
    const std::string file = w.project_file();
    const auto bytes = [&file]
    {
        return test::read_bytes(file);
    };
    const auto cube =
        std::dynamic_pointer_cast<gocube::cube::Cube>(w.treebase->object("sample_cube"));
    const std::string before = bytes();
    ASSERT_FALSE(w.is_modified());
    w.hub().cube_cut_aline_section_worker("sample_cube", "survey_box", "rim");
    ASSERT_EQ(cube->aline_sections.size(), 1U);
    EXPECT_TRUE(w.is_modified());
    QTRY_VERIFY(w.windowTitle().endsWith("*"));

    dialogs->items.push_back("Discard");
    w.action("file_exit")->trigger();
    ASSERT_EQ(dialogs->offered.size(), 1U) << "Exit asked nothing";
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(bytes(), before);

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    dialogs->items.push_back("Save");
    w.action("file_exit")->trigger();
    EXPECT_EQ(dialogs->offered.size(), 2U);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.is_modified());

    w.open_project(file);
    const auto reopened =
        std::dynamic_pointer_cast<gocube::cube::Cube>(w.treebase->object("sample_cube"));
    ASSERT_EQ(reopened->aline_sections.size(), 1U);
    EXPECT_EQ(reopened->aline_sections[0].name, "aline_rim");
    EXPECT_FALSE(w.is_modified());
}

} // namespace

namespace
{

// View > Export canvas given the open project's file once put a picture in the project's place.
TEST_F(AppViewTest, CanvasExportOntoTheOpenProjectIsRefusedAndTheProjectKept)
{
    const std::filesystem::path project = dir_ / "sample.db";
    const auto bytes = [&]
    {
        std::ifstream in(project, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string before = bytes();
    window_->action("view_export_canvas")->trigger();
    auto* snap = canvas_->findChildren<dialogs::snapshot::Dialog*>().back();
    snap->output->lineedit->edit->setText(QString::fromStdString(project.string()));
    snap->cbClipboard->setChecked(false);
    for (QPushButton* b : snap->findChildren<QPushButton*>())
    {
        if (b->text().remove('&') == "OK")
        {
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    EXPECT_TRUE(snap->isVisible());
    EXPECT_EQ(window_->statusBar()->currentMessage().toStdString(),
              "Export canvas to PNG picture: cannot write '" + project.string() +
                  "': it is a project open for writing (this program, process " +
                  std::to_string(::getpid()) + "), so it is left as it is; choose another name");
    EXPECT_TRUE(bytes() == before) << "the project file changed";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"sample.db"});
}

// Every corner of the object's box projects inside the viewer.
void expect_whole_in_view(plotting::scene_viewer::SceneViewer& canvas,
                          const api::dataobject::DataObject& dob)
{
    const auto b = canvas.data_bounds(dob);
    ASSERT_TRUE(b);
    vtkRenderer* renderer = canvas.canvas00->renderer();
    const int* size = renderer->GetSize();
    for (int corner = 0; corner < 8; ++corner)
    {
        // The scene turns depth over.
        renderer->SetWorldPoint((*b)[corner & 1], (*b)[2 + ((corner >> 1) & 1)],
                                -(*b)[4 + ((corner >> 2) & 1)], 1.0);
        renderer->WorldToDisplay();
        double d[3];
        renderer->GetDisplayPoint(d);
        EXPECT_TRUE(d[0] >= 0 && d[0] <= size[0] && d[1] >= 0 && d[1] <= size[1] && d[2] >= 0 &&
                    d[2] <= 1)
            << dob.name << " corner " << corner << " at " << d[0] << ", " << d[1] << ", " << d[2];
    }
}

// A square surface of `side` metres at (x, y) and `depth`, or standing on edge from `depth`
// down by `height` metres.
std::shared_ptr<gotsurf::surface::Tsurface> square(const std::string& name, double x, double y,
                                                   double depth, double side, double height)
{
    auto s = std::make_shared<gotsurf::surface::Tsurface>(name);
    s->set_surf_style();
    s->set_vertexes(NdArray::from_values(std::vector<double>{x, y, depth, x + side, y, depth, x,
                                                             y + side, depth + height, x + side,
                                                             y + side, depth + height},
                                         {4, 3}));
    s->set_triangles(NdArray::from_values(std::vector<std::int64_t>{0, 1, 3, 0, 3, 2}, {2, 3}));
    return s;
}

// Objects of other surveys thousands of kilometres away stay shown: Frame on a small object of
// the sample's survey draws it filling the view, and a tall steep surface fits whole.
TEST_F(AppViewTest, FrameDrawsTheObjectWholeWhateverElseIsShownFarAway)
{
    app::window::AppWindow& w = *window_;
    for (const auto& [name, x, y] :
         {std::tuple{"west_points", -1.2e7, 4e6}, std::tuple{"east_points", 1.5e6, 7e6}})
    {
        auto far = std::make_shared<gopoint::point::Point>(name);
        far->set_atom_style();
        far->set_vertexes(
            NdArray::from_values(std::vector<double>{x, y, 100, x + 5e4, y + 5e4, 3000}, {2, 3}));
        ASSERT_TRUE(w.treebase->add_item(far));
    }
    const auto small = square("small", 36000, 5000, 1000, 100, 0);
    ASSERT_TRUE(w.treebase->add_item(small));
    QCoreApplication::processEvents();
    w.sync_viewer();
    w.action("view_frame_all")->trigger();

    std::unique_ptr<QMenu> menu(w.context_menu("small"));
    menu->findChild<QAction*>("rc_frame")->trigger();
    EXPECT_TRUE(canvas_->in_view(*small));
    expect_whole_in_view(*canvas_, *small);
    const double share = drawn_share_reaching(0.2);
    EXPECT_GE(share, 0.2);

    // A fault 200 m wide and 6 km high, nearly vertical, as other programs' files bring them.
    const auto fault = square("steep_fault", 36000, 5000, 0, 200, 6000);
    ASSERT_TRUE(w.treebase->add_item(fault));
    QCoreApplication::processEvents();
    w.sync_viewer();
    for (const char* view : {"view_default", "view_from_south", "view_from_above"})
    {
        SCOPED_TRACE(view);
        w.action(view)->trigger();
        std::unique_ptr<QMenu> fault_menu(w.context_menu("steep_fault"));
        fault_menu->findChild<QAction*>("rc_frame")->trigger();
        expect_whole_in_view(*canvas_, *fault);
    }
}

// The tree's branches of kinds stand in the same order after a save and a reopen.
TEST_F(AppViewTest, TheTreeKeepsTheOrderOfKindsAcrossAReopen)
{
    const auto kinds = [](const app::window::AppWindow& w)
    {
        QStringList out;
        for (int i = 0; i < w.treebase->topLevelItemCount(); ++i)
        {
            if (w.treebase->topLevelItem(i)->childCount() > 0)
            {
                out << w.treebase->topLevelItem(i)->text(0);
            }
        }
        return out.join(", ").toStdString();
    };
    auto dialogs = std::make_shared<gui::dialogs::ScriptedDialogProvider>();
    gui::dialogs::ScopedProvider scoped(dialogs);
    const std::string before = kinds(*window_);
    // A new cube comes last in the project's file, the one it replaces goes.
    const auto cube =
        std::dynamic_pointer_cast<gocube::cube::Cube>(window_->treebase->object("sample_cube"));
    window_->hub().cube_new_volbuild_worker(cube->dict_vidx, "zero_cube", "P", "zeros");
    window_->treebase->remove_object_worker("sample_cube");
    QCoreApplication::processEvents();
    EXPECT_EQ(kinds(*window_), before);
    window_->action("file_save")->trigger();

    // A fresh window (the first one still holds the project: read-only).
    dialogs->items.push_back("Open read-only");
    app::window::AppWindow again;
    again.open_project((dir_ / "sample.db").string());
    EXPECT_EQ(kinds(again), before);
}

} // namespace

namespace
{

TEST(AppViewerState, AnUnreadableViewerStateStillOpensTheProjectWithEverythingShown)
{
    test::canvas_app();
    utils::sqlite_array::register_codec();
    test::TempDir dir;
    const std::string sample = (dir / "sample.db").string();
    ASSERT_TRUE(app::sample::write_sample_project(sample));
    {
        auto store = app::project::open_store(sample);
        store->cursor->execute(
            "INSERT INTO viewer_status VALUES ('far', 0, 0, 30, 0, 0, 0, 0, 0, 0, 1)");
        store->connect->commit();
        store->connect->close();
    }
    app::window::AppWindow w;
    w.open_project(sample);
    EXPECT_EQ(w.treebase->object_data.size(), 9U);
    for (const auto& [name, dob] : w.treebase->object_data)
    {
        const auto found = w.treebase->findItems(QString::fromStdString(name),
                                                 Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << name;
        EXPECT_EQ(found.front()->checkState(0), Qt::Checked) << name;
    }
}

} // namespace
