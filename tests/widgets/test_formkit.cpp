// The form template: construction, links to the tree, the button bar, help and test mode.
#include "formkit_probe.h"
#include "qt_app.h"
#include "test_support.h"

#include "tavik/core/loader.h"
#include "tavik/gopoint/point.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/formkit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using gui::dialogs::DialogKind;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using test::ProbeForm;
using utils::logger::CaptureSink;
using utils::logger::Level;
using widgets::formkit::ButtonRow;
using widgets::formkit::HandyDialog;

// Qt requires the application object before a widget is built, so tests that make forms in this
// process use this fixture. The module loading test uses plain TEST, because it checks that no
// application exists.
class FormkitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }
};

/// The widgets of a box layout in order, with a null entry for a stretch.
std::vector<QWidget*> box_items(QLayout* box)
{
    std::vector<QWidget*> items;
    for (int i = 0; i < box->count(); ++i)
    {
        // A stretch needs no case of its own, because widget() returns null for a spacer item.
        // Positions in the vector therefore equal positions in the layout.
        items.push_back(box->itemAt(i)->widget());
    }
    return items;
}

// The index counts layout items, not buttons. On a bar from create_action() the stretch is item 0,
// so the first button is 1. The index must be within the layout, since itemAt() returns null past
// the end and is dereferenced here; an item that is no push button gives null.
QPushButton* button(QWidget* bar, int index)
{
    return qobject_cast<QPushButton*>(bar->layout()->itemAt(index)->widget());
}

TEST_F(FormkitTest, BaseBuiltWithoutArgumentsIsAnEmptyTitledColumn)
{
    HandyDialog form;
    EXPECT_EQ(form.windowTitle(), "Template Dialog");
    ASSERT_NE(form.layout(), nullptr);
    // HandyDialog has a layout() of its own that hides the QDialog one, so the test checks that
    // both names lead to the same object.
    EXPECT_EQ(form.QDialog::layout(), form.layout());
    EXPECT_EQ(form.layout()->count(), 0);
    EXPECT_EQ(form.parentWidget(), nullptr);
    EXPECT_EQ(form.treebase, nullptr);
    EXPECT_EQ(form.object_name, nullptr);
    EXPECT_EQ(form.mainwindow, nullptr);
    EXPECT_EQ(form.database, nullptr);
    EXPECT_EQ(form.object, nullptr);
    EXPECT_TRUE(form.findChildren<QPushButton*>().isEmpty());
}

// The window is declared before the forms so that it is destroyed after them. Each form then
// detaches itself from the tree before the tree deletes its remaining children.
TEST_F(FormkitTest, FlagsTakeTheMainWindowAndTheLiveRegistryFromTheTree)
{
    gui::mainwindow::MainWindow window;
    ProbeForm form(window.treebase, {.set_tree = true, .set_db = true});
    EXPECT_EQ(form.parentWidget(), window.treebase);
    EXPECT_EQ(form.treebase, window.treebase);
    EXPECT_EQ(form.mainwindow, &window);
    ASSERT_EQ(form.database, &window.treebase->object_data);
    // The object is added after the form was built. Finding it through form.database shows that
    // the form holds a pointer to the tree's registry and not a copy taken at construction.
    window.treebase->add_object(std::make_shared<gopoint::point::Point>("later"));
    EXPECT_EQ(form.database->count("later"), 1U);

    // The tree pointer comes from the parent even without flags, while the main window and the
    // registry stay null until they are asked for.
    ProbeForm plain(window.treebase);
    EXPECT_EQ(plain.treebase, window.treebase);
    EXPECT_EQ(plain.mainwindow, nullptr);
    EXPECT_EQ(plain.database, nullptr);

    // A null parent is accepted even with both flags set, and the pointers simply stay null. Only
    // a parent of the wrong sort is an error, as the next test shows.
    ProbeForm alone(nullptr, {.set_tree = true, .set_db = true});
    EXPECT_EQ(alone.mainwindow, nullptr);
    EXPECT_EQ(alone.database, nullptr);
}

TEST_F(FormkitTest, FlagsWithoutATreeOrMainWindowFailAtConstruction)
{
    QWidget not_a_tree;
    gui::objtree::ObjectTree lone_tree;
    struct Case
    {
        QWidget* parent;
        widgets::formkit::FormFlags flags;
        const char* message;
    };
    // The first two rows fail because the parent is no tree, whichever flag is set. The third has
    // a tree, but no main window around it to take.
    const Case cases[] = {
        {&not_a_tree, {.set_tree = true}, "form 'Probe form' needs the object tree as its parent"},
        {&not_a_tree, {.set_db = true}, "form 'Probe form' needs the object tree as its parent"},
        {&lone_tree,
         {.set_tree = true},
         "form 'Probe form' needs an object tree that belongs to a main window"},
    };
    for (const Case& c : cases)
    {
        try
        {
            ProbeForm form(c.parent, c.flags);
            // Reached only when the constructor did not throw, so a missing error fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << "no error for: " << c.message;
        }
        catch (const ValueError& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // When a constructor throws, the base parts already built are destroyed, and QObject's
    // destructor takes the dialog out of its parent's children. No half-built form may stay
    // behind.
    EXPECT_TRUE(not_a_tree.findChildren<QDialog*>().isEmpty());
    // A registry alone needs no main window.
    ProbeForm form(&lone_tree, {.set_db = true});
    EXPECT_EQ(form.database, &lone_tree.object_data);
}

TEST_F(FormkitTest, ButtonBarHoldsStretchThenOkApplyCancelHelp)
{
    HandyDialog form;
    QWidget* bar = form.create_action();
    EXPECT_EQ(bar->parentWidget(), &form);
    // create_action() makes the bar a child of the form but does not place it. The caller adds it
    // to the layout, which lets a form put its rows above it.
    EXPECT_EQ(form.layout()->count(), 0);
    const std::vector<QWidget*> items = box_items(bar->layout());
    ASSERT_EQ(items.size(), 5U);
    EXPECT_EQ(items[0], nullptr);
    EXPECT_NE(bar->layout()->itemAt(0)->spacerItem(), nullptr);
    const char* captions[] = {"OK", "Apply", "Cancel", "Help"};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(button(bar, i + 1), nullptr);
        EXPECT_EQ(button(bar, i + 1)->text(), captions[i]);
    }
    // The bar keeps Qt's default margins, unlike the rows.
    EXPECT_NE(bar->layout()->contentsMargins(), QMargins(0, 0, 0, 0));

    // The first argument leaves out the OK button and the second renames Apply. Four items remain,
    // the stretch and three buttons, so Export moves up to index 1.
    QWidget* without_ok = form.create_action(false, "Export");
    const std::vector<QWidget*> rest = box_items(without_ok->layout());
    ASSERT_EQ(rest.size(), 4U);
    EXPECT_EQ(button(without_ok, 1)->text(), "Export");
    EXPECT_EQ(button(without_ok, 2)->text(), "Cancel");
    EXPECT_EQ(button(without_ok, 3)->text(), "Help");
    EXPECT_NE(bar, without_ok);
}

// The bar's indices are 1 for OK, 2 for Run, 3 for Cancel and 4 for Help. The counter goes 1, 2
// with two clicks on Run, stays 2 on Cancel and reaches 3 on OK.
TEST_F(FormkitTest, OkAppliesOnceThenClosesApplyKeepsOpenCancelNeverApplies)
{
    ProbeForm form;
    QWidget* bar = form.create_action(true, "Run");
    form.layout()->addWidget(bar);

    form.show();
    QTest::mouseClick(button(bar, 2), Qt::LeftButton);
    EXPECT_EQ(form.applies, 1);
    EXPECT_TRUE(form.isVisible());
    QTest::mouseClick(button(bar, 2), Qt::LeftButton);
    EXPECT_EQ(form.applies, 2);

    QTest::mouseClick(button(bar, 3), Qt::LeftButton);
    EXPECT_EQ(form.applies, 2);
    EXPECT_FALSE(form.isVisible());

    form.show();
    QTest::mouseClick(button(bar, 1), Qt::LeftButton);
    EXPECT_EQ(form.applies, 3);
    EXPECT_FALSE(form.isVisible());
    // OK closes the form without accepting it, so the dialog result is Rejected even though
    // apply() ran. A caller cannot use result() to learn whether the form was applied.
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(FormkitTest, FailingApplyIsLoggedAndOkLeavesTheFormOpen)
{
    CaptureSink sink;
    ProbeForm form;
    form.apply_fails = true;
    QWidget* bar = form.create_action();
    form.layout()->addWidget(bar);
    form.show();
    // The click handler catches what apply() throws and logs it, since exceptions must not travel
    // through Qt's event delivery. The form stays open so that the input can be corrected.
    QTest::mouseClick(button(bar, 1), Qt::LeftButton);
    EXPECT_EQ(form.applies, 1);
    EXPECT_TRUE(form.isVisible());
    // Called directly, the same step passes the exception to its caller and still does not close
    // the form.
    EXPECT_THROW(form.apply_and_close(), ValueError);
    EXPECT_TRUE(form.isVisible());

    HandyDialog base;
    QWidget* base_bar = base.create_action();
    base.show();
    QTest::mouseClick(button(base_bar, 1), Qt::LeftButton);
    QTest::mouseClick(button(base_bar, 2), Qt::LeftButton);
    EXPECT_TRUE(base.isVisible());
    EXPECT_THROW(base.apply(), NotImplementedError);
    // The whole list is compared, so it also shows that the two direct calls above logged nothing.
    // A record is made of the window title, the button caption, the error type and, if there is
    // one, its message.
    EXPECT_EQ(sink.records(), (std::vector<utils::logger::Record>{
                                  {Level::error, "Probe form: OK: ValueError: bad input"},
                                  {Level::error, "Template Dialog: OK: NotImplementedError"},
                                  {Level::error, "Template Dialog: Apply: NotImplementedError"},
                              }));
}

TEST_F(FormkitTest, HelpShowsTheFormsOwnTextsOrTheTemplates)
{
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    // While this scope lives, dialogs go to the scripted provider, which records the call. A real
    // message box would wait for a user and block the test.
    ScopedProvider scope(scripted);
    HandyDialog base;
    ProbeForm probe;
    QTest::mouseClick(button(base.create_action(), 4), Qt::LeftButton);
    QTest::mouseClick(button(probe.create_action(), 4), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 2U);
    EXPECT_EQ(scripted->calls[0].kind, DialogKind::information);
    EXPECT_EQ(scripted->calls[0].parent, &base);
    EXPECT_EQ(scripted->calls[0].caption, "How to use");
    EXPECT_EQ(scripted->calls[0].text, "Sorry no help is available");
    EXPECT_EQ(scripted->calls[1].parent, &probe);
    EXPECT_EQ(scripted->calls[1].caption, "How to use");
    EXPECT_EQ(scripted->calls[1].text, "Probe help");
    EXPECT_EQ(probe.windowTitle(), "Probe form");
}

TEST_F(FormkitTest, TestModeStacksTwoCaptionedFileRowsAndNoButtonBar)
{
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    // Each browse click takes the next path, so the order of the clicks below decides which row
    // gets which file.
    scripted->paths = {"/tmp/in.ts", "/tmp/out.ts"};
    ScopedProvider scope(scripted);

    HandyDialog form(nullptr, {.test = true});
    EXPECT_EQ(form.windowTitle(), "Template Dialog");
    const std::vector<QWidget*> items = box_items(form.layout());
    ASSERT_EQ(items.size(), 4U);
    EXPECT_EQ(qobject_cast<QLabel*>(items[0])->text(), "Open existing file");
    EXPECT_EQ(qobject_cast<QLabel*>(items[2])->text(), "Create new file");
    auto* open_row = qobject_cast<ButtonRow*>(items[1]);
    auto* save_row = qobject_cast<ButtonRow*>(items[3]);
    ASSERT_NE(open_row, nullptr);
    ASSERT_NE(save_row, nullptr);
    EXPECT_EQ(open_row->lineedit->label->text(), "File");
    EXPECT_EQ(save_row->lineedit->label->text(), "File");
    // The only buttons are the two browse buttons.
    EXPECT_EQ(form.findChildren<QPushButton*>().size(), 2);

    QTest::mouseClick(test::row_button(open_row), Qt::LeftButton);
    QTest::mouseClick(test::row_button(save_row), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 2U);
    EXPECT_EQ(scripted->calls[0].kind, DialogKind::open_file);
    EXPECT_EQ(scripted->calls[1].kind, DialogKind::save_file);
    EXPECT_EQ(open_row->lineedit->edit->text(), "/tmp/in.ts");
    EXPECT_EQ(save_row->lineedit->edit->text(), "/tmp/out.ts");

    HandyDialog plain;
    EXPECT_EQ(plain.layout()->count(), 0);
}

// The threadsafe style runs the test program anew for the child process, whereas a plain fork
// would inherit an application made by an earlier test. The child exits with 0 only if there is no
// application object after loading and the module's entry symbol is found.
TEST(FormkitLoadTest, LoadingTheModuleMakesNoApplicationAndShowsNothing)
{
    // A fresh process, so that no earlier test has made the application object.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const host::Module module = host::load_module("tavik.widgets.formkit");
            std::exit(QCoreApplication::instance() == nullptr &&
                              module.symbol("tavik_module_main") != nullptr
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FormkitTest, DemonstrationRunsAsAProgramAndShowsTheForm)
{
    const test::CommandResult run = test::run_demonstration("tavik.widgets.formkit");
    EXPECT_EQ(run.status, 0);
    // The expected title is read from a default form, so this test follows a change of the
    // template's title. That temporary form needs the fixture's application.
    EXPECT_EQ(run.output, "shown: " + HandyDialog().windowTitle().toStdString() + "\n");
}

} // namespace
