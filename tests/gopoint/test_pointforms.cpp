// The point and survey forms: new point from three properties, new survey from two coordinate
// systems, line numbers, merging points and the polygon selection; their rows and payloads.
#include "test_support.h"
#include "widgets/formkit_probe.h"
#include "widgets/qt_app.h"

#include "tavik/gopoint/edit/fenceclip.h"
#include "tavik/gopoint/edit/gridindexer.h"
#include "tavik/gopoint/new/ptsderive.h"
#include "tavik/gopoint/new/ptsunion.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/new/twoframe.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/logger.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace tavik;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using widgets::formkit::ChoiceRow;
using widgets::formkit::HandyDialog;

// Reaches the OK, Apply, Cancel and Help buttons by caption. The result is null when no button has
// that text, and the tests click it without asking.
QPushButton* bar_button(HandyDialog& form, const char* caption)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
    {
        if (b->text() == caption)
        {
            return b;
        }
    }
    return nullptr;
}

// Keeps the order of the list, so a comparison also checks how the form sorted it.
QStringList items(const ChoiceRow* row)
{
    QStringList names;
    for (int i = 0; i < row->combobox->count(); ++i)
    {
        names << row->combobox->itemText(i);
    }
    return names;
}

// Builds a point whose properties hold one value each, since the forms are checked by property
// names alone. The current property is set without comparing it with the list, which lets a test
// name one that does not exist.
std::shared_ptr<gopoint::point::Point> point_with(const std::string& name,
                                                  const std::vector<std::string>& props,
                                                  std::optional<std::string> current)
{
    auto p = std::make_shared<gopoint::point::Point>(name);
    for (const std::string& prop : props)
    {
        p->add_property(prop, NdArray::from_values<double>({1.0}));
    }
    p->current_property = std::move(current);
    return p;
}

// The application object has to exist before a test creates its form, as Qt allows no widget
// without one.
class PointFormsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }
};

// ---------------------------------------------------------------- new point from properties

TEST_F(PointFormsTest, PtsderiveGrabFillsTheSortedListsAndProposesAName)
{
    using gopoint::new_::ptsderive::Dialog;
    test::ScriptedTree tree;
    // The answers are used in order, one for each click on a grab button. The names are given
    // unsorted on purpose, so that the lists show the form's own sorting.
    tree.answers = {point_with("wells", {"Y", "amp", "X", "Z"}, "amp"),
                    point_with("tops", {"depth", "B"}, "B")};
    auto* form = new Dialog(&tree);
    EXPECT_EQ(form->windowTitle(), "New point from existing point");
    EXPECT_EQ(form->grabob->lineedit->label->text(), "Input Point");
    EXPECT_EQ(form->newPoint->label->text(), "Output Point");
    QSignalSpy spy(form, &Dialog::sig_start);
    form->apply();
    ASSERT_EQ(spy.count(), 1);
    // Apply before any grab is not refused: the payload is five empty texts, and it is for the
    // receiver to judge them.
    EXPECT_EQ(spy.at(0), QVariantList({"", "", "", "", ""}));

    QTest::mouseClick(test::row_button(form->grabob), Qt::LeftButton);
    ASSERT_EQ(tree.asked.size(), 1U);
    EXPECT_EQ(tree.asked[0], (std::vector<std::string>{"Point"}));
    EXPECT_EQ(form->grabob->lineedit->edit->text(), "wells");
    EXPECT_EQ(form->newPoint->edit->text(), "wells_new");
    for (const ChoiceRow* row : {form->propX, form->propY, form->propZ})
    {
        // The order goes by character code, capitals first, so "amp" comes after "Z". An order
        // that ignored case would put it at the front.
        EXPECT_EQ(items(row), QStringList({"X", "Y", "Z", "amp"}));
        // Each of the three lists starts at the point's current property, not at its first entry.
        EXPECT_EQ(row->combobox->currentText(), "amp");
    }
    form->propX->combobox->setCurrentIndex(0);
    form->propY->combobox->setCurrentIndex(0);
    form->newPoint->edit->setText(" out ");
    form->apply();
    // Index 0 is X in the sorted list. The form accepts the same property for two axes and passes
    // the output name with its blanks, so neither is checked or trimmed before the signal.
    EXPECT_EQ(spy.at(1), QVariantList({"wells", "X", "X", "amp", " out "}));

    // A second grab replaces the edited name and every list.
    QTest::mouseClick(test::row_button(form->grabob), Qt::LeftButton);
    EXPECT_EQ(form->newPoint->edit->text(), "tops_new");
    EXPECT_EQ(items(form->propZ), QStringList({"B", "depth"}));
    EXPECT_EQ(form->propZ->combobox->currentText(), "B");
}

TEST_F(PointFormsTest, PtsderiveCurrentPropertyMissingFailsAfterFillingTheLists)
{
    using gopoint::new_::ptsderive::Dialog;
    test::ScriptedTree tree;
    tree.answers = {point_with("pts", {"b", "a"}, "gone"), point_with("bare", {}, std::nullopt)};
    Dialog form(&tree);
    QSignalSpy spy(&form, &Dialog::sig_start);
    // Setting the object by hand and calling load_object directly lets the exception reach the
    // test; through the button it would be caught and logged.
    form.object = tree.answers.front();
    form.grabob->lineedit->edit->setText("pts");
    EXPECT_THROW(form.load_object(), ValueError);
    // The output name and the lists are filled before the current property is looked up, so they
    // are there in spite of the error. The choice stays at the first sorted entry, "a".
    EXPECT_EQ(form.newPoint->edit->text(), "pts_new");
    EXPECT_EQ(items(form.propY), QStringList({"a", "b"}));
    EXPECT_EQ(form.propY->combobox->currentText(), "a");
    // Through the button the error is logged and the form stays usable.
    tree.answers.pop_front();
    utils::logger::CaptureSink sink;
    QTest::mouseClick(test::row_button(form.grabob), Qt::LeftButton);
    // "bare" has no current property, which is an error as well, logged exactly once. The form
    // still takes the new name and empties the lists of the earlier point.
    EXPECT_EQ(sink.texts(utils::logger::Level::error).size(), 1U);
    EXPECT_EQ(form.newPoint->edit->text(), "bare_new");
    EXPECT_EQ(form.propX->combobox->count(), 0);
    EXPECT_EQ(spy.count(), 0);
}

// ---------------------------------------------------------------- new survey

struct SurveyTexts
{
    const char* name;
    std::array<const char*, 10> numbers;
};

// Mixes the spellings that must convert: exponents, a leading plus and blanks around the number.
// The last two entries give a highest crossline number of -80 below the lowest of 20, which the
// form accepts.
const SurveyTexts k_valid{
    " North ", {"1000", "-2.5", "1.5e3", "2000.0", " 4.2e5 ", "+7", "100", " 300 ", "+20", "-80"}};

// Writes the texts row by row, so this list and the numbers of SurveyTexts must keep the same
// order; the refusal cases pick their row by that index.
void fill(gosurvey::new_::twoframe::Dialog& form, const SurveyTexts& texts)
{
    form.name->edit->setText(texts.name);
    widgets::formkit::TextRow* rows[] = {
        form.xOrigin,       form.yOrigin, form.xInlineEnd, form.yInlineEnd, form.xCrosslineEnd,
        form.yCrosslineEnd, form.ilMin,   form.ilMax,      form.xlMin,      form.xlMax};
    for (std::size_t i = 0; i < 10; ++i)
    {
        rows[i]->edit->setText(texts.numbers[i]);
    }
}

TEST_F(PointFormsTest, TwoframeShowsElevenEmptyRowsAndConvertsThemOnApply)
{
    using gosurvey::new_::twoframe::Dialog;
    Dialog form;
    EXPECT_EQ(form.windowTitle(), "New survey from two coordinate systems");
    // Eleven text rows and one further item after them. The loop below relies on the rows coming
    // first.
    ASSERT_EQ(form.layout()->count(), 12);
    const char* labels[] = {"Name",
                            "X of origin",
                            "Y of origin",
                            "X of far end of first inline",
                            "Y of far end of first inline",
                            "X of far end of first crossline",
                            "Y of far end of first crossline",
                            "Minimum inline number",
                            "Maximum inline number",
                            "Minimum crossline number",
                            "Maximum crossline number"};
    for (int i = 0; i < 11; ++i)
    {
        auto* row = qobject_cast<widgets::formkit::TextRow*>(form.layout()->itemAt(i)->widget());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label->text(), labels[i]);
        // Only the label of the first row wraps.
        EXPECT_EQ(row->label->wordWrap(), i == 0) << labels[i];
        EXPECT_TRUE(row->edit->text().isEmpty());
    }

    QSignalSpy spy(&form, &Dialog::sig_start);
    form.show();
    // The empty rows do not convert, so OK sends nothing and leaves the form open with what was
    // typed.
    QTest::mouseClick(bar_button(form, "OK"), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(form.isVisible());

    fill(form, k_valid);
    QTest::mouseClick(bar_button(form, "Apply"), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // The name goes out as typed, blanks included, while the numbers go out converted: "1.5e3" as
    // 1500 and " 4.2e5 " as 420000. The name takes place 0, so the text at index i arrives at
    // place i + 1.
    EXPECT_EQ(spy.at(0), QVariantList({" North ", 1000.0, -2.5, 1500.0, 2000.0, 420000.0, 7.0, 100,
                                       300, 20, -80}));
    // QVariant can find an int and a double of the same value equal, so the comparison above would
    // not notice a line number sent as a double.
    EXPECT_EQ(spy.at(0).at(7).userType(), QMetaType::Int);
    QTest::mouseClick(bar_button(form, "OK"), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(PointFormsTest, TwoframeRefusesNumbersThatDoNotConvertOrDoNotFit)
{
    using gosurvey::new_::twoframe::Dialog;
    struct Case
    {
        std::size_t row;
        const char* text;
    };
    // Rows 0-5 are coordinates, 6-9 line numbers.
    const Case cases[] = {{0, ""},      {1, "1,5"},        {2, "nan"},         {3, "-inf"},
                          {4, "1e999"}, {5, "12 13"},      {6, "1.5"},         {7, "2.0"},
                          {8, "1e3"},   {9, "3000000000"}, {6, "-2147483649"}, {9, "abc"}};
    // Each case starts from the valid texts and spoils one row, so the refusal can only come from
    // that row. Coordinates must be finite, which rules out nan, -inf and the overflowing 1e999.
    // Line numbers must be written as plain whole numbers, so even "2.0" and "1e3" fail, and they
    // must fit an int: 3000000000 is above 2147483647 and -2147483649 is one below the lowest
    // value.
    for (const Case& c : cases)
    {
        Dialog form;
        SurveyTexts texts = k_valid;
        texts.numbers[c.row] = c.text;
        fill(form, texts);
        QSignalSpy spy(&form, &Dialog::sig_start);
        // apply is called directly so that the exception arrives here. It must come before the
        // signal, or a receiver would see a survey with missing numbers.
        EXPECT_THROW(form.apply(), ValueError) << c.row << " '" << c.text << "'";
        EXPECT_EQ(spy.count(), 0);
        EXPECT_EQ(form.xOrigin->edit->text(), QString(texts.numbers[0]));
    }
    // The ends of the int range and coordinates given as whole numbers convert.
    Dialog form;
    SurveyTexts texts = k_valid;
    texts.numbers[6] = "-2147483648";
    texts.numbers[7] = "2147483647";
    fill(form, texts);
    QSignalSpy spy(&form, &Dialog::sig_start);
    form.apply();
    ASSERT_EQ(spy.count(), 1);
    // Written as a subtraction because 2147483648 alone does not fit an int, so its negation would
    // not be an int expression. Index 6 of the texts arrives at place 7, after the name.
    EXPECT_EQ(spy.at(0).at(7).toInt(), -2147483647 - 1);
    EXPECT_EQ(spy.at(0).at(8).toInt(), 2147483647);
}

// ---------------------------------------------------------------- line numbers, merge, polygon

TEST_F(PointFormsTest, GridindexerSendsTheObjectAndTheTwoPropertyNames)
{
    using gopoint::edit::gridindexer::Dialog;
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scope(scripted);
    test::ScriptedTree tree;
    tree.answers = {point_with("horizon", {}, std::nullopt)};
    auto* form = new Dialog(&tree);
    EXPECT_EQ(form->windowTitle(), "Calculate line numbers");
    EXPECT_EQ(form->leObject->lineedit->label->text(), "Object");
    EXPECT_EQ(form->propi->label->text(), "Property I");
    EXPECT_EQ(form->propj->label->text(), "Property J");
    QSignalSpy spy(form, &Dialog::sig_start);
    // Sent before an object is grabbed, so the first payload has an empty object name next to the
    // two preset property names.
    form->apply();
    QTest::mouseClick(test::row_button(form->leObject), Qt::LeftButton);
    // The grab button passes the list of accepted types to the tree; this form takes four kinds of
    // object.
    EXPECT_EQ(tree.asked[0], (std::vector<std::string>{"Point", "Line", "Tsurface", "Gsurface"}));
    form->show();
    QTest::mouseClick(bar_button(*form, "OK"), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0), QVariantList({"", "ILINE_NO", "XLINE_NO"}));
    // The grab changes the object name and leaves both property names as they were.
    EXPECT_EQ(spy.at(1), QVariantList({"horizon", "ILINE_NO", "XLINE_NO"}));
    EXPECT_FALSE(form->isVisible());
    QTest::mouseClick(bar_button(*form, "Help"), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 1U);
    EXPECT_EQ(scripted->calls[0].caption, "How to use");
    EXPECT_EQ(scripted->calls[0].text, "This is applicable to vertex-based objects.<br>");
}

TEST_F(PointFormsTest, PtsunionSendsTheNamesAsTyped)
{
    using gopoint::new_::ptsunion::Dialog;
    Dialog form;
    EXPECT_EQ(form.windowTitle(), "New point from merging points");
    EXPECT_EQ(form.inputPoints->label->text(), "Input Points");
    EXPECT_EQ(form.newPoint->label->text(), "Output Point");
    QSignalSpy spy(&form, &Dialog::sig_start);
    form.show();
    QTest::mouseClick(bar_button(form, "Apply"), Qt::LeftButton);
    form.inputPoints->edit->setText(" a , b,, c ");
    form.newPoint->edit->setText("merged");
    QTest::mouseClick(bar_button(form, "Cancel"), Qt::LeftButton);
    // Cancel adds no signal, so the count is still the one from Apply, which had sent two empty
    // texts.
    EXPECT_EQ(spy.count(), 1);
    form.show();
    QTest::mouseClick(bar_button(form, "OK"), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0), QVariantList({"", ""}));
    EXPECT_EQ(form.inputPoints->edit->placeholderText(), "points separated by comma");
    // The list goes out as one text, with its blanks and the empty entry between the two commas.
    // Splitting and trimming it is left to the receiver. It also shows that the typed text
    // outlives Cancel and the second showing.
    EXPECT_EQ(spy.at(1), QVariantList({" a , b,, c ", "merged"}));
}

TEST_F(PointFormsTest, FenceclipGrabsAPointAndALine)
{
    using gopoint::edit::fenceclip::Dialog;
    test::ScriptedTree tree;
    // The second answer is a Point although the form asks for a Line. The choice by type belongs
    // to the tree; the form takes what it is handed and shows its name.
    tree.answers = {point_with("cloud", {}, std::nullopt), point_with("outline", {}, std::nullopt)};
    auto* form = new Dialog(&tree);
    EXPECT_EQ(form->windowTitle(), "Select vertexes inside of polygon");
    EXPECT_EQ(form->grabPoint->lineedit->label->text(), "Input Point");
    EXPECT_EQ(form->grabLine->lineedit->label->text(), "Polygon");
    QSignalSpy spy(form, &Dialog::sig_start);
    form->apply();
    QTest::mouseClick(test::row_button(form->grabPoint), Qt::LeftButton);
    QTest::mouseClick(test::row_button(form->grabLine), Qt::LeftButton);
    ASSERT_EQ(tree.asked.size(), 2U);
    EXPECT_EQ(tree.asked[0], (std::vector<std::string>{"Point"}));
    EXPECT_EQ(tree.asked[1], (std::vector<std::string>{"Line"}));
    // A blank is added after the grab to show where the payload comes from: "outline " can only
    // have been read from the text field, not from the grabbed object.
    form->grabLine->lineedit->edit->setText(form->grabLine->lineedit->edit->text() + " ");
    form->apply();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0), QVariantList({"", ""}));
    EXPECT_EQ(spy.at(1), QVariantList({"cloud", "outline "}));
}

TEST_F(PointFormsTest, EachFormRunsAsAProgram)
{
    test::expect_demonstration_shows("tavik.gopoint.new.ptsderive",
                                     "New point from existing point");
    test::expect_demonstration_shows("tavik.gosurvey.new.twoframe",
                                     "New survey from two coordinate systems");
    test::expect_demonstration_shows("tavik.gopoint.edit.gridindexer", "Calculate line numbers");
    test::expect_demonstration_shows("tavik.gopoint.new.ptsunion", "New point from merging points");
    test::expect_demonstration_shows("tavik.gopoint.edit.fenceclip",
                                     "Select vertexes inside of polygon");
}

} // namespace
