// A folder for database files, stores on them and small readers of what a file holds: shared by
// the suites of the data objects.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik::test
{

using utils::projvault::ProjVault;

/// A `rows` × `cols` float64 array counting up by one from `start`, row by row.
inline NdArray grid(std::int64_t rows, std::int64_t cols, double start)
{
    std::vector<double> v(static_cast<std::size_t>(rows * cols));
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        v[i] = start + static_cast<double>(i);
    }
    return NdArray::from_values(v, {rows, cols});
}

class StoreTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        utils::sqlite_array::register_codec();
    }

    /// A store on `file` in the test's folder; with `tables`, all tables of a project file.
    std::shared_ptr<ProjVault> open(const std::string& file, bool tables = true)
    {
        auto vault = std::make_shared<ProjVault>((dir_ / file).string());
        if (tables)
        {
            vault->create_tables();
        }
        return vault;
    }

    /// Number of rows of `table` under `object_name` (the store's own connection sees what is
    /// not committed yet). The table name is a constant of the test.
    static std::int64_t count(ProjVault& vault, const std::string& table,
                              const std::string& object_name)
    {
        const std::string sql = "SELECT COUNT(*) FROM " + table + " WHERE object_name = ?";
        auto cursor = vault.connect->execute(sql, {object_name});
        return utils::dbapi::as_int(cursor->fetchone()->at(0), "count");
    }

    TempDir dir_;
};

} // namespace tavik::test
