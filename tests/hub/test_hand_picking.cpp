// Hand picking in a real 3-D viewer: the wiring of a picking form to the viewer that was current
// when it opened, with synthetic mouse presses on the canvas.
#include "../widgets/test_scenepane_fixture.h"

#include "tavik/dialogs/hostforms.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/new.h"
#include "tavik/goline/new/pick.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/plotting/scene_viewer.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs_pick.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using plotting::figure::PickRecord;
using plotting::scene_viewer::SceneWindow;
using utils::logger::CaptureSink;

/// A picking form as the hub sees one: it keeps the records it is given and hands a line to the
/// tree once it holds two.
class PickForm : public QObject
{
    Q_OBJECT

public:
    std::string line_name = "picked";
    std::vector<PickRecord> records;
    std::vector<QString> refusals;
    void refuse_line(const QString& why)
    {
        refusals.push_back(why);
    }
    void insert_point(const tavik::plotting::figure::PickRecord& point)
    {
        records.push_back(point);
        if (records.size() == 2)
        {
            Q_EMIT sigAddLine(goline::new_::new_::line_at(
                                  line_name, NdArray::from_values<double>(
                                                 {records[0].x, records[0].y, records[0].z,
                                                  records[1].x, records[1].y, records[1].z},
                                                 {2, 3})),
                              true);
        }
    }

Q_SIGNALS:
    void sig_start();
    void sigClose();
    void sigAddLine(std::shared_ptr<tavik::api::dataobject::DataObject> dob, bool checked);
};

class HandPicking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::canvas_app();
        main = std::make_unique<gui::mainwindow::MainWindow>();
        window = std::make_unique<SceneWindow>(main.get());
        auto line = goline::new_::new_::line_at(
            "frame", NdArray::from_values<double>({0, 0, 0, 100, 0, 0, 100, 100, 0}, {3, 3}));
        main->treebase->add_object(line);
        window->canvas()->show_object(*line);
        window->canvas()->canvas->native()->setFixedSize(200, 200);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->canvas()->reset_camera();
    }
    void press(Qt::MouseButton button = Qt::LeftButton, QPoint at = {100, 100})
    {
        QTest::mousePress(window->canvas()->canvas->native(), button, {}, at);
        QTest::mouseRelease(window->canvas()->canvas->native(), button, {}, at);
    }
    QToolButton* pick_btn() const
    {
        return window->viewer()->pick_btn;
    }
    std::unique_ptr<gui::mainwindow::MainWindow> main;
    std::unique_ptr<SceneWindow> window;
    QObject context;
};

TEST_F(HandPicking, StartFeedsOnceCloseStopsOnlyThisForm)
{
    EXPECT_EQ(main->current_viewer.data(), window->canvas());
    PickForm a;
    PickForm b;
    b.line_name = "picked_b";
    utils::sprigs::wire_hand_picking(&a, main->current_viewer, main->treebase, &context);
    utils::sprigs::wire_hand_picking(&b, main->current_viewer, main->treebase, &context);
    press(); // pick mode is off: nothing
    EXPECT_TRUE(a.records.empty());

    Q_EMIT a.sig_start();
    Q_EMIT a.sig_start(); // a second Start connects once
    Q_EMIT b.sig_start();
    EXPECT_TRUE(pick_btn()->isChecked());
    CaptureSink sink;
    press();
    press(Qt::RightButton); // reports the object under the cursor, picks nothing
    press(Qt::LeftButton, {150, 60});
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_EQ(b.records.size(), 2u);
    EXPECT_NE(a.records[0].x, a.records[1].x);
    EXPECT_EQ(sink.texts().front().rfind("Mouse pressed at coordinate", 0), 0u);
    // The form's new line reached the tree, checked.
    ASSERT_TRUE(main->treebase->object_data.contains("picked"));

    Q_EMIT a.sigClose();
    EXPECT_FALSE(pick_btn()->isChecked());
    pick_btn()->setChecked(true);
    press();
    EXPECT_EQ(a.records.size(), 2u); // stopped
    EXPECT_EQ(b.records.size(), 3u); // still fed
}

TEST_F(HandPicking, TakenNameIsRefusedAtStartAndALineTheTreeRefusesStopsPicking)
{
    auto* form = new goline::new_::pick::HandPick(main->treebase);
    utils::sprigs::wire_hand_picking(form, main->current_viewer, main->treebase, &context);
    form->show();

    // A name the project holds is refused when "Start picking" is pressed: picking never starts.
    form->le_line->setText("frame");
    EXPECT_THAT(
        [&]
        {
            form->start();
        },
        testing::ThrowsMessage<ValueError>(
            "The name 'frame' is taken: choose another name for 'New line'"));
    EXPECT_FALSE(pick_btn()->isChecked());

    // A name taken by another command after the start is refused by the tree at the second
    // point: picking stops, the form keeps no line, and later picks update nothing.
    form->le_line->setText("late");
    form->start();
    ASSERT_TRUE(pick_btn()->isChecked());
    main->treebase->add_object(goline::new_::new_::line_at(
        "late", NdArray::from_values<double>({0, 0, 0, 1, 1, 1, 2, 2, 2}, {3, 3})));
    press();
    press(Qt::LeftButton, {150, 60});
    ASSERT_EQ(form->currentRow, 2);
    EXPECT_FALSE(pick_btn()->isChecked());
    EXPECT_EQ(form->line, nullptr);
    EXPECT_EQ(main->statusBar()->currentMessage().toStdString(),
              "New line by hand picking: The project holds an object named 'late' already: "
              "picking stopped; choose another name and start again");
    pick_btn()->setChecked(true);
    press(Qt::LeftButton, {120, 80});
    EXPECT_EQ(form->currentRow, 2);
    const auto held =
        std::dynamic_pointer_cast<goline::line::Line>(main->treebase->object_data.at("late"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->vertexes.xyz.array.rows(), 3);
}

TEST_F(HandPicking, TheViewerOfTheOpeningCountsAndItsGoingIsSeen)
{
    PickForm form;
    utils::sprigs::wire_hand_picking(&form, main->current_viewer, main->treebase, &context);
    // Another viewer made current later changes nothing for this form.
    SceneWindow other(main.get());
    EXPECT_EQ(main->current_viewer.data(), other.canvas());
    Q_EMIT form.sig_start();
    EXPECT_TRUE(pick_btn()->isChecked());
    EXPECT_FALSE(other.viewer()->pick_btn->isChecked());

    window.reset(); // the viewer goes
    CaptureSink sink;
    Q_EMIT form.sig_start();
    Q_EMIT form.sigClose();
    EXPECT_EQ(sink.texts(utils::logger::Level::error).size(), 2u);

    PickForm none;
    utils::sprigs::wire_hand_picking(&none, QPointer<widgets::scenepane::ScenePane>(),
                                     main->treebase, &context);
    Q_EMIT none.sig_start();
    EXPECT_EQ(sink.texts(utils::logger::Level::error).size(), 3u);
    EXPECT_FALSE(other.viewer()->pick_btn->isChecked());
}

TEST_F(HandPicking, CameraFormReadsTheCurrentViewer)
{
    dialogs::hostforms::HostForm form(main->treebase, "tavik.dialogs.camera_operator");
    form.load_from_viewer();
    EXPECT_EQ(form.edit(1)->text(), "-50"); // the default view looks down from 50 degrees
    window.reset();
    CaptureSink sink;
    form.load_from_viewer();
    EXPECT_EQ(sink.texts(utils::logger::Level::error).size(), 1u);
}

} // namespace

#include "test_hand_picking.moc"
