// The canvas's PNG picture: the worker, and the export-canvas form that drives it.
#include "test_scenepane_fixture.h"

#include "tavik/dialogs/snapshot.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

namespace
{

using namespace tavik;
using namespace tavik::test;
using utils::logger::CaptureSink;
using utils::logger::Level;

// Writes the same figure twice, first with the copy flag off and then on, so that the clipboard
// shows what the flag alone changes: the text survives the first call and an image has replaced it
// after the second.
TEST_F(CanvasTest, SnapshotWorkerWritesAnRgbaPngOfTheFigureAndCopiesItsPath)
{
    add_square();
    pane->set_bgcolor({0.0, 0.0, 1.0, 1.0});
    test::TempDir dir;
    // The suffix names no image format, so the PNG content cannot depend on it. This is also why
    // the file is read back below with an explicit "png" format.
    const QString fn = QString::fromStdString((dir / "view.picture").string());
    QGuiApplication::clipboard()->setText("before");
    CaptureSink sink;

    pane->snapshot_worker(fn, false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    pane->snapshot_worker(fn, true);

    // One line per call, hence two equal entries.
    EXPECT_EQ(sink.texts(Level::info),
              std::vector<std::string>(2, "Save picture to " + fn.toStdString()));
    const PngHeader header = read_png_header(dir / "view.picture");
    EXPECT_EQ(header.width, static_cast<std::uint32_t>(k_size));
    EXPECT_EQ(header.height, static_cast<std::uint32_t>(k_size));
    EXPECT_EQ(header.bit_depth, 8);
    // Colour type 6 is PNG's truecolour with alpha.
    EXPECT_EQ(header.colour_type, 6);
    const QImage back(fn, "png");
    // The view shows 100 units over 200 pixels, so pixel 100 lies at x = 50, inside the square (20
    // to 80), and pixel 5 at x = 2.5, on the background.
    EXPECT_EQ(back.pixelColor(100, 100), QColor(255, 0, 0, 255));
    EXPECT_EQ(back.pixelColor(5, 5), QColor(0, 0, 255, 255));
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
}

TEST_F(CanvasTest, SnapshotFollowsTheFiguresSize)
{
    test::TempDir dir;
    pane->canvas->native()->setFixedSize(120, 80);
    // Lets the event loop run so that the resize is handled before the export.
    QTest::qWait(20);
    const QString fn = QString::fromStdString((dir / "small.png").string());
    pane->snapshot_worker(fn, false);
    const PngHeader header = read_png_header(dir / "small.png");
    // Width and height differ, so swapped dimensions would fail here.
    EXPECT_EQ(header.width, 120u);
    EXPECT_EQ(header.height, 80u);
}

TEST_F(CanvasTest, UnwritablePathRaisesAfterTheLogLineAndCopiesNothing)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    {
        std::ofstream old(dir / "old.png");
        old << "old";
    }
    // An empty name, a file whose parent directory does not exist, and a path that is itself a
    // directory.
    const std::string cases[] = {
        "",
        (dir / "missing" / "a.png").string(),
        (dir / "folder").string(),
    };
    QGuiApplication::clipboard()->setText("before");
    for (const std::string& path : cases)
    {
        // A new sink for each path, so the exact comparison sees only that path's line. The line
        // is there although the call throws, so it is logged before the write fails.
        CaptureSink sink;
        EXPECT_THROW(pane->snapshot_worker(QString::fromStdString(path), true), OSError) << path;
        EXPECT_EQ(sink.texts(), std::vector<std::string>{"Save picture to " + path});
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    }
    // A failed export must not create the missing parent directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));

    // An existing file is replaced: its three old bytes could not yield a PNG header.
    pane->snapshot_worker(QString::fromStdString((dir / "old.png").string()), false);
    EXPECT_EQ(read_png_header(dir / "old.png").colour_type, 6);
}

// Searches nested children too and returns the first match. A missing button throws, which ends
// the test with the button's name instead of a null dereference.
QPushButton* bar_button(QWidget& form, const QString& text)
{
    for (auto* button : form.findChildren<QPushButton*>())
    {
        if (button->text() == text)
        {
            return button;
        }
    }
    throw std::runtime_error("no button " + text.toStdString());
}

// Runs in a fresh current directory, so that the form's relative default name lands there.
class CanvasSnapshotTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // Saved before the switch, so that TearDown can go back to it.
        previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(dir.path().string()));
    }
    void TearDown() override
    {
        // Leaves the temporary directory before the member dir is destroyed, which happens only
        // after TearDown.
        QDir::setCurrent(previous);
        CanvasTest::TearDown();
    }

    // Counts the dialogs under the pane before and after the request to prove that exactly one was
    // added. Qt lists children in the order they were added, so the last is the new one.
    dialogs::snapshot::Dialog* open_form()
    {
        const auto before = pane->findChildren<dialogs::snapshot::Dialog*>().size();
        pane->snapshot();
        const auto forms = pane->findChildren<dialogs::snapshot::Dialog*>();
        EXPECT_EQ(forms.size(), before + 1);
        return forms.back();
    }

    test::TempDir dir;
    QString previous;
};

TEST_F(CanvasSnapshotTest, OkOnAFreshFormWritesCanvasPngHereAndCopiesTheRelativeName)
{
    add_square();
    auto* form = open_form();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->parent(), pane);
    QGuiApplication::clipboard()->setText("before");
    CaptureSink sink;

    // The checks follow without waiting, so the export must finish within the click.
    bar_button(*form, "OK")->click();

    EXPECT_EQ(sink.texts(), std::vector<std::string>{"Save picture to canvas.png"});
    EXPECT_EQ(read_png_header(dir / "canvas.png").colour_type, 6);
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(CanvasSnapshotTest, EveryRequestOpensItsOwnFormAndApplyKeepsItOpen)
{
    auto* first = open_form();
    auto* second = open_form();
    EXPECT_NE(first, second);
    second->cbClipboard->setChecked(false);
    // Only the second form is edited; a canvas.png would mean that the first form's default name
    // had been used.
    second->output->lineedit->edit->setText("other.png");
    QGuiApplication::clipboard()->setText("before");

    bar_button(*second, "Apply")->click();

    EXPECT_TRUE(std::filesystem::exists(dir / "other.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "canvas.png"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(CanvasSnapshotTest, UnwritableNameLeavesTheFormOpenAndTheClipboardAlone)
{
    auto* form = open_form();
    const std::string path = (dir / "missing" / "a.png").string();
    form->output->lineedit->edit->setText(QString::fromStdString(path));
    QGuiApplication::clipboard()->setText("before");
    CaptureSink sink;

    // The export's exception must not escape the click: it ends up as a single error line, and the
    // form stays open for another try.
    bar_button(*form, "OK")->click();

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(sink.texts(Level::info), std::vector<std::string>{"Save picture to " + path});
    const auto errors = sink.texts(Level::error);
    // Stops the test here on a mismatch, since errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Export canvas to PNG picture: OK: OSError: cannot write '" + path +
                             "': No such file or directory");
}

} // namespace
