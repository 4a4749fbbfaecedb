/*
 * Drives the database wrapper against SQLite files in a temporary directory and checks
 * transactions, error types, column conversion and row-by-row reading. The fixture registers the
 * array codec before a test body runs, since an ARRAY column needs it for both binding and
 * fetching. Durability is checked by opening a second connection to the same file, which sees
 * committed data only, so a commit or close has to come before that look.
 */
#include "tavik/utils/dbapi.h"

#include "tavik/core/error.h"
#include "tavik/utils/sqlite_array.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::utils::dbapi;

namespace
{

class DbapiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        utils::sqlite_array::register_codec();
    }
    // Counts through a fresh connection, so rows still pending on the caller's connection are not
    // included. The table name is joined into the SQL because SQLite binds values, not
    // identifiers.
    std::int64_t count(const std::filesystem::path& file, const char* table)
    {
        auto c = Connection::open(file);
        auto row = c->execute(std::string("SELECT COUNT(*) FROM ") + table)->fetchone();
        return as_int(row->at(0), "count");
    }
    test::TempDir dir_;
};

} // namespace

TEST_F(DbapiTest, RowsVanishWithoutCommitButTablesStay)
{
    const auto file = dir_ / "p.db";
    {
        auto c = Connection::open(file);
        // With no transaction open, this statement takes effect at once and leaves none behind.
        // The INSERT below is what opens one.
        c->execute("CREATE TABLE t (a INTEGER)");
        EXPECT_FALSE(c->in_transaction());
        c->execute("INSERT INTO t VALUES (?)", {std::int64_t{1}});
        EXPECT_TRUE(c->in_transaction());
        c->execute("CREATE TABLE u (b TEXT)"); // inside the open transaction
        // Closing without a commit rolls back the pending transaction: the inserted row and table
        // u go together, while t was already stored.
        c->close();
    }
    auto c = Connection::open(file);
    const auto tables = c->execute("SELECT name FROM sqlite_master ORDER BY name")->fetchall();
    ASSERT_EQ(tables.size(), 1U);
    EXPECT_EQ(as_text(tables[0][0], "name"), "t");
    EXPECT_EQ(count(file, "t"), 0);
}

TEST_F(DbapiTest, CommitMakesRowsDurable)
{
    const auto file = dir_ / "p.db";
    auto c = Connection::open(file);
    auto cur = c->cursor();
    cur->execute("CREATE TABLE t (a INTEGER)");
    // The row count is the total over the parameter sets, here 1 + 1 = 2, not that of the last
    // set.
    cur->executemany("INSERT INTO t VALUES (?)", {{std::int64_t{1}}, {std::int64_t{2}}});
    EXPECT_EQ(cur->rowcount(), 2);
    // Must come before count(), whose separate connection would otherwise find 0 rows.
    c->commit();
    EXPECT_FALSE(c->in_transaction());
    EXPECT_EQ(count(file, "t"), 2);
}

TEST_F(DbapiTest, ConstraintErrorsAreIntegrityErrorsAndOthersDatabaseErrors)
{
    auto c = Connection::open(dir_ / "p.db");
    c->execute("CREATE TABLE t (a TEXT PRIMARY KEY)");
    c->execute("INSERT INTO t VALUES (?)", {std::string("x")});
    EXPECT_THROW(c->execute("INSERT INTO t VALUES (?)", {std::string("x")}), IntegrityError);
    // The narrower handler stands first, so a constraint error cannot pass for the general one
    // whose message is compared.
    try
    {
        c->execute("CREATE TABLE t (a TEXT)");
        FAIL();
    }
    catch (const IntegrityError&)
    {
        FAIL();
    }
    catch (const DatabaseError& e)
    {
        EXPECT_STREQ(e.what(), "table t already exists");
    }
    // One placeholder and no value: a missing parameter is an error, not an implied NULL.
    EXPECT_THROW(c->execute("INSERT INTO t VALUES (?)"), DatabaseError);
    c->close();
    EXPECT_THROW(c->execute("SELECT 1"), DatabaseError);
}

TEST_F(DbapiTest, ArrayColumnsPassThroughTheCodecAndOthersComeBackAsStored)
{
    auto c = Connection::open(dir_ / "p.db");
    // The declared type ARRAY selects the codec on reading. Column z has no declared type and
    // holds the NULL.
    c->execute("CREATE TABLE t (n INTEGER, x REAL, s TEXT, b BLOB, arr ARRAY, z)");
    const NdArray a = NdArray::from_values<float>({1, 2, 3}, {3, 1});
    c->execute("INSERT INTO t VALUES (?,?,?,?,?,?)",
               {std::int64_t{12}, 0.5, std::string("s"), Blob{std::byte{1}}, a, std::monostate{}});
    auto row = c->execute("SELECT * FROM t")->fetchone();
    ASSERT_TRUE(row);
    EXPECT_EQ(as_int(row->at(0), "n"), 12);
    EXPECT_EQ(as_real(row->at(1), "x"), 0.5);
    EXPECT_EQ(as_text(row->at(2), "s"), "s");
    EXPECT_EQ(std::get<Blob>(row->at(3)), Blob{std::byte{1}});
    EXPECT_EQ(as_array(row->at(4), "arr"), a);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row->at(5)));

    c->commit();
    // With type detection off, the same column yields the stored bytes, which shows that the array
    // is kept as a BLOB.
    auto raw = Connection::open(dir_ / "p.db", {.detect_types = false});
    auto raw_row = raw->execute("SELECT arr FROM t")->fetchone();
    ASSERT_TRUE(raw_row);
    EXPECT_TRUE(std::holds_alternative<Blob>(raw_row->at(0)));
}

TEST_F(DbapiTest, CorruptArrayValueIsAnErrorNotACrash)
{
    auto c = Connection::open(dir_ / "p.db");
    c->execute("CREATE TABLE t (arr ARRAY)");
    // A Blob is bound as it stands, so the malformed value gets into the table. The error arises
    // when fetchone converts it, not at the INSERT or the SELECT.
    c->execute("INSERT INTO t VALUES (?)", {Blob{std::byte{0x93}, std::byte{'N'}}});
    auto cur = c->execute("SELECT arr FROM t");
    EXPECT_THROW(cur->fetchone(), ValueError);
}

TEST_F(DbapiTest, QueriesAreReadLazilyRowByRow)
{
    auto c = Connection::open(dir_ / "p.db");
    auto cur = c->cursor();
    cur->execute("CREATE TABLE t (a INTEGER)");
    std::vector<Params> rows;
    for (std::int64_t i = 0; i < 5; ++i)
    {
        rows.push_back({i});
    }
    cur->executemany("INSERT INTO t VALUES (?)", rows);
    cur->execute("SELECT a FROM t ORDER BY a");
    EXPECT_EQ(cur->description(), std::vector<std::string>{"a"});
    // fetchone and fetchall share one position: after row 0 is taken, 4 of the 5 rows remain, and
    // then fetchone returns empty.
    EXPECT_EQ(as_int(cur->fetchone()->at(0), "a"), 0);
    EXPECT_EQ(cur->fetchall().size(), 4U);
    EXPECT_FALSE(cur->fetchone());
}
