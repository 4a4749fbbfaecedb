// The host services the forms and canvases stand on: the dialog provider, the object tree and
// main window, the clipboard, the start directory and the handler guard.
#include "qt_app.h"
#include "test_support.h"

#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/gui/objtree.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/copy_to_clipboard.h"
#include "tavik/utils/icon_manager.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/misc.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSignalSpy>

#include <functional>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using gui::dialogs::DialogKind;
using gui::dialogs::ScopedProvider;
using gui::dialogs::ScriptedDialogProvider;
using utils::logger::CaptureSink;
using utils::logger::Level;

// Exercises the services behind the forms without a user at the screen. A ScriptedDialogProvider
// installed through ScopedProvider answers the dialogs and records what was asked, and a
// CaptureSink collects log lines, so the tests can check choices and messages as data. The object
// tree is tested mostly for all-or-nothing changes: a call naming several objects or properties
// must leave them untouched when one name is wrong. The fixture obtains the Qt application first;
// the two tests about a missing application do without the fixture and run in child processes.
class GuiHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }
};

TEST_F(GuiHostTest, ScriptedProviderAnswersInOrderAndRecordsEveryRequest)
{
    auto scripted = std::make_shared<ScriptedDialogProvider>();
    // Two paths are queued for three path requests, so the directory request finds no answer left
    // and gets an empty path, the same as a cancelled dialog.
    scripted->paths = {"/tmp/a.ts", ""};
    scripted->colors = {QColor(1, 2, 3)};
    {
        // Replaces the provider that gui::dialogs::provider() returns until the block ends. The
        // test keeps its own shared pointer, so the recorded calls can still be read afterwards.
        ScopedProvider scope(scripted);
        auto& dialogs = gui::dialogs::provider();
        EXPECT_EQ(dialogs.open_file_name(nullptr, "Select file", "/tmp", "All files (*)"),
                  "/tmp/a.ts");
        EXPECT_EQ(dialogs.save_file_name(nullptr, "Select file", "/", ""), "");
        EXPECT_EQ(dialogs.existing_directory(nullptr, "Select directory", "/"), "");
        EXPECT_EQ(dialogs.color(Qt::white), QColor(1, 2, 3));
        // The single queued colour is used up, and the answer is now an invalid QColor, as from a
        // cancelled colour dialog.
        EXPECT_FALSE(dialogs.color(Qt::white).isValid());
        EXPECT_FALSE(dialogs.font(QFont()).has_value());
        dialogs.critical(nullptr, "Error", "The working directory does not exist. Please reset.");
    }
    // Requests without a queued answer are recorded too: three for paths, two for colours, one for
    // a font and one message, which puts the message at index 6.
    ASSERT_EQ(scripted->calls.size(), 7U);
    EXPECT_EQ(scripted->calls[0].kind, DialogKind::open_file);
    EXPECT_EQ(scripted->calls[0].dir, "/tmp");
    EXPECT_EQ(scripted->calls[0].filter, "All files (*)");
    EXPECT_EQ(scripted->calls[1].kind, DialogKind::save_file);
    EXPECT_EQ(scripted->calls[2].kind, DialogKind::directory);
    EXPECT_EQ(scripted->calls[3].initial_color, QColor(Qt::white));
    EXPECT_EQ(scripted->calls[6].kind, DialogKind::critical);
    EXPECT_EQ(scripted->calls[6].text, "The working directory does not exist. Please reset.");
    // The scope restored Qt's dialogs.
    EXPECT_NE(dynamic_cast<gui::dialogs::QtDialogProvider*>(&gui::dialogs::provider()), nullptr);
}

TEST_F(GuiHostTest, MainWindowOwnsATreeThatKnowsItsWindow)
{
    gui::mainwindow::MainWindow window;
    ASSERT_NE(window.treebase, nullptr);
    EXPECT_EQ(window.treebase->main, &window);
    EXPECT_EQ(window.database, nullptr);
    EXPECT_TRUE(window.current_viewer.isNull());
    ASSERT_NE(window.progress_bar, nullptr);

    // Created without a parent. Docking puts it under a parent widget, and from then on Qt's
    // parent and child ownership deletes it.
    auto* plugin = new QWidget;
    plugin->setWindowTitle("Process log");
    window.add_dockwidget(plugin);
    // The parent is the widget that docking wrapped around the plugin, and it shows the title the
    // plugin had been given beforehand.
    EXPECT_EQ(plugin->parentWidget()->windowTitle(), "Process log");
    EXPECT_THROW(window.add_dockwidget(nullptr), ValueError);
}

TEST_F(GuiHostTest, TreeGrabsTheCurrentObjectOrTheOneTheUserChooses)
{
    gui::objtree::ObjectTree tree;
    tree.add_object(std::make_shared<gopoint::point::Point>("wells"));
    tree.add_object(std::make_shared<gocube::cube::Cube>("seis"));
    tree.add_object(std::make_shared<gocube::cube::Cube>("vel"));
    // The name alone decides: this is a different Point object, yet it is refused because "wells"
    // is taken.
    EXPECT_THROW(tree.add_object(std::make_shared<gopoint::point::Point>("wells")), ValueError);

    auto scripted = std::make_shared<ScriptedDialogProvider>();
    // One answer for each of the two dialogs below; the empty one stands for the user cancelling,
    // which makes grab_object return null.
    scripted->items = {"vel", ""};
    ScopedProvider scope(scripted);
    CaptureSink sink;
    // Nothing selected: the user chooses among the objects of the accepted kinds.
    EXPECT_EQ(tree.grab_object(std::vector<std::string>{"Cube"}), tree.object_data.at("vel"));
    // Without a list of kinds every object is acceptable, so all three names are offered.
    EXPECT_EQ(tree.grab_object(std::nullopt), nullptr);
    ASSERT_EQ(scripted->offered.size(), 2U);
    EXPECT_EQ(scripted->offered[0], (QStringList{"seis", "vel"}));
    // The names come in the order the objects were added; sorted by name, "wells" would be last.
    EXPECT_EQ(scripted->offered[1], (QStringList{"wells", "seis", "vel"}));
    // An object of an accepted kind selected in the tree is taken without asking.
    tree.select("seis");
    EXPECT_EQ(tree.grab_object(std::vector<std::string>{"Cube"}), tree.object_data.at("seis"));
    // The selected cube is not of an accepted kind and the tree holds no Label or Line, so there
    // is nothing to offer: a warning is logged and no dialog opens, which the unchanged count of
    // two confirms.
    EXPECT_EQ(tree.grab_object(std::vector<std::string>{"Label", "Line"}), nullptr);
    EXPECT_EQ(scripted->offered.size(), 2U);
    EXPECT_EQ(sink.texts(Level::warning),
              (std::vector<std::string>{"Please load an object of type Label, Line"}));
    EXPECT_THROW(tree.select("nothing"), KeyError);
}

TEST_F(GuiHostTest, CopiedObjectsOwnTheirArraysAndValuePropertiesFitEveryKind)
{
    gui::objtree::ObjectTree tree;
    auto cube = std::make_shared<gocube::cube::Cube>("seis");
    cube->dict_vidx = {1, 2, 1, 2, 10, 12, 1, 3, 0, 4, 4, 2};
    // Twelve values fill the 2 × 3 × 2 grid, the same shape the property "one" must get further
    // down.
    cube->add_property("amp", NdArray::from_values(std::vector<float>(12, 5.0F), {2, 3, 2}));
    cube->set_current_property();
    tree.add_object(cube);
    auto wells = std::make_shared<gopoint::point::Point>("wells");
    // Four vertices of three coordinates each; a property made from a single value therefore needs
    // four entries.
    wells->set_vertexes(NdArray::zeros(DType::float64, {4, 3}));
    tree.add_object(wells);

    // The spaces around the new name are trimmed, so the copy is found as "seis2".
    tree.copy_object("seis", " seis2 ");
    const auto copy = std::dynamic_pointer_cast<gocube::cube::Cube>(tree.object("seis2"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->dict_vidx, cube->dict_vidx);
    EXPECT_EQ(copy->prop.at("amp").array("array3d"), cube->prop.at("amp").array("array3d"));
    // Writes into the source's array after the copy was made. If the two objects shared storage,
    // the copy would read -1 here and no longer 5.
    cube->prop.at("amp").array3d->values<float>()[0] = -1;
    EXPECT_EQ(copy->prop.at("amp").array("array3d").value_at(0), 5.0);
    // The two errors differ on purpose for callers: a new name already in use is a ValueError, an
    // unknown source object a KeyError.
    EXPECT_THROW(tree.copy_object("seis", "wells"), ValueError);
    EXPECT_THROW(tree.copy_object("none", "x"), KeyError);

    // The same call fills whatever array the kind uses: a three-dimensional one for the cube, one
    // value per vertex for the point set. The integer 2 ends up as the float64 value 2.0.
    tree.create_property_value("seis", "one", 1.5);
    tree.create_property_value("wells", "one", 2);
    EXPECT_EQ(cube->prop.at("one").array("array3d").shape(), (Shape{2, 3, 2}));
    EXPECT_EQ(wells->prop.at("one").array("array1d"),
              NdArray::from_values(std::vector<double>(4, 2.0)));
}

TEST_F(GuiHostTest, FaceChangeTurnsEveryNamedTsurfOrNone)
{
    gui::objtree::ObjectTree tree;
    auto ts = std::make_shared<gotsurf::surface::Tsurface>("ts");
    ts->set_vertexes(NdArray::zeros(DType::float64, {3, 3}));
    ts->set_triangles(NdArray::from_values(std::vector<std::int64_t>{0, 1, 2}, {1, 3}));
    tree.add_object(ts);
    tree.add_object(std::make_shared<gocube::cube::Cube>("seis"));
    // "ts" comes first and is valid, but the list also names a cube. All names have to be checked
    // before the first surface is turned, or the triangle would already be changed when the error
    // is thrown.
    EXPECT_THROW(tree.face_change("ts, seis"), TypeError);
    EXPECT_EQ(ts->triangles.ijk.array.value_at(1), 1);
    tree.face_change(" ts ");
    // Turning a face swaps its second and third vertex, 0, 1, 2 becoming 0, 2, 1. That reverses
    // the winding and with it the side the triangle faces.
    EXPECT_EQ(ts->triangles.ijk.array,
              NdArray::from_values(std::vector<std::int64_t>{0, 2, 1}, {1, 3}));
}

TEST_F(GuiHostTest, AddItemKeepsTheObjectAlreadyUnderTheName)
{
    gui::objtree::ObjectTree tree;
    auto first = std::make_shared<gopoint::point::Point>("wells");
    EXPECT_TRUE(tree.add_item(first, false));
    // Objects sit one level down, as children of a top-level item, so the check box belongs to the
    // child. It is unchecked because add_item was given false.
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);

    CaptureSink sink;
    // Unlike add_object, which throws on a name already taken, add_item logs an error and returns
    // false.
    EXPECT_FALSE(tree.add_item(std::make_shared<gopoint::point::Point>("wells")));
    // Compares the pointers, so it is the very same object that must still be stored and not an
    // equal one.
    EXPECT_EQ(tree.object_data.at("wells"), first);
    EXPECT_EQ(sink.texts(Level::error),
              (std::vector<std::string>{"Object wells already exists in the tree"}));
}

TEST_F(GuiHostTest, ObjectsLoadedOnAWorkerThreadReachTheTreeOnTheGuiThread)
{
    gui::objtree::ObjectTree tree;
    std::thread worker(
        [&tree]
        {
            // The tree lives in the GUI thread and the signal is emitted from another, so Qt posts
            // the call to the tree's thread and does not run it here. The shared pointer travels
            // with the posted event.
            Q_EMIT tree.sigDataObjectLoaded(std::make_shared<gocube::cube::Cube>("seis"));
        });
    // Once the worker has finished, the event is certainly in the queue, and the two counts below
    // do not depend on timing.
    worker.join();
    // Queued: nothing is added before the GUI thread runs its events.
    EXPECT_EQ(tree.object_data.count("seis"), 0U);
    QCoreApplication::processEvents();
    EXPECT_EQ(tree.object_data.count("seis"), 1U);

    // Emitted from the tree's own thread, the signal calls the slot directly, and the object is in
    // place before the emit returns.
    Q_EMIT tree.sigDataObjectLoaded(std::make_shared<gopoint::point::Point>("wells"));
    EXPECT_EQ(tree.object_data.count("wells"), 1U);
}

TEST_F(GuiHostTest, ManagementSlotsRenameAndRemoveObjectsAndProperties)
{
    gui::objtree::ObjectTree tree;
    tree.add_object(std::make_shared<gopoint::point::Point>("a"));
    tree.add_object(std::make_shared<gopoint::point::Point>("b"));
    tree.add_object(std::make_shared<gocube::cube::Cube>("c"));

    tree.rename_object("a", " z ");
    // Renaming keeps the object's place: "z" is still the first entry, although it would sort
    // after "b" and "c". The object's own name field has to change along with the key.
    EXPECT_EQ(tree.object_data.begin()->first, "z");
    EXPECT_EQ(tree.object_data.at("z")->name, "z");
    EXPECT_THROW(tree.rename_object("z", "b"), ValueError);
    EXPECT_THROW(tree.rename_object("missing", "y"), KeyError);

    // The point set has no vertices, so an array of length zero is the one that fits it.
    tree.create_property("b", "amp", NdArray::zeros(DType::float64, {0}));
    EXPECT_EQ(tree.object_data.at("b")->prop.count("amp"), 1U);
    tree.rename_property("b", "amp", "gain");
    EXPECT_EQ(tree.object_data.at("b")->prop.count("gain"), 1U);
    // "gain" exists and "nothing" does not. The whole list is checked before anything is removed,
    // so "gain" must still be there afterwards.
    EXPECT_THROW(tree.remove_property("b", "gain, nothing"), KeyError);
    EXPECT_EQ(tree.object_data.at("b")->prop.count("gain"), 1U);
    tree.remove_property("b", "gain");
    EXPECT_TRUE(tree.object_data.at("b")->prop.empty());

    tree.update_cube_secno("c", "iline", 110);
    EXPECT_EQ(tree.cube_secno.at("c").at("iline"), 110);
    // An unknown direction is a bad value, whereas an unknown cube name, as in the next check, is
    // a missing key.
    EXPECT_THROW(tree.update_cube_secno("c", "diagonal", 1), ValueError);
    EXPECT_THROW(tree.update_cube_secno("nothing", "iline", 1), KeyError);

    // The same rule for objects: "z" is valid, but the unknown second name keeps all three in the
    // tree.
    EXPECT_THROW(tree.remove_object_worker("z, nothing"), KeyError);
    EXPECT_EQ(tree.object_data.size(), 3U);
    tree.remove_object_worker("z , c");
    EXPECT_EQ(tree.object_data.size(), 1U);
    // Each name is trimmed and blank ones are dropped, so a doubled or trailing comma does no
    // harm.
    EXPECT_EQ(gui::objtree::split_names(" a,b , ,c "), (std::vector<std::string>{"a", "b", "c"}));
}

// Forms pass several object names as one text split at commas: a new name may not hold a comma,
// and a name that does (a project saved before names were checked) is still removed whole.
TEST_F(GuiHostTest, NamesHoldingACommaAreRefusedAndTheExactNameIsRemovedWhole)
{
    gui::objtree::ObjectTree tree;
    // add_object takes the name with a comma, which is how a project holding such a name can still
    // be loaded. The refusal applies to renaming and copying.
    for (const char* name : {"a", "b", "a, b", "c"})
    {
        tree.add_object(std::make_shared<gopoint::point::Point>(name));
    }
    // Pairs each call with the start of its message. The copy's message quotes 'x,y' without the
    // outer spaces, so the name is trimmed before it is checked and reported.
    for (const auto& [act, refusal] :
         std::vector<std::pair<std::function<void()>, std::string>>{
             {[&]
              {
                  tree.rename_object("a", "x, y");
              },
              "cannot rename object 'a' to 'x, y': "},
             {[&]
              {
                  tree.copy_object("a", " x,y ");
              },
              "cannot copy object 'a' to 'x,y': "}})
    {
        EXPECT_THAT(act, testing::ThrowsMessage<ValueError>(
                             refusal + "a name cannot hold a comma (commas separate the names "
                                       "in a list)"));
    }
    // Neither refused call may leave anything behind, such as a half-made copy.
    EXPECT_EQ(tree.object_data.size(), 4U);

    // After trimming, the whole text is looked up as one name before any splitting. The object "a,
    // b" goes, while "a" and "b" stay.
    tree.remove_object_worker(" a, b ");
    EXPECT_EQ(tree.object_data.count("a, b"), 0U);
    EXPECT_EQ(tree.object_data.size(), 3U);
    // Without an object of the whole name, the text is a list.
    tree.remove_object_worker("a, b");
    // The same text now finds no object of that whole name, so it is split and removes both "a"
    // and "b", leaving "c".
    EXPECT_EQ(tree.object_data.size(), 1U);
    EXPECT_EQ(tree.object_data.count("c"), 1U);
}

TEST_F(GuiHostTest, UncheckAllUnchecksEveryObjectAndSignals)
{
    gui::objtree::ObjectTree tree;
    tree.add_object(std::make_shared<gopoint::point::Point>("wells"));
    // Attached before the call, as a spy counts just the emissions that come after it.
    QSignalSpy spy(&tree, &gui::objtree::ObjectTree::sig_unchecked_all);
    tree.uncheck_all();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);
}

TEST_F(GuiHostTest, CopyToClipboardPlacesThePictureOfTheFile)
{
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "shot.png").string());
    // Width and height differ so that swapped dimensions would show, and PNG stores the pixels
    // without loss, which allows an exact comparison of the colour.
    QImage image(4, 3, QImage::Format_RGBA8888);
    image.fill(QColor(10, 20, 30, 255));
    ASSERT_TRUE(image.save(path, "PNG"));

    utils::copy_to_clipboard::copy_to_clipboard(path);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(4, 3));
    EXPECT_EQ(copied.pixelColor(1, 1), QColor(10, 20, 30, 255));

    try
    {
        utils::copy_to_clipboard::copy_to_clipboard(path + ".missing");
        FAIL() << "no error";
    }
    catch (const OSError& e)
    {
        EXPECT_EQ(std::string(e.what()), "cannot copy '" + (path + ".missing").toStdString() +
                                             "' to the clipboard: not a readable picture");
    }
}

// A plain TEST, because the fixture would create the widget application whose absence is being
// tested. In the "threadsafe" style the child process starts the test program anew and runs this
// test alone, so no application from earlier tests is left over.
TEST(GuiHostWithoutWidgetsTest, ClipboardFailsClearlyWithoutAGuiApplication)
{
    // A fresh process whose only application object is a non-GUI one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::TempDir dir;
            const QString path = QString::fromStdString((dir / "shot.png").string());
            QImage image(4, 3, QImage::Format_RGBA8888);
            image.fill(Qt::red);
            int argc = 0;
            char* argv[] = {nullptr};
            QCoreApplication app(argc, argv);
            try
            {
                // If saving failed, the empty path would be passed on, the message would then not
                // name the expected file, and the child would exit with 1. A broken setup cannot
                // pass for the expected refusal.
                utils::copy_to_clipboard::copy_to_clipboard(image.save(path, "PNG") ? path : "");
            }
            catch (const OSError& e)
            {
                // The exit codes tell the outcomes apart: 0 for the expected message, 1 for a
                // different one and 2, after the try block, when no error came at all.
                std::exit(std::string(e.what()) ==
                                  "cannot copy '" + path.toStdString() +
                                      "' to the clipboard: no GUI application is running"
                              ? 0
                              : 1);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GuiHostWithoutWidgetsTest, IconsFailClearlyWithoutAWidgetApplication)
{
    // A fresh process: icons are asked for with no application, then with a non-widget one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string expected =
                "cannot draw the icon 'FileIcon': no widget application is running";
            int refused = 0;
            for (int round = 0; round < 2; ++round)
            {
                // QCoreApplication keeps a reference to argc, so argc and argv are declared before
                // the application and outlive it in each round.
                int argc = 0;
                char* argv[] = {nullptr};
                // Stays empty in round 0. In round 1 it holds a QCoreApplication, which is an
                // application but cannot draw icons.
                std::optional<QCoreApplication> app;
                if (round == 1)
                {
                    app.emplace(argc, argv);
                }
                try
                {
                    utils::icon_manager::icon("FileIcon");
                }
                catch (const OSError& e)
                {
                    // The comparison adds 1 when the message matches. The child exits with 0 only
                    // at a total of 2, so a round that throws nothing or words its error
                    // differently fails the test.
                    refused += std::string(e.what()) == expected;
                }
            }
            std::exit(refused == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GuiHostTest, GetcwdOrHomeFallsBackToHomeWhenTheCurrentDirectoryIsGone)
{
    const QString before = QDir::currentPath();
    EXPECT_EQ(utils::misc::getcwd_or_home(), before);
    {
        // The inner block makes the temporary directory current and then ends, which deletes the
        // directory while the process still stands in it.
        test::TempDir dir;
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path().string())));
    }
    EXPECT_EQ(utils::misc::getcwd_or_home(), QDir::homePath());
    // The current directory belongs to the whole process, so it is put back for the tests that run
    // later.
    QDir::setCurrent(before);
}

TEST_F(GuiHostTest, IconManagerKnowsTheFormIcons)
{
    for (const char* name : {"FileIcon", "DirOpenIcon", "grab_object"})
    {
        EXPECT_FALSE(utils::icon_manager::icon(name).isNull()) << name;
    }
    // An unknown name gives a null icon and no error, in contrast to a missing application, which
    // is an OSError.
    EXPECT_TRUE(utils::icon_manager::icon("no such icon").isNull());
}

TEST_F(GuiHostTest, SlotGuardLogsTheErrorAndSwallowsIt)
{
    CaptureSink sink;
    // True tells the caller that the handler ran to its end; a handler that throws gives false,
    // and the exception goes no further.
    EXPECT_TRUE(gui::slotguard::slot_guard("Apply", [] {}));
    EXPECT_FALSE(gui::slotguard::slot_guard("Apply",
                                            []
                                            {
                                                // An error without text is logged by its kind alone,
                                                // with no trailing colon: "Apply:
                                                // NotImplementedError".
                                                throw NotImplementedError("");
                                            }));
    EXPECT_FALSE(gui::slotguard::slot_guard("OK",
                                            []
                                            {
                                                throw OSError("cannot write 'a.png'");
                                            }));
    EXPECT_FALSE(gui::slotguard::slot_guard("Help",
                                            []
                                            {
                                                // A standard exception from outside the tavik error
                                                // types is caught as well, and is logged with its
                                                // text but without a type name.
                                                throw std::runtime_error("boom");
                                            }));
    // The whole log is compared, so it also shows that the first handler, which succeeded, left no
    // record.
    EXPECT_EQ(sink.records(), (std::vector<utils::logger::Record>{
                                  {Level::error, "Apply: NotImplementedError"},
                                  {Level::error, "OK: OSError: cannot write 'a.png'"},
                                  {Level::error, "Help: boom"},
                              }));
}

} // namespace
