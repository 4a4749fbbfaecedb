// The process-log dock with its host parts: the plug-in protocol, the log box fed from any
// thread on the GUI thread only, the hidden find bar on the log text, and registration in the
// main window.
#include "widgets/qt_app.h"

#include "tavik/core/error.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/plugins/taskjournal.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/findreplace.h"
#include "tavik/widgets/logbox.h"

#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QStyle>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

namespace
{

using namespace tavik;
using plugins::taskjournal::TaskJournal;
using utils::logger::logger;
using widgets::findreplace::FindReplace;
using widgets::logbox::LogBox;

// Each test gets a fresh main window with the logger's console output off. Docks are created with
// plain `new` and the window as parent, so Qt's parent ownership deletes them along with the
// window.
class TaskJournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt requires an application object before the first widget is made, so this must precede
        // the main window.
        test::qt_app();
        logger.set_console(false);
        window = std::make_unique<gui::mainwindow::MainWindow>();
    }
    void TearDown() override
    {
        // The logger outlives the fixture, so the console setting would carry over into later
        // tests. TearDown runs even after a failed ASSERT.
        logger.set_console(true);
    }

    std::unique_ptr<gui::mainwindow::MainWindow> window;
};

TEST_F(TaskJournalTest, DockHoldsTheLogAboveAHiddenFindBarOnItsText)
{
    auto* dock = new TaskJournal(window.get());
    EXPECT_STREQ(TaskJournal::CONF_SECTION, "taskjournal");
    EXPECT_EQ(dock->main, window.get());
    ASSERT_NE(dock->options_button, nullptr);
    ASSERT_EQ(dock->layout()->count(), 2);
    EXPECT_EQ(dock->layout()->itemAt(0)->widget(), dock->logbox);
    EXPECT_EQ(dock->layout()->itemAt(1)->widget(), dock->find_widget);
    // The window is never shown, so `isVisible()` would be false for every child; `isHidden()`
    // tells that the bar itself is hidden.
    EXPECT_TRUE(dock->find_widget->isHidden());
    EXPECT_EQ(dock->find_widget->editor(), dock->logbox->textBrowser);
    EXPECT_EQ(dock->get_focus_widget(), dock->logbox->textBrowser);
    EXPECT_EQ(dock->get_plugin_title(), "Process log");
    EXPECT_EQ(dock->windowTitle(), "Process log");
    // The menu button shows a picture of its own, not the style's title-bar button (the
    // toolkit's logo in several styles).
    const QImage shown = dock->options_button->icon().pixmap(16, 16).toImage();
    // A null image would also differ from the style's picture, so the comparison below means
    // something only once this holds.
    EXPECT_FALSE(shown.isNull());
    EXPECT_NE(shown, QApplication::style()
                         ->standardIcon(QStyle::SP_TitleBarMenuButton)
                         .pixmap(16, 16)
                         .toImage());
}

TEST_F(TaskJournalTest, PluginOperationsChangeNothing)
{
    auto* dock = new TaskJournal(window.get());
    QList<QAction*> first = dock->get_plugin_actions();
    first.append(nullptr);
    EXPECT_TRUE(dock->get_plugin_actions().isEmpty());
    dock->refresh_plugin();
    dock->refresh_plugin(QString("/somewhere"), false);
    EXPECT_TRUE(dock->closing_plugin());
    EXPECT_TRUE(dock->closing_plugin(true));
    EXPECT_EQ(dock->layout()->count(), 2);
}

TEST_F(TaskJournalTest, RegisterPutsTheDockIntoTheMainWindow)
{
    auto* dock = new TaskJournal(window.get());
    dock->register_plugin();
    QDockWidget* holder = nullptr;
    // The search is recursive, and the holder is recognised by the widget it contains.
    for (QDockWidget* d : window->findChildren<QDockWidget*>())
    {
        if (d->widget() == dock)
        {
            holder = d;
        }
    }
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->windowTitle(), "Process log");
    // Registering again shows the same dock: no second, empty one is left behind.
    const int docks = window->findChildren<QDockWidget*>().size();
    // Hiding the holder first makes the second registration prove that it shows the dock again.
    holder->hide();
    dock->register_plugin();
    EXPECT_EQ(window->findChildren<QDockWidget*>().size(), docks);
    EXPECT_EQ(holder->widget(), dock);
    EXPECT_FALSE(holder->isHidden());

    // With a parent outside any main window, `main` stays null and registering throws. `lost`
    // moves to the window before the end of the test, so it is not deleted along with `nowhere`.
    QWidget nowhere;
    auto* lost = new TaskJournal(&nowhere);
    EXPECT_EQ(lost->main, nullptr);
    EXPECT_THROW(lost->register_plugin(), ValueError);
    // Moved into the main window later, it finds the window when it registers.
    lost->setParent(window.get());
    lost->register_plugin();
    EXPECT_EQ(lost->main, window.get());
    // The direct parent is now the dock widget that registration wrapped around it, and that one's
    // parent is the window.
    EXPECT_EQ(lost->parentWidget()->parentWidget(), window.get());
}

TEST_F(TaskJournalTest, LogLinesFromAnyThreadArriveOnTheGuiThreadAsPlainText)
{
    auto* dock = new TaskJournal(window.get());
    QPlainTextEdit* view = dock->logbox->textBrowser;
    logger.info("<b>Saving</b> property: {}", "depth");
    // Queued: nothing shows before the GUI thread handles its events.
    EXPECT_TRUE(view->toPlainText().isEmpty());
    std::thread worker(
        []
        {
            logger.warning("from a worker");
            logger.error("also from a worker");
        });
    // Joining before events are handled means both worker lines are already queued, behind the
    // earlier info line, which fixes the order expected below.
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->toPlainText(), "INFO: <b>Saving</b> property: depth\n"
                                   "WARNING: from a worker\n"
                                   "ERROR: also from a worker");
}

TEST_F(TaskJournalTest, LinesForAGoneBoxAreDropped)
{
    // QPointer turns null by itself when the box is deleted. The worker's line is still queued at
    // that moment, since no events have been handled yet.
    QPointer<LogBox> box = new LogBox;
    std::thread worker(
        []
        {
            logger.info("in flight");
        });
    worker.join();
    delete box;
    // The posted line must find nothing to write into.
    QCoreApplication::processEvents();
    EXPECT_TRUE(box.isNull());
    // Logging once more with the box gone must not reach it either; the test passes by getting
    // through this call.
    logger.info("after");
}

TEST_F(TaskJournalTest, FindBarSearchesTheLogAndLeavesItUnchanged)
{
    auto* dock = new TaskJournal(window.get());
    QPlainTextEdit* view = dock->logbox->textBrowser;
    // The matches start at 0 and 11: "alpha" and its newline take 0 to 5, "beta" and its newline 6
    // to 10. The third find wraps round to 0.
    view->setPlainText("alpha\nbeta\nalpha again");
    FindReplace* bar = dock->find_widget;
    bar->search_text->setText("alpha");
    EXPECT_TRUE(bar->find());
    EXPECT_EQ(view->textCursor().selectionStart(), 0);
    EXPECT_TRUE(bar->find());
    EXPECT_EQ(view->textCursor().selectionStart(), 11);
    EXPECT_TRUE(bar->find());
    EXPECT_EQ(view->textCursor().selectionStart(), 0);
    bar->replace_text->setText("omega");
    // The log holds two matches, yet none is replaced.
    EXPECT_EQ(bar->replace_all(), 0);
    bar->search_text->setText("gamma");
    EXPECT_FALSE(bar->find());

    // The same kind of bar does replace in an ordinary editor. The editor is declared first so
    // that it outlives the bar pointing to it.
    QPlainTextEdit editable("one two one");
    FindReplace free_bar;
    free_bar.set_editor(&editable);
    free_bar.search_text->setText("one");
    free_bar.replace_text->setText("three");
    EXPECT_EQ(free_bar.replace_all(), 2);
    EXPECT_EQ(editable.toPlainText(), "three two three");
}

TEST_F(TaskJournalTest, OptionsButtonClearsTheLog)
{
    auto* dock = new TaskJournal(window.get());
    dock->logbox->append_line("kept until cleared");
    QMenu* menu = dock->options_button->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    // Triggering the action runs it as a click would, without opening the menu.
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(dock->logbox->textBrowser->toPlainText().isEmpty());
}

} // namespace
