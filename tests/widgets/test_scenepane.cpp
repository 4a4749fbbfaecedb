// The viewer canvas base in a real OpenGL context: construction through the host chain, pick
// mode and the pick record, the selection report, display state, aspect and background colour.
#include "test_scenepane_fixture.h"

#include "tavik/dialogs/aspect_ratio.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gui/dialogs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace
{

using namespace tavik;
using namespace tavik::test;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using plotting::figure::PickRecord;
using plotting::viewer::HostNode;
using plotting::viewer::Viewer;
using utils::logger::CaptureSink;
using utils::logger::Level;
using widgets::scenepane::ScenePane;

// The constructor walks from the viewer to its parent, to that host's own parent, and reads the
// main window there. Each case breaks the chain one link further along, so each must end in its
// own message and not in a crash on a null pointer.
TEST(CanvasConstruction, BrokenHostChainIsRejectedBeforeAnyFigure)
{
    canvas_app();
    gui::mainwindow::MainWindow main;
    HostNode no_main;
    HostNode with_main;
    with_main.main = &main;
    HostNode above_no_main;
    // The only complete chain of hosts here: the viewer's parent has a parent, but that
    // grandparent's main window is null, so the last check of the walk is the one that fails.
    above_no_main.host_parent = &no_main;
    HostNode orphan;
    Viewer lone(nullptr);
    Viewer one_up(&orphan);
    Viewer two_up_no_main(&above_no_main);
    const std::string context = "cannot find the main window of the canvas: ";
    const struct
    {
        Viewer* viewer;
        std::string message;
    } cases[] = {
        {nullptr, context + "it has no viewer"},
        {&lone, context + "the viewer has no parent"},
        {&one_up, context + "the viewer's parent has no parent"},
        {&two_up_no_main, context + "the viewer's grandparent holds no main window"},
    };
    for (const auto& c : cases)
    {
        try
        {
            ScenePane pane(c.viewer);
            // Reached only if the constructor returns. EXPECT_THROW would check the type of the
            // error but not its text, hence the explicit try block.
            ADD_FAILURE() << "no error for: " << c.message;
        }
        catch (const ValueError& e)
        {
            EXPECT_EQ(e.what(), c.message);
        }
        if (c.viewer != nullptr)
        {
            // The null case has no widget tree to search. For the others, findChildren looks
            // through all descendants, so a figure widget created before the chain was checked and
            // left under the viewer would show up here.
            EXPECT_TRUE(c.viewer->findChildren<QVTKOpenGLNativeWidget*>().isEmpty());
        }
    }
}

TEST_F(CanvasTest, NewCanvasStartsOutOfPickModeWithItsFigureAsOnlyLayoutItem)
{
    EXPECT_EQ(pane->parent_viewer, viewer.get());
    EXPECT_EQ(pane->main, main.get());
    EXPECT_EQ(pane->treebase, main->treebase);
    EXPECT_FALSE(pane->canvas->pick_mode);
    EXPECT_TRUE(pane->canvas->visuals.empty());
    EXPECT_TRUE(pane->dpState.empty());
    EXPECT_EQ(pane->cursor().shape(), Qt::OpenHandCursor);
    // This must be an assertion that stops the test, because the next line dereferences the first
    // layout item.
    ASSERT_EQ(pane->layout()->count(), 1);
    EXPECT_EQ(pane->layout()->itemAt(0)->widget(), pane->canvas->native());
    EXPECT_EQ(&pane->canvas->cell(0, 0), pane->canvas00);
    EXPECT_FALSE(pane->name().has_value());
    pane->set_name(QString("map"));
    EXPECT_EQ(pane->name(), QString("map"));
    EXPECT_FALSE(pane->aspect_method.has_value());
}

TEST_F(CanvasTest, CursorFollowsPickMode)
{
    pane->toggle_pick_mode(true);
    // The second identical call shows that the argument sets the mode and does not flip it; a flip
    // would leave pick mode off here.
    pane->toggle_pick_mode(true);
    EXPECT_TRUE(pane->canvas->pick_mode);
    EXPECT_EQ(pane->cursor().shape(), Qt::ArrowCursor);
    pane->toggle_pick_mode(false);
    EXPECT_FALSE(pane->canvas->pick_mode);
    EXPECT_EQ(pane->cursor().shape(), Qt::OpenHandCursor);

    // The viewer's pick button, which the operations hub checks and unchecks.
    viewer->pick_btn->setChecked(true);
    // The button goes through the handler that the fixture passed to add_canvas. The calls above
    // went straight to the pane and left the button unchecked, so setChecked is a real change; Qt
    // emits no toggle signal when the state stays the same.
    EXPECT_TRUE(pane->canvas->pick_mode);
    EXPECT_EQ(pane->cursor().shape(), Qt::ArrowCursor);
    viewer->pick_btn->setChecked(false);
    EXPECT_FALSE(pane->canvas->pick_mode);
}

TEST_F(CanvasTest, LeftPressInPickModeEmitsOneRecordAndReportsTheVertexUnderTheCursor)
{
    add_square();
    // Row 0 lies outside the box, rows 1 and 3 inside (3 on its corner): row 1 is reported.
    square->vertexes = Vertexes{};
    // Row 1 has z = 7, off the square's plane, and is still expected, so depth does not keep a
    // vertex out of the box.
    square->vertexes->xyz.array = xyz_rows({10, 10, 0, 51, 50, 7, 90, 90, 0, 52.5, 47, 0});
    square->prop = PropMap{};
    (*square->prop)["amp"] = prop_of({1, 2, 3, 4});
    (*square->prop)["Zeta"] = prop_of({10, 20, 30, 40});
    (*square->prop)["Alpha"] = prop_of({0.5, 1.5, 2.5, 3.5});
    PropEntry dip;
    // Shape 4 by 2 gives each vertex a row of two values. Row 1 holds 3 and 4, so it is logged as
    // a list, while the flat properties log a bare number.
    dip.array1d = NdArray::from_values(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}, {4, 2});
    (*square->prop)["Beta"] = dip;
    pane->toggle_pick_mode(true);
    QSignalSpy spy(pane, &ScenePane::sigPickedPoint);
    CaptureSink sink;

    press(Qt::LeftButton);

    // The count is asserted first because spy.at(0) is only valid when a signal was recorded.
    ASSERT_EQ(spy.count(), 1);
    const auto record = spy.at(0).at(0).value<PickRecord>();
    // The test sets no survey on the main window's tree, and both line numbers are then expected
    // to be 0.
    EXPECT_EQ(record.ilno, 0);
    EXPECT_EQ(record.xlno, 0);
    // Pixel (100, 100) maps to x = 100 / 2 = 50 and y = (199 - 100) / 2 = 49.5.
    EXPECT_NEAR(record.x, 50.0, 1e-9);
    EXPECT_NEAR(record.y, 49.5, 1e-9);
    EXPECT_NEAR(record.z, 0.0, 1e-9);
    // z is zero up to the rounding of the camera's matrices, and is logged as computed.
    const std::string z = format_double(record.z);
    // The order matters: the coordinate line comes from the receiver of the signal, and the press
    // handler's report follows it. Properties are listed by character code, capitals before lower
    // case, so Zeta precedes amp although amp was inserted first.
    const std::vector<std::string> expected{
        "Mouse pressed at coordinate (0, 0, 50, 49.5, " + z + ")",
        "Mouse pressed at pixel (100, 100)",
        "Clicked at [50, 49.5, " + z + "]",
        "Object name: square",
        "Data index = 1",
        "Alpha = 1.5",
        "Beta = [3, 4]",
        "Zeta = 20",
        "amp = 2",
    };
    EXPECT_EQ(sink.texts(Level::info), expected);
}

TEST_F(CanvasTest, PressOverEmptySpaceEmitsWithoutReportAndNoVertexInBoxReportsEmpty)
{
    add_square();
    square->vertexes = Vertexes{};
    square->vertexes->xyz.array = xyz_rows({10, 10, 0});
    square->prop = PropMap{};
    (*square->prop)["amp"] = prop_of({1});
    pane->toggle_pick_mode(true);
    QSignalSpy spy(pane, &ScenePane::sigPickedPoint);
    CaptureSink sink;

    // Pixel (10, 10) lies at x = 5, y = (199 - 10) / 2 = 94.5, outside the square that starts at
    // 20. The middle button still emits a record, but with no visual under the cursor only the
    // coordinate line is logged.
    press(Qt::MiddleButton, {10, 10});
    ASSERT_EQ(spy.count(), 1);
    const auto record = spy.at(0).at(0).value<PickRecord>();
    EXPECT_EQ(sink.texts(),
              std::vector<std::string>{"Mouse pressed at coordinate (0, 0, 5, 94.5, " +
                                       format_double(record.z) + ")"});

    sink.clear();
    press(Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2);
    const auto lines = sink.texts();
    // Six lines: coordinate, pixel, clicked position, object name, index and the single property.
    // The press hits the square, but its only vertex at (10, 10) is outside the selection box, so
    // index and value are both reported as empty lists.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "Data index = []");
    EXPECT_EQ(lines[5], "amp = []");
}

TEST_F(CanvasTest, SelectionBoxBoundsBelongToTheBox)
{
    add_square();
    // A press at pixel (100, 100) spans x 47.5 to 52.5 and y 47 to 52 in the square's frame.
    const struct
    {
        std::vector<double> xyz;
        std::string index_line;
    } cases[] = {
        {{52.5, 47, 0}, "Data index = 0"},
        {{47.5, 52, 0}, "Data index = 0"},
        {{52.6, 50, 0}, "Data index = []"},
        {{50, 46.9, 0}, "Data index = []"},
    };
    pane->toggle_pick_mode(true);
    for (const auto& c : cases)
    {
        square->vertexes = Vertexes{};
        square->vertexes->xyz.array = xyz_rows(c.xyz);
        // A new sink for each case keeps the lines of earlier presses out of the fixed positions
        // checked below.
        CaptureSink sink;
        press(Qt::LeftButton);
        const auto lines = sink.texts();
        // The square has no properties here, so the report ends with the index line, the fifth.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[4], c.index_line) << c.xyz[0] << ", " << c.xyz[1];
    }
}

TEST_F(CanvasTest, RecordsEmittedThroughTheFigureReachTheCanvasReceivers)
{
    QSignalSpy spy(pane, &ScenePane::sigPickedPoint);
    CaptureSink sink;
    // Emitting the figure's signal directly skips the mouse handler. One relayed signal and one
    // coordinate line must result; the pixel line and the selection report belong to the press
    // itself.
    Q_EMIT pane->canvas->sigPickedPoint(PickRecord{1, 2, 3.5, 4, 5});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(sink.texts(),
              std::vector<std::string>{"Mouse pressed at coordinate (1, 2, 3.5, 4, 5)"});
}

TEST_F(CanvasTest, FigureCellsShareTheWindowInAGrid)
{
    auto& right = pane->canvas->cell(0, 1);
    auto& below = pane->canvas->cell(1, 0);
    // Asking again for an existing cell returns the same object, and the reference taken earlier
    // is still good after another cell was added.
    EXPECT_EQ(&pane->canvas->cell(0, 1), &right);
    const auto viewport = [](const plotting::figure::PlotCell& cell)
    {
        std::array<double, 4> v{};
        cell.renderer()->GetViewport(v.data());
        return v;
    };
    // Viewports are given as left, bottom, right, top, with VTK's origin at the lower left. Cells
    // (0, 1) and (1, 0) make a 2 by 2 grid, so row 0 takes the upper half and row 1 the lower
    // half.
    EXPECT_EQ(viewport(*pane->canvas00), (std::array<double, 4>{0, 0.5, 0.5, 1}));
    EXPECT_EQ(viewport(right), (std::array<double, 4>{0.5, 0.5, 1, 1}));
    EXPECT_EQ(viewport(below), (std::array<double, 4>{0, 0, 0.5, 0.5}));
    EXPECT_THROW(pane->canvas->cell(-1, 0), ValueError);
}

TEST_F(CanvasTest, RightPressLogsTheObjectNameOnlyOverAVisual)
{
    add_square();
    pane->toggle_pick_mode(true);
    QSignalSpy spy(pane, &ScenePane::sigPickedPoint);
    CaptureSink sink;
    press(Qt::RightButton);
    // Pixel (5, 5) lies at (2.5, 97), off the square, so only the first right press adds a line.
    // Neither press emits a record, unlike the left and middle buttons.
    press(Qt::RightButton, {5, 5});
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Object name square"});
}

TEST_F(CanvasTest, NothingHappensOutOfPickModeOrWithoutVisuals)
{
    QSignalSpy spy(pane, &ScenePane::sigPickedPoint);
    CaptureSink sink;
    // The two conditions are tried one at a time: first pick mode is on with no visuals, then a
    // visual is present with pick mode off.
    pane->toggle_pick_mode(true);
    press(Qt::LeftButton);
    add_square();
    pane->toggle_pick_mode(false);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
    {
        press(button);
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(sink.texts().empty());
}

TEST_F(CanvasTest, PickRecordCarriesTheSurveyLineNumbersAndIsLoggedBeforeLaterReceivers)
{
    add_square();
    // Inline numbers grow along x, crossline numbers along y, one per unit from (0, 0).
    auto survey = std::make_shared<gosurvey::survey::Survey>("survey");
    // Inline 100 and crossline 200 meet at the origin. The pick at (50, 49.5) therefore gives
    // inline 100 + 50 = 150 and crossline 200 + 49.5 = 249.5.
    survey->set_geometry(DictSgmt{.P1_ILNO = 100,
                                  .P1_XLNO = 200,
                                  .P1_CRSX = 0,
                                  .P1_CRSY = 0,
                                  .P2_ILNO = 110,
                                  .P2_XLNO = 200,
                                  .P2_CRSX = 10,
                                  .P2_CRSY = 0,
                                  .P3_ILNO = 100,
                                  .P3_XLNO = 210,
                                  .P3_CRSX = 0,
                                  .P3_CRSY = 10});
    survey->initialize();
    // The pane was built in SetUp before this survey existed, so the line numbers have to be
    // looked up after construction.
    main->treebase->survey = survey;
    pane->toggle_pick_mode(true);
    CaptureSink sink;
    std::vector<std::string> seen_by_later;
    // Qt calls receivers in the order they were connected. The pane's own logging was connected
    // during construction, so this later receiver must already find the coordinate line in the
    // sink.
    QObject::connect(pane, &ScenePane::sigPickedPoint, pane,
                     [&](const PickRecord&)
                     {
                         seen_by_later = sink.texts();
                     });

    press(Qt::LeftButton);

    // Exactly one line, because the signal is emitted before the press handler writes the pixel
    // line and the rest of its report.
    ASSERT_EQ(seen_by_later.size(), 1u);
    EXPECT_TRUE(seen_by_later[0].starts_with("Mouse pressed at coordinate (150, 249.5, 50, 49.5, "))
        << seen_by_later[0];
}

TEST_F(CanvasTest, FailingReportIsLoggedAndLaterPressesStillWork)
{
    add_square();
    square->vertexes = Vertexes{};
    square->vertexes->xyz.array = xyz_rows({50, 50, 0});
    square->prop = PropMap{};
    (*square->prop)["a"] = prop_of({1});
    PropEntry gridded;
    // Only the two-dimensional array is filled, while the report reads array1d, so this property
    // raises a KeyError. Its name sorts after "a", which lets "a = 1" be logged before the
    // failure.
    gridded.array2d = NdArray::zeros(DType::float64, {2, 2});
    (*square->prop)["b"] = gridded;
    pane->toggle_pick_mode(true);
    QSignalSpy spy(pane, &ScenePane::sigPickedPoint);
    CaptureSink sink;

    press(Qt::LeftButton);
    press(Qt::LeftButton);

    EXPECT_EQ(spy.count(), 2);
    const auto info = sink.texts(Level::info);
    // Two presses with six lines each: coordinate, pixel, clicked position, object name, index and
    // "a". The second set of six shows that the first failure did not stop later picks.
    ASSERT_EQ(info.size(), 12u);
    EXPECT_EQ(info[5], "a = 1");
    EXPECT_EQ(sink.texts(Level::error),
              (std::vector<std::string>{"Mouse press: KeyError: array1d",
                                        "Mouse press: KeyError: array1d"}));
}

TEST_F(CanvasTest, PropertyWithFewerRowsThanTheVertexIndexIsAnIndexError)
{
    add_square();
    // Row 1 is picked; the property has one row, with two columns: 2 values, but no row 1.
    square->vertexes = Vertexes{};
    square->vertexes->xyz.array = xyz_rows({10, 10, 0, 50, 50, 0});
    square->prop = PropMap{};
    PropEntry short_rows;
    // The row count is what limits the index. A check against the number of values, 2, would
    // wrongly accept index 1.
    short_rows.array1d = NdArray::from_values(std::vector<double>{1, 2}, {1, 2});
    (*square->prop)["short"] = short_rows;
    pane->toggle_pick_mode(true);
    CaptureSink sink;

    press(Qt::LeftButton);

    // The index is logged before any property is read, so it is the last information line when the
    // first property fails.
    EXPECT_EQ(sink.texts(Level::info).back(), "Data index = 1");
    EXPECT_EQ(sink.texts(Level::error),
              std::vector<std::string>{
                  "Mouse press: IndexError: index 1 is out of bounds for axis 0 with size 1"});
}

TEST_F(CanvasTest, DisplayStateRecordsShownAndHiddenPropertiesUntilCleared)
{
    add_square();
    gopoint::point::Point dob("wells");
    QSignalSpy hide(pane, &ScenePane::sig_hide_all);
    pane->add_item_prop(dob, "amp");
    pane->remove_item_prop(dob, "amp");
    // "phase" was never added, yet removing it still records it as hidden.
    pane->remove_item_prop(dob, "phase");
    pane->save_display_state("wells", "labels", "top", true);
    EXPECT_FALSE(pane->dpState.at("wells").at("properties").at("amp"));
    EXPECT_FALSE(pane->dpState.at("wells").at("properties").at("phase"));
    EXPECT_TRUE(pane->dpState.at("wells").at("labels").at("top"));
    pane->hide_all();
    EXPECT_EQ(hide.count(), 1);
    // hide_all emits its signal but keeps the recorded state: the two entries are "properties" and
    // "labels".
    EXPECT_EQ(pane->dpState.at("wells").size(), 2u);
    pane->clear_all();
    EXPECT_TRUE(pane->dpState.empty());
    // clear_all empties only the display state. The square stays in the list and in its cell, and
    // no second hide signal is sent.
    EXPECT_EQ(pane->canvas->visuals.size(), 1u);
    EXPECT_EQ(pane->canvas->parent_of(*square), pane->canvas00);
    EXPECT_EQ(hide.count(), 1);
}

TEST_F(CanvasTest, RemoveItemTakesTheVisualOutOfSceneAndList)
{
    add_square();
    auto unlisted = std::make_shared<Square>();
    // This visual is placed in the scene but not in the figure's list, so removing it must detach
    // it and leave the listed square alone.
    pane->canvas->set_parent(*unlisted, pane->canvas00);
    pane->remove_item(unlisted);
    EXPECT_EQ(pane->canvas->parent_of(*unlisted), nullptr);
    EXPECT_EQ(pane->canvas->visuals.size(), 1u);
    pane->remove_item(square);
    EXPECT_EQ(pane->canvas->parent_of(*square), nullptr);
    EXPECT_TRUE(pane->canvas->visuals.empty());
}

TEST_F(CanvasTest, HooksOfTheBase)
{
    gopoint::point::Point dob("cube");
    // In the base, clearing and the two cube section hooks accept the call and do nothing, whereas
    // the colour bar hooks below throw NotImplementedError with an empty message.
    pane->clear();
    pane->add_cube_section(dob, {"aline", "a", NdArray()});
    pane->remove_cube_section(dob, {"aline", "a", NdArray()});
    for (const auto& call : std::vector<std::function<void()>>{[&]
                                                               {
                                                                   pane->colorbar_switch();
                                                               },
                                                               [&]
                                                               {
                                                                   pane->add_colorbar(nullptr);
                                                               },
                                                               [&]
                                                               {
                                                                   pane->remove_colorbar();
                                                               }})
    {
        try
        {
            call();
            ADD_FAILURE() << "no error";
        }
        catch (const NotImplementedError& e)
        {
            EXPECT_STREQ(e.what(), "");
        }
    }
}

// "Auto" drops the given ratio, "Equal" replaces it with 1, and "Fixed" stores it unchanged, even
// when it is zero or negative.
TEST_F(CanvasTest, ApplyAspectStoresTheRatioOfEachMethod)
{
    const struct
    {
        QString method;
        double ratio;
        std::optional<double> stored;
    } cases[] = {
        {"Auto", 3.0, std::nullopt},
        {"Equal", 5.0, 1.0},
        {"Fixed", 0.0, 0.0},
        {"Fixed", -2.5, -2.5},
    };
    for (const auto& c : cases)
    {
        pane->apply_aspect(c.method, c.ratio);
        EXPECT_EQ(pane->aspect_method, c.method);
        EXPECT_EQ(pane->aspect_ratio, c.stored);
    }
    // Without a ratio the default is 1, which replaces the -2.5 left by the last case.
    pane->apply_aspect("Fixed");
    EXPECT_EQ(pane->aspect_ratio, 1.0);

    CaptureSink sink;
    // Method names are case sensitive. An unknown one is logged, not thrown, and leaves both the
    // method and the ratio as they were.
    pane->apply_aspect("equal", 2.0);
    EXPECT_EQ(sink.records(),
              (std::vector<utils::logger::Record>{{Level::error, "Unknown value"}}));
    EXPECT_EQ(pane->aspect_method, QString("Fixed"));
    EXPECT_EQ(pane->aspect_ratio, 1.0);
}

TEST_F(CanvasTest, SetAspectAppliesAStateOrOpensTheDialogOnTheViewersState)
{
    pane->set_aspect(QVariantMap{{"aspect_method", "Equal"}, {"aspect_ratio", 5.0}});
    EXPECT_EQ(pane->aspect_method, QString("Equal"));
    EXPECT_EQ(pane->aspect_ratio, 1.0);
    // Both keys are required, even for "Auto", which would not use the ratio.
    EXPECT_ERROR(pane->set_aspect(QVariantMap{{"aspect_method", "Auto"}}), KeyError,
                 "aspect_ratio");

    // Without an argument the pane's own state is used, and none has been set yet.
    EXPECT_THROW(pane->set_aspect(), ValueError);
    pane->state = QVariantMap{{"aspect_method", "Fixed"}, {"aspect_ratio", 2.5}};
    pane->set_aspect();
    pane->set_aspect(std::nullopt);
    const auto dialogs = pane->findChildren<dialogs::aspect_ratio::Dialog*>();
    // Leaving out the argument and passing nullopt mean the same, so each call opened a dialog as
    // a child of the pane. Neither call waits for the dialog to close.
    ASSERT_EQ(dialogs.size(), 2);
    // Opening a dialog changes nothing by itself; the method stays "Equal" until Apply is clicked
    // below.
    EXPECT_EQ(pane->aspect_method, QString("Equal"));
    auto* dialog = dialogs.back();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->method_box()->currentText(), "Fixed");
    EXPECT_DOUBLE_EQ(dialog->ratio_box()->value(), 2.5);
    dialog->apply_button()->click();
    EXPECT_EQ(pane->aspect_method, QString("Fixed"));
    EXPECT_EQ(pane->aspect_ratio, 2.5);
}

TEST_F(CanvasTest, BackgroundColourIsReadAsTheViewStoresIt)
{
    // Both reading and choosing the colour need a view, and a null one is reported as a
    // ValueError.
    pane->view = nullptr;
    EXPECT_THROW(pane->bgcolor(), ValueError);
    EXPECT_THROW(pane->set_background_color(), ValueError);
    pane->view = pane->canvas00;
    pane->set_bgcolor({0.2, 0.4, 0.6, 1.0});
    // Each component is scaled by 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    EXPECT_EQ(pane->bgcolor(), QColor(51, 102, 153, 255));
    // A component above 1 rejects the whole colour, so the red value that was valid is not stored
    // either.
    EXPECT_THROW(pane->set_bgcolor({0.2, 1.5, 0.6, 1.0}), ValueError);
    EXPECT_EQ(pane->bgcolor(), QColor(51, 102, 153, 255));

    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    // The scripted answers are used in order. The second is an invalid QColor, which is what Qt's
    // colour dialog returns on cancel, so the second call must keep the colour set by the first.
    dialogs->colors = {QColor(10, 20, 30, 255), QColor()};
    pane->set_background_color();
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].initial_color, QColor(51, 102, 153, 255));
    EXPECT_EQ(pane->bgcolor(), QColor(10, 20, 30, 255));
    pane->set_background_color();
    EXPECT_EQ(pane->bgcolor(), QColor(10, 20, 30, 255));
}

} // namespace
