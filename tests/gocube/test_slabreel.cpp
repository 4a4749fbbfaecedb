// The section player: its window, loading a cube, stepping the three axes, and the sends that
// reach the cube and the tree.
#include "test_support.h"
#include "widgets/formkit_probe.h"
#include "widgets/qt_app.h"

#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/slabreel.h"
#include "tavik/gopoint/point.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/logger.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace
{

using namespace tavik;
using gocube::cube::Cube;
using gocube::slabreel::Axis;
using gocube::slabreel::AxisId;
using gocube::slabreel::SlabReel;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;

/// A tree that records each section it is told of and answers grabs from a queue.
class RecordingTree : public test::ScriptedTree
{
public:
    // The defaulted comparison lets a test check a whole list at once: the number of sends, their
    // order and their exact values.
    struct Secno
    {
        std::string cube;
        std::string type;
        double number;
        bool operator==(const Secno&) const = default;
    };
    std::vector<Secno> secnos;

    void update_cube_secno(const std::string& cube_name, const std::string& type,
                           double number) override
    {
        // The base class runs first, so a call that throws there leaves no entry in secnos.
        ObjectTree::update_cube_secno(cube_name, type, number);
        secnos.push_back({cube_name, type, number});
    }
};

/// A visual that counts how often its cube redraws it.
class CountingVisual : public api::dataobject::Visual
{
public:
    // Tests compare the count before and after an action, or read it after a first load, to see
    // how many redraws the action caused.
    int updates = 0;
    void handy_update(const api::dataobject::VisualUpdate& /*values*/) override
    {
        ++updates;
    }
};

/// Inline 100 to 198 by 2 (50), crossline 10 to 19 by 1 (10), depth 0 to 400 by 4 (101).
std::shared_ptr<Cube> make_cube(const std::string& name, SectionNumber shown, bool whole = true)
{
    auto cube = std::make_shared<Cube>(name);
    // Inline index i stands for section 100 + 2 i, so index 49 is the last, 198. The tests below
    // convert between slider index and section number in this way.
    cube->dict_vidx = {100, 198, 2, 50, 10, 19, 1, 10, 0, 400, 4, 101};
    // Decides how the player writes the index in its fields: 100 when set, 100.0 when not.
    cube->dict_vidx.whole = whole;
    cube->section_number = shown;
    cube->vs3d["viewer"] = std::make_shared<CountingVisual>();
    return cube;
}

// Works for cubes from make_cube, which store a CountingVisual under this key. For a cube without
// that entry, at() throws std::out_of_range; the static cast does not check the type.
int redraws(const Cube& cube)
{
    return std::static_pointer_cast<CountingVisual>(cube.vs3d.at("viewer"))->updates;
}

// Returns the four texts in the order first, last, increment, amount, as the user sees them, so
// the number format is compared too.
std::vector<std::string> fields(const Axis& a)
{
    return {a.le_first->text().toStdString(), a.le_last->text().toStdString(),
            a.le_increment->text().toStdString(), a.le_amount->text().toStdString()};
}

/// The console lines printed while `body` runs.
template <class Body>
std::vector<std::string> console_lines(Body body)
{
    ::testing::internal::CaptureStdout();
    // GoogleTest allows one stdout capture at a time, so a body must not call console_lines or
    // load() itself. Calls expected to throw are made outside this helper, since an exception
    // would skip the line that ends the capture.
    body();
    std::istringstream in(::testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    // getline drops the line ends, and a final newline adds no empty entry. No output at all gives
    // an empty list, which is how tests express that nothing was sent.
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Each test gets its own tree, so cubes and recorded sections do not carry over from one test to
// the next.
class SlabReelTest : public ::testing::Test
{
protected:
    /// Loads `cube` by name into `player` and forgets what the load sent.
    void load(SlabReel& player, const std::shared_ptr<Cube>& cube)
    {
        player.le_cube->setText(QString::fromStdString(cube->name));
        console_lines(
            [&]
            {
                player.load_cube();
            });
        // Loading may itself send sections, for instance when a slider leaves 0. Clearing them
        // here means that a test sees just what its own actions send.
        tree.secnos.clear();
    }

    // The application comes first: the tree is a widget.
    QApplication& app = test::qt_app();
    RecordingTree tree;
};

TEST_F(SlabReelTest, WindowWithoutParentShowsTheDefaultAxes)
{
    SlabReel player;
    EXPECT_EQ(player.windowTitle(), "Section player");
    EXPECT_EQ(player.treebase, nullptr);
    EXPECT_EQ(player.database, nullptr);
    EXPECT_EQ(player.dob, nullptr);
    const QList<QGroupBox*> groups = player.findChildren<QGroupBox*>();
    // An ASSERT, because the loop below indexes three groups. They are expected in the order of
    // AxisId: inline, crossline, depth.
    ASSERT_EQ(groups.size(), 3);
    const char* titles[] = {"Select inline", "Select crossline", "Select depth"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(groups[i]->title(), titles[i]);
        const Axis& a = player.axis(static_cast<AxisId>(i));
        EXPECT_EQ(fields(a), (std::vector<std::string>{"0", "99", "1", "100"}));
        EXPECT_TRUE(a.le_first->isReadOnly() && a.le_amount->isReadOnly());
        EXPECT_EQ(a.slider->minimum(), 0);
        EXPECT_EQ(a.slider->maximum(), 99);
        EXPECT_EQ(a.slider->tickInterval(), 20);
        EXPECT_EQ(a.slider->value(), 0);
        // Without tracking, Qt reports a dragged slider's value on release and not at each
        // position on the way, so one drag leads to one change of section.
        EXPECT_FALSE(a.slider->hasTracking());
        EXPECT_EQ(a.slider->tickPosition(), QSlider::TicksBelow);
        EXPECT_EQ(a.spin->minimum(), 0);
        EXPECT_EQ(a.spin->maximum(), 99);
        EXPECT_EQ(a.spin->singleStep(), 1);
        // Stands for nothing sent yet. It lies outside the default range 0 to 99, so it cannot be
        // mistaken for a section of these axes.
        EXPECT_EQ(a.last_sent, -1);
    }
    // Row 1 and the field captions of the first group.
    auto* row1 = qobject_cast<QHBoxLayout*>(player.layout()->itemAt(0)->layout());
    // qobject_cast gives null when the item is not of the expected kind, so the row is checked
    // before its items are read.
    ASSERT_NE(row1, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(row1->itemAt(0)->widget())->text(), "Cube object");
    EXPECT_EQ(row1->itemAt(1)->widget(), player.le_cube);
    EXPECT_EQ(qobject_cast<QPushButton*>(row1->itemAt(2)->widget())->text(), "Grab");
    EXPECT_EQ(qobject_cast<QPushButton*>(row1->itemAt(3)->widget())->text(), "Load");
    QStringList captions;
    for (QLabel* label : groups[0]->findChildren<QLabel*>())
    {
        captions << label->text();
    }
    EXPECT_EQ(captions, QStringList({"First", "Last", "Increment", "Amount"}));
}

TEST_F(SlabReelTest, HelpButtonAtTheRightEndShowsTheHelpBox)
{
    // The scripted provider takes the place of a real message box, which would wait for a person,
    // and records the call so that its caption and text can be compared.
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scope(scripted);
    SlabReel player;
    // Item 4 is the row below the first row and the three axis groups.
    auto* last_row = qobject_cast<QHBoxLayout*>(player.layout()->itemAt(4)->layout());
    ASSERT_NE(last_row, nullptr);
    ASSERT_EQ(last_row->count(), 2);
    // The stretch before the button is what pushes it to the right end.
    EXPECT_NE(last_row->itemAt(0)->spacerItem(), nullptr);
    auto* help = qobject_cast<QToolButton*>(last_row->itemAt(1)->widget());
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 1U);
    EXPECT_EQ(scripted->calls[0].caption, "How to use");
    EXPECT_TRUE(scripted->calls[0].text.startsWith("To avoid update when type number in the "
                                                   "spinbox, I disconnect its valueChanged"));
    EXPECT_TRUE(scripted->calls[0].text.endsWith("(to take away the focus which means editing "
                                                 "finished).<br>"));
}

TEST_F(SlabReelTest, LoadShowsTheIndexAsTheCubeHoldsItAndSendsMovedSliders)
{
    auto cube = std::make_shared<Cube>("seis");
    // The inline count follows from the range: (300 - 100) / 2 + 1 = 101.
    cube->dict_vidx = {100, 300, 2, 101, 10, 19, 1, 10, 0, 400, 4, 101};
    cube->dict_vidx.whole = true;
    // As slider indices these are (150 - 100) / 2 = 25, 0 and 200 / 4 = 50. A new player's sliders
    // stand at 0, so the middle one has no move to make.
    cube->section_number = {150, 10, 200};
    tree.add_object(cube);
    SlabReel player(&tree);
    // The player points at the tree's own store, so a cube added to the tree later can still be
    // found by name.
    EXPECT_EQ(player.database, &tree.object_data);
    player.le_cube->setText("seis");
    const auto lines = console_lines(
        [&]
        {
            player.load_cube();
        });
    // The crossline stays at index 0 and sends nothing; inline and depth move and send once.
    EXPECT_EQ(lines, (std::vector<std::string>{"Section player changes to iline 150",
                                               "Section player changes to depth 200"}));
    EXPECT_EQ(tree.secnos,
              (std::vector<RecordingTree::Secno>{{"seis", "iline", 150}, {"seis", "depth", 200}}));
    const Axis& il = player.axis(AxisId::il);
    EXPECT_EQ(player.dob, cube);
    EXPECT_EQ(fields(il), (std::vector<std::string>{"100", "300", "2", "101"}));
    EXPECT_EQ(il.slider->maximum(), 100);
    EXPECT_EQ(il.slider->tickInterval(), 20);
    EXPECT_EQ(il.slider->value(), 25);
    EXPECT_EQ(il.spin->minimum(), 100);
    EXPECT_EQ(il.spin->maximum(), 300);
    EXPECT_EQ(il.spin->singleStep(), 2);
    EXPECT_EQ(il.spin->value(), 150);
    // Loading alone does not mark a section as sent: the crossline slider did not move, so the
    // start value remains.
    EXPECT_EQ(player.axis(AxisId::xl).last_sent, -1);

    // The same index read back from the store holds reals.
    cube->dict_vidx.whole = false;
    console_lines(
        [&]
        {
            player.load_cube();
        });
    // The count is written as a real as well. The slider and the spinbox hold integers and so are
    // unaffected by the flag.
    EXPECT_EQ(fields(il), (std::vector<std::string>{"100.0", "300.0", "2.0", "101.0"}));
    EXPECT_EQ(il.slider->value(), 25);
    EXPECT_EQ(il.spin->value(), 150);
}

// Runs each way of choosing an inline on a new player and compares the console, the tree, the cube
// and both widgets. The slider counts indices while the spinbox holds section numbers, so index 5
// and number 110 mean the same section.
TEST_F(SlabReelTest, AnAxisSendsEachNewSectionOnceToTheCubeAndTheTree)
{
    enum class Act
    {
        slider,
        spin
    };
    struct Case
    {
        const char* what;
        Act act;
        int value;
        std::vector<std::string> lines; // what is sent, in order
        int slider;
        int spin;
        double shown; // the cube's inline section afterwards
    };
    // Each case starts on inline 106 (index 3), already sent.
    const Case cases[] = {
        {"slider to 5", Act::slider, 5, {"Section player changes to iline 110"}, 5, 110, 110},
        {"110 typed", Act::spin, 110, {"Section player changes to iline 110"}, 5, 110, 110},
        {"111 typed moves to the grid",
         Act::spin,
         111,
         {"Section player changes to iline 110"},
         5,
         110,
         110},
        {"107 typed between two sections",
         Act::spin,
         107,
         {"Section player changes to iline 107"},
         3,
         107,
         106},
        {"Return on the same number", Act::spin, 106, {}, 3, 106, 106},
        {"slider released where it stood", Act::slider, 3, {}, 3, 106, 106},
    };
    // The two typed odd numbers differ in whether the slider moves. For 111, (111 - 100) / 2 = 5.5
    // is cut to index 5; the slider leaves 3, and its move sends 110. For 107, 3.5 is cut to 3,
    // where the slider already stands, so 107 itself is sent and stays in the spinbox, while the
    // cube settles on 106.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new tree, cube and player for each case, because last_sent from an earlier case would
        // decide whether the next one sends.
        RecordingTree own;
        auto cube = make_cube("seis", {106, 10, 0});
        own.add_object(cube);
        SlabReel player(&own);
        player.le_cube->setText("seis");
        console_lines(
            [&]
            {
                player.load_cube();
            });
        Axis& il = player.axis(AxisId::il);
        // Checks the starting point that the expected values rest on: (106 - 100) / 2 = 3, with
        // 106 already sent by the load.
        ASSERT_EQ(il.slider->value(), 3);
        ASSERT_EQ(il.last_sent, 106);
        own.secnos.clear();
        const int redraws_before = redraws(*cube);

        const auto lines = console_lines(
            [&]
            {
                if (c.act == Act::slider)
                {
                    il.slider->setValue(c.value);
                }
                else
                {
                    il.spin->setValue(c.value);
                    // setValue changes the number without sending it. Return is what ends the
                    // editing, and the key needs the focus on the spinbox.
                    il.spin->setFocus();
                    QTest::keyClick(il.spin, Qt::Key_Return);
                }
            });
        EXPECT_EQ(lines, c.lines);
        // Must stop the test on a mismatch, since the first entry is read below. Each console line
        // has to go with one entry in the tree and one redraw of the cube.
        ASSERT_EQ(own.secnos.size(), c.lines.size());
        EXPECT_EQ(redraws(*cube) - redraws_before, static_cast<int>(c.lines.size()));
        if (!c.lines.empty())
        {
            EXPECT_EQ(own.secnos[0].type, "iline");
            // last_sent holds the number as it was sent, which for the 107 case is not the section
            // that the cube shows.
            EXPECT_EQ(own.secnos[0].number, il.last_sent);
        }
        EXPECT_EQ(il.slider->value(), c.slider);
        EXPECT_EQ(il.spin->value(), c.spin);
        EXPECT_EQ(cube->section_number.iline, c.shown);
    }
}

TEST_F(SlabReelTest, CrosslineAndDepthStepTheSameWay)
{
    auto cube = make_cube("seis", {106, 10, 0});
    tree.add_object(cube);
    SlabReel player(&tree);
    load(player, cube);
    const auto lines = console_lines(
        [&]
        {
            // Crossline index 9 is section 10 + 9 × 1 = 19, the last one.
            player.axis(AxisId::xl).slider->setValue(9);
            player.axis(AxisId::dp).spin->setValue(398);
            // Calls the handler directly instead of pressing Return; setting the spinbox value
            // alone sends nothing.
            player.spinbox_editing_finished(AxisId::dp);
        });
    // 398 lies between depth 396 (index 99) and 400: the slider moves to 99 and sends 396.
    EXPECT_EQ(lines, (std::vector<std::string>{"Section player changes to xline 19",
                                               "Section player changes to depth 396"}));
    EXPECT_EQ(tree.secnos,
              (std::vector<RecordingTree::Secno>{{"seis", "xline", 19}, {"seis", "depth", 396}}));
    // The inline keeps its 106: stepping two axes must leave the third alone.
    EXPECT_EQ(cube->section_number, (SectionNumber{106, 19, 396}));
    EXPECT_EQ(player.axis(AxisId::dp).spin->value(), 396);
}

TEST_F(SlabReelTest, ASectionNumberSharesItsCheckWithItsRealTwinAndPrintsWhole)
{
    SlabReel player;
    Axis& il = player.axis(AxisId::il);
    // The same number as a real and as an integer literal: check compares values, finds no
    // difference and prints nothing.
    il.current = 106.0;
    il.last_sent = 106;
    const auto nothing = console_lines(
        [&]
        {
            player.check(AxisId::il);
        });
    EXPECT_TRUE(nothing.empty());
    // Differs from the last sent number by its fraction, so it counts as new. The console line
    // cuts it to 106, while last_sent keeps the full 106.7 for the next comparison.
    il.current = 106.7;
    const auto lines = console_lines(
        [&]
        {
            player.check(AxisId::il);
        });
    EXPECT_EQ(lines, std::vector<std::string>{"Section player changes to iline 106"});
    EXPECT_EQ(il.last_sent, 106.7);
}

TEST_F(SlabReelTest, WithoutACubeOnlyTheConsoleLineIsPrinted)
{
    SlabReel player(&tree);
    Axis& dp = player.axis(AxisId::dp);
    const auto lines = console_lines(
        [&]
        {
            // On the default axis, first 0 and increment 1, so index 7 is also section 7. The
            // spinbox follows the slider even with no cube loaded.
            dp.slider->setValue(7);
        });
    EXPECT_EQ(lines, std::vector<std::string>{"Section player changes to depth 7"});
    EXPECT_EQ(dp.spin->value(), 7);
    EXPECT_TRUE(tree.secnos.empty());
}

TEST_F(SlabReelTest, ARangeChangeDuringALoadDoesNotPullTheAxisToItsEdge)
{
    // Cube "big" has 200 inlines and stands at index 80; cube "small" has 50 inlines and shows
    // index 10. Qt would pull the slider to 49 on the new range and that edge would be sent.
    auto big = std::make_shared<Cube>("big");
    // Inline index and section number are equal in this cube, so section 80 puts the slider at 80,
    // beyond the 50 positions of the smaller cube.
    big->dict_vidx = {0, 199, 1, 200, 0, 9, 1, 10, 0, 9, 1, 10};
    big->section_number = {80, 0, 0};
    auto small = make_cube("small", {120, 10, 0});
    tree.add_object(big);
    tree.add_object(small);
    SlabReel player(&tree);
    load(player, big);
    ASSERT_EQ(player.axis(AxisId::il).slider->value(), 80);
    player.le_cube->setText("small");
    const auto lines = console_lines(
        [&]
        {
            player.load_cube();
        });
    // A stray send of the edge would show up here first, as iline 198, since index 49 is 100 + 49
    // × 2.
    EXPECT_EQ(lines, std::vector<std::string>{"Section player changes to iline 120"});
    EXPECT_EQ(tree.secnos, (std::vector<RecordingTree::Secno>{{"small", "iline", 120}}));
    EXPECT_EQ(small->section_number.iline, 120);
    EXPECT_EQ(player.axis(AxisId::il).slider->value(), 10);
    EXPECT_EQ(player.axis(AxisId::il).spin->value(), 120);
    // The one redraw belongs to the one send; changing the range must not cause a second.
    EXPECT_EQ(redraws(*small), 1);
}

TEST_F(SlabReelTest, AnAxisThatTheNewRangeLeavesOnItsSectionStillSendsIt)
{
    // Cube "big" stands at inline index 80. Cube "small" (50 inlines) shows its last inline,
    // index 49, or a number beyond it: the new range already puts the slider there, yet the
    // slider moved during the load, so the section is sent and the axis ends on the grid.
    struct Case
    {
        // The section that the cube carries before it is loaded, and below it the section that the
        // load must send.
        double shown;
        double sent;
    };
    // Section 198 is index 49 exactly. For 250 the index would be (250 - 100) / 2 = 75, past the
    // end, so the slider stays at 49 and the section becomes 198. Both cases therefore expect the
    // same line and the same final state.
    for (const Case& c : {Case{198, 198}, Case{250, 198}})
    {
        SCOPED_TRACE(c.shown);
        RecordingTree fresh;
        auto big = std::make_shared<Cube>("big");
        big->dict_vidx = {0, 199, 1, 200, 0, 9, 1, 10, 0, 9, 1, 10};
        big->section_number = {80, 0, 0};
        auto small = make_cube("small", {c.shown, 10, 0});
        fresh.add_object(big);
        fresh.add_object(small);
        SlabReel player(&fresh);
        player.le_cube->setText("big");
        console_lines(
            [&]
            {
                player.load_cube();
            });
        fresh.secnos.clear();
        // The old position has to lie beyond the new range, or the range change would not move the
        // slider.
        ASSERT_EQ(player.axis(AxisId::il).slider->value(), 80);
        player.le_cube->setText("small");
        const auto lines = console_lines(
            [&]
            {
                player.load_cube();
            });
        EXPECT_EQ(lines, std::vector<std::string>{"Section player changes to iline 198"});
        EXPECT_EQ(fresh.secnos, (std::vector<RecordingTree::Secno>{{"small", "iline", c.sent}}));
        const Axis& il = player.axis(AxisId::il);
        EXPECT_EQ(il.slider->value(), 49);
        EXPECT_EQ(il.current, 198);
        EXPECT_EQ(il.last_sent, 198);
        EXPECT_EQ(il.spin->value(), 198);
        // The send also corrects the cube: one that came in at 250 is back on its last inline.
        EXPECT_EQ(small->section_number.iline, 198);
    }
}

TEST_F(SlabReelTest, LoadingWithAnEmptyRowReturnsToTheDefaults)
{
    auto cube = make_cube("seis", {120, 15, 0});
    tree.add_object(cube);
    SlabReel player(&tree);
    load(player, cube);
    // A row of blanks counts as empty, so this unloads the cube instead of looking up a name.
    player.le_cube->setText("   ");
    const auto lines = console_lines(
        [&]
        {
            player.load_cube();
        });
    // Inline stood at 10 and crossline at 5: both move to 0; depth stood at 0.
    EXPECT_EQ(lines, (std::vector<std::string>{"Section player changes to iline 0",
                                               "Section player changes to xline 0"}));
    EXPECT_EQ(player.dob, nullptr);
    // load() cleared the list beforehand, so this shows that the moves back to 0 reached the
    // console but not the tree.
    EXPECT_TRUE(tree.secnos.empty());
    EXPECT_EQ(fields(player.axis(AxisId::il)), (std::vector<std::string>{"0", "99", "1", "100"}));
}

// Covers three kinds of failure: a name that belongs to another kind of object, a name not in the
// tree, and a player without a tree. Each has its own exception type.
TEST_F(SlabReelTest, LoadFailuresLeaveThePlayerOnItsCube)
{
    auto cube = make_cube("seis", {106, 10, 0});
    tree.add_object(cube);
    tree.add_object(std::make_shared<gopoint::point::Point>("wells"));
    SlabReel player(&tree);
    load(player, cube);

    player.le_cube->setText("wells");
    // Written as try and catch, not EXPECT_THROW, because the message has to name the object as
    // well.
    try
    {
        player.load_cube();
        FAIL() << "a point set was loaded";
    }
    catch (const TypeError& e)
    {
        EXPECT_NE(std::string(e.what()).find("'wells'"), std::string::npos) << e.what();
    }
    player.le_cube->setText("nowhere");
    EXPECT_THROW(player.load_cube(), KeyError);
    // The cube and the axis fields are those of the earlier load, so a refused load must fail
    // before it changes either. The row keeps the refused name, so le_cube and dob can differ.
    EXPECT_EQ(player.dob, cube);
    EXPECT_EQ(fields(player.axis(AxisId::il)), (std::vector<std::string>{"100", "198", "2", "50"}));

    SlabReel alone;
    alone.le_cube->setText("seis");
    // With no parent there is no store to search, so loading and grabbing are both refused with
    // ValueError, unlike the KeyError for an unknown name.
    EXPECT_THROW(alone.load_cube(), ValueError);
    EXPECT_THROW(alone.grab_cube(), ValueError);
}

TEST_F(SlabReelTest, IndexValuesNoWidgetCanHoldAreRefused)
{
    struct Case
    {
        const char* what;
        DictVidx vidx;
        // Picks the expected exception: division by the increment fails with its own type, while
        // numbers that do not fit a widget give ValueError.
        bool zero_division;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row spoils the inline axis in one way and keeps the other two axes valid. In the last
    // row the step and the count are ordinary; 1e12 is simply larger than the 32-bit int that a
    // spinbox holds.
    const Case cases[] = {
        {"increment 0", {100, 100, 0, 1, 0, 9, 1, 10, 0, 9, 1, 10}, true},
        {"count NaN", {100, 198, 2, nan, 0, 9, 1, 10, 0, 9, 1, 10}, false},
        {"infinite last", {100, INFINITY, 2, 50, 0, 9, 1, 10, 0, 9, 1, 10}, false},
        {"first beyond int", {1e12, 1e12 + 98, 2, 50, 0, 9, 1, 10, 0, 9, 1, 10}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingTree own;
        auto cube = std::make_shared<Cube>("bad");
        cube->dict_vidx = c.vidx;
        // Starts the cube on its first inline, so the section shown adds no problem of its own.
        cube->section_number = {c.vidx.IL_FRST, 0, 0};
        own.add_object(cube);
        SlabReel player(&own);
        player.le_cube->setText("bad");
        if (c.zero_division)
        {
            EXPECT_THROW(player.load_cube(), ZeroDivisionError);
        }
        else
        {
            EXPECT_THROW(player.load_cube(), ValueError);
        }
    }
    // Typing into a one-line axis with increment 0 is the same division.
    SlabReel player;
    player.axis(AxisId::il).increment = 0;
    EXPECT_THROW(player.spinbox_editing_finished(AxisId::il), ZeroDivisionError);
}

TEST_F(SlabReelTest, GrabLoadsTheChosenCubeAndSaysWhetherOneWasLoaded)
{
    auto cube = make_cube("seis", {106, 10, 0});
    tree.add_object(cube);
    SlabReel player(&tree);

    // The answer queue is empty, as when the user chooses nothing. That is not an error: the
    // result is false and the player stays as it was.
    EXPECT_FALSE(player.grab_cube());
    EXPECT_EQ(player.dob, nullptr);
    EXPECT_EQ(player.le_cube->text(), "");

    tree.answers.push_back(cube);
    bool loaded = false;
    console_lines(
        [&]
        {
            loaded = player.grab_cube();
        });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(player.le_cube->text(), "seis");
    EXPECT_EQ(player.cube, cube);
    EXPECT_EQ(player.dob, cube);
    // The first, unanswered grab was recorded too, so the successful one is entry 1.
    ASSERT_EQ(tree.asked.size(), 2U);
    // The player asks the tree for cubes alone.
    EXPECT_EQ(tree.asked[1], (gui::objtree::GeomKinds{{"Cube"}}));

    // The Grab button logs a failure rather than letting it reach the event loop.
    tree.answers.push_back(std::make_shared<gopoint::point::Point>("stray"));
    // Created just before the click, so the single error counted below comes from this grab.
    utils::logger::CaptureSink sink;
    auto* grab = player.findChildren<QPushButton*>()[0];
    ASSERT_EQ(grab->text(), "Grab");
    QTest::mouseClick(grab, Qt::LeftButton);
    EXPECT_EQ(sink.texts(utils::logger::Level::error).size(), 1U);
    // The refused object does not replace the cube loaded before.
    EXPECT_EQ(player.dob, cube);
}

TEST_F(SlabReelTest, AFailedMoveIsSentAgainOnTheNextCheck)
{
    auto cube = make_cube("seis", {106, 10, 0});
    tree.add_object(cube);
    SlabReel player(&tree);
    load(player, cube);
    Axis& il = player.axis(AxisId::il);
    il.current = 500; // outside the cube: its move refuses it
    EXPECT_THROW(player.check(AxisId::il), ValueError);
    // last_sent changes after a move has succeeded, not before. It still differs from current
    // here, so the next check sees a new section and tries again.
    EXPECT_EQ(il.last_sent, 106);
    EXPECT_TRUE(tree.secnos.empty());
}

TEST_F(SlabReelTest, PlayerRunsAsAProgram)
{
    test::expect_demonstration_shows("tavik.gocube.slabreel", "Section player");
}

} // namespace
