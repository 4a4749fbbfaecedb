/*
 * Checks how an array is cut along its first axis into pieces under a byte limit, by comparing row
 * and byte counts, the rejoined contents and the log lines caught by a sink. Arrays hold rising
 * values, so lost or swapped rows show up once the pieces are joined again. The last test runs the
 * tavik-run program twice in one temporary directory, where the database left by the first run
 * makes the second one fail.
 */
#include "tavik/utils/chunker.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tavik;
using tavik::utils::chunker::chunker;
using tavik::utils::logger::CaptureSink;

namespace
{

NdArray ramp(DType dtype, Shape shape)
{
    NdArray a = NdArray::zeros(dtype, shape);
    // Any type other than float32 is filled through a double view, so callers pass only float32 or
    // float64.
    if (dtype == DType::float32)
    {
        auto v = a.values<float>();
        std::iota(v.begin(), v.end(), 0.0F);
    }
    else
    {
        auto v = a.values<double>();
        std::iota(v.begin(), v.end(), 0.0);
    }
    return a;
}

struct CutCase
{
    const char* name;
    DType dtype;
    Shape shape;
    std::int64_t limit;
    std::vector<std::int64_t> rows;
    std::vector<std::int64_t> bytes;
    bool logged;
};

} // namespace

TEST(ChunkerTest, CutRuleGivesTheExpectedPieces)
{
    // The expected rows equal rows / ceil(bytes / limit), rounded down, with the remainder in a
    // last piece. For 10 rows of 8 bytes and limit 30, ceil(80 / 30) = 3 and 10 / 3 gives 3, hence
    // 3, 3, 3, 1. Filling each piece up to the limit would instead cut 12 floats into 7 and 5.
    const CutCase cases[] = {
        {"12 floats, limit 30", DType::float32, {12}, 30, {6, 6}, {24, 24}, true},
        {"10 rows of 8 bytes", DType::float64, {10}, 30, {3, 3, 3, 1}, {24, 24, 24, 8}, true},
        {"bytes equal the limit", DType::float32, {12}, 48, {12}, {48}, true},
        {"whole multiple", DType::float32, {12}, 24, {6, 6}, {24, 24}, true},
        {"rows as large as the limit", DType::float64, {3, 5}, 40, {1, 1, 1}, {40, 40, 40}, true},
        {"below the limit", DType::float32, {12}, 49, {12}, {48}, false},
        {"empty", DType::float32, {0}, 30, {0}, {0}, false},
        {"10 x 3 floats", DType::float32, {10, 3}, 50, {3, 3, 3, 1}, {36, 36, 36, 12}, true},
    };
    for (const CutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NdArray a = ramp(c.dtype, c.shape);
        CaptureSink sink;
        const auto pieces = chunker(a, c.limit);
        std::vector<std::int64_t> rows;
        std::vector<std::int64_t> bytes;
        for (const NdArray& p : pieces)
        {
            rows.push_back(p.rows());
            bytes.push_back(p.nbytes());
            EXPECT_EQ(p.dtype(), a.dtype());
            EXPECT_EQ(Shape(p.shape().begin() + 1, p.shape().end()),
                      Shape(a.shape().begin() + 1, a.shape().end()));
            EXPECT_LE(p.nbytes(),
                      std::max<std::int64_t>(c.limit, a.nbytes() < c.limit ? a.nbytes() : 0));
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(concatenate(pieces), a);
        // An array that reaches the limit is logged even if it stays in one piece; a smaller one
        // passes silently.
        EXPECT_EQ(sink.texts().size(), c.logged ? 4U : 0U);
    }
}

TEST(ChunkerTest, PiecesAreViewsAndSmallArraysComeBackThemselves)
{
    NdArray a = ramp(DType::float32, {12});
    const auto pieces = chunker(a, 30);
    // The second piece starts at row 6, and 6 rows of 4 bytes put it 24 bytes into the same
    // buffer.
    EXPECT_EQ(pieces[1].data(), a.data() + 24);
    const auto whole = chunker(a, 100);
    ASSERT_EQ(whole.size(), 1U);
    EXPECT_EQ(whole[0].data(), a.data());
}

TEST(ChunkerTest, LogsTheFourCountLines)
{
    CaptureSink sink;
    chunker(ramp(DType::float32, {12}), 30);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{
                                "input array size = 12", "input array bytes = 48",
                                "output arrays size = [6, 6]", "output arrays bytes = [24, 24]"}));
}

TEST(ChunkerTest, RowLargerThanLimitIsRejected)
{
    CaptureSink sink;
    try
    {
        chunker(ramp(DType::float64, {3, 5}), 39);
        FAIL();
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(
            e.what(),
            "cannot cut array: one row has 40 bytes, more than the chunk limit of 39 bytes");
    }
    // The size check comes before the logging, so a refused array leaves no count lines.
    EXPECT_TRUE(sink.texts().empty());
    EXPECT_THROW(chunker(ramp(DType::float32, {3}), 0), ValueError);
}

TEST(ChunkerTest, DemonstrationStoresAndReadsBackThenFailsOnSecondRun)
{
    test::TempDir dir;
    const std::string run =
        "cd '" + dir.path().string() + "' && '" + TAVIK_BIN_DIR + "/tavik-run' tavik.utils.chunker";
    const auto first = test::run_command(run, false);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.output, "array byte limit = 30\n"
                            "fetch data type = list of rows\n"
                            "fetch data length = 2\n"
                            "retrieved array shape = (12,)\n"
                            "retrieved array dtype = float32\n"
                            "retrieved array = [0 1 2 3 4 5 6 7 8 9 10 11]\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "test.db"));

    // The order of the redirections matters: stderr first takes over the captured stdout, then
    // stdout is discarded. Reversed, both would be lost.
    const auto second = test::run_command(run + " 2>&1 >/dev/null", false);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find("DatabaseError: table test already exists"), std::string::npos)
        << second.output;
}
