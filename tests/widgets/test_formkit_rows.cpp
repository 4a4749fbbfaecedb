// The form template's rows: text, choice, tab page, file, directory, tree object, cube range.
#include "formkit_probe.h"
#include "qt_app.h"
#include "test_support.h"

#include "tavik/gopoint/point.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/misc.h"
#include "tavik/widgets/formkit.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTest>
#include <QVBoxLayout>

#include <fstream>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using gui::dialogs::DialogKind;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using test::ProbeForm;
using test::row_button;
using utils::logger::CaptureSink;
using utils::logger::Level;
using widgets::formkit::ButtonRow;
using widgets::formkit::Choice;
using widgets::formkit::HandyDialog;

// Each test gets a fresh scripted provider, so recorded calls and queued paths do not carry over.
// The fixture keeps its own shared pointer to the provider because the tests fill paths and read
// calls while the scope is in force.
class FormkitRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
        scripted_ = std::make_shared<ScriptedDialogProvider>();
        scope_ = std::make_unique<ScopedProvider>(scripted_);
    }
    void TearDown() override
    {
        // Ends the scope at a fixed point, before the next test's SetUp opens another one.
        scope_.reset();
    }

    std::shared_ptr<ScriptedDialogProvider> scripted_;
    std::unique_ptr<ScopedProvider> scope_;
};

// The row is a child of the form but is not in its layout, so placing it is left to the caller.
// Inside the row the label comes first and the edit second, with no margins, so that stacked rows
// line up.
TEST_F(FormkitRowsTest, TextRowWithCaptionOnlyIsHorizontalWrappedEmptyAndUnfiltered)
{
    HandyDialog form;
    auto* row = form.create_lineedit("Name");
    EXPECT_EQ(row->parentWidget(), &form);
    EXPECT_EQ(form.layout()->count(), 0);
    EXPECT_EQ(row->label->text(), "Name");
    EXPECT_TRUE(row->label->wordWrap());
    EXPECT_EQ(row->edit->text(), "");
    EXPECT_EQ(row->edit->toolTip(), "");
    EXPECT_EQ(row->label->toolTip(), "");
    EXPECT_EQ(row->edit->validator(), nullptr);
    auto* box = qobject_cast<QHBoxLayout*>(row->layout());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemAt(0)->widget(), row->label);
    EXPECT_EQ(box->itemAt(1)->widget(), row->edit);
    EXPECT_EQ(row->edit->parentWidget(), row);
}

TEST_F(FormkitRowsTest, TextRowOptionsApplyOnlyWhenNotEmpty)
{
    HandyDialog form;
    // The last argument turns off word wrap in the label. The empty text, tooltip and pattern
    // given here must act as if they were left out, so no validator is installed.
    auto* vertical = form.create_lineedit("Name", "", "", Qt::Vertical, "", false);
    EXPECT_NE(qobject_cast<QVBoxLayout*>(vertical->layout()), nullptr);
    EXPECT_EQ(vertical->layout()->itemAt(0)->widget(), vertical->label);
    EXPECT_FALSE(vertical->label->wordWrap());
    EXPECT_EQ(vertical->edit->text(), "");
    EXPECT_EQ(vertical->edit->validator(), nullptr);

    // QLineEdit applies a validator to what the user types, not to setText(). A preset such as
    // "abc" therefore stays under a digits pattern, and code that reads the row cannot assume that
    // its text matches.
    auto* full = form.create_lineedit("Threads", "abc", "How many", Qt::Horizontal, "[0-9]*");
    // The initial text is shown even though it does not match the pattern.
    EXPECT_EQ(full->edit->text(), "abc");
    EXPECT_EQ(full->edit->toolTip(), "How many");
    auto* validator = qobject_cast<const QRegExpValidator*>(full->edit->validator());
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->regExp().pattern(), "[0-9]*");

    auto* digits = form.create_lineedit("Threads", "", "", Qt::Horizontal, "[0-9]*");
    // Simulated keys pass through the validator one at a time: "1" is taken, "a" is refused and
    // "2" is taken, which leaves "12". The row without a pattern below keeps all three.
    QTest::keyClicks(digits->edit, "1a2");
    EXPECT_EQ(digits->edit->text(), "12");
    auto* unfiltered = form.create_lineedit("Name");
    QTest::keyClicks(unfiltered->edit, "1a2");
    EXPECT_EQ(unfiltered->edit->text(), "1a2");
}

TEST_F(FormkitRowsTest, ChoiceRowAddsPairsInOrderAndSkipsEmptyOnes)
{
    HandyDialog form;
    auto* empty = form.create_combobox("Property");
    EXPECT_EQ(empty->label->text(), "Property");
    EXPECT_EQ(empty->combobox->count(), 0);
    EXPECT_EQ(empty->combobox->currentIndex(), -1);
    EXPECT_EQ(empty->combobox->currentText(), "");
    EXPECT_EQ(empty->combobox->sizeAdjustPolicy(), QComboBox::AdjustToContents);

    // A pair is dropped only if it has neither text nor data. Of the five pairs the second goes,
    // so the list has four entries. The fourth pair has data alone and becomes entry 2 with an
    // empty text, and the last has text alone and becomes entry 3.
    auto* row = form.create_combobox("Method",
                                     {{QString("A"), 1},
                                      {std::nullopt, QVariant()},
                                      {QString("B"), 2},
                                      {std::nullopt, 3},
                                      {QString("C"), QVariant()}},
                                     "Pick one");
    QComboBox* list = row->combobox;
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0), "A");
    EXPECT_EQ(list->itemData(0), QVariant(1));
    EXPECT_EQ(list->itemText(1), "B");
    EXPECT_EQ(list->itemData(1), QVariant(2));
    EXPECT_EQ(list->itemText(2), "");
    EXPECT_EQ(list->itemData(2), QVariant(3));
    EXPECT_EQ(list->itemText(3), "C");
    EXPECT_EQ(list->currentText(), "A");
    EXPECT_EQ(list->toolTip(), "Pick one");
    // The tooltip belongs to the list alone; the label stays without one.
    EXPECT_EQ(row->label->toolTip(), "");

    QLayout* box = row->layout();
    EXPECT_EQ(box->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemAt(0)->widget(), row->label);
    EXPECT_EQ(box->itemAt(1)->widget(), list);
    // Item 2 is a stretch that takes the spare width, so the list keeps the size of its contents
    // next to its label.
    EXPECT_EQ(qobject_cast<QHBoxLayout*>(box)->stretch(2), 1);
}

TEST_F(FormkitRowsTest, TabPageStacksItsWidgetsAtTheTop)
{
    HandyDialog form;
    QWidget* blank = form.create_tab();
    // Unlike the rows, a page is made without a parent, so the form does not delete it. Whoever
    // calls create_tab() owns it until it is given to another widget, which is why this test
    // deletes both of its pages.
    EXPECT_EQ(blank->parentWidget(), nullptr);
    ASSERT_EQ(blank->layout()->count(), 1);
    EXPECT_NE(blank->layout()->itemAt(0)->spacerItem(), nullptr);
    delete blank;

    auto* first = form.create_lineedit("First");
    auto* second = form.create_lineedit("Second");
    // Adding the rows to the page's layout moves them from the form to the page as children, so
    // they are destroyed with the page. The stretch after them, item 2, pushes them to the top.
    std::unique_ptr<QWidget> page(form.create_tab({first, second}));
    auto* box = qobject_cast<QVBoxLayout*>(page->layout());
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemAt(0)->widget(), first);
    EXPECT_EQ(box->itemAt(1)->widget(), second);
    EXPECT_EQ(box->stretch(2), 1);
}

TEST_F(FormkitRowsTest, CubeFrameHasNineEmptyEditsOnAThreeByFourGrid)
{
    HandyDialog form;
    auto* frame = form.create_cubeframe();
    EXPECT_EQ(frame->parentWidget(), &form);
    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->contentsMargins(), QMargins(0, 0, 0, 0));
    // Three rows of one label and three edits make twelve items. Labels are in column 0 and edits
    // in columns 1 to 3, hence the column - 1 when the table below is read.
    ASSERT_EQ(grid->count(), 12);
    const char* captions[] = {"Iline first, last, step", "Xline first, last, step",
                              "Depth first, last, step"};
    QLineEdit* edits[3][3] = {{frame->le_il_frst, frame->le_il_last, frame->le_il_ncrt},
                              {frame->le_xl_frst, frame->le_xl_last, frame->le_xl_ncrt},
                              {frame->le_dp_frst, frame->le_dp_last, frame->le_dp_ncrt}};
    for (int row = 0; row < 3; ++row)
    {
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), captions[row]);
        for (int column = 1; column < 4; ++column)
        {
            QLineEdit* edit = edits[row][column - 1];
            EXPECT_EQ(grid->itemAtPosition(row, column)->widget(), edit);
            EXPECT_EQ(edit->text(), "");
            EXPECT_EQ(edit->validator(), nullptr);
            EXPECT_EQ(edit->parentWidget(), frame);
        }
    }
    // A second frame on the same form has edits of its own, so a form can hold several ranges side
    // by side.
    auto* other = form.create_cubeframe();
    other->le_il_frst->setText("10");
    EXPECT_EQ(frame->le_il_frst->text(), "");
}

TEST_F(FormkitRowsTest, PathStemCutsTheLastExtensionOfTheLastComponent)
{
    // The cut is made at the last dot of the last component, so "horizon.top.ts" gives
    // "horizon.top". Leading dots belong to the name: ".survey" stays whole and "..a.b" loses just
    // ".b". A dot in a directory, as in "/data.d/noext", does not count, and a path with no last
    // component gives an empty stem.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/horizon.top.ts", "horizon.top"},
        {"/data/a.", "a"},
        {"/data/.survey", ".survey"},
        {"/data/..a", "..a"},
        {"/data/..a.b", "..a"},
        {"/data/survey.2019", "survey"},
        {"/data/survey", "survey"},
        {"canvas.png", "canvas"},
        {"/", ""},
        {"", ""},
        {"/data.d/noext", "noext"},
    };
    for (const auto& [path, stem] : cases)
    {
        EXPECT_EQ(widgets::formkit::path_stem(path), stem) << path;
    }
}

TEST_F(FormkitRowsTest, FileRowHasItsTextRowAndAnIconButton)
{
    HandyDialog form;
    ButtonRow* file = form.create_browsefile("Input", "a.ts", "The file");
    ButtonRow* dir = form.create_browsedir("Folder");
    ButtonRow* grab = form.create_grabob("Cube", "", "", std::vector<std::string>{"Cube"});
    // The three kinds of row share one build, a complete text row followed by an icon button, and
    // differ here in the button's tooltip. That tooltip also appears in the log when the button's
    // action fails.
    const std::tuple<ButtonRow*, const char*, const char*> rows[] = {
        {file, "Input", "Select file"},
        {dir, "Folder", "Select directory"},
        {grab, "Cube", "Grab object from tree"},
    };
    for (const auto& [row, caption, tip] : rows)
    {
        EXPECT_EQ(row->parentWidget(), &form);
        ASSERT_NE(row->lineedit, nullptr);
        EXPECT_EQ(row->lineedit->label->text(), caption);
        QLayout* box = row->layout();
        EXPECT_EQ(box->contentsMargins(), QMargins(0, 0, 0, 0));
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemAt(0)->widget(), row->lineedit);
        QPushButton* button = row_button(row);
        EXPECT_EQ(box->itemAt(1)->widget(), button);
        EXPECT_EQ(button->text(), "");
        EXPECT_EQ(button->toolTip(), tip);
        EXPECT_FALSE(button->icon().isNull());
    }
    EXPECT_EQ(file->lineedit->edit->text(), "a.ts");
    EXPECT_EQ(file->lineedit->edit->toolTip(), "The file");
    EXPECT_EQ(form.layout()->count(), 0);
}

TEST_F(FormkitRowsTest, FileDialogsStartNearTheRowsText)
{
    test::TempDir tmp;
    const QString dir = QString::fromStdString(tmp.path().string());
    // The temporary stream is closed at the end of the statement, so the file exists before a
    // dialog asks for it.
    std::ofstream(tmp / "a.ts") << "x";
    const QString cwd = utils::misc::getcwd_or_home();
    struct Case
    {
        QString text;
        QString file_start;
        QString dir_start;
    };
    // A file row starts in the text itself if that is a directory, or else in its parent if that
    // exists, so "missing.ts" still leads to the temporary directory. A directory row uses the
    // text only if it is an existing directory. Everything else falls back to the working
    // directory, as does "gone/b.ts", whose parent does not exist.
    const Case cases[] = {
        {"", cwd, cwd},           {dir + "/a.ts", dir, cwd}, {dir + "/missing.ts", dir, cwd},
        {"canvas.png", cwd, cwd}, {dir, dir, dir},           {dir + "/gone/b.ts", cwd, cwd},
        {"/b.ts", "/", cwd},
    };
    HandyDialog form;
    ButtonRow* file = form.create_browsefile("File");
    ButtonRow* folder = form.create_browsedir("Folder");
    for (const Case& c : cases)
    {
        file->lineedit->edit->setText(c.text);
        folder->lineedit->edit->setText(c.text);
        QTest::mouseClick(row_button(file), Qt::LeftButton);
        QTest::mouseClick(row_button(folder), Qt::LeftButton);
    }
    // Each case clicks the file row and then the folder row. Case i therefore has its file call at
    // 2 * i and its directory call at 2 * i + 1.
    ASSERT_EQ(scripted_->calls.size(), 2 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& file_call = scripted_->calls[2 * i];
        const auto& dir_call = scripted_->calls[2 * i + 1];
        EXPECT_EQ(file_call.kind, DialogKind::open_file);
        EXPECT_EQ(file_call.dir, cases[i].file_start) << cases[i].text.toStdString();
        EXPECT_EQ(file_call.caption, "Select file");
        EXPECT_EQ(file_call.parent, &form);
        EXPECT_EQ(dir_call.kind, DialogKind::directory);
        EXPECT_EQ(dir_call.dir, cases[i].dir_start) << cases[i].text.toStdString();
        EXPECT_EQ(dir_call.caption, "Select directory");
    }
    // Cancelled dialogs left every text as it was.
    EXPECT_EQ(file->lineedit->edit->text(), "/b.ts");
}

TEST_F(FormkitRowsTest, FileRowModeAndFilterAreFixedAtCreation)
{
    HandyDialog form;
    ButtonRow* open_default = form.create_browsefile("File");
    // A filter that is given goes to the dialog as it stands, even an empty one. Only a row made
    // without a filter gets "All files (*)". The last argument selects saving instead of opening.
    ButtonRow* save_empty = form.create_browsefile("File", "", "", QString(""), true);
    ButtonRow* open_vset = form.create_browsefile("File", "", "", QString("VSet (*.vs)"));
    // The first row is clicked again at the end to show that the rows made and used after it did
    // not change its mode.
    for (ButtonRow* row : {open_default, save_empty, open_vset, open_default})
    {
        QTest::mouseClick(row_button(row), Qt::LeftButton);
    }
    ASSERT_EQ(scripted_->calls.size(), 4U);
    EXPECT_EQ(scripted_->calls[0].kind, DialogKind::open_file);
    EXPECT_EQ(scripted_->calls[0].filter, "All files (*)");
    EXPECT_EQ(scripted_->calls[1].kind, DialogKind::save_file);
    EXPECT_EQ(scripted_->calls[1].filter, "");
    EXPECT_EQ(scripted_->calls[2].filter, "VSet (*.vs)");
    EXPECT_EQ(scripted_->calls[3].kind, DialogKind::open_file);
}

TEST_F(FormkitRowsTest, PickedPathFillsTheRowThenTheHookThenTheObjectName)
{
    ProbeForm form;
    ButtonRow* file = form.create_browsefile("File", "old.ts");
    form.object_name = form.create_lineedit("Object name", "typed by hand");
    // The probe copies this edit's text inside load_lines(), which reveals whether the row was
    // already filled when the hook ran.
    form.watched = file->lineedit->edit;

    // The empty path in the middle stands for a cancelled dialog. That click must leave the row
    // and the object name alone and must not run the hook, so lines_seen still has one entry after
    // it.
    scripted_->paths = {"/data/horizon.top.ts", "", "/data/fault.pl"};
    QTest::mouseClick(row_button(file), Qt::LeftButton);
    EXPECT_EQ(file->lineedit->edit->text(), "/data/horizon.top.ts");
    EXPECT_EQ(form.lines_seen, std::vector<QString>{"/data/horizon.top.ts"});
    EXPECT_EQ(form.object_name->edit->text(), "horizon.top");

    QTest::mouseClick(row_button(file), Qt::LeftButton);
    EXPECT_EQ(file->lineedit->edit->text(), "/data/horizon.top.ts");
    EXPECT_EQ(form.lines_seen.size(), 1U);
    EXPECT_EQ(form.object_name->edit->text(), "horizon.top");

    // A name typed by hand is not protected: the next pick replaces "mine" with the stem of the
    // new path, "fault".
    form.object_name->edit->setText("mine");
    QTest::mouseClick(row_button(file), Qt::LeftButton);
    EXPECT_EQ(form.lines_seen, (std::vector<QString>{"/data/horizon.top.ts", "/data/fault.pl"}));
    EXPECT_EQ(form.object_name->edit->text(), "fault");
}

// object_name is null here, as it is by default, and a pick must cope with that. The path still
// reaches its own row and the hook, and the other row of the form keeps its text.
TEST_F(FormkitRowsTest, PickWithoutObjectNameRowSetsOnlyTheRow)
{
    ProbeForm form;
    ButtonRow* folder = form.create_browsedir("Folder");
    ButtonRow* other = form.create_browsefile("File", "keep");
    form.watched = folder->lineedit->edit;
    scripted_->paths = {"/data/survey.2019"};
    QTest::mouseClick(row_button(folder), Qt::LeftButton);
    EXPECT_EQ(folder->lineedit->edit->text(), "/data/survey.2019");
    EXPECT_EQ(other->lineedit->edit->text(), "keep");
    EXPECT_EQ(form.lines_seen, std::vector<QString>{"/data/survey.2019"});
}

TEST_F(FormkitRowsTest, DirectoryPickGivesTheObjectNameTheDirectoryStem)
{
    ProbeForm form;
    ButtonRow* folder = form.create_browsedir("Folder");
    form.object_name = form.create_lineedit("Name", "x");
    // Directories go through the same stem rule as files, so "survey.2019" gives "survey". The
    // root has an empty stem, and that too is written over the name instead of keeping the old
    // one.
    scripted_->paths = {"/data/survey.2019", "/"};
    QTest::mouseClick(row_button(folder), Qt::LeftButton);
    EXPECT_EQ(form.object_name->edit->text(), "survey");
    QTest::mouseClick(row_button(folder), Qt::LeftButton);
    EXPECT_EQ(folder->lineedit->edit->text(), "/");
    EXPECT_EQ(form.object_name->edit->text(), "");
}

TEST_F(FormkitRowsTest, FailingLoadLinesIsLoggedAndKeepsTheObjectName)
{
    CaptureSink sink;
    ProbeForm form;
    ButtonRow* file = form.create_browsefile("File");
    form.object_name = form.create_lineedit("Name", "before");
    form.lines_fail = true;
    scripted_->paths = {"/data/broken.ts"};
    QTest::mouseClick(row_button(file), Qt::LeftButton);
    // The row is filled before load_lines() runs and the object name is set after it. A hook that
    // throws thus leaves the new path beside the old name.
    EXPECT_EQ(file->lineedit->edit->text(), "/data/broken.ts");
    EXPECT_EQ(form.object_name->edit->text(), "before");
    EXPECT_EQ(sink.records(),
              (std::vector<utils::logger::Record>{
                  {Level::error, "Probe form: Select file: OSError: cannot read the file"}}));
    // A path has to be queued first, because a cancelled dialog would return before the hook.
    // Called directly, select_file() lets the error through; the logging is done by the button's
    // handler.
    scripted_->paths = {"/data/again.ts"};
    EXPECT_THROW(form.select_file(file->lineedit->edit), OSError);
}

TEST_F(FormkitRowsTest, GrabRowsAskTheTreeWithTheirKindsAndKeepTheLatestObject)
{
    // The tree is the form's parent, so it is declared first and outlives the form. The form finds
    // it through that parent without any flag.
    test::ScriptedTree tree;
    ProbeForm form(&tree);
    ButtonRow* cube =
        form.create_grabob("Cube", "pick a cube", "", std::vector<std::string>{"Cube"});
    ButtonRow* any = form.create_grabob("Object");
    auto first = std::make_shared<gopoint::point::Point>("wells A");
    auto second = std::make_shared<gopoint::point::Point>("wells B");
    auto third = std::make_shared<gopoint::point::Point>("tops");
    // The scripted tree hands these out in order whatever kinds are asked for. The cube row
    // therefore receives points and accepts them, which shows that choosing by kind is left to the
    // tree.
    tree.answers = {first, second, third};

    EXPECT_EQ(cube->lineedit->edit->text(), "pick a cube");
    QTest::mouseClick(row_button(cube), Qt::LeftButton);
    EXPECT_EQ(cube->lineedit->edit->text(), "wells A");
    QTest::mouseClick(row_button(cube), Qt::LeftButton);
    EXPECT_EQ(cube->lineedit->edit->text(), "wells B");
    QTest::mouseClick(row_button(any), Qt::LeftButton);
    EXPECT_EQ(any->lineedit->edit->text(), "tops");
    EXPECT_EQ(cube->lineedit->edit->text(), "wells B");
    // The form has one object slot for all its grab rows. After clicks on cube, cube and any it
    // holds the third object, while the cube row still shows the second one's name.
    EXPECT_EQ(form.object, third);
    EXPECT_EQ(form.objects_loaded, 3);
    ASSERT_EQ(tree.asked.size(), 3U);
    EXPECT_EQ(tree.asked[0], (std::vector<std::string>{"Cube"}));
    EXPECT_EQ(tree.asked[1], (std::vector<std::string>{"Cube"}));
    // A row made without kinds passes an empty optional, which differs from passing an empty list.
    EXPECT_EQ(tree.asked[2], std::nullopt);

    // Typing changes only the text.
    cube->lineedit->edit->setText("typed");
    EXPECT_EQ(form.object, third);
    EXPECT_EQ(form.objects_loaded, 3);
}

TEST_F(FormkitRowsTest, GrabThatGivesNoObjectLeavesRowAndHookAlone)
{
    CaptureSink sink;
    test::ScriptedTree tree;
    ProbeForm form(&tree);
    ButtonRow* row = form.create_grabob("Object", "kept");
    // One answer is queued for two clicks, so the second grab returns null.
    tree.answers = {std::make_shared<gopoint::point::Point>("first")};
    QTest::mouseClick(row_button(row), Qt::LeftButton);
    QTest::mouseClick(row_button(row), Qt::LeftButton);
    EXPECT_EQ(row->lineedit->edit->text(), "first");
    // A grab without a result clears the form's object but leaves the earlier name in the row, and
    // it is not logged as an error. Code that uses the object has to test it for null and not go
    // by the row's text.
    EXPECT_EQ(form.object, nullptr);
    EXPECT_EQ(form.objects_loaded, 1);
    EXPECT_TRUE(sink.texts(Level::error).empty());
}

TEST_F(FormkitRowsTest, GrabOnAFormWithoutTreeIsLoggedNotCrashed)
{
    CaptureSink sink;
    QWidget canvas;
    // No flags are set, so a parent that is no tree is accepted at construction. The missing tree
    // is reported only when the button is pressed, before the row or the hook is touched.
    ProbeForm form(&canvas);
    ButtonRow* row = form.create_grabob("Object", "kept");
    QTest::mouseClick(row_button(row), Qt::LeftButton);
    EXPECT_EQ(row->lineedit->edit->text(), "kept");
    EXPECT_EQ(form.objects_loaded, 0);
    EXPECT_EQ(sink.texts(Level::error),
              std::vector<std::string>{"Probe form: Grab object from tree: ValueError: cannot grab "
                                       "an object: form 'Probe form' was not opened from the "
                                       "object tree"});
}

TEST_F(FormkitRowsTest, DestroyingTheFormDestroysItsRows)
{
    auto form = std::make_unique<HandyDialog>();
    // A QPointer becomes null when its object is destroyed. Neither row was placed in a layout, so
    // being children of the form is enough for both to be deleted with it.
    QPointer<QWidget> row = form->create_lineedit("Name");
    QPointer<QWidget> grab = form->create_grabob("Object");
    form.reset();
    EXPECT_TRUE(row.isNull());
    EXPECT_TRUE(grab.isNull());
}

} // namespace
