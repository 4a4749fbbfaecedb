// The project store's handle, schema, array blocks, geometry records and removal.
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

std::string env_tmpdir()
{
    const char* v = std::getenv("SQLITE_TMPDIR");
    return v == nullptr ? "<unset>" : v;
}

// The statement with every run of white space as one blank.
std::string squeeze(const std::string& sql)
{
    std::string out;
    for (const char ch : sql)
    {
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
    const NdArray f32 = NdArray::from_values(std::vector<float>{0.5F, 1.25F});
    const NdArray i32 = NdArray::from_values(std::vector<std::int32_t>{7});
    const NdArray text = NdArray::from_texts({"ab"});
    EXPECT_EQ(native_scalar(ArrayElement{f32, 0}), Native{0.5});
    EXPECT_EQ(native_scalar(ArrayElement{i32, 0}), Native{std::int64_t{7}});
    EXPECT_EQ(native_scalar(ArrayElement{text, 0}), Native{std::string("ab")});
    EXPECT_EQ(native_scalar(std::int64_t{3}), Native{std::int64_t{3}});
    EXPECT_EQ(native_scalar(true), Native{true});
    EXPECT_EQ(native_scalar(std::string("x")), Native{std::string("x")});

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
    EXPECT_THROW(native_scalar(ArrayElement{f32, 2}), IndexError);
}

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

TEST_F(HandleTest, TmpdirFollowsTheFileThenTheGivenDirectory)
{
    std::filesystem::create_directory(dir_ / "work");
    const std::string file = (dir_ / "work" / "demo.db").string();
    {
        ProjVault store(file);
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(store.file(), file);
        EXPECT_NE(store.connect, nullptr);
        EXPECT_NE(store.cursor, nullptr);
        EXPECT_EQ(env_tmpdir(), (dir_ / "work").string());
    }
    ProjVault both(file, nullptr, nullptr, "elsewhere");
    EXPECT_EQ(env_tmpdir(), "elsewhere");
    ProjVault empty(std::nullopt, nullptr, nullptr, "");
    EXPECT_EQ(env_tmpdir(), "");
    EXPECT_EQ(empty.connect, nullptr);
    EXPECT_EQ(empty.cursor, nullptr);
}

TEST_F(HandleTest, BareFileNameGivesEmptyTmpdir)
{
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
    EXPECT_EQ(env_tmpdir(), "before");
    EXPECT_THROW(store.create_tables(), DatabaseError);
    EXPECT_THROW(store.load_geom("a"), DatabaseError);
}

TEST_F(HandleTest, GivenConnectionAndCursorOverrideWhatTheFileOpened)
{
    const std::string file = (dir_ / "a.db").string();
    auto other = dbapi::Connection::open(dir_ / "b.db");
    ProjVault with_connect(file, other);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(with_connect.connect, other);
    EXPECT_EQ(&with_connect.cursor->connection(), other.get());
    EXPECT_EQ(with_connect.file(), file);

    auto given = other->cursor();
    ProjVault with_cursor(std::nullopt, other, given);
    EXPECT_EQ(with_cursor.cursor, given);

    const auto first = with_cursor.cursor;
    with_cursor.set_connect(other);
    EXPECT_NE(with_cursor.cursor, first);
}

TEST_F(HandleTest, CursorAloneServesEveryOperation)
{
    auto connection = dbapi::Connection::open(dir_ / "c.db");
    ProjVault store(std::nullopt, nullptr, connection->cursor());
    EXPECT_EQ(store.connect, nullptr);
    store.ct_geometry_type();
    store.save_geom("a", "Point");
    EXPECT_EQ(store.load_geom("a"), "Point");
}

TEST_F(HandleTest, RowsVanishWithoutCommitWhileTablesStay)
{
    const std::string file = (dir_ / "p.db").string();
    {
        ProjVault store(file);
        store.create_tables();
        store.save_geom("a", "Point");
        store.connect->commit();
        store.save_geom("b", "Line");
        store.connect->close();
    }
    ProjVault store(file);
    EXPECT_EQ(store.load_geom_all(),
              (std::vector<std::pair<std::string, std::string>>{{"a", "Point"}}));
}

// ---- Schema ----

namespace
{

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

    const auto tables = rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                             "ORDER BY rowid");
    ASSERT_EQ(tables.size(), k_schema.size());
    for (std::size_t i = 0; i < tables.size(); ++i)
    {
        const auto& [name, columns] = k_schema[i];
        EXPECT_EQ(dbapi::as_text(tables[i][0], "name"), name);
        EXPECT_EQ(squeeze(dbapi::as_text(tables[i][1], "sql")),
                  "CREATE TABLE " + name + " " + columns);
    }
    // The geometry tables keep the statement layout the files were always written with.
    EXPECT_EQ(dbapi::as_text(tables[9][1], "sql"),
              "CREATE TABLE cube_secno\n            (object_name TEXT PRIMARY KEY,\n"
              "            ilno REAL, xlno REAL, dpno REAL)");

    // A second run changes nothing and fails nowhere.
    store_.save_geom("a", "Point");
    sink_.clear();
    store_.create_tables();
    EXPECT_EQ(log(), expected_log);
    EXPECT_EQ(count("geometry_type"), 1);
}

TEST_F(ProjVaultTest, ExistingTableWithOtherColumnsIsLeftAsItIs)
{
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
    rows("CREATE INDEX cube_vidx ON other (a)");
    EXPECT_THROW(store_.create_tables(), DatabaseError);
    const auto lines = log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Creating table cube_vidx (if not exists)");
    EXPECT_EQ(count("sqlite_master WHERE name = 'cube_vxyz'"), 0);
    EXPECT_EQ(count("sqlite_master WHERE name = 'gsurf_index'"), 1);
}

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

// ---- Array blocks ----

namespace
{

// One array block as its record holds it and the store saves and loads it.
struct BlockCase
{
    const char* table;
    const char* saving;
    const char* skip;
    const char* loading;
    NdArray array;
    std::function<void(ProjVault&, const std::string&, NdArray, bool, bool)> save;
    std::function<NdArray(ProjVault&, const std::string&)> load;
};

std::vector<BlockCase> block_cases()
{
    const NdArray labels = NdArray::from_texts({"alpha", "b", "gamma-ray", "d", "e", "f"});
    const NdArray flags = NdArray::from_values(std::vector<std::int32_t>(40, 1));
    const NdArray ijk = NdArray::from_values(std::vector<std::int64_t>(30, 3), {10, 3});
    NdArray grid = NdArray::uninitialized(DType::float64, {6, 5});
    for (std::int64_t i = 0; i < grid.size(); ++i)
    {
        grid.values<double>()[static_cast<std::size_t>(i)] = 0.5 * static_cast<double>(i);
    }
    return {
        {"point_vertexes", "Saving vertex array", "Skip saving vertex array", "Loading vertexes",
         float_grid(9, 3),
         [](ProjVault& s, const std::string& n, NdArray a, bool p, bool o)
         {
             Vertexes v;
             v.xyz.array = std::move(a);
             s.save_vtx(n, v, p, o);
         },
         &ProjVault::load_vtx},
        {"text_labels", "Saving label array", "Skip saving label array", "Loading labels", labels,
         [](ProjVault& s, const std::string& n, NdArray a, bool p, bool o)
         {
             Vertexes v;
             v.label.emplace(Block{std::move(a)});
             s.save_lbl(n, v, p, o);
         },
         &ProjVault::load_lbl},
        {"line_connection", "Saving line connection", "Skip saving line connection",
         "Loading line connection", flags,
         [](ProjVault& s, const std::string& n, NdArray a, bool p, bool o)
         {
             Vertexes v;
             v.connect.emplace(Block{std::move(a)});
             s.save_lcon(n, v, p, o);
         },
         &ProjVault::load_lcon},
        {"tsurf_connection", "Saving tsurface connection", "Skip saving tsurface connection",
         "Loading tsurface connection", ijk,
         [](ProjVault& s, const std::string& n, NdArray a, bool p, bool o)
         {
             Triangles t{Block{std::move(a)}};
             s.save_tcon(n, t, p, o);
         },
         &ProjVault::load_tcon},
        {"gsurf_gridz", "Saving gsurface gridz", "Skip saving gsurface gridz",
         "Loading gsurface griz", grid,
         [](ProjVault& s, const std::string& n, NdArray a, bool p, bool o)
         {
             Gridz g{Block{std::move(a)}};
             s.save_gridz(n, g, p, o);
         },
         &ProjVault::load_gridz},
    };
}

} // namespace

TEST_F(ProjectTest, EveryBlockSavedInSeveralChunksReadsBackIdentical)
{
    const ChunkLimit limit(64);
    for (const BlockCase& c : block_cases())
    {
        SCOPED_TRACE(c.table);
        sink_.clear();
        c.save(store_, "obj", c.array, false, true);
        const auto numbers = chunk_numbers(c.table, "obj");
        ASSERT_GT(numbers.size(), 1U);
        for (std::size_t i = 0; i < numbers.size(); ++i)
        {
            EXPECT_EQ(numbers[i], static_cast<std::int64_t>(i + 1));
        }
        const NdArray back = c.load(store_, "obj");
        EXPECT_EQ(back.dtype_name(), c.array.dtype_name());
        EXPECT_EQ(back.shape(), c.array.shape());
        EXPECT_TRUE(back == c.array);
        const auto lines = log(); // the chunker's four count lines stand between
        ASSERT_EQ(lines.size(), 6U);
        EXPECT_EQ(lines.front(), c.saving);
        EXPECT_EQ(lines.back(), c.loading);
    }
}

TEST_F(ProjectTest, SmallOrEmptyArrayIsOneChunkRow)
{
    for (const NdArray& a : {float_grid(4, 3), NdArray::zeros(DType::float32, {0, 3})})
    {
        Vertexes v;
        v.xyz.array = a;
        store_.save_vtx_to_object("p", v);
        EXPECT_EQ(chunk_numbers("point_vertexes", "p"), std::vector<std::int64_t>{1});
        const NdArray back = store_.load_vtx("p");
        EXPECT_EQ(back.shape(), a.shape());
        EXPECT_TRUE(back == a);
    }
}

TEST_F(ProjectTest, ProjectSaveWritesOnlyChangedBlocksAndThenMarksThemSaved)
{
    Vertexes v;
    v.xyz.array = float_grid(4, 3);
    v.xyz.LMT = now();
    v.xyz.LST = v.xyz.LMT; // equal stamps count as changed
    const Stamp before = now();
    store_.save_vtx("p", v, true);
    EXPECT_EQ(log(), std::vector<std::string>{"Saving vertex array"});
    EXPECT_EQ(count("point_vertexes"), 1);
    EXPECT_GE(v.xyz.LST, before);
    EXPECT_LT(v.xyz.LMT, v.xyz.LST);

    // Unchanged since: skipped, nothing written, stamps as they were.
    const Vertexes kept = v;
    sink_.clear();
    v.xyz.array = float_grid(2, 3);
    store_.save_vtx("p", v, true);
    EXPECT_EQ(log(), std::vector<std::string>{"Skip saving vertex array"});
    EXPECT_EQ(v.xyz.LST, kept.xyz.LST);
    EXPECT_EQ(v.xyz.LMT, kept.xyz.LMT);
    EXPECT_EQ(store_.load_vtx("p").shape(), (Shape{4, 3}));

    // Earlier by one microsecond is enough to count as saved.
    v.xyz.LMT = v.xyz.LST - std::chrono::microseconds(1);
    sink_.clear();
    store_.save_vtx("p", v, true);
    EXPECT_EQ(log(), std::vector<std::string>{"Skip saving vertex array"});
}

TEST_F(ProjectTest, FlagsChooseThePathsInOrder)
{
    struct Case
    {
        bool changed, to_project, to_object;
        std::vector<std::string> log;
        bool lst_moves;
    };
    const std::vector<Case> cases{
        {true, false, false, {}, false},
        {true, true, true, {"Saving line connection", "Saving line connection"}, true},
        {false, true, true, {"Skip saving line connection", "Saving line connection"}, false},
        {true, false, true, {"Saving line connection"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.changed << c.to_project << c.to_object);
        store_.remove_lcon("l");
        sink_.clear();
        Vertexes v;
        v.connect = Block{NdArray::from_values(std::vector<std::int32_t>{1, 1, 0})};
        touch_stamps(v.connect->LMT, v.connect->LST, c.changed);
        const Vertexes before = v;
        store_.save_lcon("l", v, c.to_project, c.to_object);
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(count("line_connection"), c.log.empty() ? 0 : 1);
        EXPECT_EQ(v.connect->LMT, before.connect->LMT);
        EXPECT_EQ(v.connect->LST != before.connect->LST, c.lst_moves);
    }
}

TEST_F(ProjectTest, LastSavedStampMovesOnlyAfterEveryRowIsIn)
{
    const ChunkLimit limit(48);
    rows("CREATE TRIGGER fail_second BEFORE INSERT ON point_vertexes WHEN NEW.chunkID = 2 "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Vertexes v;
    v.xyz.array = float_grid(8, 3);
    const Stamp lst = v.xyz.LST;
    EXPECT_THROW(store_.save_vtx("p", v, true), IntegrityError);
    EXPECT_EQ(v.xyz.LST, lst);
    EXPECT_TRUE(v.xyz.changed());
}

TEST_F(ProjectTest, ShrinkingBlockLeavesNoStaleChunkAndOtherObjectsAlone)
{
    const ChunkLimit limit(48);
    Vertexes big;
    big.xyz.array = float_grid(20, 3);
    Vertexes other;
    other.xyz.array = float_grid(20, 3, 100.0F);
    store_.save_vtx_to_object("p", big);
    store_.save_vtx_to_object("p2", other);
    ASSERT_GT(chunk_numbers("point_vertexes", "p").size(), 3U);

    Vertexes small;
    small.xyz.array = float_grid(6, 3);
    store_.save_vtx_to_object("p", small); // same transaction: delete before insert
    EXPECT_EQ(chunk_numbers("point_vertexes", "p"), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(store_.load_vtx("p") == small.xyz.array);
    EXPECT_TRUE(store_.load_vtx("p2") == other.xyz.array);
}

TEST_F(ProjectTest, MissingBlockOfARecordIsAKeyError)
{
    Vertexes v;
    v.xyz.array = float_grid(2, 3);
    EXPECT_THROW(store_.save_lcon("l", v, true), KeyError);
    EXPECT_THROW(store_.save_lbl("l", v, false, true), KeyError);
    EXPECT_TRUE(log().empty());
    store_.save_lcon("l", v); // no flag: nothing to read
}

namespace
{

dbapi::Blob stored(const NdArray& a)
{
    return utils::sqlite_array::adapt_array(a);
}

} // namespace

TEST_F(ProjVaultTest, ChunkRowsOutOfOrderFailTheLoad)
{
    // A file whose chunk table has no key returns rows in insertion order.
    rows("CREATE TABLE point_vertexes (object_name TEXT, chunkID INTEGER, arr ARRAY)");
    const std::vector<std::vector<std::int64_t>> orders{{2, 1}, {1, 3}, {1, 1}, {2}};
    for (const auto& order : orders)
    {
        rows("DELETE FROM point_vertexes");
        for (const std::int64_t n : order)
        {
            rows("INSERT INTO point_vertexes VALUES ('p', ?, ?)", {n, stored(float_grid(1, 3))});
        }
        try
        {
            store_.load_vtx("p");
            ADD_FAILURE() << "no error";
        }
        catch (const AssertionError& e)
        {
            EXPECT_EQ(std::string(e.what()), "Chunk order is wrong");
        }
    }
    rows("DELETE FROM point_vertexes");
    rows("INSERT INTO point_vertexes VALUES ('p', 1.0, ?)", {stored(float_grid(1, 3))});
    EXPECT_EQ(store_.load_vtx("p").shape(), (Shape{1, 3})); // compared by value
}

TEST_F(ProjectTest, BadChunkRowsAreErrorsNamingTableAndObject)
{
    const dbapi::Blob good = stored(float_grid(2, 3));
    dbapi::Blob truncated = good;
    truncated.resize(truncated.size() - 5);
    struct Case
    {
        dbapi::Value second;
        std::string error;
    };
    const std::vector<Case> cases{
        {stored(NdArray::zeros(DType::int32, {2, 3})),
         "cannot load point_vertexes of 'p': cannot join arrays: part 1 holds int32, part 0 "
         "holds float32"},
        {stored(float_grid(2, 4)), "cannot load point_vertexes of 'p': cannot join arrays: part "
                                   "1 has shape (2, 4), part 0 has shape (2, 3)"},
        {truncated, "cannot load point_vertexes of 'p': stored array is corrupt: payload has 19 "
                    "bytes, shape (2, 3) of <f4 needs 24"},
        {dbapi::Value{}, "cannot load point_vertexes of 'p': chunk 2 holds no array"},
    };
    for (const Case& c : cases)
    {
        rows("DELETE FROM point_vertexes");
        rows("INSERT INTO point_vertexes VALUES ('p', 1, ?)", {good});
        rows("INSERT INTO point_vertexes VALUES ('p', 2, ?)", {c.second});
        try
        {
            store_.load_vtx("p");
            ADD_FAILURE() << c.error;
        }
        catch (const ValueError& e)
        {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    try
    {
        store_.load_tcon("nothing");
        ADD_FAILURE();
    }
    catch (const ValueError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "cannot load tsurf_connection of 'nothing': no chunk rows are stored");
    }
}

// ---- Records ----

TEST_F(ProjectTest, GeometryTypeIsUpsertedAndListed)
{
    EXPECT_TRUE(store_.load_geom_all().empty());
    store_.save_geom("a", "Line");
    store_.save_geom("a", "Point");
    store_.save_geom("A", "Funny kind");
    EXPECT_EQ(store_.load_geom("a"), "Point");
    EXPECT_EQ(store_.load_geom("A"), "Funny kind");
    EXPECT_EQ(store_.load_geom_all(), (std::vector<std::pair<std::string, std::string>>{
                                          {"a", "Point"}, {"A", "Funny kind"}}));
    sink_.clear();
    EXPECT_THROW(store_.load_geom("b"), TypeError);
    EXPECT_EQ(log(), std::vector<std::string>{"Loading geometry type"});
}

TEST_F(ProjectTest, RecordsRoundTripAndUpsertReplacesTheRow)
{
    const DictSidx sidx{10, 20, 2, 6, 100, 400, 3, 101};
    const DictVidx vidx{1, 99, 2, 50, 10, 30, 1, 21, 0, 2000, 4, 501};
    DictVxyz vxyz;
    vxyz.AXIS_ORX = 1, vxyz.AXIS_ORY = 2, vxyz.AXIS_ORZ = 3;
    vxyz.AXIS_DPX = 4, vxyz.AXIS_DPY = 5, vxyz.AXIS_DPZ = 6;
    vxyz.AXIS_XLX = 7, vxyz.AXIS_XLY = 8, vxyz.AXIS_XLZ = 9;
    vxyz.AXIS_ILX = 10, vxyz.AXIS_ILY = 11, vxyz.AXIS_ILZ = 12;
    const DictSgmt sgmt{100, -3, 512, 0.25, 200, -3, 1512.5, 0.25, 100, 97, 512, 800.75};
    const SectionNumber secno{120, 45, 300};
    store_.save_sidx("g", DictSidx{});
    store_.save_sidx("g", sidx);
    store_.save_vidx("c", DictVidx{});
    store_.save_vidx("c", vidx);
    store_.save_vxyz("c", DictVxyz{});
    store_.save_vxyz("c", vxyz);
    store_.save_secno("c", SectionNumber{});
    store_.save_secno("c", secno);
    store_.save_sgmt("s", DictSgmt{});
    store_.save_sgmt("s", sgmt);
    for (const char* table :
         {"gsurf_index", "cube_vidx", "cube_vxyz", "cube_secno", "survey_geometry"})
    {
        EXPECT_EQ(count(table), 1) << table;
    }
    EXPECT_EQ(store_.load_sidx("g"), sidx);
    EXPECT_EQ(store_.load_vidx("c"), vidx);
    EXPECT_EQ(store_.load_vxyz("c"), vxyz);
    EXPECT_EQ(store_.load_secno("c"), secno);
    EXPECT_EQ(store_.load_sgmt("s"), sgmt);

    // The corners go in the order origin, depth, crossline, inline axis end.
    const auto corner = rows("SELECT dpx, ilx FROM cube_vxyz").at(0);
    EXPECT_EQ(dbapi::as_real(corner[0], "dpx"), 4.0);
    EXPECT_EQ(dbapi::as_real(corner[1], "ilx"), 10.0);
    // Cube numbers are reals, surface and survey line numbers integers.
    EXPECT_EQ(dbapi::as_text(rows("SELECT typeof(ilamnt) FROM cube_vidx").at(0).at(0), "t"),
              "real");
    EXPECT_EQ(dbapi::as_text(rows("SELECT typeof(ilamnt) FROM gsurf_index").at(0).at(0), "t"),
              "integer");
    EXPECT_EQ(dbapi::as_text(rows("SELECT typeof(crsxP1) || typeof(ilnoP1) FROM "
                                  "survey_geometry")
                                 .at(0)
                                 .at(0),
                             "t"),
              "realinteger");
}

TEST_F(ProjectTest, RecordsLogOneLineAndFailWithoutARow)
{
    struct Case
    {
        std::function<void()> save, load, load_missing;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases{
        {[&]
         {
             store_.save_sidx("x", {});
         },
         [&]
         {
             store_.load_sidx("x");
         },
         [&]
         {
             store_.load_sidx("y");
         },
         {"Saving gsurface index", "Loading gsurface index", "Loading gsurface index"}},
        {[&]
         {
             store_.save_vidx("x", {});
         },
         [&]
         {
             store_.load_vidx("x");
         },
         [&]
         {
             store_.load_vidx("y");
         },
         {"Saving volume index", "Loading volume index", "Loading volume index"}},
        {[&]
         {
             store_.save_vxyz("x", {});
         },
         [&]
         {
             store_.load_vxyz("x");
         },
         [&]
         {
             store_.load_vxyz("y");
         },
         {"Saving volume xyz", "Loading volume xyz", "Loading volume xyz"}},
        {[&]
         {
             store_.save_secno("x", {});
         },
         [&]
         {
             store_.load_secno("x");
         },
         [&]
         {
             store_.load_secno("y");
         },
         {"Saving volume section number", "Loading volume section number",
          "Loading volume section number"}},
        {[&]
         {
             store_.save_sgmt("x", {});
         },
         [&]
         {
             store_.load_sgmt("x");
         },
         [&]
         {
             store_.load_sgmt("y");
         },
         {"Saving survey geometry", "Loading survey geometry", "Loading survey geometry"}},
    };
    for (const Case& c : cases)
    {
        sink_.clear();
        c.save();
        c.load();
        EXPECT_THROW(c.load_missing(), TypeError);
        EXPECT_EQ(log(), c.log);
    }
}

TEST_F(ProjVaultTest, InsertFailingForAnotherReasonIsNotTurnedIntoAnUpdate)
{
    try
    {
        store_.save_sgmt("s", {});
        ADD_FAILURE();
    }
    catch (const IntegrityError&)
    {
        ADD_FAILURE() << "taken for a constraint violation";
    }
    catch (const DatabaseError& e)
    {
        EXPECT_NE(std::string(e.what()).find("no such table: survey_geometry"), std::string::npos);
    }
    EXPECT_EQ(log(), std::vector<std::string>{"Saving survey geometry"});
}

TEST_F(ProjectTest, StoredRealInAnIntegerRecordFieldIsATypeError)
{
    rows("INSERT INTO gsurf_index VALUES ('g', 1.5, 2, 3, 4, 5, 6, 7, 8)");
    try
    {
        store_.load_sidx("g");
        ADD_FAILURE();
    }
    catch (const TypeError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "gsurf_index of 'g' ilfrst is a real, expected an integer");
    }
}

// ---- Removal ----

namespace
{

// Every table that holds rows by object name, with a row for the name.
void fill_every_table(ProjVault& store, const std::string& name)
{
    auto& c = *store.connect;
    const NdArray piece = float_grid(1, 3);
    for (const char* t :
         {"point_vertexes", "text_labels", "gsurf_gridz", "line_connection", "tsurf_connection"})
    {
        c.execute(std::string("INSERT INTO ") + t + " VALUES (?, 1, ?)", {name, piece});
        c.execute(std::string("INSERT INTO ") + t + " VALUES (?, 2, ?)", {name, piece});
    }
    c.execute("INSERT INTO property_arrays VALUES (?, 'p', 1, ?)", {name, piece});
    c.execute("INSERT INTO properties VALUES (?, 'p', 0, 1, 'm')", {name});
    c.execute("INSERT INTO color_gradient_ticks VALUES (?, 'p', 0, 1, 2, 3, 4)", {name});
    c.execute("INSERT INTO current_property VALUES (?, 'p')", {name});
    c.execute("INSERT INTO geometry_type VALUES (?, 'x')", {name});
    c.execute("INSERT INTO atom_style VALUES (?, 'o', 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO line_style VALUES (?, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO text_style VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO surf_style VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO gsurf_index VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO cube_vidx VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO cube_vxyz VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO cube_secno VALUES (?, 1, 1, 1)", {name});
    c.execute("INSERT INTO survey_geometry VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
}

const std::vector<std::string> k_object_tables{
    "geometry_type", "property_arrays",  "properties", "color_gradient_ticks", "current_property",
    "atom_style",    "point_vertexes",   "line_style", "line_connection",      "text_labels",
    "text_style",    "tsurf_connection", "surf_style", "gsurf_gridz",          "gsurf_index",
    "cube_vidx",     "cube_vxyz",        "cube_secno", "survey_geometry",
};

} // namespace

TEST_F(ProjectTest, RemoveDobClearsTheTablesOfTheKindInOrder)
{
    // Each delete that removes a row leaves its table's name in a log table.
    rows("CREATE TABLE deleted (name TEXT)");
    for (const std::string& t : k_object_tables)
    {
        rows("CREATE TRIGGER del_" + t + " AFTER DELETE ON " + t + " WHEN OLD.object_name = 'a' " +
             "BEGIN INSERT INTO deleted SELECT '" + t + "' WHERE NOT EXISTS (SELECT 1 FROM " +
             "deleted WHERE name = '" + t + "'); END");
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>> kinds{
        {"Point",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "atom_style", "point_vertexes"}},
        {"Line",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "atom_style", "point_vertexes", "line_style", "line_connection"}},
        {"Tsurface",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "point_vertexes", "tsurf_connection", "surf_style"}},
        {"Gsurface",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "gsurf_gridz", "surf_style", "gsurf_index"}},
        {"Cube",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "cube_vidx", "cube_vxyz"}},
        {"Label", {"geometry_type", "point_vertexes", "text_labels", "text_style"}},
        {"Survey", {"geometry_type", "survey_geometry"}},
    };
    for (const auto& [kind, cleared] : kinds)
    {
        SCOPED_TRACE(kind);
        for (const std::string& t : k_object_tables)
        {
            rows("DELETE FROM " + t);
        }
        rows("DELETE FROM deleted");
        fill_every_table(store_, "a");
        fill_every_table(store_, "ab");
        sink_.clear();
        store_.remove_dob("a", kind);
        EXPECT_EQ(log(), std::vector<std::string>{"Removing from DB: a"});
        std::vector<std::string> order;
        for (const auto& r : rows("SELECT name FROM deleted ORDER BY rowid"))
        {
            order.push_back(dbapi::as_text(r[0], "name"));
        }
        EXPECT_EQ(order, cleared);
        for (const std::string& t : k_object_tables)
        {
            const bool gone = std::find(cleared.begin(), cleared.end(), t) != cleared.end();
            const std::int64_t filled = count(t + " WHERE object_name = 'ab'");
            EXPECT_GT(filled, 0) << t;
            EXPECT_EQ(count(t + " WHERE object_name = 'a'"), gone ? 0 : filled) << t;
        }
        // Removing it again deletes nothing and fails nowhere.
        store_.remove_dob("a", kind);
    }
}

TEST_F(ProjectTest, UnknownKindRemovesOnlyTheKindRow)
{
    for (const std::string kind : {"point", ""})
    {
        fill_every_table(store_, "a");
        sink_.clear();
        try
        {
            store_.remove_dob("a", kind);
            ADD_FAILURE();
        }
        catch (const ValueError& e)
        {
            EXPECT_EQ(std::string(e.what()), "Unknown geometry type");
        }
        EXPECT_EQ(log(), std::vector<std::string>{"Removing from DB: a"});
        EXPECT_EQ(count("geometry_type"), 0);
        EXPECT_EQ(count("point_vertexes"), 2);
        EXPECT_EQ(count("properties"), 1);
        for (const std::string& t : k_object_tables)
        {
            rows("DELETE FROM " + t);
        }
    }
}
