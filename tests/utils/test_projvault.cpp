// The project store's handle and schema.
#include "projvault_fixture.h"

#include "tavik/core/error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <cctype>

using namespace tavik;
using namespace tavik::test;
using utils::projvault::AnyValue;
using utils::projvault::ArrayElement;
using utils::projvault::Native;
using utils::projvault::native_scalar;

namespace
{

// An unset variable reads as "<unset>", which keeps it apart from one set to the empty string, a
// result that the tests below assert in its own right. Building a std::string from the null
// pointer would be undefined behaviour.
std::string env_tmpdir()
{
    const char* v = std::getenv("SQLITE_TMPDIR");
    return v == nullptr ? "<unset>" : v;
}

// The statement with every run of white space as one blank.
std::string squeeze(const std::string& sql)
{
    std::string out;
    // For "cube_secno", a newline, twelve blanks and "(object_name", the newline is pushed as a
    // blank and the twelve blanks find it at the end of out and are dropped, giving "cube_secno
    // (object_name". Leading white space is not trimmed: it becomes one blank too.
    for (const char ch : sql)
    {
        // std::isspace is undefined for negative values other than EOF, and plain char may be
        // signed, so the byte goes through unsigned char first.
        const bool blank = std::isspace(static_cast<unsigned char>(ch)) != 0;
        if (!blank)
        {
            out.push_back(ch);
        }
        else if (out.empty() || out.back() != ' ')
        {
            out.push_back(' ');
        }
    }
    return out;
}

} // namespace

// ---- Handle ----

TEST(NativeScalarTest, ArrayElementsBecomePlainValuesAndNonScalarsAreRejected)
{
    // 0.5 and 1.25 are exact in binary, so widening float32 to double loses nothing and the
    // comparison can be exact. With 0.1F it could not: the widened value differs from the double
    // 0.1.
    const NdArray f32 = NdArray::from_values(std::vector<float>{0.5F, 1.25F});
    const NdArray i32 = NdArray::from_values(std::vector<std::int32_t>{7});
    const NdArray text = NdArray::from_texts({"ab"});
    EXPECT_EQ(native_scalar(ArrayElement{f32, 0}), Native{0.5});
    // The 32-bit element is expected back as a 64-bit integer, the same form in which the plain
    // std::int64_t below comes through.
    EXPECT_EQ(native_scalar(ArrayElement{i32, 0}), Native{std::int64_t{7}});
    EXPECT_EQ(native_scalar(ArrayElement{text, 0}), Native{std::string("ab")});
    EXPECT_EQ(native_scalar(std::int64_t{3}), Native{std::int64_t{3}});
    EXPECT_EQ(native_scalar(true), Native{true});
    EXPECT_EQ(native_scalar(std::string("x")), Native{std::string("x")});

    // The third array has shape {} and so holds one element, yet it is refused like the others:
    // the decision goes by the type passed in, not by the number of elements.
    const std::vector<std::pair<AnyValue, std::string>> rejected{
        {AnyValue{}, "Input type NoneType is not scalar"},
        {AnyValue{i32}, "Input type NdArray is not scalar"},
        {AnyValue{NdArray::zeros(DType::float64, {})}, "Input type NdArray is not scalar"},
    };
    for (const auto& [value, text_] : rejected)
    {
        try
        {
            native_scalar(value);
            ADD_FAILURE() << text_;
        }
        catch (const TypeError& e)
        {
            EXPECT_EQ(std::string(e.what()), text_);
        }
    }
    // The array has elements 0 and 1, so 2 is the first index past its end. The error is an
    // IndexError, not the TypeError of a value that is no scalar.
    EXPECT_THROW(native_scalar(ArrayElement{f32, 2}), IndexError);
}

// The environment belongs to the whole process, so a value left by one test would be seen by the
// next. SetUp runs before each test and puts the variable back to "before", which lets a test tell
// an untouched variable from one the store has set.
class HandleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        utils::sqlite_array::register_codec();
        ::setenv("SQLITE_TMPDIR", "before", 1);
    }
    TempDir dir_;
};

// Three stores are built in turn, and the variable is read after each one: the file's directory
// applies when no directory is given, a given directory wins over it, and an empty one counts as
// given.
TEST_F(HandleTest, TmpdirFollowsTheFileThenTheGivenDirectory)
{
    std::filesystem::create_directory(dir_ / "work");
    const std::string file = (dir_ / "work" / "demo.db").string();
    {
        // The inner scope ends this store before the same file is opened again below.
        ProjVault store(file);
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(store.file(), file);
        EXPECT_NE(store.connect, nullptr);
        EXPECT_NE(store.cursor, nullptr);
        EXPECT_EQ(env_tmpdir(), (dir_ / "work").string());
    }
    // The file still lies in "work", so reading "elsewhere" afterwards shows that the fourth
    // argument takes precedence.
    ProjVault both(file, nullptr, nullptr, "elsewhere");
    EXPECT_EQ(env_tmpdir(), "elsewhere");
    // The variable goes from "elsewhere" to the empty string, so an empty directory is written and
    // not taken for a missing one. With neither a file nor a connection, both handles stay null.
    ProjVault empty(std::nullopt, nullptr, nullptr, "");
    EXPECT_EQ(env_tmpdir(), "");
    EXPECT_EQ(empty.connect, nullptr);
    EXPECT_EQ(empty.cursor, nullptr);
}

// "demo.db" has no directory part, so the variable becomes the empty string and not "." or the
// full working directory. The file itself is created relative to the working directory.
TEST_F(HandleTest, BareFileNameGivesEmptyTmpdir)
{
    // The working directory is shared by the whole process, so it is kept here and put back once
    // the store is gone. Otherwise later tests would resolve relative paths inside this test's
    // temporary directory.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    {
        ProjVault store("demo.db");
        EXPECT_EQ(env_tmpdir(), "");
    }
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "demo.db"));
}

TEST_F(HandleTest, StoreWithoutArgumentsHoldsNothingAndFailsOnUse)
{
    ProjVault store;
    EXPECT_EQ(store.connect, nullptr);
    EXPECT_EQ(store.cursor, nullptr);
    EXPECT_FALSE(store.file().has_value());
    // The value from SetUp is still there: unlike the store above that was given an empty
    // directory, one built without arguments does not touch the variable.
    EXPECT_EQ(env_tmpdir(), "before");
    EXPECT_THROW(store.create_tables(), DatabaseError);
    EXPECT_THROW(store.load_geom("a"), DatabaseError);
}

// Passing a file and a connection together still opens, and so creates, the file; the given
// connection then takes its place in the store, while file() goes on reporting the path that was
// passed.
TEST_F(HandleTest, GivenConnectionAndCursorOverrideWhatTheFileOpened)
{
    const std::string file = (dir_ / "a.db").string();
    auto other = dbapi::Connection::open(dir_ / "b.db");
    ProjVault with_connect(file, other);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(with_connect.connect, other);
    // The cursor has to come from the given connection. If it still belonged to a.db, statements
    // run through it would go to another database than the one that connect commits.
    EXPECT_EQ(&with_connect.cursor->connection(), other.get());
    EXPECT_EQ(with_connect.file(), file);

    auto given = other->cursor();
    ProjVault with_cursor(std::nullopt, other, given);
    EXPECT_EQ(with_cursor.cursor, given);

    // The pointer is taken before the call, because set_connect replaces the cursor even when it
    // receives the connection the store already holds.
    const auto first = with_cursor.cursor;
    with_cursor.set_connect(other);
    EXPECT_NE(with_cursor.cursor, first);
}

TEST_F(HandleTest, CursorAloneServesEveryOperation)
{
    auto connection = dbapi::Connection::open(dir_ / "c.db");
    // The store gets no connection of its own here, so the local variable keeps the connection at
    // hand for as long as the store is used. The table has to be created before the first save, as
    // nothing else has made it in c.db.
    ProjVault store(std::nullopt, nullptr, connection->cursor());
    EXPECT_EQ(store.connect, nullptr);
    store.ct_geometry_type();
    store.save_geom("a", "Point");
    EXPECT_EQ(store.load_geom("a"), "Point");
}

// Three stores open the same file in turn. The first leaves tables but no rows, the second commits
// "b" and then adds "c" without a commit, so the third finds "b" alone.
TEST_F(HandleTest, RowsVanishWithoutCommitWhileTablesStay)
{
    const std::string file = (dir_ / "p.db").string();
    {
        ProjVault store(file);
        store.create_tables(); // outside a transaction: the tables exist at once
        store.save_geom("a", "Point");
        // save_geom has opened a transaction and left it open, so committing is up to the caller.
        // Closing the connection in this state discards the row.
        EXPECT_TRUE(store.connect->in_transaction());
        store.connect->close();
    }
    {
        ProjVault store(file);
        EXPECT_TRUE(store.load_geom_all().empty());
        // No table is created in this block, so this save works only because the tables outlived
        // the close above.
        store.save_geom("b", "Line");
        store.connect->commit();
        store.save_geom("c", "Cube");
        store.connect->close();
    }
    ProjVault store(file);
    EXPECT_EQ(store.load_geom_all(),
              (std::vector<std::pair<std::string, std::string>>{{"b", "Line"}}));
}

// ---- Schema ----

namespace
{

// The order matters: it is compared with the log lines and with the order of creation in the file,
// and a test below reads cube_secno by its index 9. Definitions are written with single blanks,
// the form squeeze produces, so a new table needs its entry at the place where create_tables makes
// it.
const std::vector<std::pair<std::string, std::string>> k_schema{
    {"project_config", "(option TEXT PRIMARY KEY, value TEXT)"},
    {"atom_style", "(object_name TEXT PRIMARY KEY, symbol TEXT, size INTEGER, edge_width INTEGER, "
                   "coloring INTEGER, colorR INTEGER, colorG INTEGER, colorB INTEGER, "
                   "colorA INTEGER)"},
    {"line_style", "(object_name TEXT PRIMARY KEY, width INTEGER, colorR INTEGER, "
                   "colorG INTEGER, colorB INTEGER, colorA INTEGER)"},
    {"text_style", "(object_name TEXT PRIMARY KEY, size INTEGER, angle REAL, anchorX REAL, "
                   "anchorY REAL, colorR INTEGER, colorG INTEGER, colorB INTEGER, "
                   "colorA INTEGER)"},
    {"surf_style", "(object_name TEXT PRIMARY KEY, face_pure INTEGER, draw_edge INTEGER, "
                   "draw_face INTEGER, fr REAL, fg REAL, fb REAL, fa REAL, er REAL, eg REAL, "
                   "eb REAL, ea REAL)"},
    {"survey_geometry", "(object_name TEXT PRIMARY KEY, ilnoP1 INTEGER, xlnoP1 INTEGER, "
                        "crsxP1 REAL, crsyP1 REAL, ilnoP2 INTEGER, xlnoP2 INTEGER, crsxP2 REAL, "
                        "crsyP2 REAL, ilnoP3 INTEGER, xlnoP3 INTEGER, crsxP3 REAL, crsyP3 REAL)"},
    {"gsurf_index", "(object_name TEXT PRIMARY KEY, ilfrst INTEGER, illast INTEGER, "
                    "ilncrt INTEGER, ilamnt INTEGER, xlfrst INTEGER, xllast INTEGER, "
                    "xlncrt INTEGER, xlamnt INTEGER)"},
    {"cube_vidx", "(object_name TEXT PRIMARY KEY, ilfrst REAL, illast REAL, ilncrt REAL, "
                  "ilamnt REAL, xlfrst REAL, xllast REAL, xlncrt REAL, xlamnt REAL, dpfrst REAL, "
                  "dplast REAL, dpncrt REAL, dpamnt REAL)"},
    {"cube_vxyz", "(object_name TEXT PRIMARY KEY, orx REAL, ory REAL, orz REAL, dpx REAL, "
                  "dpy REAL, dpz REAL, xlx REAL, xly REAL, xlz REAL, ilx REAL, ily REAL, "
                  "ilz REAL)"},
    {"cube_secno", "(object_name TEXT PRIMARY KEY, ilno REAL, xlno REAL, dpno REAL)"},
    {"geometry_type", "(object_name TEXT PRIMARY KEY, geometry_type TEXT)"},
    {"current_property", "(object_name TEXT PRIMARY KEY, current_property TEXT)"},
    {"point_vertexes",
     "(object_name TEXT, chunkID INTEGER, arr ARRAY, PRIMARY KEY (object_name, chunkID))"},
    {"text_labels",
     "(object_name TEXT, chunkID INTEGER, arr ARRAY, PRIMARY KEY (object_name, chunkID))"},
    {"gsurf_gridz",
     "(object_name TEXT, chunkID INTEGER, arr ARRAY, PRIMARY KEY (object_name, chunkID))"},
    {"line_connection",
     "(object_name TEXT, chunkID INTEGER, arr ARRAY, PRIMARY KEY (object_name, chunkID))"},
    {"tsurf_connection",
     "(object_name TEXT, chunkID INTEGER, arr ARRAY, PRIMARY KEY (object_name, chunkID))"},
    {"property_arrays", "(object_name TEXT, prop_name TEXT, chunkID INTEGER, arr ARRAY, "
                        "PRIMARY KEY (object_name, prop_name, chunkID))"},
    {"properties", "(object_name TEXT, prop_name TEXT, clipMin REAL, clipMax REAL, "
                   "colorGradientMode TEXT, PRIMARY KEY (object_name, prop_name))"},
    {"color_gradient_ticks", "(object_name TEXT, prop_name TEXT, tickv REAL, tickr INTEGER, "
                             "tickg INTEGER, tickb INTEGER, ticka INTEGER, "
                             "PRIMARY KEY (object_name, prop_name, tickv))"},
    {"viewer_displayed_objects", "(object_name TEXT, childName TEXT, grandchildName TEXT)"},
    {"viewer_status", "(distance REAL, elevation REAL, azimuth REAL, fov REAL, centerX REAL, "
                      "centerY REAL, centerZ REAL, bgcolorR REAL, bgcolorG REAL, bgcolorB REAL, "
                      "bgcolorA REAL)"},
};

} // namespace

TEST_F(ProjVaultTest, CreateTablesMakesTheProjectTablesInOrderWithTheirDefinitions)
{
    store_.create_tables();
    std::vector<std::string> expected_log{"Start create sqlite tables..."};
    for (const auto& [name, columns] : k_schema)
    {
        expected_log.push_back("Creating table " + name + " (if not exists)");
    }
    expected_log.push_back("Done create sqlite tables...");
    EXPECT_EQ(log(), expected_log);

    // In a new file the rowid order of sqlite_master is the order of creation. The filter on type
    // leaves out the indexes that SQLite adds by itself for the primary keys.
    const auto tables = rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                             "ORDER BY rowid");
    // The loop uses one index for both lists, so a difference in length has to end the test here.
    ASSERT_EQ(tables.size(), k_schema.size());
    for (std::size_t i = 0; i < tables.size(); ++i)
    {
        const auto& [name, columns] = k_schema[i];
        EXPECT_EQ(dbapi::as_text(tables[i][0], "name"), name);
        // SQLite keeps the text of the statement but drops IF NOT EXISTS, so the expected text has
        // none.
        EXPECT_EQ(squeeze(dbapi::as_text(tables[i][1], "sql")),
                  "CREATE TABLE " + name + " " + columns);
    }
    // The geometry tables keep the statement layout the files were always written with.
    EXPECT_EQ(dbapi::as_text(tables[9][1], "sql"),
              "CREATE TABLE cube_secno\n            (object_name TEXT PRIMARY KEY,\n"
              "            ilno REAL, xlno REAL, dpno REAL)");

    // A second run changes nothing and fails nowhere.
    store_.save_geom("a", "Point");
    // Clearing the log lets the second run be compared with the same full list: the line for a
    // table is written whether or not it already exists.
    sink_.clear();
    store_.create_tables();
    EXPECT_EQ(log(), expected_log);
    // The row saved before the second run is still there, so no table was dropped and made again.
    EXPECT_EQ(count("geometry_type"), 1);
}

TEST_F(ProjVaultTest, ExistingTableWithOtherColumnsIsLeftAsItIs)
{
    // IF NOT EXISTS looks at the name alone, so a table made beforehand with other columns
    // satisfies it and no error points out the difference.
    rows("CREATE TABLE gsurf_index (object_name TEXT, other INTEGER)");
    store_.create_tables();
    const auto columns = rows("SELECT name FROM pragma_table_info('gsurf_index')");
    ASSERT_EQ(columns.size(), 2U);
    EXPECT_EQ(dbapi::as_text(columns[1][0], "name"), "other");
    // A read that expects the real columns then fails on the row.
    rows("INSERT INTO gsurf_index VALUES ('s', 1)");
    EXPECT_THROW(store_.load_sidx("s"), ValueError);
}

TEST_F(ProjVaultTest, FailingCreatorStopsCreateTablesBeforeTheDoneLine)
{
    rows("CREATE TABLE other (a INTEGER)");
    // An index and a table cannot share a name, and IF NOT EXISTS does not excuse a clash with an
    // index, so creating the table cube_vidx fails half-way through the list.
    rows("CREATE INDEX cube_vidx ON other (a)");
    EXPECT_THROW(store_.create_tables(), DatabaseError);
    const auto lines = log();
    ASSERT_FALSE(lines.empty());
    // The line is written before the statement runs, so the last line names the table that failed.
    EXPECT_EQ(lines.back(), "Creating table cube_vidx (if not exists)");
    // cube_vxyz comes right after cube_vidx and is never reached, while gsurf_index comes right
    // before it and stays: the tables already made are not undone.
    EXPECT_EQ(count("sqlite_master WHERE name = 'cube_vxyz'"), 0);
    EXPECT_EQ(count("sqlite_master WHERE name = 'gsurf_index'"), 1);
}

// The hooks are called in the reverse of their order in k_schema, and both the file and the log
// follow the calls. The start and done lines belong to create_tables and do not appear.
TEST_F(ProjVaultTest, ObjectTableHooksMakeOnlyTheirTables)
{
    store_.ct_geometry_type();
    store_.ct_survey_geometry();
    const auto tables = rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    ASSERT_EQ(tables.size(), 2U);
    EXPECT_EQ(dbapi::as_text(tables[0][0], "name"), "geometry_type");
    EXPECT_EQ(dbapi::as_text(tables[1][0], "name"), "survey_geometry");
    EXPECT_EQ(log(), (std::vector<std::string>{"Creating table geometry_type (if not exists)",
                                               "Creating table survey_geometry (if not exists)"}));
}
