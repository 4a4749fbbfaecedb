// The forms "Create Gsurf from Tsurf" and "Gsurface calculate normal": rows, method choice, the
// surface index and the payloads they emit.
#include "gocube/form_helpers.h"
#include "test_support.h"

#include "tavik/core/error.h"
#include "tavik/gogsurf/new/trigrid.h"
#include "tavik/gogsurf/tool/gridslope.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/gui/dialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using test::click_apply;
using test::click_ok;
using Trigrid = gogsurf::new_::trigrid::Dialog;
using Gridslope = gogsurf::tool::gridslope::Dialog;

class SurfaceFormsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is built, so this runs ahead of
        // each test's forms.
        test::qt_app();
    }
};

// Types six texts in the order first, last, step for the inlines and then for the crosslines. They
// go in raw, so a test can pass blanks, signs or text that is no whole number.
void fill_range(Trigrid& form, const std::array<const char*, 6>& texts)
{
    QLineEdit* edits[] = {form.le_il_frst, form.le_il_last, form.le_il_ncrt,
                          form.le_xl_frst, form.le_xl_last, form.le_xl_ncrt};
    for (int k = 0; k < 6; ++k)
    {
        edits[k]->setText(texts[static_cast<std::size_t>(k)]);
    }
}

TEST_F(SurfaceFormsTest, TrigridShowsItsRowsInOrder)
{
    test::ScriptedTree tree;
    auto* form = new Trigrid(&tree);
    EXPECT_EQ(form->windowTitle(), "Create Gsurf from Tsurf");
    QVBoxLayout* column = form->layout();
    ASSERT_EQ(column->count(), 6);
    EXPECT_EQ(column->itemAt(0)->widget(), form->grabob);
    EXPECT_EQ(form->grabob->lineedit->label->text(), "Input Tsurf");
    EXPECT_EQ(column->itemAt(1)->widget(), form->gsurf);
    EXPECT_EQ(form->gsurf->label->text(), "Output Gsurf");
    EXPECT_EQ(form->gsurf->edit->text(), "");
    QLayout* methods = column->itemAt(2)->layout();
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(methods->itemAt(0)->widget())->text(), "Interpolation method");
    EXPECT_EQ(methods->itemAt(1)->widget(), form->rbNearest);
    EXPECT_EQ(methods->itemAt(2)->widget(), form->rbLinear);
    EXPECT_EQ(methods->itemAt(3)->widget(), form->rbCubic);
    EXPECT_TRUE(form->bgMethod->exclusive());
    auto* ln = qobject_cast<QGroupBox*>(column->itemAt(3)->widget());
    auto* xy = qobject_cast<QGroupBox*>(column->itemAt(4)->widget());
    ASSERT_TRUE(ln != nullptr && xy != nullptr);
    EXPECT_EQ(ln->title(), "Output gsurf range (in LN domain)");
    EXPECT_EQ(xy->title(), "Output gsurf range (in XY domain)");
    EXPECT_EQ(xy->layout(), nullptr);
    // The edits are first, last and step for each direction. The node count has no edit, because
    // the form derives it from these three.
    EXPECT_EQ(ln->findChildren<QLineEdit*>().size(), 6);
    EXPECT_EQ(test::bar_button(*form, 4)->text(), "Help");

    // Right after construction "linear" is chosen, and the grab asks for a tsurf.
    EXPECT_TRUE(form->rbLinear->isChecked());
    EXPECT_EQ(form->method, "linear");
    QTest::mouseClick(test::row_button(form->grabob), Qt::LeftButton);
    ASSERT_EQ(tree.asked.size(), 1U);
    EXPECT_EQ(tree.asked[0], (gui::objtree::GeomKinds{{"Tsurface"}}));
}

TEST_F(SurfaceFormsTest, TrigridEmitsNamesTheSurfaceIndexAndTheMethodKey)
{
    Trigrid form;
    QSignalSpy spy(&form, &Trigrid::sig_start);
    form.grabob->lineedit->edit->setText(" top ");
    form.gsurf->edit->setText("top_gs");
    fill_range(form, {"100", "200", "3", " +200 ", "100", "-10"});
    // The buttons exclude each other, so after cubic and then nearest only the later choice may
    // reach the payload.
    form.rbCubic->setChecked(true);
    form.rbNearest->setChecked(true);
    click_apply(form);
    ASSERT_EQ(spy.count(), 1);
    // The input name goes out with its blanks, while the range text " +200 " is parsed to a
    // number.
    EXPECT_EQ(spy[0][0].toString(), " top ");
    EXPECT_EQ(spy[0][1].toString(), "top_gs");
    // The inline count is 100 / 3 cut to 33, plus 1 = 34, and the last line moves to 100 + 33 * 3
    // = 199. The crosslines run downwards: -100 / -10 + 1 = 11.
    EXPECT_EQ(spy[0][2].value<DictSidx>(), (DictSidx{100, 199, 3, 34, 200, 100, -10, 11}));
    EXPECT_EQ(spy[0][3].toString(), "nearest");
}

TEST_F(SurfaceFormsTest, TrigridCountsLinesByTheCountAndLastRule)
{
    struct Case
    {
        const char* first;
        const char* last;
        const char* step;
        std::int64_t moved_last;
        std::int64_t count;
    };
    // The count is (last - first) / step cut towards zero, plus 1, and the last line is first +
    // (count - 1) * step. For 100, 85, 10 the quotient -1.5 becomes -1, giving count 0 and last
    // 90; rounding down would give -1 and 80. A step pointing the wrong way yields a count below
    // 1, here -9, which the form still emits and trigrid refuses.
    const Case cases[] = {
        {"100", "200", "3", 199, 34},   {"100", "200", "10", 200, 11},
        {"200", "100", "-10", 100, 11}, {"200", "100", "10", 100, -9},
        {"100", "85", "10", 90, 0},
    };
    Trigrid form;
    QSignalSpy spy(&form, &Trigrid::sig_start);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + " " + c.last + " " + c.step);
        // The crosslines are held at a single line so that only the inline fields vary.
        fill_range(form, {c.first, c.last, c.step, "1", "1", "1"});
        form.apply();
        const DictSidx sidx = spy.back()[2].value<DictSidx>();
        EXPECT_EQ(sidx.IL_LAST, c.moved_last);
        EXPECT_EQ(sidx.IL_AMNT, c.count);
        EXPECT_EQ(sidx.IL_FRST, std::stoll(c.first));
        // The moved last line goes into the payload alone; the typed text stays.
        EXPECT_EQ(form.le_il_last->text(), c.last);
    }
}

TEST_F(SurfaceFormsTest, TrigridRefusesBadRangesAndStaysOpen)
{
    Trigrid form;
    QSignalSpy spy(&form, &Trigrid::sig_start);
    form.show();
    fill_range(form, {"100", "200", "10", "1", "10", ""});
    EXPECT_THROW(form.apply(), ValueError);
    fill_range(form, {"100.5", "200", "10", "1", "10", "1"});
    EXPECT_THROW(form.apply(), ValueError);
    // A zero step is a whole number and so gets past parsing; it fails in the division that yields
    // the count, hence the other error type.
    fill_range(form, {"100", "200", "0", "1", "10", "1"});
    EXPECT_THROW(form.apply(), ZeroDivisionError);
    // The zero step is still in the edits. Through the button the error does not reach the caller
    // as it does from apply(); the form emits nothing and stays open.
    click_ok(form);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(form.isVisible());
    fill_range(form, {"100", "200", "10", "1", "10", "1"});
    click_ok(form);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SurfaceFormsTest, TrigridGrabFillsBothNames)
{
    test::ScriptedTree tree;
    tree.answers = {std::make_shared<gotsurf::surface::Tsurface>("top"),
                    std::make_shared<gotsurf::surface::Tsurface>("base")};
    Trigrid form(&tree);
    // A pick overwrites even an output name typed by hand, and the next pick replaces the derived
    // one, so the two names stay in step.
    form.gsurf->edit->setText("typed");
    QTest::mouseClick(test::row_button(form.grabob), Qt::LeftButton);
    EXPECT_EQ(form.grabob->lineedit->edit->text(), "top");
    EXPECT_EQ(form.gsurf->edit->text(), "top_gs");
    QTest::mouseClick(test::row_button(form.grabob), Qt::LeftButton);
    EXPECT_EQ(form.grabob->lineedit->edit->text(), "base");
    EXPECT_EQ(form.gsurf->edit->text(), "base_gs");
}

TEST_F(SurfaceFormsTest, TrigridRefusesAMethodCaptionItDoesNotKnow)
{
    Trigrid form;
    form.rbCubic->setText("spline");
    // With its signals blocked, setChecked cannot trigger a handler connected to this button, so
    // the refusal comes from the direct set_method call below.
    form.rbCubic->blockSignals(true);
    form.rbCubic->setChecked(true);
    form.rbCubic->blockSignals(false);
    // The method key is looked up from the button's caption. An unknown caption is refused before
    // method is touched, which therefore keeps "linear".
    EXPECT_THROW(form.set_method(form.rbCubic), ValueError);
    EXPECT_EQ(form.method, "linear");
    form.set_method(form.rbLinear); // switched off by the group: nothing changes
    EXPECT_EQ(form.method, "linear");
}

TEST_F(SurfaceFormsTest, GridslopeEmitsTheRowAsItStands)
{
    test::ScriptedTree tree;
    // A null answer is a pick that yields no object. The names already typed must survive it, as
    // the third payload shows.
    tree.answers = {nullptr};
    auto* form = new Gridslope(&tree);
    QSignalSpy spy(form, &Gridslope::sig_start);
    EXPECT_EQ(form->windowTitle(), "Gsurface calculate normal");
    QVBoxLayout* column = form->layout();
    ASSERT_EQ(column->count(), 3);
    EXPECT_EQ(form->grabob->lineedit->label->text(), "Gsurface");
    EXPECT_EQ(qobject_cast<QLabel*>(column->itemAt(1)->widget())->text(), "Not work yet");
    form->show();
    click_apply(*form);
    form->grabob->lineedit->edit->setText(" top , base ");
    click_apply(*form);
    QTest::mouseClick(test::row_button(form->grabob), Qt::LeftButton);
    EXPECT_EQ(tree.asked.back(), (gui::objtree::GeomKinds{{"Gsurface"}}));
    click_ok(*form);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toString(), "");
    EXPECT_EQ(form->grabob->lineedit->edit->placeholderText(), "gsurfaces seperated by comma");
    EXPECT_EQ(spy[1][0].toString(), " top , base ");
    EXPECT_EQ(spy[2][0].toString(), " top , base ");
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SurfaceFormsTest, HelpShowsTheTemplatesTexts)
{
    auto scripted = std::make_shared<gui::dialogs::ScriptedDialogProvider>();
    // The scripted provider records the help messages in place of windows that would wait for a
    // user, and it is in force only while scope lives.
    gui::dialogs::ScopedProvider scope(scripted);
    Trigrid trigrid;
    Gridslope gridslope;
    QTest::mouseClick(test::bar_button(trigrid, 4), Qt::LeftButton);
    QTest::mouseClick(test::bar_button(gridslope, 4), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 2U);
    for (const auto& call : scripted->calls)
    {
        EXPECT_EQ(call.caption, "How to use");
        EXPECT_EQ(call.text, "Sorry no help is available");
    }
}

} // namespace
