// The hub's ray-casting opener on a real canvas: a new form per call, bound to the current
// viewer's canvas and showing its radii; with no current viewer, the form's own error.
#include "widgets/test_scenepane_fixture.h"

#include "tavik/dialogs/beampick.h"
#include "tavik/utils/sprigs.h"

#include <QLineEdit>

namespace
{

using namespace tavik;
using namespace tavik::test;
using dialogs::beampick::Dialog;

// Puts a hub on the canvas fixture's main window and makes the fixture's pane the current viewer,
// which is where the opener looks for its canvas.
class HubBeamPickTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it provides the `main` and `pane` used below.
        CanvasTest::SetUp();
        main->current_viewer = pane;
        hub = std::make_unique<utils::sprigs::Dava>(main->treebase);
    }
    void TearDown() override
    {
        hub.reset();
    }

    QList<Dialog*> forms() const
    {
        // Forms are found as descendants of the tree, so a form with another parent would not be
        // counted.
        return main->treebase->findChildren<Dialog*>();
    }

    std::unique_ptr<utils::sprigs::Dava> hub;
};

TEST_F(HubBeamPickTest, ShowsANewFormBoundToTheCurrentCanvas)
{
    pane->pick_radius = 7;
    pane->sphere_radius = 0.25;
    hub->open_beampick();
    ASSERT_EQ(forms().size(), 1);
    Dialog* form = forms().front();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->canvas, pane);
    EXPECT_EQ(form->pick_radius->edit->text(), "7");
    EXPECT_EQ(form->sphere_radius->edit->text(), "0.25");

    // The edit alone changes nothing on the pane; apply() carries the 12 over, and the second form
    // then reads it back from there.
    form->pick_radius->edit->setText("12");
    form->apply();
    EXPECT_EQ(pane->pick_radius, 12);

    hub->open_beampick();
    ASSERT_EQ(forms().size(), 2);
    EXPECT_EQ(forms().back()->pick_radius->edit->text(), "12");
}

TEST_F(HubBeamPickTest, WithoutACurrentViewerNothingShows)
{
    main->current_viewer = nullptr;
    try
    {
        hub->open_beampick();
        // ADD_FAILURE does not leave the test, so the check for leftover forms still runs.
        ADD_FAILURE() << "no error";
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "ray casting: there is no current viewer");
    }
    EXPECT_TRUE(forms().empty());
}

} // namespace
