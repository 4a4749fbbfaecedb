// The export-canvas form: its rows and the payload it emits.
#include "test_support.h"
#include "widgets/qt_app.h"

#include "tavik/dialogs/snapshot.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/misc.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using dialogs::snapshot::Dialog;
using gui::dialogs::DialogKind;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;

// Reaches the bar's buttons by position and not by caption, so the test of the captions also
// confirms the order that the other tests depend on.
class SnapshotFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }

    /// The bar's button `index` (1 OK, 2 Apply, 3 Cancel, 4 Help).
    static QPushButton* bar_button(Dialog& form, int index)
    {
        // Item 2 of the form's layout is the bar, after the file row at 0 and the check box at 1.
        QWidget* bar = form.layout()->itemAt(2)->widget();
        // The cast gives null if the item at `index` is not a push button. The index itself must
        // lie within the bar, since `itemAt` returns null beyond it.
        return qobject_cast<QPushButton*>(bar->layout()->itemAt(index)->widget());
    }

    // Unpacks one recorded signal into the file name and the clipboard flag. Callers check
    // `spy.count()` with a fatal assertion first, so that `index` is in range.
    static std::pair<QString, bool> payload(const QSignalSpy& spy, int index)
    {
        return {spy.at(index).at(0).toString(), spy.at(index).at(1).toBool()};
    }
};

TEST_F(SnapshotFormTest, FormShowsFileRowCheckBoxAndBar)
{
    QWidget canvas;
    // The form is never deleted here because the canvas is its Qt parent and destroys it at the
    // end of the test.
    auto* form = new Dialog(&canvas);
    EXPECT_EQ(form->parentWidget(), &canvas);
    EXPECT_EQ(form->windowTitle(), "Export canvas to PNG picture");
    ASSERT_EQ(form->layout()->count(), 3);
    EXPECT_EQ(form->layout()->itemAt(0)->widget(), form->output);
    EXPECT_EQ(form->layout()->itemAt(1)->widget(), form->cbClipboard);
    EXPECT_EQ(form->output->lineedit->label->text(), "File");
    EXPECT_EQ(form->output->lineedit->edit->text(), "canvas.png");
    EXPECT_EQ(form->cbClipboard->text(), "Copy to clipboard");
    EXPECT_TRUE(form->cbClipboard->isChecked());
    const char* captions[] = {"OK", "Apply", "Cancel", "Help"};
    for (int i = 1; i <= 4; ++i)
    {
        // Bar positions start at 1 and the array at 0, so position 1 is compared with
        // `captions[0]`, "OK".
        EXPECT_EQ(bar_button(*form, i)->text(), captions[i - 1]);
    }
}

// Pressing OK without touching anything must still send a usable payload: the preset name and the
// ticked box.
TEST_F(SnapshotFormTest, OkOnAFreshFormEmitsTheDefaultsAndCloses)
{
    Dialog form;
    QSignalSpy spy(&form, &Dialog::sig_start);
    form.show();
    QTest::mouseClick(bar_button(form, 1), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(payload(spy, 0), std::make_pair(QString("canvas.png"), true));
    EXPECT_FALSE(form.isVisible());
}

// Three presses of Apply, each with a different state of the rows, are followed by Cancel. The
// signals are compared at the end, in the order sent.
TEST_F(SnapshotFormTest, ApplyEmitsTheRowAsTypedAndKeepsTheFormOpen)
{
    Dialog form;
    QSignalSpy spy(&form, &Dialog::sig_start);
    form.show();
    form.cbClipboard->setChecked(false);
    QTest::mouseClick(bar_button(form, 2), Qt::LeftButton);
    QLineEdit* edit = form.output->lineedit->edit;
    edit->clear();
    // The text goes in as key presses, the way a user enters it. Its outer blanks, inner space and
    // upper-case extension must all come through unaltered.
    QTest::keyClicks(edit, "  shots/a b.PNG ");
    QTest::mouseClick(bar_button(form, 2), Qt::LeftButton);
    // A cleared row is not replaced by the default name; the third payload carries it as it
    // stands.
    edit->clear();
    form.cbClipboard->setChecked(true);
    QTest::mouseClick(bar_button(form, 2), Qt::LeftButton);
    QTest::mouseClick(bar_button(form, 3), Qt::LeftButton);
    // Three signals for three presses of Apply: Cancel closed the form without sending a fourth.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(payload(spy, 0), std::make_pair(QString("canvas.png"), false));
    EXPECT_EQ(payload(spy, 1), std::make_pair(QString("  shots/a b.PNG "), false));
    EXPECT_EQ(payload(spy, 2), std::make_pair(QString(""), true));
    EXPECT_FALSE(form.isVisible());
}

// A name chosen in the file dialog replaces the preset one and is what the next signal carries.
TEST_F(SnapshotFormTest, BrowsedNameAsksForAFileToWriteAndIsEmitted)
{
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    scripted->paths = {"/tmp/view.png"};
    ScopedProvider scope(scripted);
    Dialog form;
    QSignalSpy spy(&form, &Dialog::sig_start);
    QTest::mouseClick(form.output->findChild<QPushButton*>(), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 1U);
    EXPECT_EQ(scripted->calls[0].kind, DialogKind::save_file);
    EXPECT_EQ(scripted->calls[0].dir, utils::misc::getcwd_or_home());
    EXPECT_EQ(scripted->calls[0].filter, "All files (*)");
    // Called directly and not through the bar, `apply` sends the same signal as the button. The
    // check box was not touched, so the flag is still true.
    form.apply();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(payload(spy, 0), std::make_pair(QString("/tmp/view.png"), true));
}

TEST_F(SnapshotFormTest, HelpShowsTheTemplatesTexts)
{
    // The provider has to be in place before Help is pressed, so that the box is recorded as a
    // call.
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scope(scripted);
    Dialog form;
    QTest::mouseClick(bar_button(form, 4), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 1U);
    EXPECT_EQ(scripted->calls[0].caption, "How to use");
    EXPECT_EQ(scripted->calls[0].text, "Sorry no help is available");
}

// Compares the exit status and the complete output, so any extra line printed by the demonstration
// fails the test.
TEST_F(SnapshotFormTest, DemonstrationRunsAsAProgramAndShowsTheForm)
{
    const test::CommandResult run = test::run_demonstration("tavik.dialogs.snapshot");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "shown: Export canvas to PNG picture\n");
}

} // namespace
