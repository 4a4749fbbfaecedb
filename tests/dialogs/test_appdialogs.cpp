// The project settings and save-object forms: their rows, what Apply, OK and Cancel send, the
// error box of a missing directory, and the programs that show them alone.
#include "test_support.h"
#include "widgets/qt_app.h"

#include "tavik/dialogs/storeas.h"
#include "tavik/gopoint/point.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/misc.h"
#include "tavik/widgets/projects/projsetup.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace tavik;
using gui::dialogs::DialogKind;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using widgets::projects::projsetup::ProjectConfig;

/// The bar's button `caption` of `form`.
QPushButton* button(QWidget& form, const QString& caption)
{
    // The search covers the form's whole widget tree, so buttons inside the rows are visited too.
    // Only the exact caption picks out the one wanted, and the first match wins.
    for (QPushButton* b : form.findChildren<QPushButton*>())
    {
        if (b->text() == caption)
        {
            return b;
        }
    }
    // ADD_FAILURE marks the test as failed but does not leave it, and the fatal assertions cannot
    // be used in a function that returns a value. The null below therefore still reaches the
    // caller.
    ADD_FAILURE() << "no button " << caption.toStdString();
    return nullptr;
}

// Runs each test with a scripted dialog provider in place, so the error and help boxes raised by
// the form end up in `scripted->calls`, where the tests count them and read their texts.
class ProjectSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed, so this comes
        // before any test body makes a form.
        test::qt_app();
        scripted = std::make_shared<ScriptedDialogProvider>();
        scope = std::make_unique<ScopedProvider>(scripted);
    }

    /// Types `text` into the row and presses `caption`; returns the directories announced.
    QStringList press(ProjectConfig& form, const QString& text, const QString& caption)
    {
        // The spy lives for one press only, so the returned list holds nothing from earlier
        // presses, even when the same form is pressed several times.
        QSignalSpy spy(&form, &ProjectConfig::sigWorkDirChanged);
        form.setdir->lineedit->edit->setText(text);
        QTest::mouseClick(button(form, caption), Qt::LeftButton);
        QStringList sent;
        for (const auto& args : spy)
        {
            sent << args.at(0).toString();
        }
        return sent;
    }

    // Counts the critical boxes since the start of the test, not since the last call, so tests
    // compare against running totals. Other kinds of call are skipped, while the wording of each
    // critical box is checked on the way.
    int error_boxes() const
    {
        int n = 0;
        for (const auto& call : scripted->calls)
        {
            if (call.kind == DialogKind::critical)
            {
                EXPECT_EQ(call.caption, "Error");
                EXPECT_EQ(call.text, "The working directory does not exist. Please reset.");
                ++n;
            }
        }
        return n;
    }

    // A directory that exists on disk, for the tests in which a changed row has to be accepted.
    // Names below it that were not created serve as missing ones.
    test::TempDir dir;
    std::shared_ptr<ScriptedDialogProvider> scripted;
    // Declared after `scripted` and so destroyed before it: the scope ends while the fixture still
    // holds the provider.
    std::unique_ptr<ScopedProvider> scope;
};

TEST_F(ProjectSettingsTest, NewFormShowsTheCurrentDirectoryOnTheBasicPage)
{
    ProjectConfig form;
    EXPECT_EQ(form.windowTitle(), "Project settings");
    EXPECT_EQ(form.setdir->lineedit->label->text(), "Working directory");
    EXPECT_EQ(form.setdir->lineedit->edit->text(), QDir::currentPath());
    auto* tabs = form.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // Fatal, because `widget(1)` below is null when there is no second page.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Basic");
    EXPECT_EQ(tabs->tabText(1), "Advanced Settings");
    EXPECT_EQ(tabs->currentIndex(), 0);
    const QList<QGroupBox*> todo = tabs->widget(1)->findChildren<QGroupBox*>();
    ASSERT_EQ(todo.size(), 2);
    for (const QGroupBox* group : todo)
    {
        EXPECT_EQ(group->title(), "TODO");
        // A layout would also count as a child object, so this demands group boxes without even an
        // empty layout in them.
        EXPECT_TRUE(group->children().isEmpty());
    }
}

// The row counts as unchanged against the directory it showed at construction, so a form that
// never had `load_state` called already has something to compare with.
TEST_F(ProjectSettingsTest, UnchangedRowAnnouncesNothingEvenBeforeLoadState)
{
    ProjectConfig form;
    EXPECT_TRUE(press(form, QDir::currentPath(), "Apply").isEmpty());
    const QString other = QString::fromStdString(dir.path().string());
    EXPECT_EQ(press(form, other, "Apply"), QStringList{other});
    EXPECT_EQ(error_boxes(), 0);
}

// Follows the remembered directory through a series of presses. Only `load_state` with a value
// moves `workdirOld`; Apply compares with it and leaves it alone.
TEST_F(ProjectSettingsTest, LoadStateRemembersAndEveryApplyOfAChangeAnnouncesIt)
{
    ProjectConfig form;
    const QString loaded = QString::fromStdString(dir.path().string());
    // No argument and an explicit nullopt mean the same here: the row keeps the current directory.
    form.load_state();
    form.load_state(std::nullopt);
    EXPECT_EQ(form.setdir->lineedit->edit->text(), QDir::currentPath());
    form.load_state(loaded);
    EXPECT_EQ(form.setdir->lineedit->edit->text(), loaded);
    EXPECT_EQ(form.workdirOld, loaded);

    EXPECT_TRUE(press(form, loaded, "Apply").isEmpty());
    // The comparison is between texts, not between resolved directories, so a trailing slash is
    // enough to count as a change.
    EXPECT_EQ(press(form, loaded + "/", "Apply"), QStringList{loaded + "/"});
    // The second press with the same text is announced again, because the first one did not store
    // it in `workdirOld`.
    EXPECT_EQ(press(form, loaded + "/", "Apply"), QStringList{loaded + "/"});
    EXPECT_EQ(press(form, "/", "Apply"), QStringList{"/"});
    EXPECT_EQ(form.workdirOld, loaded);
    EXPECT_EQ(error_boxes(), 0);
}

// Covers three kinds of bad text: a path that does not exist, an empty row and a path that names a
// regular file.
TEST_F(ProjectSettingsTest, MissingDirectoryShowsTheErrorBoxAndAnnouncesNothing)
{
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // its path is tried.
    std::ofstream(dir / "file.txt") << "x";
    const QString missing = QString::fromStdString((dir / "gone").string());
    ProjectConfig form;
    // The remembered directory is itself the missing one, so the next press has an unchanged row.
    // It still has to raise the error box, which means that being unchanged does not excuse a
    // directory from the existence check.
    form.load_state(missing);
    form.show();
    EXPECT_TRUE(press(form, missing, "Apply").isEmpty());
    for (const QString& text : {QString(), QString::fromStdString((dir / "file.txt").string())})
    {
        EXPECT_TRUE(press(form, text, "Apply").isEmpty());
    }
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.setdir->lineedit->edit->text(),
              QString::fromStdString((dir / "file.txt").string()));
    // One box for the missing path and two from the loop make 3. The row keeps the last rejected
    // text, so the user can correct it.
    EXPECT_EQ(error_boxes(), 3);
    // OK closes the form even though the directory was refused; it shows the box, the fourth, and
    // announces nothing.
    EXPECT_TRUE(press(form, missing, "OK").isEmpty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(error_boxes(), 4);
}

TEST_F(ProjectSettingsTest, CancelNeverAnnouncesAndHelpShowsTheTemplatesTexts)
{
    ProjectConfig form;
    form.show();
    // The row holds a valid directory that differs from the remembered one, so Apply would
    // announce it. Only the choice of Cancel keeps the list empty.
    EXPECT_TRUE(press(form, "/", "Cancel").isEmpty());
    EXPECT_FALSE(form.isVisible());
    QTest::mouseClick(button(form, "Help"), Qt::LeftButton);
    // A total of one call also shows that Cancel raised no box before Help was pressed.
    ASSERT_EQ(scripted->calls.size(), 1U);
    EXPECT_EQ(scripted->calls[0].caption, "How to use");
    EXPECT_EQ(scripted->calls[0].text, "Sorry no help is available");
}

// Supplies only the Qt application. A test here that opens a file or help box has to install its
// own provider first.
class SaveObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }
};

TEST_F(SaveObjectTest, FormHasObjectRowFileRowAndBar)
{
    gui::objtree::ObjectTree tree;
    auto* form = new dialogs::storeas::Dialog(&tree);
    EXPECT_EQ(form->windowTitle(), "Save object");
    EXPECT_EQ(form->treebase, &tree);
    // The layout holds the object row, the file row and the button bar, in that order. The check
    // is fatal because `itemAt` returns null past the end.
    ASSERT_EQ(form->layout()->count(), 3);
    EXPECT_EQ(form->layout()->itemAt(0)->widget(), form->grabob);
    EXPECT_EQ(form->layout()->itemAt(1)->widget(), form->output);
    EXPECT_EQ(form->grabob->lineedit->label->text(), "Object");
    EXPECT_EQ(form->output->lineedit->label->text(), "File");
    EXPECT_TRUE(form->grabob->lineedit->edit->text().isEmpty());
    EXPECT_TRUE(form->output->lineedit->edit->text().isEmpty());
    EXPECT_EQ(form->grabob->findChild<QPushButton*>()->toolTip(), "Grab object from tree");
    EXPECT_EQ(form->output->findChild<QPushButton*>()->toolTip(), "Select file");
}

// The form passes on its texts without judging them: empty rows are sent, and so is an object name
// that nothing has looked up.
TEST_F(SaveObjectTest, ApplyOkAndCancelSendTheRowsAsTheyStand)
{
    dialogs::storeas::Dialog form;
    QSignalSpy spy(&form, &dialogs::storeas::Dialog::sig_start);
    form.show();
    QTest::mouseClick(button(form, "Apply"), Qt::LeftButton);
    form.output->lineedit->edit->setText("/tmp/out.sqlite");
    form.grabob->lineedit->edit->setText("no such object");
    QTest::mouseClick(button(form, "Apply"), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    QTest::mouseClick(button(form, "OK"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // OK has just closed the form, so it is shown again to press Cancel in an open one.
    form.show();
    QTest::mouseClick(button(form, "Cancel"), Qt::LeftButton);
    // Two presses of Apply and one of OK make 3, so Cancel added no signal.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), "");
    EXPECT_EQ(spy.at(0).at(1).toString(), "");
    EXPECT_EQ(spy.at(1).at(0).toString(), "no such object");
    EXPECT_EQ(spy.at(1).at(1).toString(), "/tmp/out.sqlite");
    EXPECT_EQ(spy.at(2).at(0).toString(), "no such object");
}

TEST_F(SaveObjectTest, FileButtonAsksForAFileToWriteAndHelpExplainsTheExtension)
{
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    // The answers are handed out in order, one for each press of the file button. The first fills
    // the row and the second has to leave it as it was.
    scripted->paths = {"/data/horizon.db", ""};
    ScopedProvider scope(scripted);
    dialogs::storeas::Dialog form;
    QPushButton* browse = form.output->findChild<QPushButton*>();
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(form.output->lineedit->edit->text(), "/data/horizon.db");
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(form.output->lineedit->edit->text(), "/data/horizon.db");
    EXPECT_TRUE(form.grabob->lineedit->edit->text().isEmpty());
    ASSERT_EQ(scripted->calls.size(), 2U);
    EXPECT_EQ(scripted->calls[0].kind, DialogKind::save_file);
    EXPECT_EQ(scripted->calls[0].dir, utils::misc::getcwd_or_home());
    EXPECT_EQ(scripted->calls[0].filter, "All files (*)");
    QTest::mouseClick(button(form, "Help"), Qt::LeftButton);
    // The two file dialogs took indexes 0 and 1, so the help box is the third call, at index 2.
    ASSERT_EQ(scripted->calls.size(), 3U);
    EXPECT_EQ(scripted->calls[2].caption, "How to use");
    EXPECT_EQ(scripted->calls[2].text,
              "The recommended filename extension is db (e.g. myobj.db), which is the default "
              "filter at load object. But the filename can have any extension, and you'd switch "
              "the filter to \"All files\".");
}

/// A tree whose grab hands out one object and records the kinds it was asked for.
class GrabTree : public gui::objtree::ObjectTree
{
public:
    // Stands in for the real grab: it notes the kinds requested and returns `given`, which is null
    // until a test sets it.
    std::shared_ptr<gui::objtree::DataObject>
    grab_object(const gui::objtree::GeomKinds& geom) override
    {
        asked = geom;
        return given;
    }
    std::shared_ptr<gui::objtree::DataObject> given;
    gui::objtree::GeomKinds asked;
};

// Pressing the object row's button has to do three things: pass the full list of geometry kinds to
// the tree, keep the object returned, and replace whatever was typed with its name.
TEST_F(SaveObjectTest, GrabAsksForEveryKindAndWritesTheObjectsName)
{
    GrabTree tree;
    // The name contains a space and angle brackets, and the row has to show it unchanged.
    tree.given = std::make_shared<gopoint::point::Point>("wells <2>");
    auto* form = new dialogs::storeas::Dialog(&tree);
    form->grabob->lineedit->edit->setText("typed");
    QTest::mouseClick(form->grabob->findChild<QPushButton*>(), Qt::LeftButton);
    // Comparing shared pointers compares addresses, so the form must hold this very object and not
    // a copy.
    EXPECT_EQ(form->object, tree.given);
    EXPECT_EQ(form->grabob->lineedit->edit->text(), "wells <2>");
    EXPECT_EQ(tree.asked, utils::envars::GEOMETRY_TYPES);
}

// Needs no fixture, since each form is started by its module name and recognised by its window
// title.
TEST(AppDialogPrograms, EachFormRunsAsAProgram)
{
    test::expect_demonstration_shows("tavik.widgets.projects.projsetup", "Project settings");
    test::expect_demonstration_shows("tavik.dialogs.storeas", "Save object");
    test::expect_demonstration_shows("tavik.dialogs.beampick", "Ray casting");
}

} // namespace
