// A working session through the application's menus under a display: the sample project is
// opened, a TSurf and a PLine fixture imported, two tsurfs gridded onto the cube's grid, a cube
// property filled between them, the section player stepped, a line picked by hand in the viewer,
// a property calculated, the canvas exported to PNG and its pixels checked where known objects
// project, and the project saved, reopened and searched for every new object and property.
#include "tavik/app/sample.h"
#include "tavik/app/window.h"
#include "tavik/dialogs/config_dialog.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/dialogs/snapshot.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/slabreel.h"
#include "tavik/gocube/tool/layerfill.h"
#include "tavik/gogsurf/new/trigrid.h"
#include "tavik/goline/impt/polyinput.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/pick.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/impt/trisinput.h"
#include "tavik/gui/dialogs.h"
#include "tavik/plotting/figure.h"
#include "tavik/plotting/scene_viewer.h"
#include "tavik/plotting/viewer.h"
#include "tavik/utils/sqlite_array.h"
#include "tavik/utils/sprigs.h"
#include "tavik/utils/worker_thread.h"
#include "test_support.h"
#include "widgets/test_scenepane_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

using namespace tavik;
using app::window::AppWindow;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;

namespace
{

const std::string k_data = TAVIK_TEST_DATA;

void trigger(AppWindow& w, const QString& name)
{
    QAction* a = w.action(name);
    ASSERT_NE(a, nullptr) << name.toStdString();
    a->trigger();
}

QPushButton* button(QWidget& form, const QString& text)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
    {
        if (b->text().remove('&') == text)
        {
            return b;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The newest form of type Form among the window's children (forms of the hub hang under the
// tree, the import forms under the window).
template <class Form>
Form* newest(AppWindow& w)
{
    const auto forms = w.findChildren<Form*>();
    return forms.empty() ? nullptr : forms.back();
}

// Presses OK and lets the hub's workers and the queued tree updates finish.
void press_ok(AppWindow& w, QWidget& form)
{
    QPushButton* ok = button(form, "OK");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    for (auto& t : w.hub().workerThreads)
    {
        t->wait();
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void grid_tsurf(AppWindow& w, const QString& tsurf, const QString& gsurf)
{
    trigger(w, "gsurf_new_trigrid");
    auto* f = newest<gogsurf::new_::trigrid::Dialog>(w);
    ASSERT_NE(f, nullptr);
    f->grabob->lineedit->edit->setText(tsurf);
    f->gsurf->edit->setText(gsurf);
    f->le_il_frst->setText("100");
    f->le_il_last->setText("200");
    f->le_il_ncrt->setText("2");
    f->le_xl_frst->setText("200");
    f->le_xl_last->setText("300");
    f->le_xl_ncrt->setText("2");
    f->rbLinear->setChecked(true);
    press_ok(w, *f);
}

// The pixel of `image` where the data point (x, y, z) shows in `renderer`, whose scene turns
// depth over so that it grows downwards.
QColor pixel_at(const QImage& image, vtkRenderer* renderer, double x, double y, double z)
{
    renderer->SetWorldPoint(x, y, -z, 1.0);
    renderer->WorldToDisplay();
    double d[3];
    renderer->GetDisplayPoint(d);
    const int px = static_cast<int>(std::lround(d[0]));
    const int py = image.height() - 1 - static_cast<int>(std::lround(d[1]));
    EXPECT_TRUE(image.rect().contains(px, py)) << px << ", " << py;
    return image.pixelColor(px, py);
}

void set_checked(AppWindow& w, const std::vector<std::string>& shown)
{
    for (int i = 0; i < w.treebase->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* branch = w.treebase->topLevelItem(i);
        for (int j = 0; j < branch->childCount(); ++j)
        {
            const std::string name =
                branch->child(j)->data(0, Qt::UserRole).toString().toStdString();
            const bool on = std::find(shown.begin(), shown.end(), name) != shown.end();
            branch->child(j)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    }
    QCoreApplication::processEvents();
    w.sync_viewer();
}

} // namespace

TEST(AppEndToEnd, SessionThroughTheMenusSurvivesSaveAndReopen)
{
    test::canvas_app();
    utils::sqlite_array::register_codec();
    test::TempDir dir;
    const std::string project = (dir / "sample.db").string();
    ASSERT_TRUE(app::sample::write_sample_project(project));
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);

    AppWindow w;
    w.resize(900, 700);
    dialogs->paths.push_back(QString::fromStdString(project));
    trigger(w, "file_open");
    ASSERT_EQ(w.project_file(), project);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // Imports through the File menu.
    trigger(w, "import_tsurf");
    auto* ts_form = newest<gotsurf::impt::trisinput::Dialog>(w);
    ts_form->input->lineedit->edit->setText(
        QString::fromStdString(k_data + "/horizon_in_sample.ts"));
    ts_form->object_name->edit->setText("mid_horizon");
    press_ok(w, *ts_form);
    trigger(w, "import_pline");
    auto* pl_form = newest<goline::impt::polyinput::Dialog>(w);
    pl_form->input->lineedit->edit->setText(QString::fromStdString(k_data + "/line_two_parts.pl"));
    press_ok(w, *pl_form);
    ASSERT_TRUE(w.treebase->object_data.contains("mid_horizon"));
    ASSERT_TRUE(w.treebase->object_data.contains("line_two_parts"));

    // Two tsurfs onto the cube's grid, then a cube property between the two gsurfs.
    grid_tsurf(w, "top_horizon", "top_grid");
    grid_tsurf(w, "mid_horizon", "mid_grid");
    ASSERT_TRUE(w.treebase->object_data.contains("top_grid"));
    ASSERT_TRUE(w.treebase->object_data.contains("mid_grid"));
    trigger(w, "cube_create_layerfill");
    auto* fill = newest<gocube::tool::layerfill::Dialog>(w);
    ASSERT_NE(fill, nullptr);
    fill->grabob->lineedit->edit->setText("sample_cube");
    fill->gsurfs->edit->setText("top_grid, mid_grid");
    fill->gsurfProps->edit->setText("Z");
    fill->nthread->edit->setText("2");
    press_ok(w, *fill);
    const auto cube =
        std::dynamic_pointer_cast<gocube::cube::Cube>(w.treebase->object("sample_cube"));
    ASSERT_TRUE(cube->prop.contains("Z"));

    // The section player moves the cube's inline section.
    trigger(w, "cube_section_player");
    auto* player = newest<gocube::slabreel::SlabReel>(w);
    ASSERT_NE(player, nullptr);
    player->le_cube->setText("sample_cube");
    player->load_cube();
    player->axis(gocube::slabreel::AxisId::il).spin->setValue(120);
    player->spinbox_editing_finished(gocube::slabreel::AxisId::il);
    EXPECT_EQ(cube->section_number.iline, 120);
    EXPECT_EQ(w.treebase->cube_secno.at("sample_cube").at("iline"), 120);

    // A line picked by hand in the viewer.
    set_checked(w, {"sample_cube"});
    auto* canvas = w.viewer_canvas();
    ASSERT_NE(canvas, nullptr);
    canvas->reset_camera();
    trigger(w, "line_new_by_picking");
    auto* pick = newest<goline::new_::pick::HandPick>(w);
    ASSERT_NE(pick, nullptr);
    pick->le_line->setText("picked");
    pick->rbOpen->setChecked(true);
    button(*pick, "Start picking")->click();
    QWidget* native = canvas->canvas->native();
    const QPoint middle(native->width() / 2, native->height() / 2);
    for (const QPoint at : {middle, middle + QPoint(40, 0), middle + QPoint(40, 40)})
    {
        QTest::mousePress(native, Qt::LeftButton, {}, at);
        QTest::mouseRelease(native, Qt::LeftButton, {}, at);
    }
    button(*pick, "Close")->click();
    QCoreApplication::processEvents();
    const auto picked = std::dynamic_pointer_cast<goline::line::Line>(w.treebase->object("picked"));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->n_vertexes(), 3);

    // A new property, computed by the calculator.
    trigger(w, "open_create_property");
    auto* made = newest<dialogs::hostforms::HostForm>(w);
    ASSERT_NE(made, nullptr);
    made->edit(0)->setText("fault_points");
    made->edit(1)->setText("Z2");
    made->edit(2)->setText("0");
    press_ok(w, *made);
    trigger(w, "open_property_operator");
    auto* calc = newest<dialogs::hostforms::HostForm>(w);
    ASSERT_NE(calc, nullptr);
    calc->edit(0)->setText("fault_points");
    calc->edit(1)->setText("Z2 = Z * 2");
    press_ok(w, *calc);
    const auto fault = w.treebase->object("fault_points");
    ASSERT_TRUE(fault->prop.contains("Z2"));
    EXPECT_EQ(fault->prop.at("Z2").array1d->value_at(3),
              2 * fault->prop.at("Z").array1d->value_at(3));

    // The canvas as PNG: the fault's points show where they project, the empty corner of the
    // view is background; then the cube section shows over its area.
    set_checked(w, {"fault_points"});
    canvas->reset_camera();
    const QString png = QString::fromStdString((dir / "canvas.png").string());
    auto export_png = [&]
    {
        trigger(w, "view_export_canvas");
        auto* snap = canvas->findChildren<dialogs::snapshot::Dialog*>().back();
        snap->output->lineedit->edit->setText(png);
        snap->cbClipboard->setChecked(false);
        press_ok(w, *snap);
        QImage image(png);
        EXPECT_FALSE(image.isNull());
        return image;
    };
    const QColor background = canvas->bgcolor();
    QImage image = export_png();
    vtkRenderer* renderer = canvas->canvas00->renderer();
    const auto* fxyz = std::dynamic_pointer_cast<gopoint::point::Point>(fault)
                           ->vertexes.xyz.array.values<double>()
                           .data();
    EXPECT_NE(pixel_at(image, renderer, fxyz[0], fxyz[1], fxyz[2]), background);
    const DictVxyz& c = cube->dict_vxyz;
    set_checked(w, {"sample_cube"});
    canvas->reset_camera();
    image = export_png();
    const double mx = (c.AXIS_ILX + c.AXIS_XLX) / 2, my = (c.AXIS_ILY + c.AXIS_XLY) / 2;
    EXPECT_NE(pixel_at(image, renderer, mx, my, c.AXIS_ORZ), background);
    EXPECT_EQ(image.pixelColor(0, 0), background);

    // Save, reopen, and find every new object and property.
    trigger(w, "file_save");
    // The first window still holds the project: the second one is told so and opens it
    // read-only.
    dialogs->items.push_back("Open read-only");
    AppWindow again;
    again.open_project(project);
    for (const char* name : {"mid_horizon", "line_two_parts", "top_grid", "mid_grid", "picked"})
    {
        EXPECT_TRUE(again.treebase->object_data.contains(name)) << name;
    }
    EXPECT_TRUE(again.treebase->object("sample_cube")->prop.contains("Z"));
    EXPECT_TRUE(again.treebase->object("fault_points")->prop.contains("Z2"));
    EXPECT_EQ(again.treebase->object("picked")->geometry_type(), "Line");
    ASSERT_EQ(dialogs->calls.size(), 2U) << dialogs->calls.back().text.toStdString();
    EXPECT_NE(dialogs->calls[1].text.toStdString().find("is open in another program"),
              std::string::npos);
}

namespace
{

// The canvas exported through View > Export canvas.
QImage export_canvas(AppWindow& w, const QString& png)
{
    trigger(w, "view_export_canvas");
    auto* snap = w.viewer_canvas()->findChildren<dialogs::snapshot::Dialog*>().back();
    snap->output->lineedit->edit->setText(png);
    snap->cbClipboard->setChecked(false);
    press_ok(w, *snap);
    QImage image(png);
    EXPECT_FALSE(image.isNull());
    return image;
}

// The mean row of the drawn (not background) pixels of the image, the orientation marker's
// corner left out; -1 when none is drawn.
double mean_drawn_row(const QImage& image, const QColor& background)
{
    double sum = 0;
    std::int64_t count = 0;
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            const bool marker = x < image.width() / 4 && y > image.height() * 3 / 4;
            if (!marker && image.pixelColor(x, y) != background)
            {
                sum += y;
                ++count;
            }
        }
    }
    return count == 0 ? -1.0 : sum / static_cast<double>(count);
}

// The share of the pixels drawn in both pictures whose colour changed visibly.
double changed_share(const QImage& a, const QImage& b, const QColor& background)
{
    std::int64_t drawn = 0;
    std::int64_t changed = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
        {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (p == background || q == background)
            {
                continue;
            }
            ++drawn;
            const int distance = std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                                 std::abs(p.blue() - q.blue());
            changed += distance > 12 ? 1 : 0;
        }
    }
    return drawn == 0 ? 0.0 : static_cast<double>(changed) / static_cast<double>(drawn);
}

QTreeWidgetItem* tree_item(AppWindow& w, const QString& text)
{
    const auto found = w.treebase->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace

TEST(AppEndToEnd, ViewerShowsDepthDownPropertiesAndSectionsAndKeepsItsStateWithTheProject)
{
    test::canvas_app();
    utils::sqlite_array::register_codec();
    test::TempDir dir;
    const std::string project = (dir / "sample.db").string();
    ASSERT_TRUE(app::sample::write_sample_project(project));
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    const QString png = QString::fromStdString((dir / "canvas.png").string());

    AppWindow w;
    w.resize(900, 700);
    dialogs->paths.push_back(QString::fromStdString(project));
    trigger(w, "file_open");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* canvas = w.viewer_canvas();
    const QColor background = canvas->bgcolor();
    vtkRenderer* renderer = canvas->canvas00->renderer();

    // A side view from the south: the shallow horizon is drawn above the deep one.
    set_checked(w, {"top_horizon_grid", "base_horizon"});
    trigger(w, "view_from_south");
    set_checked(w, {"top_horizon_grid"});
    const double top_row = mean_drawn_row(export_canvas(w, png), background);
    set_checked(w, {"base_horizon"});
    const double base_row = mean_drawn_row(export_canvas(w, png), background);
    ASSERT_GE(top_row, 0);
    ASSERT_GE(base_row, 0);
    EXPECT_LT(top_row, base_row);

    // Layer fill between the sample's two gsurfs, then "Z" chosen in the tree: the cube's
    // sections take the new property's colours.
    set_checked(w, {"sample_cube"});
    trigger(w, "view_default");
    const auto cube =
        std::dynamic_pointer_cast<gocube::cube::Cube>(w.treebase->object("sample_cube"));
    const DictVxyz& c = cube->dict_vxyz;
    const QImage avgvel = export_canvas(w, png);
    trigger(w, "cube_create_layerfill");
    auto* fill = newest<gocube::tool::layerfill::Dialog>(w);
    ASSERT_NE(fill, nullptr);
    fill->grabob->lineedit->edit->setText("sample_cube");
    fill->gsurfs->edit->setText("top_horizon_grid, base_horizon");
    fill->gsurfProps->edit->setText("Z");
    fill->nthread->edit->setText("2");
    press_ok(w, *fill);
    ASSERT_TRUE(cube->prop.contains("Z"));
    ASSERT_TRUE(test::run_until(
        [&]
        {
            return tree_item(w, "Z") != nullptr;
        }));
    QTreeWidgetItem* z_item = tree_item(w, "Z");
    ASSERT_NE(z_item, nullptr);
    std::unique_ptr<QMenu> z_menu(w.child_menu(z_item));
    ASSERT_TRUE(z_menu);
    z_menu->findChild<QAction*>("rc_show_property")->trigger();
    EXPECT_EQ(cube->current_property, "Z");
    // Rendering is exact: sections that kept the old property's colours would give the same
    // picture.
    EXPECT_GT(changed_share(avgvel, export_canvas(w, png), background), 0.5);

    // An arbitrary-line section along the survey's outline: drawn on the cube's rim (its far,
    // northern side shows above the depth section), listed under the cube with a check box
    // that hides it.
    const std::array<double, 3> rim{c.AXIS_ORX + 0.25 * (c.AXIS_ILX - c.AXIS_ORX), c.AXIS_XLY, 150};
    EXPECT_EQ(pixel_at(export_canvas(w, png), renderer, rim[0], rim[1], rim[2]), background);
    trigger(w, "cube_cut_aline_section");
    auto* cut = newest<dialogs::hostforms::HostForm>(w);
    ASSERT_NE(cut, nullptr);
    cut->edit(0)->setText("sample_cube");
    cut->edit(1)->setText("survey_box");
    cut->edit(2)->setText("rim");
    press_ok(w, *cut);
    ASSERT_EQ(cube->aline_sections.size(), 1U);
    ASSERT_TRUE(test::run_until(
        [&]
        {
            return tree_item(w, "aline_rim") != nullptr;
        }));
    QTreeWidgetItem* section = tree_item(w, "aline_rim");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->checkState(0), Qt::Checked);
    EXPECT_NE(pixel_at(export_canvas(w, png), renderer, rim[0], rim[1], rim[2]), background);
    section->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(pixel_at(export_canvas(w, png), renderer, rim[0], rim[1], rim[2]), background);

    // Saved and reopened: the camera, the hidden objects and the hidden section come back.
    trigger(w, "view_from_above");
    set_checked(w, {"sample_cube", "well_path"});
    const auto camera = canvas->viewer_options();
    trigger(w, "file_save");
    dialogs->items.push_back("Open read-only"); // the first window still holds the project
    AppWindow again;
    again.resize(900, 700);
    again.open_project(project);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    QCoreApplication::processEvents();
    const auto restored = again.viewer_canvas()->viewer_options();
    EXPECT_NEAR(restored.distance, camera.distance, 1e-6 * camera.distance);
    EXPECT_NEAR(restored.elevation, camera.elevation, 1e-6);
    EXPECT_NEAR(restored.azimuth, camera.azimuth, 1e-6);
    // North stays up on screen.
    const double* up = again.viewer_canvas()->canvas00->renderer()->GetActiveCamera()->GetViewUp();
    EXPECT_NEAR(up[1], 1.0, 1e-9);
    EXPECT_NEAR(restored.fov, camera.fov, 1e-9);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(restored.center[i], camera.center[i], 1e-6 * camera.distance) << i;
    }
    for (const char* name : {"fault_points", "top_horizon", "base_horizon"})
    {
        EXPECT_EQ(tree_item(again, name)->checkState(0), Qt::Unchecked) << name;
    }
    EXPECT_EQ(tree_item(again, "sample_cube")->checkState(0), Qt::Checked);
    const auto reopened =
        std::dynamic_pointer_cast<gocube::cube::Cube>(again.treebase->object("sample_cube"));
    ASSERT_EQ(reopened->aline_sections.size(), 1U);
    EXPECT_EQ(reopened->aline_sections[0].line_grid.shape(),
              cube->aline_sections[0].line_grid.shape());
    ASSERT_NE(tree_item(again, "aline_rim"), nullptr);
    EXPECT_EQ(tree_item(again, "aline_rim")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(reopened->current_property, "Z");
    std::unique_ptr<QMenu> section_menu(again.child_menu(tree_item(again, "aline_rim")));
    ASSERT_TRUE(section_menu);
    section_menu->findChild<QAction*>("rc_remove_section")->trigger();
    EXPECT_TRUE(reopened->aline_sections.empty());
    EXPECT_EQ(tree_item(again, "aline_rim"), nullptr);
    ASSERT_EQ(dialogs->calls.size(), 2U) << dialogs->calls.back().text.toStdString();
    EXPECT_EQ(dialogs->calls[1].kind, gui::dialogs::DialogKind::question);
}

// Object > New property, then the calculator: the cube's sections take the computed values'
// colours (a scale made from the new property's equal values follows them); the style page's
// clip recolours the sections, and a later calculation keeps the user's clip.
TEST(AppEndToEnd, AComputedPropertyIsDrawnInColourAndItsClipRecoloursIt)
{
    test::canvas_app();
    utils::sqlite_array::register_codec();
    test::TempDir dir;
    const std::string project = (dir / "sample.db").string();
    ASSERT_TRUE(app::sample::write_sample_project(project));
    const QString png = QString::fromStdString((dir / "canvas.png").string());
    AppWindow w;
    w.resize(900, 700);
    w.open_project(project);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QColor background = w.viewer_canvas()->bgcolor();
    set_checked(w, {"sample_cube"});
    trigger(w, "view_default");
    const auto cube = w.treebase->object("sample_cube");

    trigger(w, "open_create_property");
    auto* made = newest<dialogs::hostforms::HostForm>(w);
    ASSERT_NE(made, nullptr);
    made->edit(0)->setText("sample_cube");
    made->edit(1)->setText("amp2");
    made->edit(2)->setText("0");
    press_ok(w, *made);
    ASSERT_TRUE(test::run_until(
        [&]
        {
            return tree_item(w, "amp2") != nullptr;
        }));
    std::unique_ptr<QMenu> menu(w.child_menu(tree_item(w, "amp2")));
    ASSERT_TRUE(menu);
    menu->findChild<QAction*>("rc_show_property")->trigger();
    ASSERT_EQ(cube->current_property, "amp2");
    const QImage flat = export_canvas(w, png);

    const auto calculate = [&](const QString& script)
    {
        trigger(w, "open_property_operator");
        auto* calc = newest<dialogs::hostforms::HostForm>(w);
        ASSERT_NE(calc, nullptr);
        calc->edit(0)->setText("sample_cube");
        calc->edit(1)->setText(script);
        press_ok(w, *calc);
    };
    calculate("amp2 = AVGVEL * 2");
    const QImage computed = export_canvas(w, png);
    EXPECT_GT(changed_share(flat, computed, background), 0.5);
    const PropEntry& amp2 = cube->prop.at("amp2");
    std::array<double, 2> range{std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
    for (std::int64_t i = 0; i < amp2.array3d->size(); ++i)
    {
        range = {std::min(range[0], amp2.array3d->value_at(i)),
                 std::max(range[1], amp2.array3d->value_at(i))};
    }
    EXPECT_EQ(amp2.colorClip, range);

    // Style > the cube's clip: every section takes the new colours at once.
    dialogs::config_dialog::ConfigDialog style(w.treebase, "sample_cube");
    dialogs::hostforms::HostPage page(&style, "cbGraphicsPage");
    page.initialize();
    qobject_cast<QLineEdit*>(page.fields.at(0))->setText("3000");
    qobject_cast<QLineEdit*>(page.fields.at(1))->setText("4000");
    page.apply_changes();
    const QImage clipped = export_canvas(w, png);
    EXPECT_GT(changed_share(computed, clipped, background), 0.3);

    // The clip is the user's: new values keep it, and the picture.
    calculate("amp2 = AVGVEL * 2 + 1");
    EXPECT_EQ(amp2.colorClip, (std::array<double, 2>{3000, 4000}));
    EXPECT_LT(changed_share(clipped, export_canvas(w, png), background), 0.05);
}
