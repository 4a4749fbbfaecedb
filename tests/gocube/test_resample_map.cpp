// Resampling by coordinate mapping: positions, edge values, exactness on nodes, errors, console
// lines, slabs and thread independence.
#include "tavik/gocube/resample.h"

#include "gocube/resample_support.h"

#include "tavik/core/error.h"

#include <tbb/task_arena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>

namespace
{

using namespace tavik;
using namespace tavik::test;
using gocube::resample::rspCube_Map;
using gocube::resample::rspCube_Map_slabs;

// Input index of the small cubes below: inlines 10..12, crosslines 20..26 by 2, depth 100..116
// by 4 (3 × 4 × 5 samples).
const DictVidx k_in = vidx({10, 12, 1, 3}, {20, 26, 2, 4}, {100, 116, 4, 5});

// The rule written out point by point in float64: positions as float32, clamped to the array,
// eight neighbours weighted by 1 − distance.
std::vector<double> literal_map(const NdArray& a, const DictVidx& v, const DictVidx& n)
{
    // Turns the new index's numbers into positions counted in input samples. f0 and inc come from
    // the input index, f1, l1 and count from the new one. The new increment is not an argument:
    // first, last and count alone fix the spacing.
    const auto axis = [](double f0, double inc, double f1, double l1, double count)
    {
        const double p1 = (f1 - f0) / inc, p2 = (l1 - f0) / inc;
        const auto m = static_cast<std::int64_t>(count);
        std::vector<double> out;
        for (std::int64_t k = 0; k < m; ++k)
        {
            // The last position is set to p2 itself, because stepping towards it could miss it by
            // a rounding error. Nine new depths from 100 to 116 over an input step of 4 give p1 =
            // 0, p2 = 4 and a step of 0.5. A count of 1 takes p1, and the guarded divisor avoids 0
            // / 0 there.
            const double c =
                k == m - 1 && m > 1
                    ? p2
                    : static_cast<double>(k) *
                              ((p2 - p1) / static_cast<double>(m - 1 > 0 ? m - 1 : 1)) +
                          p1;
            // The rounding to float32 is part of the rule, so it happens before the weights are
            // taken, even though the list holds doubles.
            out.push_back(static_cast<float>(c));
        }
        return out;
    };
    const std::vector<double> ax[3] = {axis(v.IL_FRST, v.IL_NCRT, n.IL_FRST, n.IL_LAST, n.IL_AMNT),
                                       axis(v.XL_FRST, v.XL_NCRT, n.XL_FRST, n.XL_LAST, n.XL_AMNT),
                                       axis(v.DP_FRST, v.DP_NCRT, n.DP_FRST, n.DP_LAST, n.DP_AMNT)};
    const Shape& s = a.shape();
    const auto at = [&](std::int64_t i, std::int64_t j, std::int64_t k)
    {
        // Depth varies fastest, then crossline: in a 3 × 4 × 5 array the node (1, 2, 3) is value
        // (1 * 4 + 2) * 5 + 3 = 33.
        return static_cast<double>(
            a.values<float>()[static_cast<std::size_t>((i * s[1] + j) * s[2] + k)]);
    };
    std::vector<double> out;
    for (double x : ax[0])
    {
        for (double y : ax[1])
        {
            for (double z : ax[2])
            {
                const double c[3] = {x, y, z};
                std::int64_t lo[3], hi[3];
                double t[3];
                for (int d = 0; d < 3; ++d)
                {
                    // Clamping comes before the split into node and fraction. A position of -1
                    // becomes 0 and one of 12 on four nodes becomes 3, so points outside take the
                    // edge value.
                    const double cc = std::clamp(
                        c[d], 0.0, static_cast<double>(s[static_cast<std::size_t>(d)] - 1));
                    lo[d] = static_cast<std::int64_t>(std::floor(cc));
                    // On the last node there is no upper neighbour. hi then equals lo and the
                    // fraction is 0, which keeps the read inside the array.
                    hi[d] = std::min(lo[d] + 1, s[static_cast<std::size_t>(d)] - 1);
                    t[d] = cc - static_cast<double>(lo[d]);
                }
                // 1 − distance from the lower node (t) or from the upper one (1 − t).
                const auto w = [](bool upper, double f)
                {
                    // 1 - (1 - f) must not be shortened to f. In float64 the two differ for tiny
                    // f: at 2^-60 the inner difference rounds to 1 and the weight becomes 0.
                    return upper ? 1 - (1 - f) : 1 - f;
                };
                double sum = 0;
                // The bits of m pick the corner: 4 for the upper inline, 2 for the upper
                // crossline, 1 for the upper depth. So m = 5 is upper inline, lower crossline,
                // upper depth.
                for (int m = 0; m < 8; ++m)
                {
                    const bool ui = (m & 4) != 0, uj = (m & 2) != 0, uk = (m & 1) != 0;
                    sum += at(ui ? hi[0] : lo[0], uj ? hi[1] : lo[1], uk ? hi[2] : lo[2]) *
                           w(ui, t[0]) * w(uj, t[1]) * w(uk, t[2]);
                }
                out.push_back(sum);
            }
        }
    }
    return out;
}

// Runs the mapping with its console lines captured and dropped, so that tests about values do not
// fill the test output.
NdArray quiet_map(const NdArray& a, const DictVidx& v, const DictVidx& n)
{
    NdArray out;
    stdout_of(
        [&]
        {
            out = rspCube_Map(a, v, n);
        });
    return out;
}

void expect_literal(const NdArray& a, const DictVidx& v, const DictVidx& n)
{
    const NdArray got = quiet_map(a, v, n);
    // The shape is checked first because the values are then compared as flat lists, where swapped
    // axes could still have the right length.
    ASSERT_EQ(got.shape(),
              (Shape{static_cast<std::int64_t>(n.IL_AMNT), static_cast<std::int64_t>(n.XL_AMNT),
                     static_cast<std::int64_t>(n.DP_AMNT)}));
    const std::vector<double> want = literal_map(a, v, n);
    const auto g = got.values<float>();
    ASSERT_EQ(g.size(), want.size());
    for (std::size_t p = 0; p < want.size(); ++p)
    {
        // The float32 rounding of the float64 sum, give or take one unit in the last place.
        const float w = static_cast<float>(want[p]);
        // nextafter needs a target other than w to step towards. The + 1 provides one at w = 0 as
        // well, where 2 * w alone would give no step and no tolerance.
        ASSERT_LE(std::abs(g[p] - w), std::abs(std::nextafter(w, 2 * w + 1) - w)) << "point " << p;
    }
}

TEST(ResampleMap, AGridLargerThanMemoryIsRefusedBeforeAllocating)
{
    const DictVidx huge =
        vidx({10, 12, 2e-6, 1e6 + 1}, {20, 26, 6e-6, 1e6 + 1}, {100, 116, 1.6e-5, 1e6 + 1});
    const NdArray a = ramp_cube(3, 4, 5);
    // 1000001³ points of 4 bytes still fit a signed 64-bit integer, so this exercises the memory
    // limit and not the overflow check. The text stops before the limit's own value, which is why
    // only the beginning of the message is compared.
    const std::string want = "cannot resample onto 1000001 x 1000001 x 1000001 points of float32: "
                             "4000012000012000004 bytes needed, more than the limit of ";
    const std::function<void()> runs[] = {
        [&]
        {
            rspCube_Map(a, k_in, huge);
        },
        [&]
        {
            gocube::resample::rspCube_RGI(a, k_in, huge);
        },
    };
    for (const auto& run : runs)
    {
        try
        {
            stdout_of(run);
            // ADD_FAILURE does not leave the function, so the second resampler is still tried when
            // the first one raises nothing.
            ADD_FAILURE() << "no error";
        }
        catch (const ValueError& e)
        {
            EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want) << e.what();
        }
    }
}

TEST(ResampleMap, SameIndexGivesTheInputBackExactly)
{
    const NdArray a = noise_cube(3, 4, 5, 7);
    // Equal indexes put each position exactly on a node. The fraction is 0, the lower corner has
    // weight 1 and the others 0, so plain equality is the right check.
    EXPECT_EQ(floats(quiet_map(a, k_in, k_in)), floats(a));
    // Another element type comes back as float32.
    const NdArray ints = ramp_cube(3, 4, 5).astype(DType::int32);
    const NdArray got = quiet_map(ints, k_in, k_in);
    EXPECT_EQ(got.dtype(), DType::float32);
    EXPECT_EQ(floats(got), floats(ramp_cube(3, 4, 5)));
}

TEST(ResampleMap, HalvedIncrementGivesNodesAndCorrectlyRoundedMeans)
{
    const NdArray a = noise_cube(3, 4, 5, 11);
    // Only the depth step changes, from 4 to 2, so output sample k sits at input position k / 2
    // and the 3 × 4 = 12 traces stay aligned.
    const NdArray got = quiet_map(a, k_in, vidx({10, 12, 1, 3}, {20, 26, 2, 4}, {100, 116, 2, 9}));
    const auto in = a.values<float>();
    const auto out = got.values<float>();
    for (std::size_t row = 0; row < 12; ++row)
    {
        for (std::size_t k = 0; k < 9; ++k)
        {
            const float lo = in[row * 5 + k / 2];
            // Odd k lies midway between two nodes; k = 3 averages nodes 1 and 2. The sum is formed
            // in float64 and rounded to float32 once. The last k, 8, is even, so the read at k / 2
            // + 1 never passes the end of the trace.
            const float want =
                k % 2 == 0
                    ? lo
                    : static_cast<float>((static_cast<double>(lo) + in[row * 5 + k / 2 + 1]) / 2);
            ASSERT_EQ(out[row * 9 + k], want) << "row " << row << " k " << k;
        }
    }
}

TEST(ResampleMap, PositionsBeyondTheEdgesTakeEdgeValues)
{
    const NdArray a = ramp_cube(3, 4, 5);
    // Inline 9 lies one increment before the first: it takes the first layer, not 0.
    const NdArray got = quiet_map(a, k_in, vidx({9, 11, 1, 3}, {20, 26, 2, 4}, {100, 116, 4, 5}));
    const auto v = got.values<float>();
    // Inlines 9, 10 and 11 map to positions -1, 0 and 1. The first two both give layer 0, and the
    // third, starting at value 40, gives layer 1 with its 100.
    EXPECT_EQ(v[0], 0.0F);
    EXPECT_EQ(v[20], 0.0F);
    EXPECT_EQ(v[40], 100.0F);
    // Crosslines 40 and 44 lie beyond the last: copies of the last crossline layer.
    const NdArray far = quiet_map(a, k_in, vidx({10, 12, 1, 3}, {40, 44, 4, 2}, {100, 116, 4, 5}));
    const auto f = far.values<float>();
    // Crosslines 40 and 44 map to positions 10 and 12, both clamped to node 3. Value 29 is the
    // third inline, second crossline and last depth, so it comes from input node (2, 3, 4).
    EXPECT_EQ(f[0], 30.0F);
    EXPECT_EQ(f[5], 30.0F);
    EXPECT_EQ(f[29], 234.0F);
}

TEST(ResampleMap, UpperWeightIsOneLessItsDistance)
{
    // At the position 2^-60 the distance to the upper node, 1 − 2^-60, rounds to 1, so the upper
    // node's weight is 0: its value adds nothing, however large it is.
    NdArray a = NdArray::zeros(DType::float32, {2, 1, 1});
    // With 2^100 in the upper node, a weight of f instead of 1 - (1 - f) would give 2^100 * 2^-60
    // = 2^40, which cannot be mistaken for the expected 0.
    a.values<float>()[1] = std::ldexp(1.0F, 100);
    const DictVidx in = vidx({0, 1, 1, 2}, {0, 0, 1, 1}, {0, 0, 1, 1});
    const DictVidx near_first = vidx({std::ldexp(1.0, -60), 1, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1});
    EXPECT_EQ(floats(quiet_map(a, in, near_first)), std::vector<float>{0.0F});
    // The lower node keeps the weight 1 − 2^-60.
    std::swap(a.values<float>()[0], a.values<float>()[1]);
    // In float64 that weight rounds to 1, so the large value comes back unchanged.
    EXPECT_EQ(floats(quiet_map(a, in, near_first)), std::vector<float>{std::ldexp(1.0F, 100)});
}

// Compares the resampler with literal_map over indexes that stress different parts of the rule. In
// the last call the input inlines run from 106 down to 100 in steps of -1, so the new inline 105
// lies at (105 - 106) / -1 = 1, and 99 lies at 7, beyond the last node 6.
TEST(ResampleMap, NodesFollowTheRulePointByPoint)
{
    const NdArray a = noise_cube(7, 6, 9, 3);
    const DictVidx in = vidx({100, 106, 1, 7}, {5, 30, 5, 6}, {0, 32, 4, 9});
    const DictVidx cases[] = {
        // denser on every axis, edges inside
        vidx({100.5, 105.5, 0.25, 21}, {6, 29, 1, 24}, {1, 31, 1.5, 21}),
        // sparser, edges beyond on every side
        vidx({97, 109, 3, 5}, {-10, 45, 11, 6}, {-8, 40, 12, 5}),
        // a count of 1 samples the first number alone
        vidx({102.3, 900, 1, 1}, {12, 12, 1, 1}, {3, -50, 1, 1}),
        // a new index in descending order
        vidx({106, 100, -1.5, 5}, {30, 5, -5, 6}, {32, 0, -8, 5}),
        // first numbers off the increments' grid, last numbers unrelated to the increments
        vidx({100.1, 106.9, 7, 3}, {5.3, 29.9, 1, 4}, {0.7, 31.1, 99, 7}),
    };
    for (const DictVidx& n : cases)
    {
        // The assertions fail inside expect_literal, at the same line for each case. The trace
        // adds the first inline number, which differs between the cases and so tells them apart.
        SCOPED_TRACE(::testing::Message() << "new IL_FRST " << n.IL_FRST);
        expect_literal(a, in, n);
    }
    // Numbers that decrease along an axis: a new first below the input's first lies at a
    // positive position.
    expect_literal(a, vidx({106, 100, -1, 7}, {30, 5, -5, 6}, {32, 0, -4, 9}),
                   vidx({105, 99, -0.5, 13}, {25, 0, -2.5, 11}, {30, 2, -7, 5}));
}

TEST(ResampleMap, BadIndexesAndArraysAreRefused)
{
    const NdArray a = ramp_cube(3, 4, 5);
    const DictVidx good = k_in;
    DictVidx zero_step = good;
    // This one goes in as the input index, since the input's increment is the divisor. The three
    // bad counts below go in as the new index.
    zero_step.XL_NCRT = 0;
    DictVidx half = good;
    half.DP_AMNT = 2.5;
    DictVidx negative = good;
    negative.IL_AMNT = -1;
    DictVidx huge = good;
    // Two axes give 9e12, which still fits. The third would make 2.7e19, above the signed 64-bit
    // maximum of about 9.2e18, so the size must be refused while it is being multiplied up.
    huge.IL_AMNT = huge.XL_AMNT = huge.DP_AMNT = 3e6;
    expect_error<ZeroDivisionError>(
        [&]
        {
            rspCube_Map(a, zero_step, good);
        },
        "float division by zero");
    expect_error<TypeError>(
        [&]
        {
            rspCube_Map(a, good, half);
        },
        "DP_AMNT must be a whole number of lines, not 2.5");
    expect_error<ValueError>(
        [&]
        {
            rspCube_Map(a, good, negative);
        },
        "Number of samples, -1, must be non-negative.");
    expect_error<ValueError>(
        [&]
        {
            rspCube_Map(a, good, huge);
        },
        "size overflows: 9000000000000 x 3000000");
    expect_error<ValueError>(
        [&]
        {
            // The 60 values are unchanged; only the number of axes is wrong.
            rspCube_Map(a.reshape({12, 5}), good, good);
        },
        "array3d must have 3 axes (inline, crossline, depth), not shape "
        "(12, 5)");
    expect_error<ValueError>(
        [&]
        {
            // An axis without nodes has no edge value to clamp to, so the array is refused even
            // though it has three axes.
            rspCube_Map(NdArray::zeros(DType::float32, {3, 0, 5}), good, good);
        },
        "cannot interpolate in an array of shape (3, 0, 5)");
}

TEST(ResampleMap, PrintsFourLinesWithTheTimeAndTheCounts)
{
    const std::string out = stdout_of(
        [&]
        {
            rspCube_Map(ramp_cube(3, 4, 5), k_in,
                        vidx({10, 12, 1, 2}, {20, 26, 2, 3}, {100, 116, 4, 7}));
        });
    // 42 is 2 × 3 × 7, the size of the new grid and not the 60 samples of the input. The times
    // vary from run to run and are masked before the comparison.
    EXPECT_EQ(masked_lines(out), (std::vector<std::string>{
                                     "$$Interpolation Start @ <now>",
                                     "Number of points to interpolate = 42",
                                     "Number of points interpolated = 42",
                                     "$$Interpolation Ended @ <now>",
                                 }));
    // An error after the start line leaves that line alone on the console.
    DictVidx zero_step = k_in;
    zero_step.IL_NCRT = 0;
    // expect_error also hands back what was printed before the error, which lets the next check
    // see how far the run got.
    const std::string failed = expect_error<ZeroDivisionError>(
        [&]
        {
            rspCube_Map(ramp_cube(3, 4, 5), zero_step, k_in);
        },
        "float division by zero");
    EXPECT_EQ(masked_lines(failed), std::vector<std::string>{"$$Interpolation Start @ <now>"});
}

TEST(ResampleMap, ValuesDoNotDependOnTheThreadCount)
{
    const NdArray a = noise_cube(40, 30, 50, 5);
    const DictVidx in = vidx({1, 40, 1, 40}, {1, 30, 1, 30}, {0, 98, 2, 50});
    const DictVidx n = vidx({0.5, 41, 0.3, 136}, {1, 30, 0.5, 59}, {-3, 101, 1.3, 81});
    NdArray serial;
    // An arena with a concurrency of 1 keeps the parallel work started inside it on one thread.
    // execute returns after the lambda has finished, so serial is filled before it is compared.
    tbb::task_arena(1).execute(
        [&]
        {
            serial = quiet_map(a, in, n);
        });
    // Runs outside the one-thread arena. Equality is exact, so a value may not depend on how the
    // 136 × 59 × 81 points are divided among threads.
    EXPECT_EQ(quiet_map(a, in, n), serial);
}

TEST(ResampleMap, SlabsHoldTheSameValuesAndTellTheirParts)
{
    const NdArray a = noise_cube(6, 5, 7, 9);
    const DictVidx in = vidx({1, 6, 1, 6}, {1, 5, 1, 5}, {0, 6, 1, 7});
    const DictVidx n = vidx({0, 7, 1, 8}, {1, 5, 0.5, 9}, {0, 6, 2, 4});
    // The unsplit result serves as the reference, so slabs are checked against the plain mapping
    // and not against a second calculation.
    const NdArray whole = quiet_map(a, in, n);
    std::vector<float> joined;
    std::vector<std::int64_t> firsts;
    // 100 points per slab: two inlines of 9 × 4 points each.
    const std::string out = stdout_of(
        [&]
        {
            // A slab is made of complete inlines. The new grid has 9 × 4 = 36 points per inline,
            // so a limit of 100 allows two (72 points) but not three (108), and 8 inlines make 4
            // slabs.
            rspCube_Map_slabs(a, in, n, 100,
                              [&](std::int64_t first, const NdArray& slab)
                              {
                                  firsts.push_back(first);
                                  const auto v = slab.values<float>();
                                  // The values are copied out within the callback and appended in
                                  // the order of the calls. The joined list can match only if
                                  // slabs arrive one after another by ascending first inline.
                                  joined.insert(joined.end(), v.begin(), v.end());
                              });
        });
    EXPECT_EQ(joined, floats(whole));
    // The callback's first argument is the new grid's inline position where the slab begins, not
    // the slab's number.
    EXPECT_EQ(firsts, (std::vector<std::int64_t>{0, 2, 4, 6}));
    EXPECT_EQ(masked_lines(out), (std::vector<std::string>{
                                     "$$Interpolation Start @ <now>",
                                     "Number of points to interpolate = 288",
                                     "So many points - Split to 4 parts",
                                     "Interpolating part 0 of 4",
                                     "Interpolating part 1 of 4",
                                     "Interpolating part 2 of 4",
                                     "Interpolating part 3 of 4",
                                     "Number of points interpolated = 288",
                                     "$$Interpolation Ended @ <now>",
                                 }));
    // One slab: no split lines.
    const std::string one = stdout_of(
        [&]
        {
            // The limit is inclusive: 288 points with a limit of 288 stay in one piece, and the
            // output has the same four lines as an unsplit run.
            rspCube_Map_slabs(a, in, n, 288, [](std::int64_t, const NdArray&) {});
        });
    EXPECT_EQ(masked_lines(one).size(), 4U);
}

} // namespace
