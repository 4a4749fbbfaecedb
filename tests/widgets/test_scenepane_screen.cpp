// What a shown canvas puts on screen: the picture its widget composes (the framebuffer a Qt
// paint fills), not the picture export, follows every change of the scene.
#include "test_scenepane_fixture.h"

#include <QImage>
#include <vtkGenericOpenGLRenderWindow.h>

namespace tavik::test
{
namespace
{

// The picture the widget shows, as a Qt paint composes it.
QImage screen(ScenePane& pane)
{
    return pane.canvas->vtk_widget()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

bool shows(ScenePane& pane, QPoint at, QColor colour)
{
    const QImage image = screen(pane);
    return image.valid(at) && image.pixelColor(at) == colour;
}

const QColor k_red(255, 0, 0);
const QColor k_black(0, 0, 0);

using CanvasScreenTest = CanvasTest;

TEST_F(CanvasScreenTest, VisualAddedAfterTheCanvasIsShownReachesTheScreen)
{
    ASSERT_TRUE(pane->canvas->vtk_widget()->isValid());
    ASSERT_TRUE(run_until(
        [&]
        {
            return shows(*pane, {100, 100}, k_black);
        }));
    add_square();
    EXPECT_TRUE(run_until(
        [&]
        {
            return shows(*pane, {100, 100}, k_red);
        }));
    EXPECT_EQ(screen(*pane).pixelColor(10, 10), k_black);

    pane->remove_item(square);
    EXPECT_TRUE(run_until(
        [&]
        {
            return shows(*pane, {100, 100}, k_black);
        }));
}

TEST_F(CanvasScreenTest, BackgroundAndChangesMadeOutsideTheCanvasReachTheScreen)
{
    add_square();
    ASSERT_TRUE(run_until(
        [&]
        {
            return shows(*pane, {100, 100}, k_red);
        }));
    pane->set_bgcolor({0.0, 0.0, 1.0, 1.0});
    EXPECT_TRUE(run_until(
        [&]
        {
            return shows(*pane, {10, 10}, QColor(0, 0, 255));
        }));
    // A visual restyled by whoever holds it, without a word to the canvas.
    square->actor->GetProperty()->SetColor(0, 1, 0);
    EXPECT_TRUE(run_until(
        [&]
        {
            return shows(*pane, {100, 100}, QColor(0, 255, 0));
        }));
    // A camera moved the same way: the square leaves the view.
    pane->canvas00->renderer()->GetActiveCamera()->SetFocalPoint(250, 50, 0);
    pane->canvas00->renderer()->GetActiveCamera()->SetPosition(250, 50, 100);
    EXPECT_TRUE(run_until(
        [&]
        {
            return shows(*pane, {100, 100}, QColor(0, 0, 255));
        }));
}

TEST_F(CanvasScreenTest, ResizedCanvasShowsTheSceneRenderedAtItsNewSize)
{
    add_square();
    ASSERT_TRUE(run_until(
        [&]
        {
            return shows(*pane, {100, 100}, k_red);
        }));
    // 300 pixels wide, the view spans x from -25 to 125: the square (x 20 to 80) covers pixels
    // 90 to 210. The old picture stretched would cover 60 to 240.
    pane->canvas->native()->setFixedSize(300, k_size);
    EXPECT_TRUE(run_until(
        [&]
        {
            const QImage image = screen(*pane);
            return image.width() == 300 && image.pixelColor(70, 100) == k_black &&
                   image.pixelColor(230, 100) == k_black && image.pixelColor(150, 100) == k_red;
        }));
    const int* size = pane->canvas->render_window()->GetSize();
    EXPECT_EQ(size[0], 300);
    EXPECT_EQ(size[1], k_size);
}

TEST_F(CanvasScreenTest, HiddenCanvasRendersOnceShownAgain)
{
    viewer->hide();
    add_square();
    QCoreApplication::processEvents();
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
    EXPECT_TRUE(run_until(
        [&]
        {
            return shows(*pane, {100, 100}, k_red);
        }));
}

} // namespace
} // namespace tavik::test
