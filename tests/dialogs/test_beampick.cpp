// The ray-casting form on a real canvas: it binds the current viewer's canvas once, shows its
// radii, writes both only when both convert, and refuses to write when the canvas is gone.
#include "widgets/test_scenepane_fixture.h"

#include "tavik/dialogs/beampick.h"
#include "tavik/gui/dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

using namespace tavik;
using namespace tavik::test;
using dialogs::beampick::Dialog;

// Adds a current viewer to the canvas fixture, because a form made on the tree looks for its
// canvas there while it is being constructed.
class BeamPickTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: `main` and `pane`, used on the next line, come from
        // it.
        CanvasTest::SetUp();
        main->current_viewer = pane;
    }

    QPushButton* button(Dialog& form, const QString& caption)
    {
        for (QPushButton* b : form.findChildren<QPushButton*>())
        {
            if (b->text() == caption)
            {
                return b;
            }
        }
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }

    // Changes the two texts only. Nothing reaches the canvas until the test calls `apply` or
    // presses OK.
    void type(Dialog& form, const QString& pick, const QString& sphere)
    {
        form.pick_radius->edit->setText(pick);
        form.sphere_radius->edit->setText(sphere);
    }
};

// The constructor fills the rows with 50 and 1.0 and binds the canvas; later changes to the canvas
// appear only after `load`.
TEST_F(BeamPickTest, FormShowsDefaultsThenTheCanvasValues)
{
    auto* form = new Dialog(main->treebase);
    EXPECT_EQ(form->windowTitle(), "Ray casting");
    EXPECT_EQ(form->canvas, pane);
    EXPECT_EQ(form->pick_radius->label->text(), "Pick radius");
    EXPECT_EQ(form->sphere_radius->label->text(), "Sphere radius");
    EXPECT_EQ(form->pick_radius->edit->text(), "50");
    EXPECT_EQ(form->sphere_radius->edit->text(), "1.0");
    pane->pick_radius = 7;
    pane->sphere_radius = 0.25;
    form->load();
    EXPECT_EQ(form->pick_radius->edit->text(), "7");
    EXPECT_EQ(form->sphere_radius->edit->text(), "0.25");
    // A whole number is shown with its decimal, so 3 becomes "3.0" in the sphere row, whereas the
    // integer pick radius 7 stays "7".
    pane->sphere_radius = 3;
    form->load();
    EXPECT_EQ(form->sphere_radius->edit->text(), "3.0");
}

// Lists what converts: surrounding blanks, either sign, zero, and exponents for the sphere radius.
// Negative radii are accepted as well, and 2147483647 is the largest 32-bit signed integer.
TEST_F(BeamPickTest, ApplyWritesBothRadiiAsTyped)
{
    auto* form = new Dialog(main->treebase);
    const struct
    {
        const char* pick;
        const char* sphere;
        int pick_radius;
        double sphere_radius;
    } cases[] = {
        {" 12 ", "2", 12, 2.0},
        {"-4", "1e-3", -4, 0.001},
        {"0", "+0.5", 0, 0.5},
        {"+9", " -2.5 ", 9, -2.5},
        {"2147483647", "7", 2147483647, 7.0},
    };
    for (const auto& c : cases)
    {
        type(*form, c.pick, c.sphere);
        form->apply();
        EXPECT_EQ(pane->pick_radius, c.pick_radius) << c.pick;
        EXPECT_EQ(pane->sphere_radius, c.sphere_radius) << c.sphere;
    }
    type(*form, " 12 ", "1");
    form->apply();
    // Applying does not tidy the row; the blanks around 12 are still there.
    EXPECT_EQ(form->pick_radius->edit->text(), " 12 ");
}

// Each case has at least one text that fails to convert, and neither radius may change, even when
// the other text is good.
TEST_F(BeamPickTest, TextsThatDoNotConvertWriteNothingAndOkStaysOpen)
{
    auto* form = new Dialog(main->treebase);
    form->show();
    // The pick radius takes whole numbers only, so "1.5" and "1e3" fail, as do 2147483648 and
    // -2147483649, each one step outside the 32-bit range. The sphere radius refuses nan and both
    // infinities although they are floating-point values.
    const struct
    {
        const char* pick;
        const char* sphere;
    } cases[] = {
        {"1.5", "1"}, {"", "1"},    {"3", ""},     {"3", "abc"},        {"3", "1.0x"},
        {"3", "nan"}, {"3", "inf"}, {"3", "-inf"}, {"2147483648", "1"}, {"-2147483649", "1"},
        {"nan", "1"}, {"1e3", "1"},
    };
    for (const auto& c : cases)
    {
        type(*form, c.pick, c.sphere);
        EXPECT_THROW(form->apply(), ValueError) << c.pick << " / " << c.sphere;
        // A direct call to `apply` throws, but the same failure behind the OK button must not
        // escape the click; it leaves the form open.
        QTest::mouseClick(button(*form, "OK"), Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        // With "3" and "abc" the pick text is valid, yet the canvas keeps 50 and not 3, so both
        // texts are converted before either is written.
        EXPECT_EQ(pane->pick_radius, 50);
        EXPECT_EQ(pane->sphere_radius, 1.0);
    }
    type(*form, "8", "4");
    QTest::mouseClick(button(*form, "Cancel"), Qt::LeftButton);
    EXPECT_EQ(pane->pick_radius, 50);
    // Cancel wrote nothing but left the texts in the rows, so pressing OK afterwards writes the 8.
    QTest::mouseClick(button(*form, "OK"), Qt::LeftButton);
    EXPECT_EQ(pane->pick_radius, 8);
    EXPECT_FALSE(form->isVisible());
}

// The canvas is chosen once, at construction. Making another viewer current does not redirect the
// form, and deleting the bound canvas turns later reads and writes into errors.
TEST_F(BeamPickTest, FormKeepsTheCanvasOfItsOpeningAndRefusesAClosedOne)
{
    auto* form = new Dialog(main->treebase);
    Viewer other_viewer(&mid);
    auto* other = new ScenePane(&other_viewer);
    main->current_viewer = other;
    type(*form, "11", "2.5");
    form->apply();
    EXPECT_EQ(pane->pick_radius, 11);
    EXPECT_EQ(other->pick_radius, 50);

    delete pane;
    // Clears the fixture's pointer so that nothing afterwards uses the deleted canvas. The form's
    // own pointer has to become null by itself, as checked next.
    pane = nullptr;
    EXPECT_EQ(form->canvas, nullptr);
    type(*form, "13", "3");
    // EXPECT_THROW would check only the type, so the exception is caught by hand to compare its
    // message.
    try
    {
        form->apply();
        ADD_FAILURE() << "a closed canvas was written";
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "ray casting: the viewer's canvas was closed");
    }
    EXPECT_THROW(form->load(), ValueError);
    // The failed `load` leaves the typed text in place.
    EXPECT_EQ(form->pick_radius->edit->text(), "13");
}

// A parent that cannot lead to a canvas is refused at construction, whereas having no parent is
// allowed and fails only when the canvas is needed.
TEST_F(BeamPickTest, NoViewerOrNoTreeIsAClearErrorAndNoParentHasNoCanvas)
{
    main->current_viewer = nullptr;
    try
    {
        Dialog form(main->treebase);
        ADD_FAILURE() << "a form was made without a current viewer";
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "ray casting: there is no current viewer");
    }
    QWidget not_a_tree;
    // The form needs a name here: `Dialog(&not_a_tree);` alone would parse as the declaration of a
    // reference.
    EXPECT_THROW(Dialog form(&not_a_tree), ValueError);
    gui::objtree::ObjectTree orphan_tree;
    EXPECT_THROW(Dialog form(&orphan_tree), ValueError);

    Dialog alone;
    EXPECT_EQ(alone.canvas, nullptr);
    EXPECT_THROW(alone.load(), ValueError);
    EXPECT_THROW(alone.apply(), ValueError);
    EXPECT_EQ(alone.pick_radius->edit->text(), "50");
}

TEST_F(BeamPickTest, HelpShowsTheRayCastingText)
{
    auto scripted = std::make_shared<gui::dialogs::ScriptedDialogProvider>();
    gui::dialogs::ScopedProvider scope(scripted);
    auto* form = new Dialog(main->treebase);
    QTest::mouseClick(button(*form, "Help"), Qt::LeftButton);
    ASSERT_EQ(scripted->calls.size(), 1U);
    EXPECT_EQ(scripted->calls[0].caption, "How to use");
    // The text is compared as it is handed to the provider, so the line-break tag is still part of
    // it.
    EXPECT_EQ(scripted->calls[0].text, "Sphere radius for ray casting.<br>");
}

} // namespace
