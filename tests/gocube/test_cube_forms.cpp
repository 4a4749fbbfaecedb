// The cube forms: new cube from volume indexes, JavaSeis and SEG-Y export, property from
// gsurfaces and mask by gsurface; and every cube and surface window run alone.
#include "gocube/form_helpers.h"
#include "test_support.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/expt/javaseis.h"
#include "tavik/gocube/expt/segy.h"
#include "tavik/gocube/new/volbuild.h"
#include "tavik/gocube/tool/layerclip.h"
#include "tavik/gocube/tool/layerfill.h"
#include "tavik/gui/dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using namespace tavik;
using test::click_apply;
using test::click_ok;
using Volbuild = gocube::new_::volbuild::Dialog;
using Javaseis = gocube::expt::javaseis::Dialog;
using Segy = gocube::expt::segy::Dialog;
using Layerfill = gocube::tool::layerfill::Dialog;
using Layerclip = gocube::tool::layerclip::Dialog;
using gui::dialogs::DialogKind;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;

// Qt cannot build a widget before an application object exists, so a test that creates a form
// belongs to this fixture and gets qt_app() called before its body.
class CubeFormsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }
};

// The nine texts go first, last, step for the inlines, then the same for crosslines and depths.
// They are matched by position to the fields listed here, so the two orders must stay the same.
void fill_frame(Volbuild& form, const std::array<const char*, 9>& texts)
{
    const widgets::formkit::CubeFrame* f = form.frame;
    QLineEdit* edits[] = {f->le_il_frst, f->le_il_last, f->le_il_ncrt, f->le_xl_frst, f->le_xl_last,
                          f->le_xl_ncrt, f->le_dp_frst, f->le_dp_last, f->le_dp_ncrt};
    for (std::size_t k = 0; k < 9; ++k)
    {
        edits[k]->setText(texts[k]);
    }
}

std::shared_ptr<gocube::cube::Cube> cube_with(const std::string& name,
                                              std::vector<std::string> props,
                                              std::optional<std::string> current)
{
    auto cube = std::make_shared<gocube::cube::Cube>(name);
    for (const std::string& p : props)
    {
        // One sample is enough because these tests look at the names and never at the values. The
        // order of adding matters: it is the order the forms are expected to list.
        cube->add_property(p, NdArray::zeros(DType::float32, {1, 1, 1}));
    }
    // Set directly and not checked against the properties, which lets a test make a cube whose
    // current property does not exist.
    cube->current_property = std::move(current);
    return cube;
}

QStringList entries(const QComboBox* list)
{
    QStringList out;
    for (int k = 0; k < list->count(); ++k)
    {
        out << list->itemText(k);
    }
    return out;
}

TEST_F(CubeFormsTest, VolbuildShowsItsRowsAndStartsOnZeros)
{
    Volbuild form;
    EXPECT_EQ(form.windowTitle(), "New cube from volume indexes");
    QVBoxLayout* column = form.layout();
    // Stops the test if rows are missing, since the lines below reach into the column by position.
    // The fifth row is the button bar.
    ASSERT_EQ(column->count(), 5);
    EXPECT_EQ(column->itemAt(0)->widget(), form.cube);
    EXPECT_EQ(form.cube->label->text(), "New cube");
    EXPECT_EQ(column->itemAt(1)->widget(), form.property);
    EXPECT_EQ(form.property->label->text(), "Property");
    // The third row is a bare layout, not a widget, so it has to be fetched with layout();
    // widget() would give null for it.
    QLayout* methods = column->itemAt(2)->layout();
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(methods->itemAt(0)->widget())->text(), "Property method");
    QStringList captions;
    // Starts at 1 because item 0 is the row's caption.
    for (int k = 1; k < methods->count(); ++k)
    {
        captions << qobject_cast<QRadioButton*>(methods->itemAt(k)->widget())->text();
    }
    EXPECT_EQ(captions, QStringList({"zeros", "random", "index sum"}));
    EXPECT_EQ(column->itemAt(3)->widget(), form.frame);
    EXPECT_TRUE(form.rbZeros->isChecked());
    // The key is already set although no button was clicked, so an untouched form can be applied.
    EXPECT_EQ(form.method, "zeros");
}

TEST_F(CubeFormsTest, VolbuildEmitsTheIndexByTheCountAndLastRule)
{
    // The table follows one rule: the count is (last - first + step) / step cut toward zero, and
    // the emitted last is first + (count - 1) * step. From 1 to 10 by 2 gives 11 / 2 = 5 and a
    // last of 9. When the range runs against the step the count drops to zero or below: 10 to 9 by
    // 2 gives 0 and 8, and 10 to 1 by 2 gives -7 / 2 = -3 and 2.
    struct Case
    {
        const char* first;
        const char* last;
        const char* step;
        double count;
        double moved_last;
    };
    const Case cases[] = {
        {"1", "100", "1", 100, 100}, {"1", "10", "2", 5, 9},  {"0", "400", "4", 101, 400},
        {"100", "1", "-3", 34, 1},   {"5", "5", "1", 1, 5},   {"1", "2", "5", 1, 1},
        {"10", "9", "2", 0, 8},      {"10", "1", "2", -3, 2}, {" 7 ", "+9", "1", 3, 9},
    };
    Volbuild form;
    QSignalSpy spy(&form, &Volbuild::sig_start);
    form.cube->edit->setText("new cube");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + " " + c.last + " " + c.step);
        // The same numbers on the three axes alike.
        fill_frame(form,
                   {c.first, c.last, c.step, c.first, c.last, c.step, c.first, c.last, c.step});
        click_apply(form);
        const DictVidx v = spy.back()[0].value<DictVidx>();
        EXPECT_TRUE(v.whole);
        // The typed text may hold blanks and a plus sign, as in " 7 " and "+9", so it is parsed
        // here the way a number is read, not compared as text.
        const double first = static_cast<double>(parse_int(c.first));
        const double step = static_cast<double>(parse_int(c.step));
        EXPECT_EQ(v, (DictVidx{first, c.moved_last, step, c.count, first, c.moved_last, step,
                               c.count, first, c.moved_last, step, c.count}));
        // The moved last goes out with the signal only; the field keeps what was typed, for
        // example "10" where 9 was emitted.
        EXPECT_EQ(form.frame->le_il_last->text(), c.last);
    }
    // One emission for each Apply. After the index the signal carries the cube name, the property
    // name and the method key; the property row was left empty and goes out as an empty text.
    ASSERT_EQ(spy.count(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(spy[0][1].toString(), "new cube");
    EXPECT_EQ(spy[0][2].toString(), "");
    EXPECT_EQ(spy[0][3].toString(), "zeros");
}

TEST_F(CubeFormsTest, VolbuildEmitsTheChosenMethodKey)
{
    Volbuild form;
    QSignalSpy spy(&form, &Volbuild::sig_start);
    fill_frame(form, {"1", "2", "1", "1", "2", "1", "1", "2", "1"});
    // Zeros is the starting choice, so it comes last: that way every step is a real change. The
    // emitted keys are not the captions: the button "index sum" gives "isum".
    for (QRadioButton* rb : {form.rbIsum, form.rbRandom, form.rbZeros})
    {
        rb->setChecked(true);
        form.apply();
    }
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][3].toString(), "isum");
    EXPECT_EQ(spy[1][3].toString(), "random");
    EXPECT_EQ(spy[2][3].toString(), "zeros");
    form.rbRandom->setText("gaussian");
    // With signals on, checking the button could already run the form's own handler. Blocking them
    // leaves the direct call below as the only one that meets the unknown caption.
    form.rbRandom->blockSignals(true);
    form.rbRandom->setChecked(true);
    form.rbRandom->blockSignals(false);
    try
    {
        form.set_method(form.rbRandom);
        FAIL();
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "unknown value gaussian");
    }
    // The refused button leaves the last accepted method in place.
    EXPECT_EQ(form.method, "zeros");
}

TEST_F(CubeFormsTest, VolbuildRefusesBadNumbersEmitsNothingAndStaysOpen)
{
    // Every case holds one kind of bad input on one axis, except the first, which is all empty.
    // "7.0" is refused although its value is whole. The limits are met in three ways: a number too
    // long for 64 bits; two numbers that fit while their difference, 18446744073709551614, does
    // not; and a count above 2^53 = 9007199254740992, where doubles begin to skip whole numbers.
    struct Case
    {
        const char* what;
        std::array<const char*, 9> texts;
        bool zero_division;
    };
    const Case cases[] = {
        {"empty", {"", "", "", "", "", "", "", "", ""}, false},
        {"a fraction", {"1", "10", "1", "1", "10", "1", "7.0", "10", "1"}, false},
        {"letters after digits", {"1", "10", "1", "1", "10x", "1", "1", "10", "1"}, false},
        {"depth step 0", {"1", "10", "1", "1", "10", "1", "1", "10", "0"}, true},
        {"beyond 64 bits", {"1", "99999999999999999999", "1", "1", "1", "1", "1", "1", "1"}, false},
        {"span overflows",
         {"-9223372036854775807", "9223372036854775807", "1", "1", "1", "1", "1", "1", "1"},
         false},
        {"count beyond a real's whole numbers",
         {"0", "9007199254740995", "1", "1", "1", "1", "1", "1", "1"},
         false},
    };
    Volbuild form;
    QSignalSpy spy(&form, &Volbuild::sig_start);
    // The form has to be on screen for the later check that it stayed open to mean anything.
    form.show();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fill_frame(form, c.texts);
        if (c.zero_division)
        {
            EXPECT_THROW(form.apply(), ZeroDivisionError);
        }
        else
        {
            EXPECT_THROW(form.apply(), ValueError);
        }
        // The same failure met twice: a direct apply() throws to its caller, while the OK button
        // lets nothing out and keeps the window open, so that the input can be corrected.
        click_ok(form);
        EXPECT_TRUE(form.isVisible());
    }
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(CubeFormsTest, ExportFormsShareOneDesign)
{
    Javaseis js;
    Segy sy;
    EXPECT_EQ(js.windowTitle(), "Export cube to JavaSeis dataset");
    EXPECT_EQ(sy.windowTitle(), "Export cube to Segy file");
    // An initializer list needs a single type, so the two forms are named through their common
    // base.
    for (widgets::formkit::HandyDialog* form : {static_cast<widgets::formkit::HandyDialog*>(&js),
                                                static_cast<widgets::formkit::HandyDialog*>(&sy)})
    {
        QVBoxLayout* column = form->layout();
        ASSERT_EQ(column->count(), 4);
        auto* grab = qobject_cast<widgets::formkit::ButtonRow*>(column->itemAt(0)->widget());
        auto* prop = qobject_cast<widgets::formkit::ChoiceRow*>(column->itemAt(1)->widget());
        // Guards the lines below, which use both pointers; a row of another kind gives null from
        // the cast.
        ASSERT_TRUE(grab != nullptr && prop != nullptr);
        EXPECT_EQ(grab->lineedit->label->text(), "Output cube");
        EXPECT_EQ(prop->label->text(), "Property");
        EXPECT_EQ(prop->combobox->count(), 0);
        // The list starts empty, so its width comes from this minimum and not from its entries.
        EXPECT_EQ(prop->combobox->minimumContentsLength(), 20);
    }
    EXPECT_EQ(js.jsname->lineedit->label->text(), "JavaSeis name");
    EXPECT_EQ(sy.file->lineedit->label->text(), "Segy name");
}

TEST_F(CubeFormsTest, ExportFormListsTheGrabbedCubesPropertiesAndEmitsTheChoice)
{
    test::ScriptedTree tree;
    // The tree hands out one answer for each click on a row button, in this order.
    tree.answers = {cube_with("seis", {"amp", "Vp", "depth"}, "Vp"),
                    cube_with("other", {"rho", "amp"}, "amp")};
    Segy form(&tree);
    QSignalSpy spy(&form, &Segy::sig_start);
    // Applied before anything is grabbed: the form does not refuse, it emits three empty texts,
    // checked as the first emission below.
    click_apply(form);
    QTest::mouseClick(test::row_button(form.grabob), Qt::LeftButton);
    EXPECT_EQ(tree.asked[0], (gui::objtree::GeomKinds{{"Cube"}}));
    EXPECT_EQ(form.grabob->lineedit->edit->text(), "seis");
    EXPECT_EQ(entries(form.property->combobox), QStringList({"amp", "Vp", "depth"}));
    // The cube's current property is preselected, not the first in the list, which is "amp" here.
    EXPECT_EQ(form.property->combobox->currentText(), "Vp");
    form.file->lineedit->edit->setText("out/seis");
    click_apply(form);
    QTest::mouseClick(test::row_button(form.grabob), Qt::LeftButton);
    // A second grab replaces the entries; those of the first cube are gone.
    EXPECT_EQ(entries(form.property->combobox), QStringList({"rho", "amp"}));
    EXPECT_EQ(form.property->combobox->currentText(), "amp");
    // Typing a name grabs nothing, so the property list stays that of the cube grabbed before. The
    // third emission therefore pairs "typed" with "amp".
    form.grabob->lineedit->edit->setText("typed");
    click_apply(form);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0], (QList<QVariant>{"", "", ""}));
    EXPECT_EQ(spy[1], (QList<QVariant>{"seis", "Vp", "out/seis"}));
    EXPECT_EQ(spy[2], (QList<QVariant>{"typed", "amp", "out/seis"}));
}

TEST_F(CubeFormsTest, ExportFormWithAMissingCurrentPropertyFillsTheListAndFails)
{
    auto odd = cube_with("odd", {"amp", "Vp"}, "gone");
    auto bare = cube_with("bare", {}, std::nullopt);
    Javaseis form;
    EXPECT_ERROR(form.load_object(), ValueError, "no object has been grabbed");
    // Set directly, without the row button, so that load_object() is tested alone and its
    // exceptions reach the test.
    form.object = odd;
    EXPECT_THROW(form.load_object(), ValueError);
    // The list is filled before the current property is looked up, so it is complete in spite of
    // the exception, with the first entry showing.
    EXPECT_EQ(entries(form.property->combobox), QStringList({"amp", "Vp"}));
    EXPECT_EQ(form.property->combobox->currentText(), "amp");
    // A cube with no properties and no current one fails as well, but the two entries left by the
    // cube before must be cleared.
    form.object = bare;
    EXPECT_THROW(form.load_object(), ValueError);
    EXPECT_EQ(form.property->combobox->count(), 0);
    QSignalSpy spy(&form, &Javaseis::sig_start);
    // The failed load does not block the form: Apply still emits, with an empty property.
    form.apply();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][1].toString(), "");
}

TEST_F(CubeFormsTest, ExportDestinationRowsAskForTheirKindOfPath)
{
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    // Answers to the path questions, used in order; the empty one stands for a dialog the user
    // cancelled.
    scripted->paths = {"/tmp/js-out", "/tmp/new.sgy", ""};
    ScopedProvider scope(scripted);
    Javaseis js;
    Segy sy;
    QTest::mouseClick(test::row_button(js.jsname), Qt::LeftButton);
    QTest::mouseClick(test::row_button(sy.file), Qt::LeftButton);
    QTest::mouseClick(test::row_button(sy.file), Qt::LeftButton); // cancelled
    ASSERT_EQ(scripted->calls.size(), 3U);
    // A JavaSeis dataset is a directory, so its row asks for one, while the Segy row asks for a
    // file to save.
    EXPECT_EQ(scripted->calls[0].kind, DialogKind::directory);
    EXPECT_EQ(scripted->calls[1].kind, DialogKind::save_file);
    EXPECT_EQ(scripted->calls[1].filter, "All files (*)");
    EXPECT_EQ(js.jsname->lineedit->edit->text(), "/tmp/js-out");
    // Still the path of the second question: a cancelled dialog does not empty the row.
    EXPECT_EQ(sy.file->lineedit->edit->text(), "/tmp/new.sgy");
}

TEST_F(CubeFormsTest, LayerFormsShowTheirRowsAndTheProcessorCount)
{
    // The expected text depends on the machine, so it is asked of Qt instead of being written
    // down.
    const QString cpus = QString::number(QThread::idealThreadCount());
    Layerfill fill;
    EXPECT_EQ(fill.windowTitle(), "Create property from gsurface");
    ASSERT_EQ(fill.layout()->count(), 5);
    EXPECT_EQ(fill.grabob->lineedit->label->text(), "Input cube");
    EXPECT_EQ(fill.gsurfs->label->text(), "Input gsurfaces");
    EXPECT_EQ(fill.gsurfs->edit->text(), "");
    EXPECT_EQ(fill.gsurfs->edit->placeholderText(), "gsurfaces seperated by comma");
    EXPECT_EQ(fill.gsurfProps->label->text(), "Gsurface properties");
    EXPECT_EQ(fill.gsurfProps->edit->text(), "");
    // The hints are placeholders and not text, so a row left alone counts as empty and its hint is
    // never emitted as a name.
    EXPECT_EQ(fill.gsurfProps->edit->placeholderText(), "properties seperated by comma");
    EXPECT_EQ(fill.nthread->label->text(), "Number of threads");
    EXPECT_EQ(fill.nthread->edit->text(), cpus);

    Layerclip clip;
    EXPECT_EQ(clip.windowTitle(), "Create mask by gsurface");
    ASSERT_EQ(clip.layout()->count(), 5);
    EXPECT_EQ(clip.grabCube->lineedit->label->text(), "Input cube");
    EXPECT_EQ(clip.grabGsurf->lineedit->label->text(), "Input gsurface");
    EXPECT_EQ(clip.cubeProp->label->text(), "Cube property");
    EXPECT_EQ(clip.cubeProp->edit->text(), "");
    EXPECT_EQ(clip.nthread->edit->text(), cpus);
}

TEST_F(CubeFormsTest, LayerFormsEmitTextsAsTypedAndTheThreadCount)
{
    test::ScriptedTree tree;
    // Both forms draw from this one list, so the order of the clicks below matters: the fill form
    // gets "seis", the clip form's cube row gets nothing, and its gsurface row gets "c2". A cube
    // can stand in for a gsurface because only its name is checked.
    tree.answers = {cube_with("seis", {}, std::nullopt), nullptr, cube_with("c2", {}, {})};
    Layerfill fill(&tree);
    Layerclip clip(&tree);
    QSignalSpy fills(&fill, &Layerfill::sig_start);
    QSignalSpy clips(&clip, &Layerclip::sig_start);
    const int cpus = QThread::idealThreadCount();

    click_apply(fill);
    QTest::mouseClick(test::row_button(fill.grabob), Qt::LeftButton);
    // The list is passed on as it stands, blanks and commas included; the form neither splits nor
    // trims it.
    fill.gsurfs->edit->setText(" top , base ");
    fill.nthread->edit->setText(" +3 ");
    click_apply(fill);
    // The count only has to be a whole number. The form sets no lower limit: 0 goes out here, and
    // -2 from the clip form below.
    fill.nthread->edit->setText("0");
    click_apply(fill);
    ASSERT_EQ(fills.count(), 3);
    EXPECT_EQ(fills[0], (QList<QVariant>{"", "", "", cpus}));
    EXPECT_EQ(fills[1], (QList<QVariant>{"seis", " top , base ", "", 3}));
    EXPECT_EQ(fills[2][3].toInt(), 0);

    click_apply(clip);
    QTest::mouseClick(test::row_button(clip.grabCube), Qt::LeftButton); // the tree gives none
    QTest::mouseClick(test::row_button(clip.grabGsurf), Qt::LeftButton);
    clip.cubeProp->edit->setText(" mask ");
    clip.nthread->edit->setText("-2");
    click_apply(clip);
    ASSERT_EQ(clips.count(), 2);
    EXPECT_EQ(clips[0], (QList<QVariant>{"", "", "", cpus}));
    // The row for which the tree gave nothing stays empty, and the form still emits.
    EXPECT_EQ(clips[1], (QList<QVariant>{"", "c2", " mask ", -2}));
    ASSERT_EQ(tree.asked.size(), 3U);
    EXPECT_EQ(tree.asked[1], (gui::objtree::GeomKinds{{"Cube"}}));
    EXPECT_EQ(tree.asked[2], (gui::objtree::GeomKinds{{"Gsurface"}}));
}

TEST_F(CubeFormsTest, LayerFormsRefuseAThreadCountThatIsNotOneWholeNumber)
{
    Layerfill fill;
    Layerclip clip;
    QSignalSpy fills(&fill, &Layerfill::sig_start);
    QSignalSpy clips(&clip, &Layerclip::sig_start);
    fill.show();
    clip.show();
    // Empty, fractional, a word and two numbers are no single whole number. The last text is one,
    // but it is above 2147483647, the most a 32-bit int holds.
    for (const char* text : {"", "2.5", "four", "2 3", "99999999999"})
    {
        SCOPED_TRACE(text);
        fill.nthread->edit->setText(text);
        clip.nthread->edit->setText(text);
        EXPECT_THROW(fill.apply(), ValueError);
        EXPECT_THROW(clip.apply(), ValueError);
        click_ok(fill);
        click_ok(clip);
        EXPECT_TRUE(fill.isVisible() && clip.isVisible());
        // The bad text is left in the row for correction and not reset to the processor count.
        EXPECT_EQ(fill.nthread->edit->text(), text);
    }
    EXPECT_EQ(fills.count() + clips.count(), 0);
    // Cancel closes the form even while the row holds a text that OK refused, and it emits
    // nothing.
    QTest::mouseClick(test::bar_button(fill, 3), Qt::LeftButton);
    EXPECT_FALSE(fill.isVisible());
    EXPECT_EQ(fills.count(), 0);
}

TEST_F(CubeFormsTest, HelpShowsTheTemplatesTexts)
{
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scope(scripted);
    Volbuild volbuild;
    Javaseis javaseis;
    Segy segy;
    Layerfill layerfill;
    Layerclip layerclip;
    for (widgets::formkit::HandyDialog* form :
         std::initializer_list<widgets::formkit::HandyDialog*>{&volbuild, &javaseis, &segy,
                                                               &layerfill, &layerclip})
    {
        QTest::mouseClick(test::bar_button(*form, 4), Qt::LeftButton);
    }
    // Five calls for five forms: a Help click opens one dialog, and no form brings a text of its
    // own.
    ASSERT_EQ(scripted->calls.size(), 5U);
    for (const auto& call : scripted->calls)
    {
        EXPECT_EQ(call.caption, "How to use");
        EXPECT_EQ(call.text, "Sorry no help is available");
    }
}

/// A window module and the title its program shows.
struct Program
{
    const char* module;
    const char* title;
};

// GoogleTest finds this function through the type's namespace and uses it to show the parameter.
// Without it the struct would be printed as raw bytes.
void PrintTo(const Program& program, std::ostream* out)
{
    *out << program.module;
}

// Not derived from CubeFormsTest, so qt_app() is not called here: the windows are started by
// module name and not built in the test.
class RunAloneTest : public ::testing::TestWithParam<Program>
{
};

TEST_P(RunAloneTest, WindowRunsAsAProgram)
{
    test::expect_demonstration_shows(GetParam().module, GetParam().title);
}

// The titles of the five cube windows are also checked above on the forms themselves, so a changed
// title has to be changed in both places.
INSTANTIATE_TEST_SUITE_P(
    CubeAndSurfaceWindows, RunAloneTest,
    ::testing::Values(Program{"tavik.gogsurf.new.trigrid", "Create Gsurf from Tsurf"},
                      Program{"tavik.gogsurf.tool.gridslope", "Gsurface calculate normal"},
                      Program{"tavik.gocube.new.volbuild", "New cube from volume indexes"},
                      Program{"tavik.gocube.expt.javaseis", "Export cube to JavaSeis dataset"},
                      Program{"tavik.gocube.expt.segy", "Export cube to Segy file"},
                      Program{"tavik.gocube.tool.layerfill", "Create property from gsurface"},
                      Program{"tavik.gocube.tool.layerclip", "Create mask by gsurface"}));

} // namespace
