// Writing rows one at a time from a reused buffer, and reading BLOBs without copies.
#include "tavik/utils/dbapi.h"

#include "tavik/utils/sqlite_array.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::utils::dbapi;

TEST(DbapiStreamedTest, StreamedRowsReuseTheirBufferInOneTransaction)
{
    utils::sqlite_array::register_codec();
    test::TempDir dir;
    auto c = Connection::open(dir / "s.db");
    auto cur = c->cursor();
    cur->execute("CREATE TABLE t (n INTEGER, arr ARRAY)");
    std::vector<const std::byte*> buffers;
    std::int64_t n = 0;
    // The callback receives the same Params object for successive rows and ends the stream by
    // returning false. It runs four times here: three rows, then the stop.
    cur->executemany_streamed("INSERT INTO t VALUES (?, ?)",
                              [&](Params& row)
                              {
                                  if (n == 3)
                                  {
                                      return false;
                                  }
                                  // Empty on the first call only. Later calls find the previous
                                  // row's values still in place, so the 1024 bytes are allocated
                                  // once.
                                  if (row.empty())
                                  {
                                      row = {std::int64_t{0}, Blob(1024)};
                                  }
                                  row[0] = ++n;
                                  Blob& blob = std::get<Blob>(row[1]);
                                  // Fills the BLOB with its row number, so the visitor below can
                                  // match the bytes to column n of the same row.
                                  std::fill(blob.begin(), blob.end(), std::byte(n));
                                  buffers.push_back(blob.data());
                                  return true;
                              });
    EXPECT_EQ(cur->rowcount(), 3);
    EXPECT_TRUE(c->in_transaction());
    // Equal addresses for the first and third row show that the buffer was neither moved out of
    // the row nor reallocated in between.
    EXPECT_EQ(buffers.front(), buffers.back());

    // Views: the BLOB goes to the visitor with the columns before it, and is NULL in the row.
    cur->execute("SELECT n, arr FROM t");
    std::vector<std::int64_t> seen;
    // The lambda returns void, which ASSERT_EQ requires. A failed assertion leaves the visitor,
    // not the test, and that row is then missing from seen.
    const BlobVisitor visit = [&](const Row& earlier, std::size_t column, BlobView bytes)
    {
        EXPECT_EQ(column, 1U);
        // For column 1 the earlier part holds just n, already converted, so a visitor can decide
        // by it what to do with the bytes.
        ASSERT_EQ(earlier.size(), 1U);
        EXPECT_EQ(bytes.size(), 1024U);
        EXPECT_EQ(bytes[0], std::byte(as_int(earlier[0], "n")));
        seen.push_back(as_int(earlier[0], "n"));
    };
    while (auto row = cur->fetchone_blob_views(visit))
    {
        // The row keeps an entry for the BLOB column, so column indexes stay the same as with
        // fetchone.
        ASSERT_EQ(row->size(), 2U);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(row->at(1)));
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
}

// Rows whose BLOB is written in place from parts: the stored values are the parts one after the
// other; a row whose parts cannot be written (no such column) is an error naming SQLite's reason.
TEST(DbapiStreamedTest, InPlaceRowsStoreTheirPartsOneAfterTheOther)
{
    // No codec is registered: the column is declared BLOB and its values are plain bytes.
    test::TempDir dir;
    auto c = Connection::open(dir / "p.db");
    auto cur = c->cursor();
    cur->execute("CREATE TABLE t (n INTEGER, arr BLOB)");
    const std::vector<std::byte> head = {std::byte{1}, std::byte{2}, std::byte{3}};
    std::vector<std::byte> body(100000);
    for (std::size_t i = 0; i < body.size(); ++i)
    {
        // The cast keeps the low 8 bits, so the pattern runs 0, 7, 14 and so on, and index 37
        // gives 259 - 256 = 3. Neighbouring bytes differ, so a part written one byte off would
        // fail the comparison.
        body[i] = static_cast<std::byte>(i * 7);
    }
    std::int64_t n = 0;
    const auto rows = [&](Params& row, BlobParts& parts)
    {
        if (n == 3)
        {
            return false;
        }
        // Supplies the first placeholder only. The second, the zeroblob length, has to come from
        // the parts: 3 + 1000 = 1003 bytes for row 1. The parts are spans into head and body,
        // which therefore must outlive the call.
        row = {++n};
        // Row 2 has no parts: an empty value.
        parts = n == 2 ? BlobParts{}
                       : BlobParts{std::span<const std::byte>(head),
                                   std::span<const std::byte>(body).first(
                                       static_cast<std::size_t>(1000 * n))};
        return true;
    };
    // zeroblob reserves the space, and the table and column names tell where the parts are then
    // written.
    cur->executemany_in_place("INSERT INTO t VALUES (?, zeroblob(?))", "t", "arr", rows);
    EXPECT_EQ(cur->rowcount(), 3);
    EXPECT_TRUE(c->in_transaction());
    cur->execute("SELECT n, arr FROM t ORDER BY n");
    std::vector<std::size_t> sizes;
    while (auto row = cur->fetchone())
    {
        const Blob& got = std::get<Blob>(row->at(1));
        sizes.push_back(got.size());
        // Row 2 is empty, and comparing the three head bytes against it would read past its end.
        if (!got.empty())
        {
            EXPECT_TRUE(std::equal(head.begin(), head.end(), got.begin()));
            // Skips the 3 head bytes. The stored length sets how much of body is compared, 3000
            // bytes for row 3.
            EXPECT_TRUE(std::equal(got.begin() + 3, got.end(), body.begin()));
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1003, 0, 3003}));

    // The callback holds n by reference and left it at 3. Without the reset it would stop at once,
    // no row would be written and nothing would be thrown.
    n = 0;
    // The SQL itself is valid. Only the column name passed beside it is wrong, so the error comes
    // from writing the parts.
    EXPECT_THROW(
        cur->executemany_in_place("INSERT INTO t VALUES (?, zeroblob(?))", "t", "missing", rows),
        DatabaseError);
}
