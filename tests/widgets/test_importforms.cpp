// The import forms: their rows, the file choice, the text preview and the payloads they emit;
// the preview's reading of a file (line ends, bounds, failures).
#include "line_ends.h"
#include "test_support.h"
#include "widgets/qt_app.h"

#include "tavik/gocube/impt/voxet.h"
#include "tavik/goline/impt/polyinput.h"
#include "tavik/gopoint/impt/arraytext.h"
#include "tavik/gopoint/impt/commasep.h"
#include "tavik/gopoint/impt/ptsinput.h"
#include "tavik/gosurvey/impt/layoutload.h"
#include "tavik/gosurvey/impt/rosterload.h"
#include "tavik/gotsurf/impt/trisinput.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/importpreview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace
{

using namespace tavik;
using gui::dialogs::DialogKind;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using widgets::formkit::ButtonRow;
using widgets::formkit::HandyDialog;
using widgets::formkit::TextRow;
using widgets::importpreview::read_preview;

// Checks the import dialogs from two sides: read_preview, which turns the start of a file into
// text, and the eight forms that show this text and emit their rows through sig_start. Small
// helpers supply the bytes to compare with, and the fixture gives each test its own temporary
// directory. One template drives a form through browsing, previewing and pressing OK with the file
// dialog scripted. The later tests set the rows directly and call apply() or click Load, to see
// what is passed on as typed and what a failure leaves unchanged.
QString data_path(const char* name)
{
    return QString(TAVIK_TEST_DATA) + "/" + name;
}

// Opened in binary mode so that CR bytes survive; as_text converts them afterwards in a separate
// step.
std::string read_all(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode writes the bytes exactly as given, which the line-end and bad-UTF-8 cases rely
    // on. An existing file is replaced, and the stream closes on return, so the file is complete
    // for the reader.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

/// The file's text as a text reader gives it: CR LF and lone CR read as LF.
QString as_text(const std::string& bytes)
{
    return QString::fromStdString(test::lf_line_ends(bytes));
}

QPushButton* button_captioned(QWidget& form, const QString& caption)
{
    // Returns the first button whose caption matches exactly, or null. Captions have to be unique
    // within a form for a click to reach the intended button.
    for (QPushButton* b : form.findChildren<QPushButton*>())
    {
        if (b->text() == caption)
        {
            return b;
        }
    }
    return nullptr;
}

/// The browse button of a file row.
QPushButton* row_button(ButtonRow* row)
{
    // An empty name matches any object name. The search is kept to direct children so that a
    // button nested deeper in the row is not picked up.
    return row->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

class ImportPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }
    test::TempDir dir;
};

// ---------------------------------------------------------------- reading the preview

TEST_F(ImportPreviewTest, ReadsUpToTheCountOfLinesWithTheirEnds)
{
    const auto path = dir / "lines.txt";
    // Mixes LF, CR LF and a lone CR, and leaves the fifth line without an end.
    write_file(path, "a\nb\r\nc\rd\ne");
    const QString p = QString::fromStdString(path.string());
    struct Case
    {
        std::int64_t count;
        const char* shown;
    };
    // A count of 3 ends after the lone CR and shows it as LF: "a\nb\nc\n". Zero and negative
    // counts give nothing. From 5 up, the whole file appears, with no line end added after "e".
    for (const Case& c :
         {Case{0, ""}, Case{-3, ""}, Case{1, "a\n"}, Case{2, "a\nb\n"}, Case{3, "a\nb\nc\n"},
          Case{5, "a\nb\nc\nd\ne"}, Case{50, "a\nb\nc\nd\ne"}})
    {
        EXPECT_EQ(read_preview(p, c.count), QString(c.shown)) << c.count;
    }
}

TEST_F(ImportPreviewTest, OpenFailuresAreOsErrorsEvenForACountOfZero)
{
    const QString missing = QString::fromStdString((dir / "none.txt").string());
    // The file is opened even though no line is wanted, so a wrong path is reported whatever the
    // count.
    EXPECT_THROW(read_preview(missing, 0), OSError);
    EXPECT_THROW(read_preview(QString(), 5), OSError);
    try
    {
        // On Linux a directory can be opened for reading and fails at the first read, so the
        // message is checked to make sure that this late error arrives as an OSError too.
        read_preview(QString::fromStdString(dir.path().string()), 5);
        FAIL() << "a directory was read";
    }
    catch (const OSError& e)
    {
        EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
    }
}

// A named pipe is refused at once: waiting for a writer would hold the window.
TEST_F(ImportPreviewTest, ANamedPipeIsRefusedWithoutWaiting)
{
    const auto fifo = dir / "pipe.txt";
    // Nothing ever opens the writing end, so an ordinary blocking open would hang the test here
    // and not merely fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const QString path = QString::fromStdString(fifo.string());
    EXPECT_ERROR(read_preview(path, 5), OSError, "not a regular file: '" + fifo.string() + "'");
}

TEST_F(ImportPreviewTest, BytesThatAreNotUtf8FailOnlyWithinTheLinesRead)
{
    const auto path = dir / "mixed.bin";
    // Line 2 holds a lone continuation byte; line 3 a valid two-byte character.
    write_file(path, "ok\n\x80 bad\n\xc3\xa9t\xc3\xa9\n");
    const QString p = QString::fromStdString(path.string());
    EXPECT_EQ(read_preview(p, 1), "ok\n");
    EXPECT_THROW(read_preview(p, 2), ValueError);
    // Overlong forms, surrogates and a cut character at the end of the file are refused too.
    for (const std::string bytes : {"\xc0\xaf\n", "\xed\xa0\x80\n", "abc\xe2\x82"})
    {
        // The last case ends two bytes into a three-byte character. At the real end of a file that
        // is an error, unlike a character cut by the byte bound, which the next test covers.
        write_file(path, bytes);
        EXPECT_THROW(read_preview(p, 50), ValueError);
    }
}

TEST_F(ImportPreviewTest, AtTheByteBoundTheLinesReadSoFarShow)
{
    const auto path = dir / "long.txt";
    // A bound inside the third line; the character "é" (two bytes) is cut by a bound of 9.
    write_file(path, "one\ntwo\n\xc3\xa9xyz\nfour\n");
    const QString p = QString::fromStdString(path.string());
    // "one\n" and "two\n" take bytes 1 to 8 and the "é" bytes 9 and 10. A bound of 10 therefore
    // just takes in the whole character, and the unfinished line is shown without a line end.
    EXPECT_EQ(read_preview(p, 50, 10), QString::fromUtf8("one\ntwo\n\xc3\xa9"));
    // Only the first byte of "é" lies within the bound. The half character is dropped without an
    // error, and the finished lines remain.
    EXPECT_EQ(read_preview(p, 50, 9), "one\ntwo\n");
    EXPECT_EQ(read_preview(p, 50, 8), "one\ntwo\n");
    // Here the line count and the byte bound are reached at the same point, and the result is the
    // same as for the bound alone.
    EXPECT_EQ(read_preview(p, 2, 8), "one\ntwo\n");
}

TEST_F(ImportPreviewTest, AFileWithoutLineEndsIsReadOnlyUpToTheBound)
{
    // A large file of one line: the preview stops at the bound, well before the file's end.
    const auto path = dir / "one_line.txt";
    // Three times the limit, so stopping at the bound differs clearly from reading to the end.
    // Each 'x' is one byte and one character, which lets the text's length be compared with the
    // byte limit.
    write_file(path, std::string(3 * widgets::importpreview::k_preview_byte_limit, 'x'));
    const QString shown = read_preview(QString::fromStdString(path.string()), 50);
    EXPECT_EQ(shown.size(), widgets::importpreview::k_preview_byte_limit);
}

// ---------------------------------------------------------------- the eight forms

/// What a form shows and offers, with the members that differ between forms.
template <class Form>
struct FormSpec
{
    const char* title;
    const char* file_label;
    const char* filter;
    const char* fixture;
    // Pointers to members, because the forms do not agree on the names: most have previewLines and
    // textBrowser, rosterload has preview_lines and text_browser.
    TextRow* Form::*count;
    QTextBrowser* Form::*browser;
};

// Runs one form from its initial state to the emitted payload. An ASSERT in here returns from this
// function only, so the caller still goes on to the next form.
template <class Form>
void check_choose_preview_apply(const FormSpec<Form>& spec)
{
    SCOPED_TRACE(spec.title);
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    const QString path = data_path(spec.fixture);
    // One answer for the one browse click; a second dialog would get an empty path and show up in
    // the count of calls.
    scripted->paths = {path};
    ScopedProvider scope(scripted);

    Form form;
    EXPECT_EQ(form.windowTitle(), spec.title);
    EXPECT_EQ(form.input->lineedit->label->text(), spec.file_label);
    TextRow* count = form.*spec.count;
    QTextBrowser* browser = form.*spec.browser;
    EXPECT_EQ(count->label->text(), "Preview lines");
    EXPECT_EQ(count->edit->text(), "50");
    EXPECT_TRUE(browser->toPlainText().isEmpty());
    EXPECT_EQ(browser->fontFamily(), "monospace");
    // Links are neither followed in the browser nor opened outside it, since its text comes from
    // files of unknown content.
    EXPECT_FALSE(browser->openLinks());
    EXPECT_FALSE(browser->openExternalLinks());
    ASSERT_NE(button_captioned(form, "Load"), nullptr);

    QSignalSpy spy(&form, &Form::sig_start);
    // A single click on the browse button has to do three things: enter the path, fill the preview
    // and take the object name from the file's stem.
    QTest::mouseClick(row_button(form.input), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 1U);
    EXPECT_EQ(scripted->calls[0].kind, DialogKind::open_file);
    EXPECT_EQ(scripted->calls[0].filter, spec.filter);
    EXPECT_EQ(form.input->lineedit->edit->text(), path);
    // The whole file is expected, so a fixture may not have more than the default 50 lines or
    // exceed the preview's byte limit.
    EXPECT_EQ(browser->toPlainText(), as_text(read_all(path)));
    const QString stem = widgets::formkit::path_stem(path);
    EXPECT_EQ(form.object_name->edit->text(), stem);

    // isVisible() is false for a form that was never shown, so without this call the last check
    // would pass even if OK did not close the form.
    form.show();
    QTest::mouseClick(button_captioned(form, "OK"), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // The number of arguments differs between forms, but the path comes first and the object name
    // last in all of them, so the ends are what a shared check can use.
    EXPECT_EQ(spy.at(0).first().toString(), path);
    EXPECT_EQ(spy.at(0).last().toString(), stem);
    EXPECT_FALSE(form.isVisible());
}

using ImportFormTest = ImportPreviewTest;

TEST_F(ImportFormTest, EachFormPreviewsItsFixtureAndEmitsThePathAndTheStem)
{
    using namespace gopoint::impt;
    check_choose_preview_apply<ptsinput::Dialog>(
        {"Load Gocad vset file", "Gocad vset file", "VSet files (*.vs);;All files (*)",
         "points_three.vs", &ptsinput::Dialog::previewLines, &ptsinput::Dialog::textBrowser});
    check_choose_preview_apply<gotsurf::impt::trisinput::Dialog>(
        {"Load Gocad tsurf file", "Gocad tsurf file", "TS files (*.ts);;All files (*)",
         "surface_triangle.ts", &gotsurf::impt::trisinput::Dialog::previewLines,
         &gotsurf::impt::trisinput::Dialog::textBrowser});
    check_choose_preview_apply<gocube::impt::voxet::Dialog>(
        {"Load Gocad voext", "Voxet file", "VO files (*.vo);;All files (*)", "cube_small.vo",
         &gocube::impt::voxet::Dialog::previewLines, &gocube::impt::voxet::Dialog::textBrowser});
    check_choose_preview_apply<goline::impt::polyinput::Dialog>(
        {"Load Gocad pline file", "Gocad pline file", "PLine files (*.pl);;All files (*)",
         "line_two_parts.pl", &goline::impt::polyinput::Dialog::previewLines,
         &goline::impt::polyinput::Dialog::textBrowser});
    check_choose_preview_apply<arraytext::Dialog>(
        {"Load delimited text file", "TXT file", "All files (*)", "points_table.txt",
         &arraytext::Dialog::previewLines, &arraytext::Dialog::textBrowser});
    check_choose_preview_apply<commasep::Dialog>(
        {"Load CSV file", "CSV file", "CSV files (*.csv);;All files (*)", "points_comma.csv",
         &commasep::Dialog::previewLines, &commasep::Dialog::textBrowser});
    // The one form here whose members are spelled with underscores; the member pointers absorb the
    // difference.
    check_choose_preview_apply<gosurvey::impt::rosterload::Dialog>(
        {"Load VESKDB file", "VESKDB file", "DB files (*.db);;All files (*)", "survey_north.db",
         &gosurvey::impt::rosterload::Dialog::preview_lines,
         &gosurvey::impt::rosterload::Dialog::text_browser});
    check_choose_preview_apply<gosurvey::impt::layoutload::Dialog>(
        {"Load sgmt file", "sgmt file", "SGMT files (*.sgmt);;All files (*)", "survey_north.sgmt",
         &gosurvey::impt::layoutload::Dialog::previewLines,
         &gosurvey::impt::layoutload::Dialog::textBrowser});
}

/// The texts of the rows of `form`'s column, top to bottom: a text row gives "label=text" (and
/// " (hint: <placeholder>)" when it shows one), a button row "label=text", a nested box "[...]" of
/// its rows, the preview "preview", the bar "bar".
QStringList column_of(HandyDialog& form)
{
    QStringList rows;
    const auto describe = [](QWidget* w) -> QString
    {
        if (auto* row = qobject_cast<ButtonRow*>(w))
        {
            // A disabled row is marked " (off)", which is how the expected lists below tell a
            // greyed-out row from a usable one.
            return row->lineedit->label->text() + "=" + row->lineedit->edit->text() +
                   (row->isEnabled() ? "" : " (off)");
        }
        if (auto* row = qobject_cast<TextRow*>(w))
        {
            const QString hint = row->edit->placeholderText();
            return row->label->text() + "=" + row->edit->text() +
                   (hint.isEmpty() ? "" : " (hint: " + hint + ")") +
                   (row->isEnabled() ? "" : " (off)");
        }
        if (qobject_cast<QTextBrowser*>(w) != nullptr)
        {
            return "preview";
        }
        if (auto* b = qobject_cast<QPushButton*>(w))
        {
            return b->text();
        }
        // Whatever is none of the widgets above is taken for the button bar, so a new kind of row
        // needs its own branch or it will be listed as "bar".
        return "bar";
    };
    for (int i = 0; i < form.layout()->count(); ++i)
    {
        QLayoutItem* item = form.layout()->itemAt(i);
        if (item->widget() != nullptr)
        {
            rows << describe(item->widget());
            continue;
        }
        // An item without a widget is treated as a nested layout and is dereferenced as such. The
        // column may therefore hold widgets and layouts but no spacers.
        QStringList inner;
        for (int k = 0; k < item->layout()->count(); ++k)
        {
            inner << describe(item->layout()->itemAt(k)->widget());
        }
        rows << "[" + inner.join(" | ") + "]";
    }
    return rows;
}

TEST_F(ImportFormTest, RowsStandInTheirOrderWithTheirInitialTexts)
{
    using namespace gopoint::impt;
    const QString preview = "[Preview lines=50 | Load]";
    {
        ptsinput::Dialog form;
        EXPECT_EQ(column_of(form),
                  QStringList({"Gocad vset file=",
                               "Columns= (hint: column number, name; default 3,X;4,Y;5,Z)",
                               "Object name=", preview, "preview", "bar"}));
    }
    {
        gocube::impt::voxet::Dialog form;
        EXPECT_EQ(column_of(form), QStringList({"Voxet file=", "Properties=DEFAULT",
                                                "Object name=", preview, "preview", "bar"}));
    }
    {
        goline::impt::polyinput::Dialog form;
        // The columns row is shown with its hint but disabled; the payload test further down shows
        // that its text has no effect.
        EXPECT_EQ(column_of(form),
                  QStringList({"Gocad pline file=",
                               "Columns= (hint: column number, name; default 3,X;4,Y;5,Z) (off)",
                               "Object name=", preview, "preview", "bar"}));
    }
    {
        arraytext::Dialog form;
        EXPECT_EQ(column_of(form),
                  QStringList({"TXT file=", "Comment=#", "Delimiter=comma", "Column names=X,Y,Z",
                               "Object name=", preview, "preview", "bar"}));
    }
    {
        commasep::Dialog form;
        EXPECT_EQ(column_of(form),
                  QStringList({"CSV file=", "Object name=", preview, "preview", "bar"}));
    }
    {
        gosurvey::impt::rosterload::Dialog form;
        EXPECT_EQ(column_of(form),
                  QStringList({"VESKDB file=", "Survey name=", preview, "preview", "bar"}));
    }
}

TEST_F(ImportFormTest, PayloadsCarryTheRowsAsTheyStand)
{
    using namespace gopoint::impt;
    {
        ptsinput::Dialog form;
        QSignalSpy spy(&form, &ptsinput::Dialog::sig_start);
        // apply() is called on a form that was never shown and has no file chosen. It emits all
        // the same, so the rows are not validated here, and empty ones travel as empty texts.
        form.apply();
        form.input->lineedit->edit->setText(" a.vs ");
        form.columns->edit->setText("3,X; 4,Y");
        form.apply();
        ASSERT_EQ(spy.count(), 2);
        EXPECT_EQ(spy.at(0), QVariantList({"", "", ""}));
        // The spaces around the path and after the semicolon arrive unchanged; trimming and
        // parsing are left to whoever receives the signal.
        EXPECT_EQ(spy.at(1), QVariantList({" a.vs ", "3,X; 4,Y", ""}));
    }
    {
        gocube::impt::voxet::Dialog form;
        QSignalSpy spy(&form, &gocube::impt::voxet::Dialog::sig_start);
        form.apply();
        // A cleared row is sent as an empty text and does not fall back to the initial "DEFAULT".
        form.prop_names->edit->clear();
        form.object_name->edit->setText("model");
        form.apply();
        ASSERT_EQ(spy.count(), 2);
        EXPECT_EQ(spy.at(0), QVariantList({"", "DEFAULT", ""}));
        EXPECT_EQ(spy.at(1), QVariantList({"", "", "model"}));
    }
    {
        goline::impt::polyinput::Dialog form;
        QSignalSpy spy(&form, &goline::impt::polyinput::Dialog::sig_start);
        // The row is disabled for the user but can still be set from code. The payload carries the
        // fixed "3,X;4,Y;5,Z" regardless of "9,Q".
        form.columns->edit->setText("9,Q");
        form.apply();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0), QVariantList({"", "3,X;4,Y;5,Z", ""}));
    }
    {
        arraytext::Dialog form;
        QSignalSpy spy(&form, &arraytext::Dialog::sig_start);
        form.apply();
        form.fileComment->edit->clear();
        form.fileDelimiter->edit->setText("TAB");
        form.columnNames->edit->setText("X, Y, Z");
        form.object_name->edit->setText("Wells");
        form.apply();
        form.fileDelimiter->edit->setText(";");
        form.apply();
        ASSERT_EQ(spy.count(), 3);
        EXPECT_EQ(spy.at(0), QVariantList({"", "#", "comma", "X,Y,Z", ""}));
        // The delimiter is the one row that is altered on the way out, "TAB" becoming "tab"; the
        // column names keep their spaces.
        EXPECT_EQ(spy.at(1), QVariantList({"", "", "tab", "X, Y, Z", "Wells"}));
        // A delimiter given as a character, and not as a word such as "comma", passes through as
        // it is.
        EXPECT_EQ(spy.at(2).at(2), ";");
    }
    {
        gosurvey::impt::layoutload::Dialog form;
        QSignalSpy spy(&form, &gosurvey::impt::layoutload::Dialog::sig_start);
        form.apply();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0), QVariantList({"", ""}));
    }
}

TEST_F(ImportFormTest, HelpShowsTheCsvExampleAndElsewhereTheTemplatesText)
{
    // No answers are queued, because help opens a message and asks for nothing; the provider
    // merely records the two calls in order.
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scope(scripted);
    gopoint::impt::commasep::Dialog csv;
    QTest::mouseClick(button_captioned(csv, "Help"), Qt::LeftButton);
    gosurvey::impt::rosterload::Dialog veskdb;
    QTest::mouseClick(button_captioned(veskdb, "Help"), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 2U);
    EXPECT_EQ(scripted->calls[0].caption, "How to use");
    EXPECT_EQ(scripted->calls[0].text, "<b>Example</b> <br>iteration, time, loss <br># "
                                       "comments... <br>1, 2, 10 <br>2, 4, 9 <br>");
    // The form has no help of its own, so the shared default text appears.
    EXPECT_EQ(scripted->calls[1].text, "Sorry no help is available");
}

TEST_F(ImportFormTest, HtmlInAFileShowsAsItsText)
{
    gopoint::impt::arraytext::Dialog form;
    const QString path = data_path("page.html.txt");
    form.input->lineedit->edit->setText(path);
    QTest::mouseClick(button_captioned(form, "Load"), Qt::LeftButton);
    EXPECT_EQ(form.textBrowser->toPlainText(), as_text(read_all(path)));
    // Makes sure that the fixture really contains a link; without one, the check below would hold
    // for any page.
    EXPECT_TRUE(form.textBrowser->toPlainText().contains("<a href=\"https://example.com/x\">"));
    // Shown as text, the page holds no anchor a click could follow.
    EXPECT_FALSE(form.textBrowser->document()->toHtml().contains("<a "));
}

TEST_F(ImportFormTest, LoadReadsTheCountAndTheTypedPathAndLeavesTheNameAlone)
{
    gosurvey::impt::rosterload::Dialog form;
    const QString path = data_path("survey_north.db");
    form.input->lineedit->edit->setText(path);
    form.object_name->edit->setText("kept");
    // The spaces around the number are ignored, so this counts as 2.
    form.preview_lines->edit->setText(" 2 ");
    QTest::mouseClick(button_captioned(form, "Load"), Qt::LeftButton);
    // Splitting takes the line ends away, so the expected preview puts one back after each of the
    // two lines.
    const QStringList lines = as_text(read_all(path)).split('\n');
    EXPECT_EQ(form.text_browser->toPlainText(), lines[0] + "\n" + lines[1] + "\n");
    // Load refreshes the preview and nothing else. Taking the name from the file belongs to the
    // browse button, so a name the user typed is not overwritten.
    EXPECT_EQ(form.object_name->edit->text(), "kept");
    // A valid count of zero empties the preview, whereas a failed read would leave the old text in
    // place.
    form.preview_lines->edit->setText("0");
    QTest::mouseClick(button_captioned(form, "Load"), Qt::LeftButton);
    EXPECT_TRUE(form.text_browser->toPlainText().isEmpty());
}

TEST_F(ImportFormTest, AFailedPreviewLeavesThePreviewAndTheFormAsTheyWere)
{
    const auto bad = dir / "bad.txt";
    write_file(bad, "first\n\xff\xfe second\n");
    gopoint::impt::ptsinput::Dialog form;
    form.input->lineedit->edit->setText(data_path("points_three.vs"));
    // Fills the preview from a good file first, as a failure could not be seen to preserve an
    // empty one.
    QTest::mouseClick(button_captioned(form, "Load"), Qt::LeftButton);
    const QString shown = form.textBrowser->toPlainText();
    ASSERT_FALSE(shown.isEmpty());

    struct Case
    {
        QString path;
        QString count;
        const char* logged;
    };
    // One case for each step that can fail: reading the count, opening the file and decoding its
    // bytes.
    const Case cases[] = {
        {data_path("points_three.vs"), "5.5", "ValueError: invalid literal for int()"},
        {"", "50", "OSError: [Errno 2]"},
        {QString::fromStdString(bad.string()), "50", "ValueError: cannot read"},
    };
    for (const Case& c : cases)
    {
        // A new sink for each case, so that the single expected error is not mixed with those of
        // the cases before.
        utils::logger::CaptureSink sink;
        form.input->lineedit->edit->setText(c.path);
        form.previewLines->edit->setText(c.count);
        // The click handler must not let the error escape into Qt's event code; it reaches the
        // test as one log line while the preview keeps its text.
        QTest::mouseClick(button_captioned(form, "Load"), Qt::LeftButton);
        EXPECT_EQ(form.textBrowser->toPlainText(), shown) << c.logged;
        const auto errors = sink.texts(utils::logger::Level::error);
        ASSERT_EQ(errors.size(), 1U) << c.logged;
        EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
    }
    // The first line alone decodes: with a count of 1 the bad file previews.
    form.previewLines->edit->setText("1");
    // The path row still holds the bad file from the last case above, so changing the count is
    // enough to make the preview succeed.
    QTest::mouseClick(button_captioned(form, "Load"), Qt::LeftButton);
    EXPECT_EQ(form.textBrowser->toPlainText(), "first\n");
}

TEST_F(ImportFormTest, AChosenFileWhosePreviewFailsKeepsItsPathButNotTheStem)
{
    const auto bad = dir / "broken.csv";
    write_file(bad, "\xff\n");
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    scripted->paths = {QString::fromStdString(bad.string())};
    ScopedProvider scope(scripted);
    gopoint::impt::commasep::Dialog form;
    form.object_name->edit->setText("old");
    // The path is entered first, then the preview is read, and the name is set last. The error in
    // the middle step leaves the new path visible for correction and the old name untouched.
    QTest::mouseClick(row_button(form.input), Qt::LeftButton);
    EXPECT_EQ(form.input->lineedit->edit->text(), QString::fromStdString(bad.string()));
    EXPECT_EQ(form.object_name->edit->text(), "old");
}

TEST_F(ImportFormTest, EachFormRunsAsAProgram)
{
    // Each call gives a module name and the window title its demonstration has to show. The titles
    // repeat those in the table of the eight forms above, so a changed title has to be updated in
    // both places.
    test::expect_demonstration_shows("tavik.gopoint.impt.ptsinput", "Load Gocad vset file");
    test::expect_demonstration_shows("tavik.gotsurf.impt.trisinput", "Load Gocad tsurf file");
    test::expect_demonstration_shows("tavik.gocube.impt.voxet", "Load Gocad voext");
    test::expect_demonstration_shows("tavik.goline.impt.polyinput", "Load Gocad pline file");
    test::expect_demonstration_shows("tavik.gopoint.impt.arraytext", "Load delimited text file");
    test::expect_demonstration_shows("tavik.gopoint.impt.commasep", "Load CSV file");
    test::expect_demonstration_shows("tavik.gosurvey.impt.rosterload", "Load VESKDB file");
    test::expect_demonstration_shows("tavik.gosurvey.impt.layoutload", "Load sgmt file");
}

} // namespace
