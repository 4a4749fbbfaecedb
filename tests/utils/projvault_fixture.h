// A project file in a fresh folder, a store on it, the log lines, and small readers of what
// the file holds: shared by the project store's suites.
#pragma once

#include "tavik/utils/envars.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace tavik::test
{

namespace dbapi = utils::dbapi;
using utils::projvault::ProjVault;

/// Lowers the chunk byte limit while it lives, so that small arrays make several chunk rows.
class ChunkLimit
{
public:
    explicit ChunkLimit(std::int64_t bytes)
        : old_(utils::envars::SQLITE_LIMIT_LENGTH.exchange(bytes))
    {
    }
    ~ChunkLimit()
    {
        utils::envars::SQLITE_LIMIT_LENGTH = old_;
    }
    ChunkLimit(const ChunkLimit&) = delete;
    ChunkLimit& operator=(const ChunkLimit&) = delete;

private:
    std::int64_t old_;
};

/// Lowers the largest stored value while it lives, so that small rows exceed it.
class StoredValueLimit
{
public:
    explicit StoredValueLimit(std::int64_t bytes)
        : old_(utils::envars::SQLITE_MAX_LENGTH.exchange(bytes))
    {
    }
    ~StoredValueLimit()
    {
        utils::envars::SQLITE_MAX_LENGTH = old_;
    }
    StoredValueLimit(const StoredValueLimit&) = delete;
    StoredValueLimit& operator=(const StoredValueLimit&) = delete;

private:
    std::int64_t old_;
};

/// A `rows` × `cols` float32 array holding start, start + 1, ...
inline NdArray float_grid(std::int64_t rows, std::int64_t cols, float start = 0.0F)
{
    std::vector<float> v(static_cast<std::size_t>(rows * cols));
    std::iota(v.begin(), v.end(), start);
    return NdArray::from_values(v, {rows, cols});
}

class ProjVaultTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        utils::sqlite_array::register_codec();
    }

    /// Every row of `sql` on the store's connection (which sees what is not committed yet).
    std::vector<dbapi::Row> rows(const std::string& sql, const dbapi::Params& params = {})
    {
        return store_.connect->execute(sql, params)->fetchall();
    }
    std::int64_t count(const std::string& table)
    {
        return dbapi::as_int(rows("SELECT COUNT(*) FROM " + table).at(0).at(0), "count");
    }
    /// The chunk numbers stored for `name` in `table`, in rowid order.
    std::vector<std::int64_t> chunk_numbers(const std::string& table, const std::string& name)
    {
        std::vector<std::int64_t> out;
        for (const auto& r :
             rows("SELECT chunkID FROM " + table + " WHERE object_name = ?", {name}))
        {
            out.push_back(dbapi::as_int(r.at(0), "chunkID"));
        }
        return out;
    }
    std::vector<std::string> log()
    {
        return sink_.texts();
    }

    TempDir dir_;
    std::string path_ = (dir_ / "project.db").string();
    ProjVault store_{path_};
    utils::logger::CaptureSink sink_;
};

/// A store with every table of a project file made.
class ProjectTest : public ProjVaultTest
{
protected:
    void SetUp() override
    {
        store_.create_tables();
        sink_.clear();
    }
};

} // namespace tavik::test
