// The hand-picking form: its window, the head-tail choice, its buttons and signals, and the
// point table that builds and updates a line from picked points.
#include "test_support.h"
#include "widgets/qt_app.h"

#include "tavik/api/dataobject.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/pick.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/variable_explorer/array_editor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace tavik;
using api::dataobject::DataObject;
using goline::line::Line;
using goline::new_::pick::HandPick;
using goline::new_::pick::PickRecord;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using utils::logger::CaptureSink;
using utils::logger::Level;

using Xyz = std::array<double, 3>;
using Segment = std::pair<int, int>;

/// A visual that counts its redraws.
class CountingVisual : public api::dataobject::Visual
{
public:
    // Raised only by handy_update, so a test can tell one redraw from none or from a repeated one.
    int updates = 0;
    void handy_update(const api::dataobject::VisualUpdate& /*values*/) override
    {
        ++updates;
    }
};

// Reads a flat index in steps of three, so row i starts at i * 3. The array must have exactly
// three columns; with any other width the rows would come out shifted.
std::vector<Xyz> rows_of(const NdArray& xyz)
{
    std::vector<Xyz> rows;
    for (std::int64_t i = 0; i < xyz.rows(); ++i)
    {
        rows.push_back({xyz.value_at(i * 3), xyz.value_at(i * 3 + 1), xyz.value_at(i * 3 + 2)});
    }
    return rows;
}

// Flattens the array row by row, whatever its shape. Cell (r, c) of the 50 by 5 table lands at r *
// 5 + c, so the X of row 9 is value 47. Integer arrays come back as doubles too, which lets one
// helper serve the float64 and int32 checks.
std::vector<double> values_of(const NdArray& a)
{
    std::vector<double> v;
    for (std::int64_t i = 0; i < a.size(); ++i)
    {
        v.push_back(a.value_at(i));
    }
    return v;
}

// Reads the two-column array in pairs: row i sits at 2 * i and 2 * i + 1. The optional segment is
// dereferenced without a test, so a caller must know that the line has one; check_line asserts
// that first.
std::vector<Segment> segments_of(const Line& line)
{
    const NdArray& s = line.vertexes.segment->array;
    std::vector<Segment> pairs;
    for (std::int64_t i = 0; i < s.rows(); ++i)
    {
        pairs.emplace_back(static_cast<int>(s.value_at(2 * i)),
                           static_cast<int>(s.value_at(2 * i + 1)));
    }
    return pairs;
}

// Searches the form's child buttons by caption and gives the first match, or null when no caption
// fits. Clicking tests pass the result straight on, so a changed caption breaks them as well as
// the caption test.
QPushButton* button(HandPick& form, const char* caption)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
    {
        if (b->text() == caption)
        {
            return b;
        }
    }
    return nullptr;
}

/// Types `text` into the table cell (row, column) as a user would: pending until taken in.
void type_cell(HandPick& form, int row, int column, const QString& text)
{
    auto* model = form.editor->model;
    // The assertion also covers the model refusing the text. ASSERT_TRUE needs a function that
    // returns void, and a failure leaves only this helper: the calling test runs on.
    ASSERT_TRUE(model->setData(model->index(row, column), text, Qt::EditRole));
}

// Qt widgets cannot be constructed without an application object, so the fixture asks for it
// before each test body creates its form.
class HandPickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }
};

TEST_F(HandPickTest, NewFormShowsAnEmptyTableAndAClosedChoice)
{
    HandPick form;
    EXPECT_EQ(form.windowTitle(), "New line by hand picking");
    EXPECT_TRUE(form.le_line->text().isEmpty());
    EXPECT_TRUE(form.rbClosed->isChecked());
    EXPECT_FALSE(form.rbOpen->isChecked());
    EXPECT_TRUE(form.isClosed);
    EXPECT_EQ(form.currentRow, 0);
    EXPECT_EQ(form.line, nullptr);
    const NdArray& table = form.editor->data();
    // One row per picked point, with the five columns in the order of a PickRecord. The 50 rows
    // are also the limit on picks, which the full-table test runs into.
    EXPECT_EQ(table.shape(), (Shape{50, 5}));
    EXPECT_EQ(table.dtype(), DType::float64);
    // 50 rows of 5 cells make 250 values. Zero doubles as the mark of an unused row, since the
    // point count looks for an X that is not zero.
    EXPECT_EQ(values_of(table), std::vector<double>(250, 0.0));
    QStringList titles;
    for (int c = 0; c < 5; ++c)
    {
        titles << form.editor->model->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titles, QStringList({"ILNO", "XLNO", "X", "Y", "Z"}));
    EXPECT_EQ(form.editor->model->rowCount(), 50);
    for (const char* caption : {"Start picking", "Apply table", "Close", "Help"})
    {
        EXPECT_NE(button(form, caption), nullptr) << caption;
    }
}

TEST_F(HandPickTest, TableShowsPickedCoordinatesInFullAndItsColumnsFitThem)
{
    HandPick form;
    // The Y value is the telling one: general formatting with six digits would show 6000000.25 as
    // 6e+06 and lose the fraction.
    form.insert_point({1200, 3400, 500000, 6000000.25, -1500});
    auto* model = form.editor->model;
    const auto shown = [&](int column)
    {
        return model->data(model->index(0, column), Qt::DisplayRole).toString().toStdString();
    };
    EXPECT_EQ(shown(2), "500000");
    EXPECT_EQ(shown(3), "6000000.25");
    EXPECT_EQ(shown(4), "-1500");
    // The widths are read once the window is exposed, so that whatever the view lays out on being
    // shown is already in them.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (int c = 0; c < model->columnCount(); ++c)
    {
        const int text_width =
            form.editor->view->fontMetrics().horizontalAdvance(QString::fromStdString(shown(c)));
        // Strictly greater, because a cell needs some room beside its text; a column exactly as
        // wide as the text would still cut it.
        EXPECT_GT(form.editor->view->columnWidth(c), text_width) << c;
    }
}

TEST_F(HandPickTest, HeadTailChoiceFollowsTheCheckedButtonOnly)
{
    HandPick form;
    form.rbOpen->click();
    EXPECT_FALSE(form.isClosed);
    // A click on a radio button that is already checked leaves it checked, so the flag must not
    // flip back to closed here.
    form.rbOpen->click();
    EXPECT_FALSE(form.isClosed);
    form.rbClosed->click();
    EXPECT_TRUE(form.isClosed);
    // An unchecked button changes nothing, whatever its caption.
    QRadioButton stranger("Maybe");
    // The button is still unchecked, so set_method must return before it looks at the caption;
    // otherwise "Maybe" would already throw here.
    form.set_method(&stranger);
    EXPECT_TRUE(form.isClosed);
    // This button has no parent and so is not exclusive with the form's own pair: checking it
    // leaves rbClosed checked.
    stranger.setChecked(true);
    try
    {
        form.set_method(&stranger);
        FAIL() << "an unknown caption was taken";
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "unknown value Maybe");
    }
    // The throw comes before any assignment, so the form keeps the last valid choice.
    EXPECT_TRUE(form.isClosed);
}

TEST_F(HandPickTest, StartApplyAndHelpButtons)
{
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    // While this scope lives, dialogs go to the scripted provider, which records them. Without it
    // the Help click would open a real message box.
    ScopedProvider scope(scripted);
    HandPick form;
    QSignalSpy started(&form, &HandPick::sig_start);
    QSignalSpy added(&form, &HandPick::sigAddLine);
    CaptureSink sink;
    // Without a name picking does not start.
    QTest::mouseClick(button(form, "Start picking"), Qt::LeftButton);
    EXPECT_EQ(started.count(), 0);
    // The exception does not leave the click: it arrives in the log as window title, button
    // caption, error type and message. The whole list is compared, so a second message would fail
    // too.
    EXPECT_EQ(sink.texts(), std::vector<std::string>{
                                "New line by hand picking: Start picking: ValueError: Enter a name "
                                "for 'New line'"});
    form.le_line->setText("L");
    QTest::mouseClick(button(form, "Start picking"), Qt::LeftButton);
    QTest::mouseClick(button(form, "Start picking"), Qt::LeftButton);
    // Two clicks give two signals: the form does not lock the button or remember that picking has
    // already started.
    EXPECT_EQ(started.count(), 2);
    sink.clear();
    QTest::mouseClick(button(form, "Apply table"), Qt::LeftButton);
    // With no point in the table, Apply logs the count and stops there. Fewer than two points make
    // no line, so sigAddLine stays silent.
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Number of points = 0"});
    EXPECT_EQ(added.count(), 0);
    QTest::mouseClick(button(form, "Help"), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 1U);
    EXPECT_EQ(scripted->calls[0].caption, "How to use");
    EXPECT_EQ(scripted->calls[0].text, "Input name of the new line, click <i>Start picking</i> "
                                       "<br>The line is not created until 2+ points are picked.");
}

TEST_F(HandPickTest, EveryWayOfClosingAnnouncesItOnceWhileTheFormIsShown)
{
    HandPick form;
    // Takes one entry per announcement, so comparing it with {true} checks two things at once:
    // that the signal came exactly once and that the form was still visible when it came.
    std::vector<bool> shown_at_close;
    QObject::connect(&form, &HandPick::sigClose,
                     [&]
                     {
                         shown_at_close.push_back(form.isVisible());
                         // A receiver that closes the form again does not announce a second close.
                         form.close();
                     });
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Close button",
         [&]
         {
             QTest::mouseClick(button(form, "Close"), Qt::LeftButton);
         }},
        {"window frame",
         [&]
         {
             QCloseEvent event;
             // sendEvent delivers the event at once, so the result can be checked right after it.
             // A bare close event does not include the hiding that QWidget::close() does after its
             // handler, so the form must end up hidden by its own handling or by the receiver's
             // nested close.
             QApplication::sendEvent(&form, &event);
         }},
        {"Escape",
         [&]
         {
             QTest::keyClick(&form, Qt::Key_Escape);
         }},
    };
    for (const auto& [way, close_it] : ways)
    {
        shown_at_close.clear();
        // The same form is shown again for each way, so whatever stops a double announcement must
        // be ready again on the next showing.
        form.show();
        close_it();
        EXPECT_EQ(shown_at_close, std::vector<bool>{true}) << way;
        EXPECT_FALSE(form.isVisible()) << way;
    }
    // A form already hidden has nothing to announce.
    shown_at_close.clear();
    form.close();
    EXPECT_TRUE(shown_at_close.empty());
}

/// What a line should hold after a pick: its vertexes, segments and closed entry.
struct Expected
{
    // For a closed line of three or more points the first point stands here again at the end, so
    // there is one row more than was picked.
    std::vector<Xyz> xyz;
    // Zero-based rows of xyz. A closing segment runs to the repeated last row, not back to row 0.
    std::vector<Segment> segments;
};

// Compares the whole state of a line with the expected points and derives the rest from them: a
// connect flag of 1 for each vertex, and the X, Y and Z properties as columns of the same
// vertexes. A repeated closing point must therefore appear in the flags and properties as well, or
// the arrays would differ in length. A failed ASSERT leaves only this helper.
void check_line(const Line& line, const Expected& want, const std::string& name)
{
    EXPECT_EQ(line.name, name);
    EXPECT_EQ(rows_of(line.vertexes.xyz.array), want.xyz);
    ASSERT_TRUE(line.vertexes.connect.has_value());
    EXPECT_EQ(values_of(line.vertexes.connect->array), std::vector<double>(want.xyz.size(), 1.0));
    ASSERT_TRUE(line.vertexes.segment.has_value());
    // segments_of turns the values into int, which would hide a wrong element type, so the dtype
    // is checked on its own.
    EXPECT_EQ(line.vertexes.segment->array.dtype(), DType::int32);
    EXPECT_EQ(segments_of(line), want.segments);
    // Every segment joins vertexes the line has.
    for (const Segment& s : want.segments)
    {
        // Testing the second number is enough because in the pairs used here it is the larger one.
        // The pairs were matched against the line above, so this also holds for the line itself.
        EXPECT_LT(s.second, static_cast<int>(want.xyz.size()));
    }
    ASSERT_EQ(line.prop.size(), 3U);
    for (int c = 0; c < 3; ++c)
    {
        const char* names[] = {"X", "Y", "Z"};
        std::vector<double> column;
        for (const Xyz& p : want.xyz)
        {
            column.push_back(p[static_cast<std::size_t>(c)]);
        }
        EXPECT_EQ(values_of(line.prop.at(names[c]).array("array1d")), column) << names[c];
    }
    EXPECT_EQ(line.line_style->colorRGB, (std::vector<double>{0, 255, 0}));
}

TEST_F(HandPickTest, PickedPointsBuildThenExtendAnOpenAndAClosedLine)
{
    const std::vector<PickRecord> picks = {{10, 20, 100, 200, -5},
                                           {11, 21, 110, 200, -6},
                                           {12, 22, 110, 210, -7},
                                           {13, 23, 90, 215, -8}};
    const std::vector<Xyz> p = {{100, 200, -5}, {110, 200, -6}, {110, 210, -7}, {90, 215, -8}};
    // The same four picks run with both choices. The first pick only fills the table, the second
    // builds the line and hands it over, and the third and fourth change that line in place.
    for (const bool closed : {false, true})
    {
        SCOPED_TRACE(closed ? "closed" : "open");
        HandPick form;
        (closed ? form.rbClosed : form.rbOpen)->click();
        form.le_line->setText("fence");
        QSignalSpy added(&form, &HandPick::sigAddLine);
        CaptureSink sink;

        form.insert_point(picks[0]);
        EXPECT_EQ(form.currentRow, 1);
        EXPECT_EQ(values_of(form.editor->data().slice_rows(0, 1)),
                  (std::vector<double>{10, 20, 100, 200, -5}));
        EXPECT_EQ(form.line, nullptr);
        EXPECT_EQ(added.count(), 0);

        form.insert_point(picks[1]);
        ASSERT_NE(form.line, nullptr);
        ASSERT_EQ(added.count(), 1);
        // The signal carries the line as a pointer to its base class. Equality here means the same
        // object, so the receiver and the form share one line and later picks reach both.
        EXPECT_EQ(added.at(0).at(0).value<std::shared_ptr<DataObject>>(), form.line);
        EXPECT_TRUE(added.at(0).at(1).toBool());
        // Two points give the same line for both choices: the closed form does not repeat the
        // first point yet, since that segment would run back over the only one.
        check_line(*form.line, {{p[0], p[1]}, {{0, 1}}}, "fence");
        const std::shared_ptr<Line> built = form.line;
        // The visuals are attached after the build, so their counts start with the third pick: one
        // redraw of each is then expected from that update.
        auto v2 = std::make_shared<CountingVisual>();
        auto v3 = std::make_shared<CountingVisual>();
        built->vs2d["viewer"] = v2;
        built->vs3d["viewer"] = v3;

        form.insert_point(picks[2]);
        EXPECT_EQ(form.line, built);
        EXPECT_EQ(added.count(), 1);
        EXPECT_EQ(built->line_style->closed, closed);
        if (closed)
        {
            // Closing adds a copy of p[0] as row 3, and segment {2, 3} ends on it. Three picks so
            // give four vertexes and three segments.
            check_line(*built, {{p[0], p[1], p[2], p[0]}, {{0, 1}, {1, 2}, {2, 3}}}, "fence");
        }
        else
        {
            check_line(*built, {{p[0], p[1], p[2]}, {{0, 1}, {1, 2}}}, "fence");
        }
        EXPECT_EQ(v2->updates, 1);
        EXPECT_EQ(v3->updates, 1);

        form.insert_point(picks[3]);
        if (closed)
        {
            // The new point takes row 3, where the closing copy was, and the copy moves to row 4.
            // The arrays must be rebuilt from the table: appending to the old rows would leave
            // p[0] in the middle.
            check_line(*built, {{p[0], p[1], p[2], p[3], p[0]}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
                       "fence");
        }
        else
        {
            check_line(*built, {{p[0], p[1], p[2], p[3]}, {{0, 1}, {1, 2}, {2, 3}}}, "fence");
        }
        EXPECT_EQ(added.count(), 1);
        EXPECT_EQ(form.currentRow, 4);
        // One message per pick, from the table's point count. The closing copy is not counted, so
        // the closed line logs 4 although it has 5 vertexes.
        EXPECT_EQ(sink.texts(),
                  (std::vector<std::string>{"Number of points = 1", "Number of points = 2",
                                            "Number of points = 3", "Number of points = 4"}));
    }
}

TEST_F(HandPickTest, TheHeadTailChoiceIsTakenAtTheNextUpdate)
{
    HandPick form;
    for (double x : {1.0, 2.0, 3.0})
    {
        form.insert_point({0, 0, x, x * 2, 0});
    }
    // A new form starts closed, so three points give four vertexes. No name was entered: only
    // Start picking asks for one.
    ASSERT_EQ(form.line->n_vertexes(), 4);
    form.rbOpen->click();
    // The click changes the form's flag and not the line. The copy of the first point goes at the
    // next update, which Apply table runs.
    EXPECT_EQ(form.line->n_vertexes(), 4);
    QTest::mouseClick(button(form, "Apply table"), Qt::LeftButton);
    EXPECT_EQ(form.line->n_vertexes(), 3);
    EXPECT_FALSE(form.line->line_style->closed);
}

TEST_F(HandPickTest, AFullTableDropsFurtherPicksWithAnError)
{
    HandPick form;
    for (int i = 0; i < 50; ++i)
    {
        // X starts at 1 because a row with X zero at the end would not be counted. The last pick,
        // i = 49, stores 50 in row 49.
        form.insert_point({0, 0, 1.0 + i, 1, 1});
    }
    EXPECT_EQ(form.currentRow, 50);
    EXPECT_EQ(form.editor->data().value_at(49 * 5 + 2), 50.0);
    const std::vector<double> before = values_of(form.editor->data());
    const std::int64_t vertexes = form.line->n_vertexes();
    CaptureSink sink;
    form.insert_point({0, 0, 99, 99, 99});
    // Comparing the complete records shows that the pick stops at the error: had the update still
    // run, a "Number of points" message would follow.
    EXPECT_EQ(sink.records(), (std::vector<utils::logger::Record>{
                                  {Level::error, "Too many points. Ask the developer."}}));
    EXPECT_EQ(form.currentRow, 50);
    EXPECT_EQ(values_of(form.editor->data()), before);
    EXPECT_EQ(form.line->n_vertexes(), vertexes);
}

TEST_F(HandPickTest, TheCountEndsAtTheLastRowWhoseXIsNotZero)
{
    HandPick form;
    EXPECT_EQ(form.get_npoints(), 0);
    NdArray& table = form.editor->data();
    // data() gives the form's own table, so this write needs no Apply. Index 9 * 5 + 2 is the X of
    // row 9; the nine rows before it stay zero and still count, which makes 10.
    table.values<double>()[9 * 5 + 2] = 4.5;
    EXPECT_EQ(form.get_npoints(), 10);
    // NaN is not equal to zero, so row 20 ends the count and gives 21. A test such as "X greater
    // than zero" would miss it, and negative coordinates too.
    table.values<double>()[20 * 5 + 2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(form.get_npoints(), 21);
}

TEST_F(HandPickTest, AFirstPointAtXZeroCountsOnceALaterPointIsPicked)
{
    HandPick form;
    QSignalSpy added(&form, &HandPick::sigAddLine);
    form.insert_point({1, 1, 0, 5, 6});
    // The point is in the table, but its X of 0 looks like an unused row. currentRow has moved on
    // all the same, so the next pick goes to row 1 and does not overwrite it.
    EXPECT_EQ(form.get_npoints(), 0);
    EXPECT_EQ(form.line, nullptr);
    form.insert_point({2, 2, 7, 8, 9});
    ASSERT_EQ(added.count(), 1);
    // Row 1 has X = 7, so the count is 2 and takes in row 0 with its X of 0. The line is built
    // from both rows.
    EXPECT_EQ(rows_of(form.line->vertexes.xyz.array), (std::vector<Xyz>{{0, 5, 6}, {7, 8, 9}}));
}

TEST_F(HandPickTest, TypedRowsBuildTheLineAndTheNextPickStillFillsCurrentRow)
{
    HandPick form;
    QSignalSpy added(&form, &HandPick::sigAddLine);
    type_cell(form, 0, 2, "1");
    type_cell(form, 0, 3, "2");
    type_cell(form, 1, 2, "3");
    type_cell(form, 1, 4, "-4.5");
    // The typed "1" is still pending in the model and the array holds 0. Apply table has to take
    // the pending cells in before it counts, or it would find no point.
    EXPECT_EQ(form.editor->data().value_at(2), 0.0);
    QTest::mouseClick(button(form, "Apply table"), Qt::LeftButton);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(rows_of(form.line->vertexes.xyz.array), (std::vector<Xyz>{{1, 2, 0}, {3, 0, -4.5}}));
    // Applying typed rows does not move currentRow; only picks do. That is why the next pick lands
    // on a row that was typed.
    EXPECT_EQ(form.currentRow, 0);
    // The pick overwrites row 0; the table counts two points again and a second line is built.
    const std::shared_ptr<Line> first = form.line;
    form.insert_point({0, 0, 9, 9, 9});
    // Row 1 still has X = 3, so the count is 2 once more. A count of exactly two builds a new line
    // even though the form already has one.
    ASSERT_EQ(added.count(), 2);
    EXPECT_NE(form.line, first);
    EXPECT_EQ(rows_of(form.line->vertexes.xyz.array), (std::vector<Xyz>{{9, 9, 9}, {3, 0, -4.5}}));
}

TEST_F(HandPickTest, ApplyWithTwoPointsAndALineBuildsASecondLineOfTheSameName)
{
    HandPick form;
    form.le_line->setText("twice");
    QSignalSpy added(&form, &HandPick::sigAddLine);
    form.insert_point({0, 0, 1, 1, 1});
    form.insert_point({0, 0, 2, 2, 2});
    // Nothing changed in the table, yet the count is still two and so the build path runs again.
    // The name is read from the same field both times, and the result is a separate object, not an
    // update of the first.
    QTest::mouseClick(button(form, "Apply table"), Qt::LeftButton);
    ASSERT_EQ(added.count(), 2);
    const auto a = added.at(0).at(0).value<std::shared_ptr<DataObject>>();
    const auto b = added.at(1).at(0).value<std::shared_ptr<DataObject>>();
    EXPECT_NE(a, b);
    EXPECT_EQ(a->name, "twice");
    EXPECT_EQ(b->name, "twice");
}

TEST_F(HandPickTest, AnUpdateBeforeAnyLineBuildsItOnceInItsHeadTailShape)
{
    HandPick form;
    QSignalSpy added(&form, &HandPick::sigAddLine);
    // The three rows come in with one Apply, so the count goes from 0 to 3 and is never 2. The
    // line must be built at three points then, and at once with the closing copy: (1, 0), (2, 10),
    // (3, 20) and (1, 0) again.
    for (int row = 0; row < 3; ++row)
    {
        type_cell(form, row, 2, QString::number(row + 1));
        type_cell(form, row, 3, QString::number(10 * row));
    }
    QTest::mouseClick(button(form, "Apply table"), Qt::LeftButton);
    ASSERT_EQ(added.count(), 1);
    ASSERT_NE(form.line, nullptr);
    check_line(*form.line,
               {{{1, 0, 0}, {2, 10, 0}, {3, 20, 0}, {1, 0, 0}}, {{0, 1}, {1, 2}, {2, 3}}}, "");
    // Later updates change that line and hand nothing more to the tree.
    const std::shared_ptr<Line> built = form.line;
    QTest::mouseClick(button(form, "Apply table"), Qt::LeftButton);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(form.line, built);
    EXPECT_EQ(built->n_vertexes(), 4);
}

TEST_F(HandPickTest, ClearingTheLastXLowersTheCount)
{
    HandPick form;
    for (double x : {1.0, 2.0, 3.0})
    {
        form.insert_point({0, 0, x, 0, 0});
    }
    form.rbOpen->click();
    type_cell(form, 2, 2, "0");
    QTest::mouseClick(button(form, "Apply table"), Qt::LeftButton);
    // With the X of row 2 at zero, the last row that counts is row 1. currentRow stays at 3,
    // because lowering the count does not move it.
    EXPECT_EQ(form.get_npoints(), 2);
    form.insert_point({0, 0, 4, 0, 0});
    EXPECT_EQ(form.get_npoints(), 4);
    // The pick goes to row 3, so the count becomes 4 and the cleared row 2 returns as a point at
    // the origin. The form is open, so no first point is repeated.
    EXPECT_EQ(rows_of(form.line->vertexes.xyz.array),
              (std::vector<Xyz>{{1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {4, 0, 0}}));
}

TEST_F(HandPickTest, ArrayEditorHoldsTypedCellsUntilTheyAreAccepted)
{
    using widgets::variable_explorer::array_editor::ArrayEditorWidget;
    NdArray data = NdArray::from_values<std::int32_t>({1, 2, 3, 4}, {2, 2});
    // Two columns but one header text: column 0 shows "a" and column 1 falls back to its index,
    // "1".
    ArrayEditorWidget editor(nullptr, data, {"a"});
    auto* model = editor.model;
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "a");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "1");
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    // Text that is no number, and a value an int32 cannot hold, are refused.
    EXPECT_FALSE(model->setData(model->index(0, 0), "abc", Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(0, 0), "3e10", Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(0, 0), "nan", Qt::EditRole));
    // Blanks around a number are dropped. The fraction is accepted for an int32 cell, and the
    // pending cell shows 7.9 until it is taken in.
    EXPECT_TRUE(model->setData(model->index(1, 1), " 7.9 ", Qt::EditRole));
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), "7.9");
    // The typed value lives in the model only; the array keeps 4 until accept_changes.
    EXPECT_EQ(data.value_at(3), 4.0);
    // Values written into the array show after a reset; the typed cell stays pending.
    data.values<std::int32_t>()[0] = 10;
    model->reset();
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), "10");
    editor.accept_changes();
    // Taking the cell in cuts 7.9 to 7, not to 8. The 10 written into the array from outside
    // survives, because only pending cells are written.
    EXPECT_EQ(values_of(editor.data()), (std::vector<double>{10, 2, 3, 7}));
    EXPECT_EQ(model->pending(), 0U);
    // A table has two axes, so an array of three is refused in the constructor.
    EXPECT_THROW(ArrayEditorWidget(nullptr, NdArray::zeros(DType::float64, {2, 2, 2})), ValueError);
}

TEST_F(HandPickTest, FormRunsAsAProgram)
{
    test::expect_demonstration_shows("tavik.goline.new.pick", "New line by hand picking");
}

} // namespace
