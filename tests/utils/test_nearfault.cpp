/*
 * Checks the selection of rows of one (n, 3) array that lie strictly closer than a given distance
 * to a row of another. sep1p decides this for one row and returns its index or -1; applied row by
 * row, it supplies the reference for the serial and parallel passes, while FaultIndex is held to
 * the same table of edge cases as sep1p. The last test follows the progress callbacks and log
 * records of both passes and the errors for bad arguments.
 */
#include "tavik/utils/nearfault.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace
{

using namespace tavik;
using namespace tavik::utils::nearfault;
using ::testing::ElementsAre;

NdArray xyz(const std::vector<double>& v)
{
    return NdArray::from_values(v, {static_cast<std::int64_t>(v.size() / 3), 3});
}

// Compares with i instead of testing for truth, since a hit on row 0 is reported as 0. The result
// is in ascending order, which the passes must match too.
std::vector<std::int64_t> brute(const NdArray& h, const NdArray& f, double distance)
{
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < h.rows(); ++i)
    {
        if (sep1p(i, h, f, distance) == i)
        {
            out.push_back(i);
        }
    }
    return out;
}

TEST(NearFault, TheRuleAtItsEdges)
{
    struct Case
    {
        std::vector<double> vertex, fault;
        double distance;
        bool near;
    };
    // In the first row the offset (3, 4, 0) has length 5, and 5 < 5 is false. With 1e300 the
    // squared difference overflows to infinity, so even an infinite distance does not exceed it.
    const std::vector<Case> cases{
        {{0, 0, 0}, {3, 4, 0}, 5.0, false},      // exactly at the distance
        {{0, 0, 0}, {3, 4, 0}, 5.0000001, true}, //
        {{1, 2, 3}, {1, 2, 3}, 0.0, false},      // distance 0 separates nothing
        {{7, 8, -9}, {7, 8, 9}, 1e-12, true},    // depths by absolute value
        {{-7, 8, 9}, {7, 8, 9}, 1.0, false},     // x as stored
        {{0, 0, 0}, {std::nan(""), 0, 0}, 1e9, false},
        {{1e12, 0, 0}, {1e12 + 0.5, 0, 0}, 1.0, true}, // beyond the cells: full scan
        {{0, 0, 0}, {1e300, 0, 0}, INFINITY, false},   // inf is not below inf
        {{0, 0, 0}, {5, 0, 0}, INFINITY, true},
    };
    for (const Case& c : cases)
    {
        const NdArray h = xyz(c.vertex);
        const NdArray f = xyz(c.fault);
        EXPECT_EQ(sep1p(0, h, f, c.distance), c.near ? 0 : -1);
        EXPECT_EQ(FaultIndex(f, c.distance).near(c.vertex[0], c.vertex[1], c.vertex[2]), c.near);
    }
}

TEST(NearFault, PassesSelectExactlyWhatTheRuleSelects)
{
    // Coordinates on a coarse lattice put many pairs exactly at the distance.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> lattice(-40, 40);
    std::vector<double> hv, fv;
    for (int i = 0; i < 3000; ++i)
    {
        // Multiples of 0.5 are exact in binary, so an offset such as (1.5, 2, 0) measures exactly
        // 2.5 and must be left out at that distance.
        hv.insert(hv.end(), {lattice(rng) * 0.5, lattice(rng) * 0.5, lattice(rng) * 0.5});
    }
    for (int i = 0; i < 400; ++i)
    {
        fv.insert(fv.end(), {lattice(rng) * 0.5, lattice(rng) * 0.5, lattice(rng) * 0.5});
    }
    const NdArray h = xyz(hv);
    // The same faults with one vertex far away: the map cells they span are too many for a grid
    // of them, and the index keeps its occupied cells only.
    std::vector<double> far = fv;
    // All other coordinates stay within 20 of zero, so this vertex is near none of them at
    // distances up to 7 and the selection must not change.
    far.insert(far.end(), {1e7, -1e7, 3});
    for (const NdArray& f : {xyz(fv), xyz(far)})
    {
        for (const double distance : {0.5, 1.0, 2.5, 7.0})
        {
            const auto want = brute(h, f, distance);
            EXPECT_EQ(separate_serial(h, f, distance), want) << distance;
            for (const int nthread : {2, 7})
            {
                EXPECT_EQ(separate_parallel(h, f, distance, nthread), want) << distance;
            }
        }
    }
}

TEST(NearFault, ProgressAndLogLinesOfBothPasses)
{
    std::vector<double> hv;
    for (int i = 0; i < 10; ++i)
    {
        hv.insert(hv.end(), {double(i), 0, 0});
    }
    const NdArray h = xyz(hv);
    // Row 2 is exactly 1.0 from the vertex at 3 and stays out; row 4 is 0.8 from the one at 3.2
    // and goes in.
    const NdArray f = xyz({3, 0, 0, 3.2, 0, 0});
    std::vector<std::int64_t> values;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    const Progress p{[&](std::int64_t a, std::int64_t b)
                     {
                         ranges.emplace_back(a, b);
                     },
                     [&](std::int64_t v)
                     {
                         values.push_back(v);
                     }};
    {
        utils::logger::CaptureSink sink;
        EXPECT_THAT(separate_parallel(h, f, 1.0, 4, p), ElementsAre(3, 4));
        // A batch holds nthread rows, so ten rows in fours end at 4, 8 and 10.
        EXPECT_THAT(values, ElementsAre(4, 8, 10));
        EXPECT_THAT(sink.records(), ElementsAre(utils::logger::Record{
                                        utils::logger::Level::info, "processing vertex 1 of 10"}));
    }
    values.clear();
    {
        utils::logger::CaptureSink sink;
        EXPECT_THAT(separate_serial(h, f, 1.0, p), ElementsAre(3, 4)); // each vertex once
        EXPECT_THAT(values, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
        EXPECT_EQ(sink.records().size(), 1u);
    }
    EXPECT_THAT(ranges, ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 10},
                                    std::pair<std::int64_t, std::int64_t>{0, 10}));
    // Many rows: the end of every batch, in order, whatever order the rows were done in.
    std::vector<double> many;
    for (int i = 0; i < 5000; ++i)
    {
        many.insert(many.end(), {double(i % 70), double(i / 70), 0});
    }
    values.clear();
    separate_parallel(xyz(many), f, 1.0, 3, p);
    std::vector<std::int64_t> batch_ends;
    // Batches of 3 end at 3, 6, ..., 4998; the last two rows form a short batch that ends at 5000.
    for (std::int64_t end = 3; end < 5000; end += 3)
    {
        batch_ends.push_back(end);
    }
    batch_ends.push_back(5000);
    EXPECT_EQ(values, batch_ends);
    EXPECT_THROW(separate_parallel(h, f, 1.0, 0, p), ValueError);
    EXPECT_THROW(separate_serial(NdArray::zeros(DType::float64, {3, 2}), f, 1.0), ValueError);
}

} // namespace
