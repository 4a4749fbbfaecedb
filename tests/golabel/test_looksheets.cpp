// The style dialog, the style-page base and the two label pages: binding to the tree's object,
// the set-up sequence, loading and applying a label's text style, live opacity, the pickers and
// the information rows.
#include "widgets/qt_app.h"

#include "tavik/core/error.h"
#include "tavik/dialogs/config_dialog.h"
#include "tavik/golabel/label.h"
#include "tavik/golabel/looksheets.h"
#include "tavik/gopoint/point.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/lookpane.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using dialogs::config_dialog::ConfigDialog;
using golabel::label::Label;
using golabel::looksheets::DataInfoPage;
using golabel::looksheets::GraphicsPage;
using gui::dialogs::DialogKind;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using widgets::lookpane::LookPane;

/// A 2-D text that remembers the colours it was given.
class RecordingText : public golabel::label::TextItem
{
public:
    // Keeps the colours in call order and does no drawing, so the number of entries tells how
    // often a text was recoloured.
    void setColor(const QColor& color) override
    {
        colors.push_back(color);
    }
    std::vector<QColor> colors;
};

/// A page that counts its hooks and overrides only what a test asks for.
class CountingPage : public LookPane
{
public:
    using LookPane::LookPane;
    // Only counts. load_style is left to the base class, where it throws, so initialize cannot
    // succeed on this page.
    void apply_changes() override
    {
        ++applied;
    }
    int applied = 0;
};

class SetupOnlyPage : public CountingPage
{
public:
    using CountingPage::CountingPage;
    void setup_page() override
    {
        ++set_up;
    }
    int set_up = 0;
};

class StylePagesTest : public ::testing::Test
{
protected:
    // Builds a tree with one styled label and a dialog bound to that label by name. The
    // application object comes first because the dialog is a widget.
    void SetUp() override
    {
        test::qt_app();
        tree = std::make_unique<gui::objtree::ObjectTree>();
        label = std::make_shared<Label>("tops, <b>A</b>");
        utils::plotting::TextStyle style = utils::plotting::TEXT_STYLE;
        // The fourth component, 99, differs from the opacity, 128, so the tests can tell which of
        // them becomes the alpha of the working colour: it is the opacity.
        style.color = {10, 20, 30, 99};
        style.opacity = 128;
        style.angle = 30;
        style.anchor = {12, 3.5};
        label->set_text_style(golabel::label::drawn_text_style(style));
        // Tree and fixture share one label, so what a page changes is visible through the label
        // member. The entry has to exist before a page is built, because the page looks up its
        // object in its constructor.
        tree->object_data[label->name] = label;
        dialog = new ConfigDialog(tree.get(), QString::fromStdString(label->name));
    }

    /// The graphics page, initialised, with two recording 2-D texts on the label.
    GraphicsPage* graphics()
    {
        // Label and fixture hold the same texts. They are attached before the page is initialised,
        // so a recolouring during loading would be recorded as well.
        for (int i = 0; i < 2; ++i)
        {
            texts.push_back(std::make_shared<RecordingText>());
            label->pg2d_labels.push_back(texts.back());
        }
        auto* page = new GraphicsPage(dialog);
        page->initialize();
        return page;
    }

    std::unique_ptr<gui::objtree::ObjectTree> tree;
    std::shared_ptr<Label> label;
    ConfigDialog* dialog = nullptr;
    std::vector<std::shared_ptr<RecordingText>> texts;
};

TEST_F(StylePagesTest, PageBindsTheTreesLiveObjectAndAPageWithoutDialogHasNone)
{
    CountingPage page(dialog);
    EXPECT_EQ(page.parent_dialog, dialog);
    EXPECT_EQ(page.parentWidget(), dialog);
    EXPECT_EQ(page.dob, label);

    // Without a dialog there is no tree to search, and a null dob is accepted. A dialog that names
    // an object the tree lacks is different: the constructor throws, with the name as the message.
    CountingPage lone;
    EXPECT_EQ(lone.parent_dialog, nullptr);
    EXPECT_EQ(lone.dob, nullptr);
    EXPECT_FALSE(lone.get_name().has_value());
    EXPECT_FALSE(lone.get_icon().has_value());

    ConfigDialog other(tree.get(), "missing");
    try
    {
        CountingPage unbound(&other);
        ADD_FAILURE() << "a page was made for an object the tree lacks";
    }
    catch (const KeyError& e)
    {
        EXPECT_STREQ(e.what(), "missing");
    }
}

TEST_F(StylePagesTest, InitializeRunsSetupThenTheBasesLoadStyleFails)
{
    SetupOnlyPage page(dialog);
    EXPECT_THROW(page.initialize(), NotImplementedError);
    // The count is 1 although initialize threw, so set-up runs before the style is loaded.
    EXPECT_EQ(page.set_up, 1);
    CountingPage bare(dialog);
    EXPECT_THROW(bare.initialize(), NotImplementedError);
}

TEST_F(StylePagesTest, PropertyTableShowsThePropertiesAndIsRequired)
{
    CountingPage page(dialog);
    EXPECT_THROW(page.refresh_prop_table(), ValueError);
    auto point = std::make_shared<gopoint::point::Point>("p");
    point->set_vertexes(NdArray::from_values<double>({0, 0, 0, 1, 1, 1}, {2, 3}));
    point->add_property("depth", NdArray::from_values<double>({-5, 7.5}));
    tree->object_data["p"] = point;
    // The dialog is declared before its page so that the page is destroyed first and detaches
    // itself. The other way round, the dialog as Qt parent would delete a page that lives on the
    // stack.
    ConfigDialog point_dialog(tree.get(), "p");
    CountingPage point_page(&point_dialog);
    point_page.prop_table = new QTableWidget(&point_page);
    point_page.refresh_prop_table();
    ASSERT_EQ(point_page.prop_table->rowCount(), 1);
    EXPECT_EQ(point_page.prop_table->item(0, 0)->text(), "depth");
    EXPECT_EQ(point_page.prop_table->item(0, 1)->text(), "-5.0");
    EXPECT_EQ(point_page.prop_table->item(0, 2)->text(), "7.5");
}

TEST_F(StylePagesTest, GraphicsPageLoadsTheLabelsStyle)
{
    GraphicsPage* page = graphics();
    EXPECT_EQ(page->get_name(), QString("Graphics"));
    EXPECT_EQ(&page->get_icon(), &GraphicsPage::ICON());
    EXPECT_FALSE(GraphicsPage::ICON()->isNull());
    // The page points at the label's own style and keeps no copy, so a write through this pointer
    // changes the label at once.
    EXPECT_EQ(page->text_style, &label->text_style);
    EXPECT_EQ(page->opacity->value(), 128);
    EXPECT_EQ(page->opacity->maximum(), 255);
    EXPECT_EQ(page->qcolor, QColor(10, 20, 30, 128));
    EXPECT_EQ(page->angle->text(), "30.0");
    EXPECT_EQ(page->anchor->text(), "12.0, 3.5");
    // Loading recolours nothing.
    EXPECT_TRUE(texts[0]->colors.empty());
    const QStringList captions = [page]
    {
        QStringList all;
        for (const QLabel* caption : page->findChildren<QLabel*>())
        {
            all << caption->text();
        }
        return all;
    }();
    EXPECT_EQ(captions.count("TODO"), 3);
    for (const char* caption : {"Opacity", "Angle", "Anchor", "Text Width", "Border", "Fill"})
    {
        EXPECT_TRUE(captions.contains(caption)) << caption;
    }
}

TEST_F(StylePagesTest, GraphicsPageRefusesAStyleItCannotShow)
{
    // The colour needs four components. Below, four are given again so that the NaN opacity, which
    // has no slider position, is the only fault left.
    label->text_style.color = {1, 2, 3};
    GraphicsPage three(dialog);
    EXPECT_THROW(three.initialize(), ValueError);
    label->text_style.color = {1, 2, 3, 4};
    label->text_style.opacity = std::nan("");
    GraphicsPage not_a_number(dialog);
    EXPECT_THROW(not_a_number.initialize(), ValueError);

    auto point = std::make_shared<gopoint::point::Point>("p");
    tree->object_data["p"] = point;
    ConfigDialog point_dialog(tree.get(), "p");
    // A page can be constructed for an object of another type; the type is checked only when it is
    // initialised.
    GraphicsPage wrong(&point_dialog);
    EXPECT_THROW(wrong.initialize(), TypeError);

    // A page whose widgets are not built yet refuses to load or apply, and changes nothing.
    label->text_style.opacity = 128;
    // The opacity is valid again, so the missing widgets are the only cause of the errors. The
    // null text_style at the end shows that this check comes before the page takes hold of the
    // style.
    GraphicsPage unbuilt(dialog);
    EXPECT_THROW(unbuilt.load_style(), ValueError);
    EXPECT_THROW(unbuilt.apply_changes(), ValueError);
    EXPECT_THROW(unbuilt.opacity_changed(), ValueError);
    EXPECT_EQ(unbuilt.text_style, nullptr);
}

TEST_F(StylePagesTest, DraggingOpacityRecoloursThe2dTextsOnly)
{
    GraphicsPage* page = graphics();
    const auto before = label->text_style;
    page->opacity->setValue(40);
    // Qt keeps sliderMoved for drags by the user, and setValue does not emit it here, so the test
    // does. One recorded colour per text shows that setValue alone recolours nothing.
    Q_EMIT page->opacity->sliderMoved(40);
    for (const auto& text : texts)
    {
        ASSERT_EQ(text->colors.size(), 1U);
        EXPECT_EQ(text->colors[0], QColor(10, 20, 30, 40));
    }
    // Dragging is a preview: the drawn texts change, while the label's stored style waits for
    // apply_changes.
    EXPECT_EQ(label->text_style.opacity, before.opacity);
    EXPECT_EQ(label->text_style.qcolor, before.qcolor);
}

TEST_F(StylePagesTest, ApplyWritesTheStyleAndRestylesTheLabel)
{
    GraphicsPage* page = graphics();
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    QFont chosen("DejaVu Sans");
    chosen.setPointSize(17);
    // This colour has QColor's default alpha of 255, which the slider overrides: with 200 set
    // below, the applied colour is (1, 2, 3, 200).
    scripted->colors = {QColor(1, 2, 3)};
    scripted->fonts = {chosen};
    ScopedProvider scope(scripted);
    // The buttons are found by position, colour first and font second, so a button created ahead
    // of them would shift both indexes.
    QTest::mouseClick(page->findChildren<QPushButton*>().at(0), Qt::LeftButton);
    QTest::mouseClick(page->findChildren<QPushButton*>().at(1), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 2U);
    EXPECT_EQ(scripted->calls[0].kind, DialogKind::color);
    EXPECT_EQ(scripted->calls[0].initial_color, QColor(10, 20, 30, 128));
    EXPECT_EQ(scripted->calls[1].kind, DialogKind::font);
    // A picked colour waits for the next drag or apply.
    EXPECT_TRUE(texts[0]->colors.empty());

    page->opacity->setValue(200);
    page->angle->setText("-12.5");
    page->anchor->setText(" 3 , 4.5 ");
    page->apply_changes();
    const auto& style = label->text_style;
    EXPECT_EQ(style.angle, -12.5);
    EXPECT_EQ(style.anchor, (std::array<double, 2>{3.0, 4.5}));
    // The style holds the colour as numbers, the opacity and a QColor. Applying has to update them
    // together, or they would disagree about the alpha.
    EXPECT_EQ(style.color, (std::vector<double>{1, 2, 3, 200}));
    EXPECT_EQ(style.opacity, 200);
    EXPECT_EQ(style.qcolor, QColor(1, 2, 3, 200));
    EXPECT_EQ(style.qfont, chosen);
    EXPECT_EQ(style.font_size, 17);
    // The label restyled its 2-D texts with the applied colour.
    ASSERT_EQ(texts[1]->colors.size(), 1U);
    EXPECT_EQ(texts[1]->colors[0], QColor(1, 2, 3, 200));
}

TEST_F(StylePagesTest, CancelledPickersKeepTheWorkingColourAndFont)
{
    GraphicsPage* page = graphics();
    const QFont font_before = page->font;
    // With no answers scripted, both pickers come back as cancelled. Applying then writes the
    // loaded colour and font, with the alpha taken from the slider at 128.
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    ScopedProvider scope(scripted);
    page->color_picker();
    page->font_picker();
    page->apply_changes();
    EXPECT_EQ(label->text_style.qcolor, QColor(10, 20, 30, 128));
    EXPECT_EQ(label->text_style.qfont, font_before);
}

TEST_F(StylePagesTest, TextsThatDoNotConvertLeaveTheStyleAsItWas)
{
    GraphicsPage* page = graphics();
    // In every row but the first the angle 10 converts and only the anchor is wrong, yet the
    // stored angle must stay 30, so both texts have to be parsed before anything is written. An
    // anchor is exactly two numbers: an empty text, an empty part, a trailing comma, one number or
    // three are refused.
    const struct
    {
        const char* angle;
        const char* anchor;
    } cases[] = {
        {"abc", "1, 2"}, {"10", ""},        {"10", "1,,2"},
        {"10", "1, 2,"}, {"10", "1, 2, 3"}, {"10", "7"},
    };
    for (const auto& c : cases)
    {
        page->angle->setText(c.angle);
        page->anchor->setText(c.anchor);
        EXPECT_THROW(page->apply_changes(), ValueError) << c.angle << " / " << c.anchor;
        EXPECT_EQ(label->text_style.angle, 30);
        EXPECT_EQ(label->text_style.anchor, (std::array<double, 2>{12, 3.5}));
        EXPECT_TRUE(texts[0]->colors.empty());
    }
}

TEST_F(StylePagesTest, InformationPageShowsNameAndCountAsPlainText)
{
    DataInfoPage page(dialog);
    page.initialize();
    // This page has no style to write or load, so both calls must pass quietly, unlike the base's
    // load_style, which throws.
    page.apply_changes();
    page.load_style();
    EXPECT_EQ(page.get_name(), QString("Information"));
    EXPECT_FALSE(page.get_icon()->isNull());
    auto* rows = page.findChild<QFormLayout*>();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rowCount(), 2);
    auto text_at = [rows](int row, QFormLayout::ItemRole role)
    {
        return qobject_cast<QLabel*>(rows->itemAt(row, role)->widget());
    };
    EXPECT_EQ(text_at(0, QFormLayout::LabelRole)->text(), "Object name");
    EXPECT_EQ(text_at(0, QFormLayout::FieldRole)->text(), "tops, <b>A</b>");
    // The name contains markup. In Qt's default automatic format it would be taken for rich text
    // and shown as a bold A without its tags.
    EXPECT_EQ(text_at(0, QFormLayout::FieldRole)->textFormat(), Qt::PlainText);
    EXPECT_EQ(text_at(1, QFormLayout::LabelRole)->text(), "Number of labels");
    EXPECT_EQ(text_at(1, QFormLayout::FieldRole)->text(), "0");
}

TEST_F(StylePagesTest, DialogSwitchesPagesAppliesEveryPageAndRunsThroughItsHook)
{
    auto* first = new CountingPage(dialog);
    auto* second = new CountingPage(dialog);
    QSignalSpy changed(dialog, &ConfigDialog::currentChanged);
    QSignalSpy resized(dialog, &ConfigDialog::size_change);
    dialog->add_page(first);
    dialog->add_page(second);
    // The first page added becomes the current one, and adding a second does not move the
    // selection.
    EXPECT_EQ(dialog->current_index(), 0);
    dialog->set_current_index(1);
    // Two pages have the indexes 0 and 1, so 2 and -1 are out of range and leave the current page
    // alone.
    dialog->set_current_index(2);
    dialog->set_current_index(-1);
    EXPECT_EQ(dialog->current_index(), 1);
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 1);

    // Qt holds back resize events while a window is hidden, so the dialog is shown before it is
    // resized.
    dialog->show();
    dialog->resize(640, 480);
    ASSERT_GE(resized.count(), 1);
    EXPECT_EQ(resized.last().at(0).toSize(), QSize(640, 480));

    int runs = 0;
    // The hook stands in for the modal loop of exec, which would wait for a user. It is shared by
    // all dialogs and refers to the local runs, so the previous hook has to be put back before
    // this test returns.
    const auto previous = ConfigDialog::set_exec_hook(
        [&runs](ConfigDialog& d)
        {
            ++runs;
            d.apply_changes();
            return int(QDialog::Accepted);
        });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    ConfigDialog::set_exec_hook(previous);
    EXPECT_EQ(runs, 1);
    // Both pages are applied although only the second is current.
    EXPECT_EQ(first->applied, 1);
    EXPECT_EQ(second->applied, 1);
}

TEST_F(StylePagesTest, ApplyButtonLogsAPagesErrorAndKeepsTheDialogOpen)
{
    GraphicsPage* page = graphics();
    dialog->add_page(page);
    dialog->show();
    page->angle->setText("north");
    // Created just before the click, so that the single error counted below is the one the click
    // caused.
    utils::logger::CaptureSink log;
    QPushButton* ok = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
    {
        if (button->text() == "OK")
        {
            ok = button;
        }
    }
    ASSERT_NE(ok, nullptr);
    // The ValueError from the page's apply_changes does not leave the click: it is logged behind
    // the button's caption and its type name, and the dialog stays open so the text can be
    // corrected.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(log.texts(utils::logger::Level::error).size(), 1U);
    EXPECT_EQ(log.texts(utils::logger::Level::error)[0],
              "Style editor: OK: ValueError: could not convert string to float: 'north'");
}

} // namespace
