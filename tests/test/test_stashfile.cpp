// The keyed object store: a point written and read back whole, keys replaced and kept, key
// names from file names, files that are not stores, and the program's directory setting.
#include "test_support.h"

#include "tavik/core/error.h"
#include "tavik/test/stashfile.h"
#include "tavik/utils/dbapi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace
{

using namespace tavik;
using namespace tavik::test::stashfile;
using tavik::test::CapturedStdout;

// Writes points into store files and reads them back, both through write, read and read2 and
// directly through KeyedStore. Each test gets a fixture of its own and so a fresh folder, which
// lets tests reuse file names. The functions print what they handle, so tests hold a
// CapturedStdout around them to compare the text. The last test runs the module as a program on
// such a store.
class StashFileTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const
    {
        return (dir / name).string();
    }
    tavik::test::TempDir dir;
};

TEST_F(StashFileTest, WrittenPointComesBackWhole)
{
    CapturedStdout captured;
    write(path("wells.sdb"), "wells");
    const std::string printed = captured.out.str();
    EXPECT_NE(printed.find("name: wells\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("prop Y: [2.0, 5.0, 8.0, 11.0]"), std::string::npos) << printed;

    KeyedStore store(path("wells.sdb"));
    const auto point = store.get("wells");
    EXPECT_EQ(point->name, "wells");
    EXPECT_EQ(point->current_property, "Z");
    ASSERT_EQ(point->prop.size(), 3U);
    EXPECT_EQ(
        (std::vector<std::string>{point->prop.begin()->first, std::next(point->prop.begin())->first,
                                  std::next(point->prop.begin(), 2)->first}),
        (std::vector<std::string>{"X", "Y", "Z"}));
    const auto z = point->prop.at("Z").array("array1d").values<const double>();
    EXPECT_EQ(std::vector<double>(z.begin(), z.end()), (std::vector<double>{3, 6, 9, 12}));
    EXPECT_EQ(point->prop.at("X").colorClip, (std::array<double, 2>{1, 10}));
    EXPECT_EQ(point->n_vertexes(), 4);
    // Compared with a newly made point instead of a fixed value, so a changed default does not
    // break the test.
    EXPECT_EQ(point->atom_style.symbol, gopoint::point::Point("probe").atom_style.symbol);

    // Captures nest: std::cout goes to this one until it is destroyed, which happens before the
    // outer one and hands the stream back to it.
    CapturedStdout second;
    read2(path("wells.sdb"));
    EXPECT_EQ(second.out.str(), "<class 'Point'>\n<Point 'wells', 4 vertexes>\n");
}

TEST_F(StashFileTest, KeysAreReplacedOrKeptAndMissingKeysFail)
{
    CapturedStdout captured;
    write(path("s.sdb"), "a");
    write(path("s.sdb"), "b");
    write(path("s.sdb"), "a");
    KeyedStore store(path("s.sdb"));
    // Storing "a" again moves it behind "b", so a replaced key takes a new place in the order.
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(store.get("b")->name, "b");
    try
    {
        store.get("c");
        ADD_FAILURE() << "a missing key was found";
    }
    catch (const KeyError& e)
    {
        // The message is the bare key, without quotes or other text.
        EXPECT_STREQ(e.what(), "c");
    }
    read(path("s.sdb"), "a");
    EXPECT_NE(captured.out.str().find("<Point 'a', 4 vertexes>\nname: a\n"), std::string::npos);
}

TEST_F(StashFileTest, AFailedStoreKeepsTheEntryTheKeyHeld)
{
    {
        CapturedStdout captured;
        write(path("s.sdb"), "a");
    }
    gopoint::point::Point broken("broken");
    broken.prop["depth"]; // an entry without values cannot be stored
    {
        KeyedStore store(path("s.sdb"));
        EXPECT_ANY_THROW(store.put("a", broken));
        // The store stays usable, and a later store commits only its own entry.
        EXPECT_EQ(store.get("a")->name, "a");
        // This commit would also make permanent anything the failed put() had left pending, such
        // as the removal of the old "a". The reopened store below would then miss that key.
        store.put("b", *store.get("a"));
    }
    KeyedStore reopened(path("s.sdb"));
    EXPECT_EQ(reopened.keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reopened.get("a")->name, "a");
    EXPECT_EQ(reopened.get("a")->n_vertexes(), 4);
}

TEST_F(StashFileTest, KeyIsTheFileNameWithoutItsLastExtension)
{
    // Only the last extension goes: "a.b.sdb" gives "a.b". A leading dot starts a name, not an
    // extension, and a dot in a folder name does not count.
    const struct
    {
        const char* path;
        const char* key;
    } cases[] = {
        {"/d/wells.sdb", "wells"}, {"/d/a.b.sdb", "a.b"}, {"/d/plain", "plain"},
        {"/d/.hidden", ".hidden"}, {"name.sdb", "name"},  {"/d.x/noext", "noext"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(key_of(c.path), c.key) << c.path;
    }
}

TEST_F(StashFileTest, ReadingCreatesAnEmptyStoreThenFailsOnTheKey)
{
    // Opening the store creates the file before the key "fresh", taken from the file name, is
    // looked up and not found.
    EXPECT_THROW(read2(path("fresh.sdb")), KeyError);
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh.sdb"));
    EXPECT_TRUE(KeyedStore(path("fresh.sdb")).keys().empty());
    // Missing folders are not created, so here the opening itself fails, with a different error.
    EXPECT_THROW(read2(path("no/such/dir/x.sdb")), DatabaseError);
}

TEST_F(StashFileTest, FilesThatAreNotStoresAreRefused)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // store opens it.
    std::ofstream(dir / "text.sdb") << "not a database at all, just text long enough to be read";
    EXPECT_THROW(KeyedStore(path("text.sdb")), DatabaseError);
    {
        // A sound database with a foreign table, which is refused with ValueError; a file that is
        // no database gives DatabaseError. The block closes this connection before the store opens
        // the file.
        auto db = utils::dbapi::Connection::open(dir / "other.sdb");
        db->execute("CREATE TABLE t (x)");
    }
    EXPECT_THROW(KeyedStore(path("other.sdb")), ValueError);
}

TEST_F(StashFileTest, ProgramReadsTheStoreOfTheGivenOrConfiguredDirectory)
{
    {
        CapturedStdout captured;
        write(path("points.sdb"), "points");
    }
    const std::string run = std::string(TAVIK_BIN_DIR) + "/tavik-run tavik.test.stashfile";
    const auto by_argument = tavik::test::run_command(run + " " + dir.path().string());
    EXPECT_EQ(by_argument.status, 0) << by_argument.output;
    EXPECT_EQ(by_argument.output, "<class 'Point'>\n<Point 'points', 4 vertexes>\n");
    const auto by_setting =
        tavik::test::run_command("TAVIK_STASHFILE_DIR=" + dir.path().string() + " " + run);
    EXPECT_EQ(by_setting.output, by_argument.output);
    // env -u removes a value the caller's environment may hold; with neither argument nor setting
    // the program exits with status 2.
    const auto unset = tavik::test::run_command("env -u TAVIK_STASHFILE_DIR " + run);
    EXPECT_EQ(unset.status, 2);
}

} // namespace
