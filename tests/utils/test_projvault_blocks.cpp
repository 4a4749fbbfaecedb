// The project store's array blocks: chunk rows, change stamps, joining and its errors.
#include "projvault_fixture.h"

#include "tavik/core/error.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavik;
using namespace tavik::test;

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
    // The array comes by value because each function moves it into a record of its own. That
    // record ends with the call, so stamps changed by the save cannot be seen through this
    // interface. The two flags are the project path and the object path, in that order.
    std::function<void(ProjVault&, const std::string&, NdArray, bool, bool)> save;
    // Holds a pointer to a member function; std::function passes its first argument, the store, as
    // the object to call it on.
    std::function<NdArray(ProjVault&, const std::string&)> load;
};

// The numeric arrays are sized to exceed a limit of 64 bytes: 9 by 3 float32 take 108 bytes, 40
// int32 take 160, and the 10 by 3 int64 and 6 by 5 float64 arrays take 240 each. Smaller ones
// could fit in one chunk and would not exercise the joining.
std::vector<BlockCase> block_cases()
{
    const NdArray labels = NdArray::from_texts({"alpha", "b", "gamma-ray", "d", "e", "f"});
    const NdArray flags = NdArray::from_values(std::vector<std::int32_t>(40, 1));
    const NdArray ijk = NdArray::from_values(std::vector<std::int64_t>(30, 3), {10, 3});
    NdArray grid = NdArray::uninitialized(DType::float64, {6, 5});
    // The grid starts uninitialized, so each element has to be set before it is compared. The
    // values run from 0 to 14.5 without repeating, so chunks joined in the wrong order would show.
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
             // The label block is optional in the record and has to be created before the save; a
             // record without it leads to a KeyError.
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
             // Triangles holds its block directly, so there is no optional to fill and the nested
             // braces build it in place.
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
        // The flags choose the object path, which writes whatever the stamps say, so the cases
        // need not set any.
        c.save(store_, "obj", c.array, false, true);
        const auto numbers = chunk_numbers(c.table, "obj");
        // With a single chunk the comparison below would pass without any joining, so more than
        // one is required first.
        ASSERT_GT(numbers.size(), 1U);
        for (std::size_t i = 0; i < numbers.size(); ++i)
        {
            // Chunk numbers start at 1 and have no gaps; the load relies on this and refuses any
            // other sequence.
            EXPECT_EQ(numbers[i], static_cast<std::int64_t>(i + 1));
        }
        const NdArray back = c.load(store_, "obj");
        EXPECT_EQ(back.dtype_name(), c.array.dtype_name());
        EXPECT_EQ(back.shape(), c.array.shape());
        EXPECT_TRUE(back == c.array);
        const auto lines = log(); // the chunker's four count lines stand between
        // Six lines are the saving line, four from the chunker and the loading line. The log is
        // cleared for each case, so the count does not build up.
        ASSERT_EQ(lines.size(), 6U);
        EXPECT_EQ(lines.front(), c.saving);
        EXPECT_EQ(lines.back(), c.loading);
    }
}

// An array without rows still gets a chunk row, because its type and its shape {0, 3} live in the
// stored header. With no row at all, the load would report that no chunk rows are stored.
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
    // Taken before the save, so that a last-saved stamp at or after it must have been set by the
    // save.
    const Stamp before = now();
    store_.save_vtx("p", v, true);
    EXPECT_EQ(log(), std::vector<std::string>{"Saving vertex array"});
    EXPECT_EQ(count("point_vertexes"), 1);
    EXPECT_GE(v.xyz.LST, before);
    // The order has to be strict: equal stamps count as changed, and the next project save would
    // write the block again.
    EXPECT_LT(v.xyz.LMT, v.xyz.LST);

    // Unchanged since: skipped, nothing written, stamps as they were.
    const Vertexes kept = v;
    sink_.clear();
    // The array is replaced but its stamps are not touched. The store decides by the stamps alone,
    // so the two new rows are not written and the load still gives shape {4, 3}.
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
    // With both flags set the project path runs first and the object path second. In the third
    // case the first skips an unchanged block and the second writes it anyway. Comparing the
    // second case with the last shows that the last-saved stamp moves on the project path and not
    // on the object path.
    const std::vector<Case> cases{
        {true, false, false, {}, false},
        {true, true, true, {"Saving line connection", "Saving line connection"}, true},
        {false, true, true, {"Skip saving line connection", "Saving line connection"}, false},
        {true, false, true, {"Saving line connection"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.changed << c.to_project << c.to_object);
        // Removing the block first makes a count of 0 mean that this case wrote nothing, and not
        // that an earlier row was overlooked. It comes before the log is cleared, so nothing it
        // logs can enter the comparison.
        store_.remove_lcon("l");
        sink_.clear();
        Vertexes v;
        v.connect = Block{NdArray::from_values(std::vector<std::int32_t>{1, 1, 0})};
        touch_stamps(v.connect->LMT, v.connect->LST, c.changed);
        const Vertexes before = v;
        store_.save_lcon("l", v, c.to_project, c.to_object);
        EXPECT_EQ(log(), c.log);
        // Two saves in one case still leave one row, since the second replaces what the first
        // wrote.
        EXPECT_EQ(count("line_connection"), c.log.empty() ? 0 : 1);
        EXPECT_EQ(v.connect->LMT, before.connect->LMT);
        EXPECT_EQ(v.connect->LST != before.connect->LST, c.lst_moves);
    }
}

TEST_F(ProjectTest, LastSavedStampMovesOnlyAfterEveryRowIsIn)
{
    const ChunkLimit limit(48);
    // The first chunk goes in and the second is refused, so the failure comes when the save is
    // partly done. ABORT undoes the failing statement but leaves the transaction open. The array
    // takes 96 bytes against a limit of 48, so there is a second chunk to refuse.
    rows("CREATE TRIGGER fail_second BEFORE INSERT ON point_vertexes WHEN NEW.chunkID = 2 "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Vertexes v;
    v.xyz.array = float_grid(8, 3);
    const Stamp lst = v.xyz.LST;
    EXPECT_THROW(store_.save_vtx("p", v, true), IntegrityError);
    EXPECT_EQ(v.xyz.LST, lst);
    // The block still counts as changed, so the next project save tries it again instead of
    // skipping it.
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
    // The name "p2" begins with "p", so a delete that matched by prefix would remove these rows
    // too. The values start at 100, which makes any mixing of the two objects visible.
    store_.save_vtx_to_object("p2", other);
    ASSERT_GT(chunk_numbers("point_vertexes", "p").size(), 3U);

    Vertexes small;
    small.xyz.array = float_grid(6, 3);
    store_.save_vtx_to_object("p", small); // same transaction: delete before insert
    // Six rows of 12 bytes are 72 bytes, which makes two chunks at a limit of 48. A chunk 3 left
    // over from the 20 rows would continue the numbering without a gap, and the load would join it
    // without complaint.
    EXPECT_EQ(chunk_numbers("point_vertexes", "p"), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(store_.load_vtx("p") == small.xyz.array);
    EXPECT_TRUE(store_.load_vtx("p2") == other.xyz.array);
}

// One inline of a large survey is larger than the chunk limit: it is a chunk of its own.
TEST_F(ProjectTest, RowsAboveTheChunkLimitAreChunksOfTheirOwn)
{
    const ChunkLimit limit(8); // one row alone is 12 bytes
    Vertexes v;
    v.xyz.array = float_grid(5, 3, 50.0F);
    store_.save_vtx("p", v, true);
    EXPECT_EQ(chunk_numbers("point_vertexes", "p"), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(store_.load_vtx("p") == float_grid(5, 3, 50.0F));
}

TEST_F(ProjectTest, ARowAboveTheLargestStoredValueIsRefusedAndLeavesTheStoredOne)
{
    Vertexes v;
    v.xyz.array = float_grid(4, 3);
    store_.save_vtx_to_object("p", v);
    // The limits are set after the first save, so the four rows are stored under the normal ones
    // and just the second save meets the small ones.
    const ChunkLimit limit(8);
    // The 140 bytes are 12 bytes of data and a header of 128. Lowering the chunk limit cannot
    // help, because a chunk holds at least one whole row.
    const StoredValueLimit most(100); // a row of 3 float32 and its header take 140 bytes
    v.xyz.array = float_grid(5, 3, 50.0F);
    try
    {
        store_.save_vtx("p", v, true);
        ADD_FAILURE() << "no error";
    }
    catch (const ValueError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "cannot save the array of 'p': one row of (5, 3) float32 takes 140 bytes "
                  "stored, more than the 100 bytes SQLite keeps in one value");
    }
    EXPECT_TRUE(v.xyz.changed());
    // The test rolls nothing back, so the four earlier rows must have outlived the failed save.
    // Deleting them before the size was checked would have left nothing to load.
    EXPECT_TRUE(store_.load_vtx("p") == float_grid(4, 3));
}

TEST_F(ProjectTest, MissingBlockOfARecordIsAKeyError)
{
    Vertexes v;
    v.xyz.array = float_grid(2, 3);
    // A project save finds no stamps and fails before its line; a single-object save reads
    // none, logs its line and then finds no array.
    EXPECT_ERROR(store_.save_lcon("l", v, true), KeyError, "connect");
    EXPECT_TRUE(log().empty());
    // The flags select the object path here, which writes its log line before it looks for the
    // block.
    EXPECT_ERROR(store_.save_lbl("l", v, false, true), KeyError, "label");
    EXPECT_EQ(log(), std::vector<std::string>{"Saving label array"});
    sink_.clear();
    store_.save_lcon("l", v); // no flag: nothing to read
    EXPECT_TRUE(log().empty());

    PropMap prop;
    prop["p"].array1d = float_grid(2, 1).reshape({2});
    // The entry "p" exists but holds array1d alone, so the error names the missing array and not
    // the property. The log line is already written by then.
    EXPECT_ERROR(store_.save_prop_array(prop, "p", "array2d", "l"), KeyError, "array2d");
    EXPECT_EQ(log(), std::vector<std::string>{"Saving property array"});
}

namespace
{

// Gives the bytes that the arr column holds for an array, so that tests can insert chunk rows by
// hand, including ones the store would not write.
dbapi::Blob stored(const NdArray& a)
{
    return utils::sqlite_array::adapt_array(a);
}

} // namespace

TEST_F(ProjVaultTest, ChunkRowsOutOfOrderFailTheLoad)
{
    // A file whose chunk table has no key returns rows in insertion order.
    rows("CREATE TABLE point_vertexes (object_name TEXT, chunkID INTEGER, arr ARRAY)");
    // Row n has to carry number n, counted from 1. The four lists break this by reversed order, a
    // gap, a duplicate and a wrong start. The duplicate can be inserted because this table has no
    // primary key.
    const std::vector<std::vector<std::int64_t>> orders{{2, 1}, {1, 3}, {1, 1}, {2}};
    for (const auto& order : orders)
    {
        rows("DELETE FROM point_vertexes");
        for (const std::int64_t n : order)
        {
            // The array in each row is valid and has the same shape, so the numbering is the one
            // thing that can make the load fail.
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

// A damaged header that announces rows wider than any stored value, with no row to carry
// them, must not size anything by them.
TEST_F(ProjVaultTest, AStoredHeaderAnnouncingHugeRowsIsRefusedBeforeAllocating)
{
    std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (0, 100000000000), }";
    // The magic bytes, version and length take 10 bytes and the closing newline 1, and the total
    // must be a multiple of 64. Here the text has 70 characters: 81 leaves a remainder of 17, so
    // 47 blanks are added and the whole comes to 128 bytes.
    header.append(64 - (10 + header.size() + 1) % 64, ' ');
    header.push_back('\n');
    dbapi::Blob blob;
    // The length 8 is given because the last byte is zero; a string built from the literal alone
    // would end before it.
    for (const char c : std::string("\x93NUMPY\x01\x00", 8))
    {
        blob.push_back(static_cast<std::byte>(c));
    }
    // The header length is stored in two bytes, low byte first: 118 becomes 0x76 and 0x00.
    blob.push_back(static_cast<std::byte>(header.size() & 0xFF));
    blob.push_back(static_cast<std::byte>(header.size() >> 8));
    for (const char c : header)
    {
        blob.push_back(static_cast<std::byte>(c));
    }
    store_.ct_point_vertexes();
    // Zero rows need no payload, so the header alone is a complete array and a check of the
    // payload length finds nothing wrong. The row width, 100000000000 values of 4 bytes, has to be
    // checked by itself.
    rows("INSERT INTO point_vertexes VALUES ('p', 1, ?)", {blob});
    try
    {
        store_.load_vtx("p");
        ADD_FAILURE() << "no error";
    }
    catch (const ValueError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "cannot load point_vertexes of 'p': a stored piece of shape (0, 100000000000) "
                  "announces rows of 400000000000 bytes, more than the 1000000000 bytes of any "
                  "stored value");
    }
}

TEST_F(ProjectTest, BadChunkRowsAreErrorsNamingTableAndObject)
{
    const dbapi::Blob good = stored(float_grid(2, 3));
    dbapi::Blob truncated = good;
    // The 2 by 3 float32 array has a payload of 24 bytes, so cutting 5 off the end leaves the 19
    // in the message and keeps the header whole.
    truncated.resize(truncated.size() - 5);
    struct Case
    {
        dbapi::Value second;
        std::string error;
    };
    // The joining errors count parts from 0 while chunks count from 1, so "part 1" and "chunk 2"
    // both mean the second row. The first row is good in each case, which leaves the second as the
    // cause.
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
        // An object without chunk rows is an error and not an empty array, which would have a row
        // of its own.
        store_.load_tcon("nothing");
        ADD_FAILURE();
    }
    catch (const ValueError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "cannot load tsurf_connection of 'nothing': no chunk rows are stored");
    }
}
