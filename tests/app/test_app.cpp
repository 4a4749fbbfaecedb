// The application as a person uses it: the sample project of a first run, projects opened,
// saved and saved as, imports through the File menu and their forms, refusals shown in an
// error box, and the program's own start-up.
#include "tavik/app/project.h"
#include "tavik/app/hubmenus.h"
#include "tavik/app/sample.h"
#include "tavik/app/window.h"
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/slabreel.h"
#include "tavik/gopoint/point.h"
#include "tavik/gui/objtree.h"
#include "tavik/gosurvey/impt/layoutload.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/impt/trisinput.h"
#include "tavik/goline/impt/polyinput.h"
#include "tavik/dialogs/config_dialog.h"
#include "tavik/dialogs/storeas.h"
#include "tavik/gui/dialogs.h"
#include "tavik/plugins/taskjournal.h"
#include "tavik/utils/projvault.h"
#include "tavik/widgets/list2table.h"
#include "tavik/widgets/projects/projsetup.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sqlite_array.h"
#include "readers_support.h"
#include "test_support.h"
#include "widgets/qt_app.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QStatusBar>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace tavik;
using app::window::AppWindow;
using gui::dialogs::DialogCall;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using tavik::test::TempDir;

namespace
{

// Folder of the import files; the tests append names such as "/line_two_parts.pl".
const std::string k_data = TAVIK_TEST_DATA;

// Lists name and kind in the iteration order of object_data, so comparing two results checks the
// order of the objects as well as their content.
std::vector<std::pair<std::string, std::string>> kinds_of(const AppWindow& w)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, dob] : w.treebase->object_data)
    {
        out.emplace_back(name, dob->geometry_type());
    }
    return out;
}

// Triggers the menu entry `name` of `w`; a missing entry fails the test.
void trigger(AppWindow& w, const QString& name)
{
    QAction* a = w.action(name);
    if (a == nullptr)
    {
        // This failure is not fatal, so the caller goes on after it; a caller that needs the
        // opened form has to check for it.
        ADD_FAILURE() << "no menu entry " << name.toStdString();
        return;
    }
    a->trigger();
}

// Gives each test its own directory and a freshly written sample project, so a test may edit, save
// or replace the file without affecting another.
class AppTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Widgets need a running QApplication, so this comes before a test body can build a
        // window.
        test::qt_app();
        // Registered before the sample is written, since projects are stored through SQLite and
        // the arrays in them go through this codec.
        utils::sqlite_array::register_codec();
        sample_ = (dir_ / "sample.db").string();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a sample
        // that was not written.
        ASSERT_TRUE(app::sample::write_sample_project(sample_));
    }

    // Triggers the File menu entry `name`, fills the import form it opened and presses OK.
    template <class Form>
    void import_through_menu(AppWindow& w, const QString& action, const std::string& fn,
                             const QString& name)
    {
        trigger(w, action);
        // The form is found as a child of the window by its type. A form of the same type left
        // over from an earlier import could be found instead, which the flush at the end prevents
        // for closed forms.
        auto* form = w.findChild<Form*>();
        // ASSERT leaves only this helper; the calling test continues with its next statement.
        ASSERT_NE(form, nullptr);
        form->input->lineedit->edit->setText(QString::fromStdString(fn));
        form->object_name->edit->setText(name);
        QPushButton* ok = nullptr;
        for (QPushButton* b : form->template findChildren<QPushButton*>())
        {
            // A button's text may carry a mnemonic mark, as in "&OK"; it is removed from the
            // returned copy, and the button keeps its text.
            if (b->text().remove('&') == "OK")
            {
                ok = b;
            }
        }
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Deletions requested with deleteLater wait for an event loop, which is not running here.
        // Sending them now destroys a form that closed itself, so a later findChild does not
        // return it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Holds the files a test makes, the sample project among them.
    TempDir dir_;
    std::string sample_;
};

} // namespace

TEST_F(AppTest, SampleProjectHoldsEveryKindAndIsWrittenOnce)
{
    // SetUp has already written this file, so a second write must report false instead of
    // replacing it.
    EXPECT_FALSE(app::sample::write_sample_project(sample_));
    AppWindow w;
    w.open_project(sample_);
    // Compares the sequence too: the expected list is in the order the tree holds the objects.
    EXPECT_EQ(kinds_of(w),
              (std::vector<std::pair<std::string, std::string>>{{"sample_cube", "Cube"},
                                                                {"top_horizon", "Tsurface"},
                                                                {"top_horizon_grid", "Gsurface"},
                                                                {"base_horizon", "Gsurface"},
                                                                {"fault_points", "Point"},
                                                                {"well_path", "Line"},
                                                                {"well_labels", "Label"},
                                                                {"survey_box", "Line"},
                                                                {"survey_box_label", "Label"}}));
    // Fatal, because the next line goes through the pointer.
    ASSERT_NE(w.treebase->survey, nullptr);
    EXPECT_EQ(w.treebase->survey->name(), "sample_survey");
    const auto cube =
        std::dynamic_pointer_cast<gocube::cube::Cube>(w.treebase->object("sample_cube"));
    EXPECT_EQ(cube->array3d().shape(), (Shape{51, 51, 51}));
    // The title carries the file name alone, without its directory.
    EXPECT_EQ(w.windowTitle(), "tavik - sample.db");
}

// The tree's rows go and come in one turn of the event loop: what the viewer does about them
// later never reads a row that is gone.
TEST_F(AppTest, OpenThenNewInOneTurnOfTheEventLoop)
{
    AppWindow w;
    w.open_project(sample_);
    // No events are processed between the two calls, so work that opening the sample queued is
    // still pending when its rows disappear.
    w.new_project((dir_ / "new.db").string());
    // Runs that pending work against the emptied tree; a row still referred to would be touched
    // here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.treebase->object_data.empty());
}

TEST_F(AppTest, MissingProjectIsRefusedWithoutMakingAFile)
{
    AppWindow w;
    const std::string missing = (dir_ / "missing.db").string();
    // A try block is used instead of EXPECT_THROW because the whole message is compared, path
    // included.
    try
    {
        w.open_project(missing);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const OSError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "cannot open project '" + missing + "': No such file or directory");
    }
    // SQLite creates a missing file by default when it opens one, so the refusal has to come
    // before that can happen.
    EXPECT_FALSE(std::filesystem::exists(missing));
    // The failed opening leaves the window without a project, not with the missing path as its
    // own.
    EXPECT_TRUE(w.project_file().empty());
}

TEST_F(AppTest, ImportsThroughTheMenuSurviveSaveAndReopen)
{
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    AppWindow w;
    w.open_project(sample_);
    // The object gets the name typed into the form, here "fault_a", not the name of the file.
    import_through_menu<gotsurf::impt::trisinput::Dialog>(
        w, "import_tsurf", k_data + "/surface_triangle.ts", "fault_a");
    // With the name left empty the object is named after the file without its extension:
    // line_two_parts.pl gives "line_two_parts", which is looked up below.
    import_through_menu<goline::impt::polyinput::Dialog>(w, "import_pline",
                                                         k_data + "/line_two_parts.pl", "");
    EXPECT_EQ(w.treebase->object("fault_a")->geometry_type(), "Tsurface");
    EXPECT_EQ(w.treebase->object("line_two_parts")->geometry_type(), "Line");
    // The second window reads the file, not the first window's tree, so the imports must be saved
    // before it opens.
    trigger(w, "file_save");

    // The first window still holds the project: the second one is told so and opens it
    // read-only.
    dialogs->items.push_back("Open read-only");
    // The answer is queued before the window asks, since the scripted provider replies while
    // open_project is still running.
    AppWindow again;
    again.open_project(sample_);
    EXPECT_EQ(again.windowTitle(), "tavik - sample.db [read-only]");
    // The 9 objects of the sample plus the 2 imported ones.
    EXPECT_EQ(again.treebase->object_data.size(), 11U);
    EXPECT_TRUE(again.treebase->object("fault_a")->prop.contains("Z"));
    EXPECT_TRUE(again.treebase->object("line_two_parts")->prop.contains("Amp"));

    // Save as: every object reaches the new file, which becomes the open project.
    const std::string copy = (dir_ / "copy.db").string();
    // The path is queued for the file dialog that the menu entry opens.
    dialogs->paths.push_back(QString::fromStdString(copy));
    trigger(again, "file_save_as");
    EXPECT_EQ(again.project_file(), copy);
    // The read-only mark is gone: the window now works on the new file.
    EXPECT_EQ(again.windowTitle(), "tavik - copy.db");
    // The window that saved the copy holds it in turn, so a third window meets the same question.
    dialogs->items.push_back("Open read-only");
    AppWindow third;
    third.open_project(copy);
    EXPECT_EQ(kinds_of(third), kinds_of(again));
    EXPECT_EQ(third.treebase->survey->name(), "sample_survey");
    // The three dialogs are the read-only question, the save dialog and the second read-only
    // question, so the imports and the plain save asked nothing. The size is tested first so that
    // calls[1] is read only when it exists.
    EXPECT_TRUE(dialogs->calls.size() == 3 &&
                dialogs->calls[1].kind == gui::dialogs::DialogKind::save_file);
}

TEST_F(AppTest, FailedImportIsShownNamingFileAndLine)
{
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    const std::string bad = (dir_ / "bad.ts").string();
    // The bad value stands in the second line, which is the line number the message must give.
    test::write_bytes(bad, "GOCAD TSurf 1\nVRTX 1 0 0 zz\nEND\n");
    AppWindow w;
    import_through_menu<gotsurf::impt::trisinput::Dialog>(w, "import_tsurf", bad, "bad");
    // As every form's failure: in the status bar, the form left open.
    EXPECT_TRUE(dialogs->calls.empty());
    // The form can still be found after the helper's flush because the failed import did not close
    // it.
    auto* form = w.findChild<gotsurf::impt::trisinput::Dialog*>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(w.statusBar()->currentMessage().toStdString(),
              form->windowTitle().toStdString() + ": cannot read '" + bad +
                  "': line 2: could not convert string to float: 'zz'");
    // A file that fails part of the way leaves no object behind.
    EXPECT_TRUE(w.treebase->object_data.empty());
}

// Presses OK on the form of type Form that the last menu entry opened.
template <class Form>
void press_ok(AppWindow& w)
{
    // Unlike import_through_menu, this expects a form already open and filled in by the caller.
    auto* form = w.findChild<Form*>();
    ASSERT_NE(form, nullptr);
    for (QPushButton* b : form->template findChildren<QPushButton*>())
    {
        if (b->text().remove('&') == "OK")
        {
            QTest::mouseClick(b, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Returns at once because the flush may have destroyed the form, and with it the
            // remaining buttons in the list.
            return;
        }
    }
    ADD_FAILURE() << "no OK button";
}

TEST_F(AppTest, SaveObjectNeverWritesTheOpenProjectAndKeepsExistingFiles)
{
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    AppWindow w;
    w.open_project(sample_);
    const std::string out = (dir_ / "well.db").string();
    trigger(w, "file_save_object");
    auto* form = w.findChild<dialogs::storeas::Dialog*>();
    ASSERT_NE(form, nullptr);
    form->grabob->lineedit->edit->setText("well_path");
    form->output->lineedit->edit->setText(QString::fromStdString(out));
    press_ok<dialogs::storeas::Dialog>(w);
    // Reads the file through its own connection, to show that it holds the one chosen object and
    // not the whole project.
    utils::projvault::ProjVault written(out);
    EXPECT_EQ(written.load_geom_all(),
              (std::vector<std::pair<std::string, std::string>>{{"well_path", "Line"}}));

    // The open project is never the target; an existing file is kept unless the user agrees.
    try
    {
        // Calls the worker directly, since the exception itself is what is checked here.
        w.save_object("fault_points", sample_);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const ValueError& e)
    {
        EXPECT_EQ(std::string(e.what()), "cannot save object 'fault_points' into '" + sample_ +
                                             "': it is the open project file");
    }
    // An existing file is replaced only when the user chooses to.
    const std::string before = test::read_bytes(out);
    // No answer is queued, so the question counts as dismissed and the result is false.
    EXPECT_FALSE(w.save_object("fault_points", out));
    EXPECT_EQ(test::read_bytes(out), before);
    // One question so far, the one about the existing file: naming the open project was refused
    // without asking.
    ASSERT_EQ(dialogs->calls.size(), 1U);
    EXPECT_EQ(dialogs->calls[0].kind, gui::dialogs::DialogKind::question);
    dialogs->items.push_back("Replace the file");
    EXPECT_TRUE(w.save_object("fault_points", out));
    utils::projvault::ProjVault replaced(out);
    // The new file holds only "fault_points", so the earlier "well_path" was replaced and not
    // added to.
    EXPECT_EQ(replaced.load_geom_all(),
              (std::vector<std::pair<std::string, std::string>>{{"fault_points", "Point"}}));

    // Replacing never removes first: a project another program holds stays whole, and a
    // symbolic link keeps naming the file, which gets the object.
    const std::string other = (dir_ / "other.db").string();
    ASSERT_TRUE(app::sample::write_sample_project(other));
    const std::string other_bytes = test::read_bytes(other);
    {
        // Holds the project until the end of this block, in the way another program would.
        auto holder = app::project::open_store(other);
        dialogs->items.push_back("Replace the file");
        // The user agrees to the replacement and it still fails, so the consent does not override
        // the holder.
        EXPECT_THROW(w.save_object("fault_points", other), OSError);
    }
    // Compared byte for byte once the holder has let go, so even a partial write would show.
    EXPECT_EQ(test::read_bytes(other), other_bytes);
    const std::filesystem::path link = dir_ / "link.db";
    std::filesystem::create_symlink(other, link);
    dialogs->items.push_back("Replace the file");
    EXPECT_TRUE(w.save_object("well_path", link.string()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Read through the real path, not the link: the nine sample objects have given way to the one
    // saved through the link.
    EXPECT_EQ(utils::projvault::ProjVault(other).load_geom_all(),
              (std::vector<std::pair<std::string, std::string>>{{"well_path", "Line"}}));
}

TEST_F(AppTest, ProcessLogDockAndWorkingDirectoryFromProjectSettings)
{
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    AppWindow w;
    auto* journal = w.findChild<plugins::taskjournal::TaskJournal*>();
    ASSERT_NE(journal, nullptr);
    // The journal sits directly inside a dock, so its parent widget is the dock itself.
    EXPECT_NE(qobject_cast<QDockWidget*>(journal->parentWidget()), nullptr);

    // The working directory belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const QString before = QDir::currentPath();
    trigger(w, "file_settings");
    auto* form = w.findChild<widgets::projects::projsetup::ProjectConfig*>();
    ASSERT_NE(form, nullptr);
    form->setdir->lineedit->edit->setText(QString::fromStdString(dir_.path().string()));
    press_ok<widgets::projects::projsetup::ProjectConfig>(w);
    // The temporary path may run through a symbolic link, which the current path does not show, so
    // its resolved form is compared.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir_.path()));
    QDir::setCurrent(before);
}

TEST_F(AppTest, CubeMenuOpensThePlayerAndTheInformationTablesOfTheChosenCube)
{
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    AppWindow w;
    w.open_project(sample_);
    // Nothing chosen: the tree offers the cubes, the user cancels.
    trigger(w, "cube_table_index");
    // Two dialogs: the choice of cubes, which gets no answer, and then the message that a cube has
    // to be chosen.
    ASSERT_EQ(dialogs->calls.size(), 2U);
    EXPECT_EQ(dialogs->offered.at(0), QStringList{"sample_cube"});
    EXPECT_EQ(dialogs->calls[1].text, "choose a cube in the object tree first");
    // Emptied so that the counts below cover only what happens once a cube is selected.
    dialogs->calls.clear();
    w.treebase->select("sample_cube");
    // Four entries but three tables: the last one shows a message instead, which is the single
    // dialog counted below.
    for (const char* name :
         {"cube_table_index", "cube_table_corners", "cube_table_survey", "cube_table_parms"})
    {
        trigger(w, name);
    }
    QStringList titles;
    for (auto* table : w.findChildren<widgets::list2table::TableWindow*>())
    {
        titles << table->windowTitle();
    }
    // Sorted so that the check does not depend on the order in which the windows are found.
    titles.sort();
    EXPECT_EQ(titles.join("; ").toStdString(),
              "Cube corner coordinate; Cube physical index; Survey geometry");
    // A project keeps no binary cube parameters: only a cube read from a cube file has them.
    ASSERT_EQ(dialogs->calls.size(), 1U);
    EXPECT_EQ(dialogs->calls[0].text.toStdString(),
              "cube 'sample_cube' was not loaded from a binary cube file");
    trigger(w, "cube_section_player");
    EXPECT_NE(w.findChild<gocube::slabreel::SlabReel*>(), nullptr);
    // Still the one message from before: with a cube selected, the player opens without asking
    // which one to use.
    EXPECT_EQ(dialogs->calls.size(), 1U);
}

TEST_F(AppTest, ImportedOrNewSurveyBecomesTheTreesSurveyWithItsOutline)
{
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    AppWindow w;
    w.open_project(sample_);
    import_through_menu<gosurvey::impt::layoutload::Dialog>(w, "survey_import_sgmt",
                                                            k_data + "/survey_north.sgmt", "");
    // The text after the macro is evaluated only on failure, when calls holds at least one entry,
    // so reading calls[0] is valid.
    ASSERT_TRUE(dialogs->calls.empty()) << dialogs->calls[0].text.toStdString();
    EXPECT_EQ(w.treebase->survey->name(), "survey_north");
    // Compares pointers: objects loaded before the import must share the tree's new survey, not
    // keep the old one or a copy.
    EXPECT_EQ(w.treebase->object("fault_points")->survey, w.treebase->survey);
    EXPECT_EQ(w.treebase->object("survey_box")->survey, w.treebase->survey);
    EXPECT_EQ(w.treebase->object_data.size(), 9U); // the earlier outline was replaced

    // Three corner points (0, 0), (0, 1000) and (500, 0), then the ranges 1 to 21 and 1 to 41. The
    // second corner therefore gets ILNO 1 and XLNO 41, the third ILNO 21 and XLNO 1.
    w.new_survey("small", 0, 0, 0, 1000, 500, 0, 1, 21, 1, 41);
    EXPECT_EQ(w.treebase->survey->name(), "small");
    const DictSgmt& g = w.treebase->survey->geometry();
    // Converted to double so that whole numbers and coordinates can be compared in one list.
    EXPECT_EQ(std::vector<double>({double(g.P2_ILNO), double(g.P2_XLNO), g.P2_CRSY}),
              std::vector<double>({1, 41, 1000}));
    EXPECT_EQ(std::vector<double>({double(g.P3_ILNO), double(g.P3_XLNO), g.P3_CRSX}),
              std::vector<double>({21, 1, 500}));
}

TEST_F(AppTest, EveryHubOpenerHasAMenuEntryThatOpensItsForm)
{
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    AppWindow w;
    w.open_project(sample_);
    // Gives the entries that act on the chosen object one to act on.
    w.treebase->select("fault_points");
    // Made before the loop so that it collects what is logged while the entries are triggered.
    utils::logger::CaptureSink sink;
    for (const app::hubmenus::HubEntry& e : app::hubmenus::main_entries())
    {
        QAction* a = w.action(e.name);
        ASSERT_NE(a, nullptr) << e.name;
        // A form may be a window of its own or a dialog under the main window, so both are
        // counted. One that is both counts twice, which does no harm because only growth is
        // tested. The count is taken anew for each entry because earlier forms stay open.
        const auto before =
            QApplication::topLevelWidgets().size() + w.findChildren<QDialog*>().size();
        a->trigger();
        const auto after =
            QApplication::topLevelWidgets().size() + w.findChildren<QDialog*>().size();
        EXPECT_GT(after, before) << e.name << " opened nothing";
    }
    // An entry can open its form and still log an error, which the count alone would not show.
    EXPECT_TRUE(sink.texts(utils::logger::Level::error).empty())
        << ::testing::PrintToString(sink.texts(utils::logger::Level::error));
}

TEST_F(AppTest, ContextMenuOffersTheKindsCommandsForTheRightClickedObject)
{
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    AppWindow w;
    w.open_project(sample_);
    auto names = [](QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
        {
            out << a->objectName();
        }
        return out.join(" ").toStdString();
    };
    // The menu returned belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> cube(w.context_menu("sample_cube"));
    std::unique_ptr<QMenu> points(w.context_menu("fault_points"));
    ASSERT_TRUE(cube && points);
    // The cube's menu is the common one with the section player in front. The position matters
    // further down, where actions().at(0) is the player for the cube and the style editor for the
    // label.
    EXPECT_EQ(names(cube.get()),
              "rc_section_player rc_style rc_colorbar rc_rename rc_copy rc_remove rc_property "
              "rc_frame");
    EXPECT_EQ(names(points.get()),
              "rc_style rc_colorbar rc_rename rc_copy rc_remove rc_property rc_frame");
    std::unique_ptr<QMenu> labels(w.context_menu("well_labels"));
    EXPECT_EQ(names(labels.get()), names(points.get()));

    // The label's style editor runs on its two pages.
    int pages = -1;
    // The hook takes the place of the dialog's modal loop, which would wait for a user. It counts
    // the pages and returns at once, and the hook that was set before is kept to be put back.
    const auto previous = dialogs::config_dialog::ConfigDialog::set_exec_hook(
        [&pages](dialogs::config_dialog::ConfigDialog& d)
        {
            pages = static_cast<int>(d.findChildren<dialogs::config_dialog::ConfigPage*>().size());
            return 0;
        });
    w.treebase->select("well_labels");
    // Stands in for a real right click, which would record the item under the cursor.
    w.treebase->itemRightClicked = w.treebase->currentItem();
    labels->actions().at(0)->trigger();
    // Put back before anything else runs, because the hook refers to the local variable pages.
    dialogs::config_dialog::ConfigDialog::set_exec_hook(previous);
    EXPECT_EQ(pages, 2);
    // A name that is not in the tree gets no menu at all.
    EXPECT_EQ(w.context_menu("nothing"), nullptr);

    // The player opened from the cube's menu plays that cube.
    w.treebase->select("sample_cube");
    w.treebase->itemRightClicked = w.treebase->currentItem();
    cube->actions().at(0)->trigger();
    auto* player = w.findChild<gocube::slabreel::SlabReel*>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->le_cube->text(), "sample_cube");
}

TEST_F(AppTest, ProgramPrintsHelpRefusesMissingProjectAndQuitsByItself)
{
    // The program runs as a separate process, so what is checked is its exit status and its
    // output.
    const std::string tavik = test::k_child_env + TAVIK_BIN_DIR + "/tavik";
    const auto help = test::run_command(tavik + " --help");
    EXPECT_EQ(help.status, 0);
    // A search from the end limited to position 0 finds the text only at the very start of the
    // output.
    EXPECT_EQ(help.output.rfind("Usage: tavik", 0), 0U) << help.output;
    const std::string missing = (dir_ / "none.db").string();
    // With a display, the refusal is also shown in a message box, which --quit-after closes.
    const auto refused = test::run_command(tavik + " '" + missing + "' --quit-after 200");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(
        refused.output.find("cannot open project '" + missing + "': No such file or directory"),
        std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));
    const std::string first = (dir_ / "first.db").string();
    const char* display = std::getenv("DISPLAY");
    // Without a display Qt could not open a window, so the offscreen platform is asked for; with
    // one, the setting is left alone.
    const std::string platform = display ? "" : "QT_QPA_PLATFORM=offscreen ";
    const auto run =
        test::run_command(platform + tavik + " --sample '" + first + "' --quit-after 200");
    EXPECT_EQ(run.status, 0) << run.output;
    // The file did not exist before, so the 9 objects show that --sample wrote the project and
    // then opened it.
    EXPECT_NE(run.output.find("Opened project: " + first + " (9 objects)"), std::string::npos);

    // A project named on the command line is read while the window is made.
    const auto again = test::run_command(platform + tavik + " '" + first + "' --quit-after 200");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("Opened project: " + first + " (9 objects)"), std::string::npos);
    const std::string other = (dir_ / "other.db").string();
    // The file exists but holds plain text, so the refusal has to come from its content and not
    // from a missing path.
    test::write_bytes(other, "not a project");
    const auto foreign = test::run_command(tavik + " '" + other + "' --quit-after 200");
    EXPECT_EQ(foreign.status, 1) << foreign.output;
    EXPECT_NE(foreign.output.find("is not a tavik project"), std::string::npos) << foreign.output;
}

// The window knows when the project differs from its file, whatever the edit, and marks it
// with "*"; a save, and only a save (or reopening), makes it match again.
TEST_F(AppTest, EveryKindOfEditMarksTheProjectModifiedUntilSaved)
{
    using gopoint::point::Point;
    // One way of changing the project, with a label that SCOPED_TRACE adds to a failure inside the
    // loop.
    struct Case
    {
        const char* what;
        std::function<void(AppWindow&)> edit;
    };
    const std::vector<Case> cases{
        {"rename",
         [](AppWindow& w)
         {
             w.treebase->rename_object("fault_points", "faults");
         }},
        {"remove",
         [](AppWindow& w)
         {
             w.treebase->remove_object_worker("well_labels");
         }},
        {"add",
         [](AppWindow& w)
         {
             w.treebase->add_object(std::make_shared<Point>("new"));
         }},
        {"move",
         [](AppWindow& w)
         {
             // The object is changed directly, without a call on the tree, and the window must
             // still notice.
             std::dynamic_pointer_cast<Point>(w.treebase->object("fault_points"))
                 ->translate_xyz(0, 0, 5);
         }},
        {"restyle",
         [](AppWindow& w)
         {
             // Only a style field changes here, so the project differs from its file by more than
             // coordinates and names.
             std::dynamic_pointer_cast<Point>(w.treebase->object("fault_points"))
                 ->atom_style.size += 1;
         }},
        {"compute a property",
         [](AppWindow& w)
         {
             w.treebase->create_property_value("sample_cube", "flat", 2.0);
         }},
        {"remove a property",
         [](AppWindow& w)
         {
             // Takes whichever property comes first, so the case needs fault_points to have at
             // least one.
             const auto& prop = w.treebase->object("fault_points")->prop;
             w.treebase->remove_property("fault_points",
                                         QString::fromStdString(prop.begin()->first));
         }},
        {"section number",
         [](AppWindow& w)
         {
             w.treebase->update_cube_secno("sample_cube", "iline", 7);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / "edited.db").string();
        // Every case uses the same path, and write_sample_project returns false for a file that
        // exists.
        std::filesystem::remove(path);
        ASSERT_TRUE(app::sample::write_sample_project(path));
        // Made inside the loop so that it is gone before the next case removes and opens the same
        // file. No scripted answers are set up here for a question about a project still held.
        AppWindow w;
        w.open_project(path);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(100); // the viewer draws what the tree shows: no edit of the project
        // Checked before the edit, so that a mark caused by opening or drawing is not taken for
        // the edit's effect.
        EXPECT_FALSE(w.is_modified());
        c.edit(w);
        EXPECT_TRUE(w.is_modified());
        // The title may follow a little later than is_modified, so it is polled while events are
        // processed.
        QTRY_COMPARE(w.windowTitle(), QString("tavik - edited.db*"));
        trigger(w, "file_save");
        EXPECT_FALSE(w.is_modified());
        QTRY_COMPARE(w.windowTitle(), QString("tavik - edited.db"));
    }
}

// Exit, the window's close button, New and Open ask before unsaved work is lost; "Cancel" (or
// dismissing the question) keeps everything, "Save" saves first.
TEST_F(AppTest, UnsavedWorkIsAskedAboutBeforeItIsLost)
{
    auto dialogs = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scoped(dialogs);
    AppWindow w;
    w.open_project(sample_);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    trigger(w, "file_exit"); // nothing to lose: no question
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs->calls.empty());
    // Exit only hid the window; the object is still here and can be shown again with its project.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    w.treebase->rename_object("fault_points", "faults");
    const QStringList answers{"Save", "Discard", "Cancel"};
    // The first question gets an explicit "Cancel"; the ones from close, Open and New below find
    // no answer and count as dismissed.
    dialogs->items.push_back("Cancel");
    trigger(w, "file_exit");
    ASSERT_EQ(dialogs->offered.size(), 1U);
    EXPECT_EQ(dialogs->offered[0], answers);
    EXPECT_EQ(dialogs->calls[0].text.toStdString(),
              "The project sample.db has changes that are not saved.");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.treebase->object_data.contains("faults"));

    // close returns false when the window refuses to go.
    EXPECT_FALSE(w.close()) << "the close button, question dismissed";
    EXPECT_TRUE(w.isVisible());
    trigger(w, "file_open");
    trigger(w, "file_new");
    // One question each for exit, close, open and new.
    ASSERT_EQ(dialogs->offered.size(), 4U);
    // Open and New would ask for a file next, so finding only questions shows that they stopped at
    // the unsaved work.
    for (const DialogCall& call : dialogs->calls)
    {
        EXPECT_EQ(call.kind, gui::dialogs::DialogKind::question) << "no file was asked for";
    }
    EXPECT_TRUE(w.treebase->object_data.contains("faults"));

    // "Save" saves, then the window goes; the rename is in the file.
    dialogs->items.push_back("Save");
    w.activateWindow();
    trigger(w, "file_exit");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.action("file_exit")->shortcut(), QKeySequence("Ctrl+Q"));
    // Loads the file into a separate tree, read-only because the hidden window still exists, so
    // the check does not rely on that window's memory.
    gui::objtree::ObjectTree reopened;
    app::project::load_into_tree(app::project::open_store(sample_, app::project::Access::read_only),
                                 reopened);
    EXPECT_TRUE(reopened.object_data.contains("faults"));
    // The old name must be gone as well, or the save would have added the renamed object beside
    // the original.
    EXPECT_FALSE(reopened.object_data.contains("fault_points"));
}
