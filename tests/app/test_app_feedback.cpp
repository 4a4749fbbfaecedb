// What the application tells a person while and after a command runs, through its menus and
// forms: the progress bar moves during work on the GUI thread and is empty afterwards, a failing
// command says why in the status bar and keeps its form open with what was typed, a taken name is
// refused before any work, and a finished export names what it wrote. A form keeps what was
// typed whatever the error (an import's file too), shows its hints as hints, and its success
// takes back its earlier error; a project is saved under a name that Open lists, with a sign
// that the save is working.
#include "tavik/app/sample.h"
#include "tavik/app/window.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/expt/segy.h"
#include "tavik/gocube/new/volbuild.h"
#include "tavik/gocube/tool/layerfill.h"
#include "tavik/gotsurf/impt/trisinput.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs.h"
#include "tavik/utils/sqlite_array.h"
#include "tavik/utils/worker_thread.h"
#include "tavik/widgets/list2table.h"
#include "hub/hub_fixture.h"
#include "readers_support.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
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

TEST_F(AppFeedbackTest, CubeTableOpensOnScreenWithEveryColumnWholeAndCornersToTheHundredth)
{
    // Corners as a computation leaves them.
    auto cube = std::dynamic_pointer_cast<gocube::cube::Cube>(w().treebase->object("sample_cube"));
    cube->dict_vxyz.AXIS_ORX = 35499.9998887;
    cube->dict_vxyz.AXIS_ORY = 4500.000111300033;
    w().treebase->select("sample_cube");
    trigger(w(), "cube_table_corners");
    auto* table = newest<widgets::list2table::TableWindow>(w());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->table()->item(0, 1)->text(), "35500.00");
    EXPECT_EQ(table->table()->item(0, 2)->text(), "4500.00");
    EXPECT_EQ(table->table()->item(0, 4)->text(), "0.00");
    // The cells keep the values.
    EXPECT_EQ(std::get<double>(table->rows()[0][1]), 35499.9998887);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
    const QRect area = table->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(table->geometry())) << table->x() << ", " << table->y();
    // Every column is shown whole: nothing to scroll to.
    EXPECT_EQ(table->table()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(table->table()->verticalScrollBar()->maximum(), 0);
    // The tree's names are shown whole too: its column follows its contents.
    EXPECT_EQ(w().treebase->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
}

// An import whose file cannot be read leaves its form open with the path and name typed, says
// why in the status bar as every form does, and opens no message box over it.
TEST_F(AppFeedbackTest, ImportFormKeepsItsRowsAfterAFileError)
{
    const std::string truncated = (dir_ / "cut.ts").string();
    test::write_bytes(truncated, "GOCAD TSurf 1\nHEADER {\nname: cut\n}\nTFACE\nVRTX 1 0 0 0\n"
                                 "VRTX 2 1 0 0\nVRTX 3 0 1");
    for (const std::string& file : {(dir_ / "missing.ts").string(), truncated})
    {
        SCOPED_TRACE(file);
        trigger(w(), "import_tsurf");
        auto* form = newest<gotsurf::impt::trisinput::Dialog>(w());
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->input->lineedit->edit->setText(QString::fromStdString(file));
        form->object_name->edit->setText("horizon");
        press(*form, "OK");
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->input->lineedit->edit->text().toStdString(), file);
        EXPECT_EQ(form->object_name->edit->text(), "horizon");
        const std::string shown = w().statusBar()->currentMessage().toStdString();
        EXPECT_EQ(shown.rfind(form->windowTitle().toStdString() + ": ", 0), 0U) << shown;
        EXPECT_NE(shown.find(file), std::string::npos) << shown;
        EXPECT_TRUE(dialogs_->calls.empty()) << "a message box was opened";
        EXPECT_FALSE(w().treebase->object_data.contains("horizon"));
        form->close();
    }
}

// The layer-fill form shows its hints as hints, never sends them; its error stays in the status
// bar until the command succeeds; "is replaced" is said only of a property that was there.
TEST_F(AppFeedbackTest, LayerFillHintsErrorsAndReplacedProperty)
{
    const auto fill_form = [this]
    {
        trigger(w(), "cube_create_layerfill");
        auto* fill = newest<gocube::tool::layerfill::Dialog>(w());
        EXPECT_NE(fill, nullptr);
        fill->grabob->lineedit->edit->setText("sample_cube");
        fill->gsurfProps->edit->setText("Z");
        fill->nthread->edit->setText("1");
        return fill;
    };
    const auto replaced = [](const CaptureSink& sink)
    {
        const auto warnings = sink.texts(Level::warning);
        return std::count(warnings.begin(), warnings.end(),
                          "Property 'Z' of 'sample_cube' is replaced");
    };
    auto* fill = fill_form();
    EXPECT_EQ(fill->gsurfs->edit->text(), "");
    EXPECT_EQ(fill->gsurfs->edit->placeholderText(), "gsurfaces seperated by comma");
    press(*fill, "OK");
    EXPECT_TRUE(fill->isVisible());
    EXPECT_EQ(fill->gsurfProps->edit->text(), "Z");
    const QString failure = w().statusBar()->currentMessage();
    EXPECT_TRUE(failure.startsWith("Create property from gsurface: ")) << failure.toStdString();

    CaptureSink sink;
    fill->gsurfs->edit->setText("top_horizon_grid, base_horizon");
    press(*fill, "OK");
    EXPECT_FALSE(fill->isVisible());
    EXPECT_TRUE(w().treebase->object("sample_cube")->prop.contains("Z"));
    EXPECT_EQ(w().statusBar()->currentMessage(), "");
    EXPECT_EQ(replaced(sink), 0);

    // Made again, the property is replaced, and the log says so.
    auto* again = fill_form();
    again->gsurfs->edit->setText("top_horizon_grid, base_horizon");
    press(*again, "OK");
    EXPECT_EQ(replaced(sink), 1);
}

// "Save as" and "New project" write the file Open lists: ".db" is added to a name without a
// suffix (as the file dialog's default suffix), and a name with another suffix is asked about.
TEST_F(AppFeedbackTest, ProjectFilesAreNamedSoThatOpenListsThem)
{
    const auto path = [this](const char* name)
    {
        return QString::fromStdString((dir_ / name).string());
    };
    struct Case
    {
        const char* action;
        std::vector<const char*> typed;
        const char* answer; // to the question about the suffix, if asked
        const char* written;
    };
    const std::vector<Case> cases{
        {"file_save_as", {"p"}, nullptr, "p.db"},
        {"file_new", {"n"}, nullptr, "n.db"},
        {"file_save_as", {"notes.txt"}, "Keep the name", "notes.txt"},
        {"file_save_as", {"other.txt", "other"}, "Choose another name", "other.db"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        dialogs_->calls.clear();
        for (const char* typed : c.typed)
        {
            dialogs_->paths.push_back(path(typed));
        }
        if (c.answer != nullptr)
        {
            dialogs_->items.push_back(c.answer);
        }
        trigger(w(), c.action);
        EXPECT_EQ(w().project_file(), path(c.written).toStdString());
        EXPECT_TRUE(std::filesystem::is_regular_file(path(c.written).toStdString()));
        ASSERT_FALSE(dialogs_->calls.empty());
        EXPECT_EQ(dialogs_->calls.front().default_suffix, "db");
        const bool asked = std::any_of(dialogs_->calls.begin(), dialogs_->calls.end(),
                                       [](const gui::dialogs::DialogCall& call)
                                       {
                                           return call.kind == gui::dialogs::DialogKind::question;
                                       });
        EXPECT_EQ(asked, c.answer != nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(path("p").toStdString()));
    EXPECT_FALSE(std::filesystem::exists(path("other.txt").toStdString()));

    // Cancel at the question saves nothing.
    dialogs_->paths.push_back(path("kept.txt"));
    dialogs_->items.push_back("Cancel");
    trigger(w(), "file_save_as");
    EXPECT_FALSE(std::filesystem::exists(path("kept.txt").toStdString()));
}

// While a project is saved the window shows it: the busy cursor and "Saving '<file>'…" at once,
// the progress bar once the save lasts longer than half a second; all gone afterwards.
TEST_F(AppFeedbackTest, SavingShowsThatItWorks)
{
    struct Seen
    {
        bool busy_cursor = false;
        QString message;
        int bar_maximum = 0;
    };
    std::vector<Seen> seen;
    QProgressBar* bar = w().progress_bar;
    // Each object's save is made to take 100 ms, so that the save lasts the better part of a
    // second on any machine.
    const utils::logger::LineListener slow_objects(
        [&](const utils::logger::Record& record)
        {
            if (record.text != "Saving geometry type")
            {
                return;
            }
            const QCursor* cursor = QApplication::overrideCursor();
            seen.push_back({cursor != nullptr && cursor->shape() == Qt::WaitCursor,
                            w().statusBar()->currentMessage(), bar->maximum()});
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (std::chrono::steady_clock::now() < until)
            {
            }
        });
    dialogs_->paths.push_back(QString::fromStdString((dir_ / "copy.db").string()));
    trigger(w(), "file_save_as");
    ASSERT_EQ(w().project_file(), (dir_ / "copy.db").string());
    ASSERT_GE(seen.size(), 6U);
    for (const Seen& s : seen)
    {
        EXPECT_TRUE(s.busy_cursor);
        EXPECT_EQ(s.message, "Saving 'copy.db'…");
    }
    EXPECT_EQ(seen.front().bar_maximum, 100) << "no bar at first";
    EXPECT_GT(seen.back().bar_maximum, 0);
    EXPECT_NE(seen.back().bar_maximum, 100) << "the bar counts the objects after half a second";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w().statusBar()->currentMessage(), "");
    EXPECT_TRUE(bar_is_empty(*bar));
}

} // namespace
