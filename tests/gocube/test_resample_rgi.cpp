// Resampling by grid interpolation: whole-number axes, bounds, the batch rule and its lines,
// and the slab evaluator.
#include "tavik/gocube/resample.h"

#include "gocube/resample_support.h"

#include "tavik/core/error.h"

#include <tbb/task_arena.h>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using namespace tavik::test;
using gocube::resample::RegularGridInterpolator;
using gocube::resample::rspCube_RGI;
using gocube::resample::rspSlab;

// Inlines 1..3, crosslines 10..13, depth 100..108 by 2 (3 × 4 × 5 samples).
const DictVidx k_in = vidx({1, 3, 1, 3}, {10, 13, 1, 4}, {100, 108, 2, 5});

NdArray quiet_rgi(const NdArray& a, const DictVidx& v, const DictVidx& n,
                  std::int64_t cap = gocube::resample::k_npts_cap)
{
    NdArray out;
    stdout_of(
        [&]
        {
            out = rspCube_RGI(a, v, n, cap);
        });
    return out;
}

// The inline slab i of a ramp cube (value 100 i + 10 j + k).
std::vector<float> ramp_slab(std::int64_t i, std::int64_t nj, std::int64_t nk)
{
    const NdArray a = ramp_cube(i + 1, nj, nk);
    const auto v = a.values<float>();
    return {v.end() - nj * nk, v.end()};
}

TEST(ResampleRgi, SameIndexGivesTheInputBack)
{
    const NdArray a = noise_cube(3, 4, 5, 2);
    EXPECT_EQ(floats(quiet_rgi(a, k_in, k_in)), floats(a));
    EXPECT_EQ(floats(quiet_rgi(a.astype(DType::float64), k_in, k_in)), floats(a));
}

TEST(ResampleRgi, AxisNumbersAreCutToWholeNumbers)
{
    const NdArray a = ramp_cube(3, 4, 5);
    // 1.7 .. 3.7 over 3 numbers gives the inlines 1, 2, 3; the increments are not read.
    EXPECT_EQ(floats(quiet_rgi(a, k_in, vidx({1.7, 3.7, 99, 3}, {10, 13, 0, 4}, {100, 108, 0, 5}))),
              floats(a));
    // 1 .. 3 over 5 numbers (step 0.5) gives 1, 1, 2, 2, 3: two slices each of 1 and 2.
    const NdArray twice =
        quiet_rgi(a, k_in, vidx({1, 3, 0.5, 5}, {10, 13, 1, 4}, {100, 108, 2, 5}));
    ASSERT_EQ(twice.shape(), (Shape{5, 4, 5}));
    const auto v = twice.values<float>();
    const std::int64_t order[5] = {0, 0, 1, 1, 2};
    for (std::int64_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(std::vector<float>(v.begin() + i * 20, v.begin() + (i + 1) * 20),
                  ramp_slab(order[i], 4, 5));
    }
    // A count of 1 gives one slice at the first number; descending numbers a descending result.
    const NdArray one = quiet_rgi(a, k_in, vidx({2, 40, 1, 1}, {13, 10, -1, 4}, {104, 104, 0, 1}));
    ASSERT_EQ(one.shape(), (Shape{1, 4, 1}));
    EXPECT_EQ(floats(one), (std::vector<float>{132, 122, 112, 102}));
    // An old axis of one number: a node on it takes that layer.
    const NdArray flat = ramp_cube(3, 4, 1);
    EXPECT_EQ(floats(quiet_rgi(flat, vidx({1, 3, 1, 3}, {10, 13, 1, 4}, {104, 104, 0, 1}),
                               vidx({1, 3, 1, 3}, {10, 13, 1, 4}, {104, 104, 0, 1}))),
              floats(flat));
}

TEST(ResampleRgi, UnevenOldAxisIsInterpolatedOverItsNumbers)
{
    // Depth 100.5 .. 105 over 4 numbers: 100, 102, 103, 105 after the cut.
    const NdArray a = ramp_cube(3, 4, 4);
    const DictVidx in = vidx({1, 3, 1, 3}, {10, 13, 1, 4}, {100.5, 105, 1.5, 4});
    const NdArray got = quiet_rgi(a, in, vidx({1, 1, 1, 1}, {10, 10, 1, 1}, {100, 105, 1, 6}));
    // Sample k at 100, 102, 103, 105: depth 101 is midway (0.5), 104 midway (2.5).
    EXPECT_EQ(floats(got), (std::vector<float>{0, 0.5F, 1, 2, 2.5F, 3}));
}

TEST(ResampleRgi, BadGridsAndNodesOutsideAreRefused)
{
    const NdArray a = ramp_cube(3, 4, 5);
    struct Case
    {
        DictVidx in, out;
        std::string message;
    };
    const Case cases[] = {
        // an old depth step of 0.5 repeats numbers after the cut
        {vidx({1, 3, 1, 3}, {10, 13, 1, 4}, {100, 102, 0.5, 5}), k_in,
         "The points in dimension 2 must be strictly ascending"},
        // an old index whose first number is above its last
        {vidx({3, 1, -1, 3}, {10, 13, 1, 4}, {100, 108, 2, 5}), k_in,
         "The points in dimension 0 must be strictly ascending"},
        // an old count that is not the array's extent
        {vidx({1, 3, 1, 3}, {10, 14, 1, 5}, {100, 108, 2, 5}), k_in,
         "There are 5 points and 4 values in dimension 1"},
        // dimension by dimension, the order before the count: a lower dimension's order first,
        {vidx({3, 1, -1, 3}, {10, 14, 1, 5}, {100, 108, 2, 5}), k_in,
         "The points in dimension 0 must be strictly ascending"},
        // and in one dimension its order before its count
        {vidx({1, 3, 1, 3}, {14, 10, -1, 5}, {100, 108, 2, 5}), k_in,
         "The points in dimension 1 must be strictly ascending"},
        // a new last inline one above the old last
        {k_in, vidx({1, 4, 1, 4}, {10, 13, 1, 4}, {100, 108, 2, 5}),
         "One of the requested xi is out of bounds in dimension 0"},
        // outside in two dimensions: the lower one is named
        {k_in, vidx({1, 3, 1, 3}, {9, 13, 1, 5}, {98, 108, 2, 6}),
         "One of the requested xi is out of bounds in dimension 1"},
    };
    for (const Case& c : cases)
    {
        expect_error<ValueError>(
            [&]
            {
                rspCube_RGI(a, c.in, c.out);
            },
            c.message);
    }
    // The interpolator itself checks each dimension's order, then its length.
    expect_error<ValueError>(
        [&]
        {
            RegularGridInterpolator({{{1, 2}, {10, 11, 12, 13}, {5, 4, 3, 2, 1}}}, a);
        },
        "There are 2 points and 3 values in dimension 0");
    DictVidx half = k_in;
    half.XL_AMNT = 4.5;
    expect_error<TypeError>(
        [&]
        {
            rspCube_RGI(a, k_in, half);
        },
        "XL_AMNT must be a whole number of lines, not 4.5");
    expect_error<ValueError>(
        [&]
        {
            rspCube_RGI(a, k_in, k_in, 0);
        },
        "nptsCap must be at least 1, not 0");
    // The new last inline equal to the old last is inside.
    EXPECT_NO_THROW(quiet_rgi(a, k_in, vidx({3, 3, 1, 1}, {13, 13, 1, 1}, {108, 108, 1, 1})));
}

TEST(ResampleRgi, CapSplitsIntoPartsWithTheSameValues)
{
    const NdArray a = noise_cube(3, 4, 5, 4);
    // 2 × 3 × 4 = 24 points.
    const DictVidx n = vidx({1, 3, 1, 2}, {10, 13, 1.5, 3}, {101, 107, 2, 4});
    const NdArray whole = quiet_rgi(a, k_in, n);
    struct Case
    {
        std::int64_t cap;
        std::vector<std::string> middle;
    };
    const Case cases[] = {
        {25, {}}, // one below the cap: one call
        {24,
         {"So many points - Split to 2 parts", "Interpolating part 0 of 2",
          "Interpolating part 1 of 2"}},
        {10,
         {"So many points - Split to 3 parts", "Interpolating part 0 of 3",
          "Interpolating part 1 of 3", "Interpolating part 2 of 3"}},
        {1, {}}, // 25 parts of one point
    };
    for (const Case& c : cases)
    {
        NdArray got;
        const std::string out = stdout_of(
            [&]
            {
                got = rspCube_RGI(a, k_in, n, c.cap);
            });
        EXPECT_EQ(got, whole) << "cap " << c.cap;
        std::vector<std::string> lines = masked_lines(out);
        ASSERT_GE(lines.size(), 4U);
        EXPECT_EQ(lines.front(), "$$Interpolation Start @ <now>");
        EXPECT_EQ(lines[1], "Number of points to interpolate = 24");
        EXPECT_EQ(lines[lines.size() - 2], "Number of points interpolated = 24");
        EXPECT_EQ(lines.back(), "$$Interpolation Ended @ <now>");
        if (c.cap != 1)
        {
            EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end() - 2), c.middle);
        }
        else
        {
            EXPECT_EQ(lines.size(), 4U + 1 + 25);
            EXPECT_EQ(lines[2], "So many points - Split to 25 parts");
        }
    }
    NdArray serial;
    tbb::task_arena(1).execute(
        [&]
        {
            serial = quiet_rgi(a, k_in, n, 10);
        });
    EXPECT_EQ(serial, whole);
}

TEST(ResampleRgi, PartsBeforeOneOutsideTheGridAreEvaluatedFirst)
{
    // New inlines 1..4: the last one (points 18..23) lies outside; parts of 8 points.
    const std::string out = expect_error<ValueError>(
        [&]
        {
            rspCube_RGI(ramp_cube(3, 4, 5), k_in,
                        vidx({1, 4, 1, 4}, {10, 12, 1, 2}, {100, 104, 2, 3}), 12);
        },
        "One of the requested xi is out of bounds in dimension 0");
    EXPECT_EQ(masked_lines(out), (std::vector<std::string>{
                                     "$$Interpolation Start @ <now>",
                                     "Number of points to interpolate = 24",
                                     "So many points - Split to 3 parts",
                                     "Interpolating part 0 of 3",
                                     "Interpolating part 1 of 3",
                                     "Interpolating part 2 of 3",
                                 }));
    // 7 points in 3 parts are cut 3, 2, 2 (the longer part first): depth 110, point 2, lies
    // outside, so the first part already fails.
    const std::string first = expect_error<ValueError>(
        [&]
        {
            rspCube_RGI(ramp_cube(3, 4, 5), k_in,
                        vidx({1, 1, 1, 1}, {10, 10, 1, 1}, {106, 118, 2, 7}), 3);
        },
        "One of the requested xi is out of bounds in dimension 2");
    EXPECT_EQ(masked_lines(first), (std::vector<std::string>{
                                       "$$Interpolation Start @ <now>",
                                       "Number of points to interpolate = 7",
                                       "So many points - Split to 3 parts",
                                       "Interpolating part 0 of 3",
                                   }));
}

TEST(ResampleRgi, SlabEvaluatesTheInterpolatorAtItsPoints)
{
    const NdArray a = noise_cube(3, 4, 5, 8);
    const RegularGridInterpolator f({{{1, 2, 3}, {10, 11, 12, 13}, {100, 102, 104, 106, 108}}}, a);
    const NdArray xv = NdArray::from_values<std::int32_t>({1, 3, 2});
    const NdArray yv = NdArray::from_values<std::int32_t>({10, 12, 11});
    const NdArray zv = NdArray::from_values<double>({100.9, 105, 108});
    NdArray got;
    const std::string out = stdout_of(
        [&]
        {
            got = rspSlab(7, xv, yv, zv, f);
        });
    EXPECT_EQ(out, "Interpolating 7\n");
    ASSERT_EQ(got.dtype(), DType::float64);
    const auto v = a.values<float>();
    const auto g = got.values<double>();
    EXPECT_EQ(g[0], v[0]);                                                      // (1, 10, 100)
    EXPECT_EQ(g[1], 0.5 * v[2 * 20 + 2 * 5 + 2] + 0.5 * v[2 * 20 + 2 * 5 + 3]); // depth 105
    EXPECT_EQ(g[2], v[1 * 20 + 1 * 5 + 4]);
    // The grid engine gives the same values, rounded to float32.
    const NdArray grid = quiet_rgi(a, k_in, vidx({1, 3, 1, 3}, {10, 13, 1, 4}, {100, 108, 1, 9}));
    NdArray at;
    stdout_of(
        [&]
        {
            at = rspSlab(0, NdArray::from_values<std::int32_t>({3}),
                         NdArray::from_values<std::int32_t>({12}),
                         NdArray::from_values<std::int32_t>({105}), f);
        });
    EXPECT_EQ(grid.values<float>()[(2 * 4 + 2) * 9 + 5],
              static_cast<float>(at.values<double>()[0]));
    expect_error<ValueError>(
        [&]
        {
            rspSlab(1, xv, NdArray::from_values<std::int32_t>({1, 2}), zv, f);
        },
        "could not broadcast input array from shape (2,) into shape (3,)");
}

} // namespace
