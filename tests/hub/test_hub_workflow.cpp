// One working session through the hub under a real display: points from coordinates, fault
// separation, a line from points, hand picking in the 3-D viewer (open and closed line), line
// numbers, a calculated property and target lines; then the project is saved, reopened and
// compared object by object.
#include "../widgets/test_scenepane_fixture.h"
#include "hub_fixture.h"

#include "tavik/api/dataobject.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/new.h"
#include "tavik/goline/new/pick.h"
#include "tavik/plotting/scene_viewer.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sprigs_pick.h"
#include "tavik/utils/sqlite_array.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using dialogs::hostforms::HostForm;

// Throws when no caption matches, so callers can use the returned pointer without a null check.
QPushButton* button(QWidget& form, const QString& text)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
    {
        if (b->text() == text)
        {
            return b;
        }
    }
    throw std::runtime_error("no button " + text.toStdString());
}

// Takes the last form in the tree's child list as the one just opened. At least one form must
// exist, since `back` on an empty list is undefined.
HostForm* last_form(gui::objtree::ObjectTree* tree)
{
    return tree->findChildren<HostForm*>().back();
}

// Fills the newest form and applies it. Entry i of `rows` goes to row i of the form; an empty
// entry keeps what the row already shows, and a check box is ticked by "1" and cleared by other
// text.
void apply(gui::objtree::ObjectTree* tree, const std::vector<QString>& rows)
{
    HostForm& form = *last_form(tree);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].isEmpty())
        {
            continue;
        }
        if (auto* box = qobject_cast<QCheckBox*>(form.row(i)))
        {
            box->setChecked(rows[i] == "1");
        }
        else if (auto* combo = form.row(i)->findChild<QComboBox*>())
        {
            // In a combo box that is not editable, a text missing from its list leaves the
            // selection unchanged.
            combo->setCurrentText(rows[i]);
        }
        else
        {
            form.edit(i)->setText(rows[i]);
        }
    }
    // Created after the rows are filled in, so only errors logged while applying count.
    utils::logger::CaptureSink sink;
    form.apply();
    EXPECT_TRUE(sink.texts(utils::logger::Level::error).empty())
        << ::testing::PrintToString(sink.texts());
}

void expect_same(const api::dataobject::DataObject& a, const api::dataobject::DataObject& b)
{
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.geometry_type(), b.geometry_type());
    const auto* pa = dynamic_cast<const gopoint::point::Point*>(&a);
    const auto* pb = dynamic_cast<const gopoint::point::Point*>(&b);
    // One cast covers both kinds, because a Line is also a Point. A failed assertion leaves this
    // function only, and the caller goes on with its next object.
    ASSERT_TRUE(pa != nullptr && pb != nullptr);
    // Both sides are converted to float64, so a different storage type after loading does not
    // count as a difference.
    EXPECT_TRUE(pa->vertexes.xyz.array.astype(DType::float64) ==
                pb->vertexes.xyz.array.astype(DType::float64));
    // Equal counts, together with finding each name of `a` in `b`, mean that both hold the same
    // set of properties.
    ASSERT_EQ(a.prop.size(), b.prop.size());
    for (const auto& [name, entry] : a.prop)
    {
        ASSERT_TRUE(b.prop.contains(name)) << name;
        EXPECT_TRUE(entry.array("array1d") == b.prop.at(name).array("array1d")) << name;
    }
}

TEST(HubWorkflow, PointsLinesPicksPropertiesAndTargetLinesSurviveAProjectSave)
{
    test::canvas_app();
    utils::sqlite_array::register_codec();
    test::HubWorld w;
    w.tree->survey = test::make_survey();
    plotting::scene_viewer::SceneWindow viewer(w.window.get());
    // A fixed size keeps the click positions used below, from 40 to 160, inside the canvas.
    viewer.canvas()->canvas->native()->setFixedSize(200, 200);

    // Points from coordinates: a 5 × 5 horizon and a fault of two vertexes.
    QString grid;
    // Gives 25 points with x in the outer loop and y in the inner one, so index 1 is x 0, y 100.
    for (int i = 0; i < 5; ++i)
    {
        for (int j = 0; j < 5; ++j)
        {
            grid += QString("%1 %2 -100; ").arg(i * 100).arg(j * 100);
        }
    }
    w.hub->point_new_from_coord();
    apply(w.tree, {"H", grid, "X Y Z"});
    w.hub->point_new_from_coord();
    apply(w.tree, {"F", "200 200 100; 400 0 100", "X Y Z"});
    // Fault separation, then a line through what is left.
    w.hub->point_separate_vertexes_near_fault();
    apply(w.tree, {"H", "F", "H_sep", "remove", "30", "2"});
    const auto sep = std::dynamic_pointer_cast<gopoint::point::Point>(w.tree->object("H_sep"));
    // Two grid points share x and y with a fault vertex, (200, 200) and (400, 0), though they lie
    // 200 lower; 25 − 2 leaves 23.
    ASSERT_EQ(sep->n_vertexes(), 23);
    w.hub->line_new_from_point();
    apply(w.tree, {"H_sep", "L", "0"});

    // Hand picking in the 3-D viewer, an open and a closed line.
    viewer.canvas()->show_object(*w.tree->object("L"));
    viewer.show();
    // The clicks below go to a native window, so it has to be on screen first; without that the
    // test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.canvas()->reset_camera();
    for (const bool closed : {false, true})
    {
        w.hub->line_new_by_picking();
        auto* form = w.tree->findChildren<goline::new_::pick::HandPick*>().back();
        form->le_line->setText(closed ? "picked_closed" : "picked_open");
        (closed ? form->rbClosed : form->rbOpen)->setChecked(true);
        button(*form, "Start picking")->click();
        EXPECT_TRUE(viewer.viewer()->pick_btn->isChecked());
        for (const QPoint at : {QPoint{40, 40}, QPoint{160, 40}, QPoint{160, 160}})
        {
            // Press and release at the same pixel, so the gesture is a click and not a drag.
            QTest::mousePress(viewer.canvas()->canvas->native(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(viewer.canvas()->canvas->native(), Qt::LeftButton, {}, at);
        }
        button(*form, "Close")->click();
        EXPECT_FALSE(viewer.viewer()->pick_btn->isChecked());
    }
    // The same three clicks give three vertexes for the open line and four for the closed one.
    EXPECT_EQ(
        std::dynamic_pointer_cast<goline::line::Line>(w.tree->object("picked_open"))->n_vertexes(),
        3);
    EXPECT_EQ(std::dynamic_pointer_cast<goline::line::Line>(w.tree->object("picked_closed"))
                  ->n_vertexes(),
              4);

    // Line numbers, a calculated property and target lines.
    w.hub->calc_line_numbers_worker("H_sep", "ILINE_NO", "XLINE_NO");
    // The formula reads the two line number properties, so they must have been calculated before
    // this step.
    w.hub->open_property_operator();
    apply(w.tree, {"H_sep", "Z = ILINE_NO * 1000 + XLINE_NO"});
    // 110200 is 110 × 1000 + 200, so inline 110 and crossline 200. Index 1 is still the grid's
    // second point, because the two removed points stood later, at 12 and 20.
    EXPECT_EQ(sep->prop.at("Z").array1d->value_at(1), 110200); // x 0, y 100
    w.hub->select_target_lines();
    apply(w.tree, {"100 200; 140 240; 100 240"});
    w.hub->select_target_lines();
    apply(w.tree, {"100 200; 140 240"});

    // Save every object, reopen the project and compare.
    test::TempDir dir;
    const std::string file = (dir / "project.db").string();
    {
        // The inner scope ends the writing connection before the file is opened again, so the
        // comparison reads what reached the disk.
        auto vault = std::make_shared<utils::projvault::ProjVault>(file);
        vault->create_tables();
        for (const auto& [name, dob] : w.tree->object_data)
        {
            api::dataobject::save_to_project(*dob, vault);
        }
        // SQLite drops an open transaction when its connection closes, so the commit has to come
        // first.
        vault->connect->commit();
        vault->connect->close();
    }
    auto reopened = std::make_shared<utils::projvault::ProjVault>(file);
    for (const auto& [name, dob] : w.tree->object_data)
    {
        // Everything that is not a "Line" is loaded as a plain Point; `expect_same` then compares
        // the geometry types as well.
        std::shared_ptr<gopoint::point::Point> back =
            dob->geometry_type() == "Line" ? std::make_shared<goline::line::Line>(name)
                                           : std::make_shared<gopoint::point::Point>(name);
        api::dataobject::load_from_file(*back, reopened, false);
        expect_same(*dob, *back);
    }
    // Six objects were named above: H, F, H_sep, L and the two picked lines. That leaves one for
    // both target line selections together.
    EXPECT_EQ(w.tree->object_data.size(), 7u);
}

} // namespace
