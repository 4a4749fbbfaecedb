// What the application tells a person while and after a command runs, through its menus and
// forms: the progress bar moves during work on the GUI thread and is empty afterwards, a failing
// command says why in the status bar and keeps its form open with what was typed, a taken name is
// refused before any work, and a finished export names what it wrote.
#include "tavik/app/sample.h"
#include "tavik/app/window.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/expt/segy.h"
#include "tavik/gocube/new/volbuild.h"
#include "tavik/gocube/tool/layerfill.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs.h"
#include "tavik/utils/sqlite_array.h"
#include "tavik/utils/worker_thread.h"
#include "tavik/widgets/list2table.h"
#include "hub/hub_fixture.h"
#include "test_support.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <set>

using namespace tavik;
using app::window::AppWindow;
using utils::logger::CaptureSink;
using utils::logger::Level;

namespace
{

void trigger(AppWindow& w, const QString& name)
{
    QAction* a = w.action(name);
    ASSERT_NE(a, nullptr) << name.toStdString();
    a->trigger();
}

template <class Form>
Form* newest(AppWindow& w)
{
    const auto forms = w.findChildren<Form*>();
    return forms.empty() ? nullptr : forms.back();
}

void press(QWidget& form, const QString& text)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
    {
        if (b->text().remove('&') == text)
        {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

void wait_for_workers(AppWindow& w)
{
    for (auto& t : w.hub().workerThreads)
    {
        t->wait();
    }
    QCoreApplication::processEvents();
}

bool bar_is_empty(const QProgressBar& bar)
{
    return bar.value() < bar.minimum();
}

class AppFeedbackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
        utils::sqlite_array::register_codec();
        project_ = (dir_ / "sample.db").string();
        ASSERT_TRUE(app::sample::write_sample_project(project_));
        window_ = std::make_unique<AppWindow>();
        window_->open_project(project_);
        window_->show();
    }
    AppWindow& w()
    {
        return *window_;
    }
    std::string cube_property()
    {
        return w().treebase->object("sample_cube")->prop.begin()->first;
    }
    test::TempDir dir_;
    std::string project_;
    std::unique_ptr<AppWindow> window_;
    std::shared_ptr<gui::dialogs::ScriptedDialogProvider> dialogs_ =
        std::make_shared<gui::dialogs::ScriptedDialogProvider>();
    gui::dialogs::ScopedProvider scoped_{dialogs_};
};

TEST_F(AppFeedbackTest, BarMovesDuringASerialLayerFillAndIsEmptyAfterwards)
{
    w().treebase->add_object(test::make_cube("big", 150, 150, 60, 0, 3000));
    w().treebase->add_object(test::make_flat_gsurf("upper", 150, 150, 1000, "P", 1));
    w().treebase->add_object(test::make_flat_gsurf("lower", 150, 150, 2000, "P", 2));
    // Each inline is made to take 3 ms (its log line waits), so that the command lasts the better
    // part of a second on any machine.
    const utils::logger::LineListener slow_inlines(
        [](const utils::logger::Record& record)
        {
            if (record.text.starts_with("Done IL = "))
            {
                // Busy, not asleep: a sleeping thread of a loaded machine wakes late.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
                while (std::chrono::steady_clock::now() < until)
                {
                }
            }
        });
    trigger(w(), "cube_create_layerfill");
    auto* fill = newest<gocube::tool::layerfill::Dialog>(w());
    ASSERT_NE(fill, nullptr);
    fill->grabob->lineedit->edit->setText("big");
    fill->gsurfs->edit->setText("upper, lower");
    fill->gsurfProps->edit->setText("P");
    fill->nthread->edit->setText("1");

    QProgressBar* bar = w().progress_bar;
    std::vector<int> seen;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout,
                     [&]
                     {
                         seen.push_back(bar->value());
                     });
    reader.start(5);
    press(*fill, "OK");
    reader.stop();

    ASSERT_TRUE(w().treebase->object("big")->prop.contains("P"));
    // The timer ran while the command worked, and read the bar somewhere between its ends more
    // than once: it moved.
    std::set<int> between;
    for (const int v : seen)
    {
        if (v > 0 && v < 150)
        {
            between.insert(v);
        }
    }
    EXPECT_GE(between.size(), 2U) << seen.size() << " readings";
    EXPECT_TRUE(bar_is_empty(*bar)) << bar->value();
}

TEST_F(AppFeedbackTest, FailingCommandSaysWhyInTheWindowAndKeepsItsFormAsTyped)
{
    const QString out = QString::fromStdString((dir_ / "out.sgy").string());
    CaptureSink sink;
    trigger(w(), "cube_export_segy");
    auto* segy = newest<gocube::expt::segy::Dialog>(w());
    ASSERT_NE(segy, nullptr);
    segy->grabob->lineedit->edit->setText("sample_cube"); // typed: no property listed
    segy->file->lineedit->edit->setText(out);
    press(*segy, "OK");
    EXPECT_TRUE(segy->isVisible());
    EXPECT_EQ(segy->grabob->lineedit->edit->text(), "sample_cube");
    EXPECT_EQ(segy->file->lineedit->edit->text(), out);
    EXPECT_EQ(w().statusBar()->currentMessage(),
              "Export cube to Segy file: Choose a property to export");
    EXPECT_EQ(sink.texts(Level::error),
              std::vector<std::string>{
                  "cube_export_segy_manager: ValueError: Choose a property to export"});

    // A number row that does not convert, in a host form: the same rule.
    trigger(w(), "point_new_from_random_numbers");
    auto* random = newest<dialogs::hostforms::HostForm>(w());
    ASSERT_NE(random, nullptr);
    random->edit(0)->setText("cloud");
    random->edit(1)->setText("abc");
    press(*random, "OK");
    EXPECT_TRUE(random->isVisible());
    EXPECT_EQ(random->edit(1)->text(), "abc");
    EXPECT_EQ(w().statusBar()->currentMessage().toStdString(),
              "New point from random numbers: 'Number of points' needs a whole number, not 'abc'");
    EXPECT_FALSE(w().treebase->object_data.contains("cloud"));

    // And in a form of the system's own, naming the field of the range.
    trigger(w(), "cube_new_volbuild");
    auto* build = newest<gocube::new_::volbuild::Dialog>(w());
    ASSERT_NE(build, nullptr);
    build->cube->edit->setText("fresh");
    build->frame->le_il_frst->setText("1");
    build->frame->le_il_last->setText("9");
    build->frame->le_il_ncrt->setText("abc");
    press(*build, "OK");
    EXPECT_TRUE(build->isVisible());
    EXPECT_EQ(build->frame->le_il_ncrt->text(), "abc");
    EXPECT_EQ(w().statusBar()->currentMessage().toStdString(),
              "New cube from volume indexes: 'Inline step' needs a whole number, not 'abc'");
}

TEST_F(AppFeedbackTest, TakenNameIsRefusedBeforeTheWorkStarts)
{
    trigger(w(), "cube_new_volbuild");
    auto* build = newest<gocube::new_::volbuild::Dialog>(w());
    ASSERT_NE(build, nullptr);
    build->cube->edit->setText("sample_cube");
    build->property->edit->setText("amp");
    const auto fill = [](QLineEdit* first, QLineEdit* last, QLineEdit* step)
    {
        first->setText("1");
        last->setText("10");
        step->setText("1");
    };
    fill(build->frame->le_il_frst, build->frame->le_il_last, build->frame->le_il_ncrt);
    fill(build->frame->le_xl_frst, build->frame->le_xl_last, build->frame->le_xl_ncrt);
    fill(build->frame->le_dp_frst, build->frame->le_dp_last, build->frame->le_dp_ncrt);
    const std::size_t workers = w().hub().workerThreads.size();
    press(*build, "OK");
    // The cube is built on a worker thread: none was started.
    EXPECT_EQ(w().hub().workerThreads.size(), workers);
    EXPECT_TRUE(build->isVisible());
    EXPECT_EQ(w().statusBar()->currentMessage(),
              "New cube from volume indexes: The name 'sample_cube' is taken: choose another "
              "name for 'New cube'");

    // With a free name the same form builds the cube and says so.
    CaptureSink sink;
    build->cube->edit->setText("built");
    press(*build, "OK");
    wait_for_workers(w());
    QCoreApplication::processEvents();
    EXPECT_EQ(w().hub().workerThreads.size(), workers + 1);
    EXPECT_TRUE(w().treebase->object_data.contains("built"));
    const auto infos = sink.texts(Level::info);
    EXPECT_NE(std::find(infos.begin(), infos.end(),
                        "Made cube 'built' with property 'amp' (zeros): 10 x 10 x 10 samples"),
              infos.end());
}

TEST_F(AppFeedbackTest, FinishedExportNamesItsFileAndTheBarEndsEmpty)
{
    const std::string out = (dir_ / "out.sgy").string();
    CaptureSink sink;
    trigger(w(), "cube_export_segy");
    auto* segy = newest<gocube::expt::segy::Dialog>(w());
    ASSERT_NE(segy, nullptr);
    w().treebase->select("sample_cube");
    segy->grab_object(segy->grabob->lineedit->edit, std::vector<std::string>{"Cube"});
    segy->file->lineedit->edit->setText(QString::fromStdString(out));
    ASSERT_EQ(segy->property->combobox->currentText().toStdString(), cube_property());
    press(*segy, "OK");
    EXPECT_FALSE(segy->isVisible());
    wait_for_workers(w());
    QCoreApplication::processEvents();
    const auto infos = sink.texts(Level::info);
    const std::string line =
        "Exported '" + cube_property() + "' of 'sample_cube' to " + out + ": 2601 traces";
    EXPECT_NE(std::find(infos.begin(), infos.end(), line), infos.end()) << line;
    EXPECT_TRUE(bar_is_empty(*w().progress_bar));
}

TEST_F(AppFeedbackTest, CubeTableOpensOnScreenWithEveryColumnWhole)
{
    w().treebase->select("sample_cube");
    trigger(w(), "cube_table_corners");
    auto* table = newest<widgets::list2table::TableWindow>(w());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
    const QRect area = table->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(table->geometry())) << table->x() << ", " << table->y();
    // Every column is shown whole: nothing to scroll to.
    EXPECT_EQ(table->table()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(table->table()->verticalScrollBar()->maximum(), 0);
    // The tree's names are shown whole too: its column follows its contents.
    EXPECT_EQ(w().treebase->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
}

} // namespace
