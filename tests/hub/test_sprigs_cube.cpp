// The hub's cube property from gridded surfaces and its cube mask: values, element types, log
// lines, progress, thread counts and the errors that stop them.
#include "hub_fixture.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"

#include <QProgressBar>
#include <QSignalSpy>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using test::HubWorld;
using test::make_cube;
using test::make_flat_gsurf;
using test::trace;
using utils::logger::CaptureSink;
using utils::logger::Level;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

// One row of the table: flat surface number s lies at depths[s] and carries values[s], so the two
// lists must have the same length. The axis runs from dp_frst to dp_last in ndp samples; 0 to 300
// in 7 samples is a step of 300 / 6 = 50.
struct FillCase
{
    const char* what;
    std::vector<double> depths;
    std::vector<double> values;
    double dp_frst;
    double dp_last;
    std::int64_t ndp;
    std::vector<double> expected;
};

class LayerFillValues : public ::testing::TestWithParam<FillCase>
{
};

// The worker runs twice on one cube, first on one thread and then on four, and the second run
// replaces the property of the first. One expected trace fits both element types because the table
// holds small whole numbers, which float32 represents exactly.
TEST_P(LayerFillValues, SerialAndPoolGiveTheSameValuesInTheirTypes)
{
    const FillCase& c = GetParam();
    HubWorld w;
    auto cube = make_cube("cube", 3, 2, c.ndp, c.dp_frst, c.dp_last);
    w.tree->add_object(cube);
    std::string names;
    for (std::size_t s = 0; s < c.depths.size(); ++s)
    {
        const std::string name = "S" + std::to_string(s);
        // Surfaces are named in table order, not depth order, so the worker has to sort them. In
        // "listed deep first" S0 lies at 200 and S1 at -100, and the result is that of 100 above
        // 200: the sign of a depth does not count.
        w.tree->add_object(make_flat_gsurf(name, 3, 2, c.depths[s], "P", c.values[s]));
        names += (s == 0 ? "" : ",") + name;
    }
    // The colour scale, taken inline by inline as the volume is made, is the scan of the whole.
    const auto expect_scale_of_values = [&]
    {
        gocube::cube::Cube scanned("scanned");
        scanned.add_property("P", cube->prop.at("P").array("array3d"));
        EXPECT_EQ(cube->prop.at("P").colorClip, scanned.prop.at("P").colorClip) << c.what;
        EXPECT_EQ(cube->prop.at("P").colorGradient, scanned.prop.at("P").colorGradient) << c.what;
    };
    w.hub->cube_layerfill_worker("cube", names, "P", 1);
    const NdArray serial = cube->prop.at("P").array("array3d");
    EXPECT_EQ(serial.dtype(), DType::float64);
    expect_scale_of_values();
    w.hub->cube_layerfill_worker("cube", names, "P", 4);
    const NdArray pool = cube->prop.at("P").array("array3d");
    EXPECT_EQ(pool.dtype(), DType::float32);
    expect_scale_of_values();
    // Worked through "two layers": the samples at 0, 50 and 100 take 1, the one at 150 is halfway
    // and takes 1 + (3 - 1) * 50 / 100 = 2, and those from 200 on take 3. In "thin layer" the
    // samples are 99.75, 100.25 and 100.75; the layer is only 0.5 thick, so the middle sample
    // takes the value of its top, 1, without interpolation.
    for (std::int64_t i = 0; i < 3; ++i)
    {
        for (std::int64_t j = 0; j < 2; ++j)
        {
            EXPECT_EQ(trace(serial, i, j), c.expected) << c.what;
            EXPECT_EQ(trace(pool, i, j), c.expected) << c.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerFillValues,
    ::testing::Values(
        FillCase{"two layers", {100, 200}, {1, 3}, 0, 300, 7, {1, 1, 1, 2, 3, 3, 3}},
        // A depth step larger than the layers takes the layer the sample lies in.
        FillCase{"skipped layers", {100, 110, 120}, {0, 10, 20}, 0, 250, 6, {0, 0, 0, 20, 20, 20}},
        FillCase{"thin layer", {100, 100.5}, {1, 3}, 99.75, 100.75, 3, {1, 1, 3}},
        FillCase{"listed deep first", {200, -100}, {3, 1}, 0, 300, 7, {1, 1, 1, 2, 3, 3, 3}},
        FillCase{"one surface", {50}, {7}, 0, 100, 3, {7, 7, 7}}));

// The surface lies at 0 and its bottom guard 4,000,000 deeper, while the axis ends at 5,000,000,
// so the last sample has no layer. Three samples add one at 2,500,000, which still lies above the
// guard.
TEST(LayerFill, SampleBelowTheBottomGuardIsAnErrorAndAddsNothing)
{
    for (const std::int64_t ndp : {2, 3})
    {
        HubWorld w;
        auto cube = make_cube("cube", 1, 1, ndp, 0, 5e6);
        w.tree->add_object(cube);
        w.tree->add_object(make_flat_gsurf("S", 1, 1, 0, "P", 5));
        for (const std::int64_t nthread : {1, 2})
        {
            try
            {
                w.hub->cube_layerfill_worker("cube", "S", "P", nthread);
                ADD_FAILURE() << "no error with " << ndp << " samples";
            }
            catch (const IndexError& e)
            {
                EXPECT_STREQ(e.what(), "Bottom layer depth is too small.");
            }
        }
        EXPECT_TRUE(cube->prop.empty());
    }
}

TEST(LayerFill, LogsNamesInListedAndSortedOrderNaNLast)
{
    HubWorld w;
    w.tree->add_object(make_cube("cube", 2, 2, 3, 0, 300));
    w.tree->add_object(make_flat_gsurf("A", 2, 2, -150, "P", 1));
    w.tree->add_object(make_flat_gsurf("B", 2, 2, 80, "P", 2));
    w.tree->add_object(make_flat_gsurf("N", 2, 2, k_nan, "P", 0));
    w.tree->add_object(make_flat_gsurf("C", 2, 2, -90, "P", 3));
    CaptureSink sink;
    w.hub->cube_layerfill_worker("cube", " A ,  N,B , C ", "P", 1);
    const auto lines = sink.texts(Level::info);
    ASSERT_GE(lines.size(), 5U);
    EXPECT_EQ(lines[0], "Number of ILs = 2");
    EXPECT_EQ(lines[1], "Number of threads to run = 1");
    EXPECT_EQ(lines[2], "Working on property: P");
    EXPECT_EQ(lines[3], "Input gsurf names: A, N, B, C");
    EXPECT_EQ(lines[4], "Sorted gsurf names: B, C, A, N");
}

TEST(LayerFill, InvalidThreadCountFailsAfterTheLogLinesAndTouchesNothing)
{
    for (const std::int64_t nthread : {0, -2})
    {
        HubWorld w;
        auto cube = make_cube("cube", 2, 2, 3, 0, 300);
        w.tree->add_object(cube);
        w.tree->add_object(make_flat_gsurf("A", 2, 2, 100, "P", 1));
        QSignalSpy values(w.window->progress_bar, &QProgressBar::valueChanged);
        CaptureSink sink;
        try
        {
            w.hub->cube_layerfill_worker("cube", "A", "P", nthread);
            ADD_FAILURE() << "no error";
        }
        catch (const ValueError& e)
        {
            EXPECT_STREQ(e.what(), "Invalid number of threads.");
        }
        // The five lines are those of the log test above, down to the sorted names. The thread
        // count is therefore refused after the surfaces are sorted, but before a property is added
        // or the bar moves.
        EXPECT_EQ(sink.texts(Level::info).size(), 5U);
        EXPECT_TRUE(cube->prop.empty());
        EXPECT_EQ(values.count(), 0);
    }
}

TEST(LayerFill, ProgressMovesPerInlineSeriallyAndPerBatchInThePool)
{
    // Each pair is a thread count and the bar values it must give for 10 inlines. A batch in the
    // pool holds as many inlines as there are threads: 4 threads end their batches at 4, 8 and 10,
    // the last with two inlines. Thread counts above 10 leave a single batch, and a billion must
    // work as well as 20.
    const std::vector<std::pair<std::int64_t, std::vector<int>>> cases{
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {4, {4, 8, 10}}, {20, {10}}, {1000000000, {10}}};
    for (const auto& [nthread, expected] : cases)
    {
        HubWorld w;
        w.tree->add_object(make_cube("cube", 10, 2, 3, 0, 300));
        w.tree->add_object(make_flat_gsurf("A", 10, 2, 100, "P", 1));
        QSignalSpy values(w.window->progress_bar, &QProgressBar::valueChanged);
        w.hub->cube_layerfill_worker("cube", "A", "P", nthread);
        std::vector<int> seen;
        for (const auto& args : values)
        {
            seen.push_back(args.at(0).toInt());
        }
        EXPECT_EQ(seen, expected) << nthread;
        EXPECT_EQ(w.window->progress_bar->maximum(), 10);
    }
}

TEST(LayerFill, NamesAndGridsAreCheckedBeforeAnyWork)
{
    HubWorld w;
    auto cube = make_cube("cube", 3, 3, 3, 0, 300);
    w.tree->add_object(cube);
    w.tree->add_object(make_flat_gsurf("A", 3, 3, 100, "P", 1));
    w.tree->add_object(make_flat_gsurf("Small", 2, 3, 100, "P", 1));
    EXPECT_THROW(w.hub->cube_layerfill_worker("cube", "A,", "P", 1), ValueError);
    EXPECT_THROW(w.hub->cube_layerfill_worker("cube", "A", "Q", 1), KeyError);
    EXPECT_THROW(w.hub->cube_layerfill_worker("nocube", "A", "P", 1), KeyError);
    EXPECT_THROW(w.hub->cube_layerfill_worker("cube", "A, Small", "P", 2), IndexError);
    EXPECT_THROW(w.hub->cube_layerfill_worker("A", "A", "P", 1), TypeError);
    // A count with a fraction is refused by the fill and by the mask alike. It is set back to 3
    // before the last part, which needs a valid cube to succeed.
    cube->dict_vidx.XL_AMNT = 2.5;
    EXPECT_THROW(w.hub->cube_layerfill_worker("cube", "A", "P", 1), ValueError);
    EXPECT_THROW(w.hub->cube_layerclip_worker("cube", "A", "P", 1), ValueError);
    cube->dict_vidx.XL_AMNT = 3;
    EXPECT_TRUE(cube->prop.empty());
    // A larger grid is read in its first rows and columns.
    w.tree->add_object(make_flat_gsurf("Big", 5, 4, 100, "P", 9));
    w.hub->cube_layerfill_worker("cube", "Big", "P, P", 1);
    EXPECT_EQ(trace(cube->prop.at("P").array("array3d"), 2, 2), (std::vector<double>{9, 9, 9}));
}

TEST(CubeMask, FlagsSamplesBelowTheSurface)
{
    HubWorld w;
    auto cube = make_cube("cube", 2, 3, 5, 0, 400);
    w.tree->add_object(cube);
    auto surf = make_flat_gsurf("S", 2, 3, 0, "P", 0);
    // The six depths run along the crosslines of inline 0, then of inline 1, over samples at 0,
    // 100, 200, 300 and 400. The comparison is strict and ignores the sign: 200 and -200 both flag
    // 300 and 400 but not the sample at 200 itself, -1 counts as 1 and flags from 100 on, and 400,
    // 1000 and the depth that is not a number flag nothing.
    surf->set_gridz(
        NdArray::from_values(std::vector<double>{200, -200, k_nan, -1, 400, 1000}, {2, 3}));
    w.tree->add_object(surf);
    for (const std::int64_t nthread : {1, 4})
    {
        CaptureSink sink;
        w.hub->cube_layerclip_worker("cube", "S", "mask", nthread);
        // The second run replaces the first one's mask, and says so before it says what it made.
        const auto warnings = sink.texts(Level::warning);
        EXPECT_EQ(warnings,
                  nthread == 1 ? std::vector<std::string>{}
                               : std::vector<std::string>{"Property 'mask' of 'cube' is replaced"});
        EXPECT_EQ(sink.texts(Level::info).back(),
                  "Made mask 'mask' of cube 'cube' below gsurface 'S': 2 x 3 x 5 samples");
        const NdArray m = cube->prop.at("mask").array("array3d");
        EXPECT_EQ(m.dtype(), nthread == 1 ? DType::float64 : DType::float32);
        EXPECT_EQ(cube->prop.at("mask").colorClip, (std::array<double, 2>{0, 1}));
        EXPECT_EQ(trace(m, 0, 0), (std::vector<double>{0, 0, 0, 1, 1}));
        EXPECT_EQ(trace(m, 0, 1), (std::vector<double>{0, 0, 0, 1, 1}));
        EXPECT_EQ(trace(m, 0, 2), (std::vector<double>{0, 0, 0, 0, 0}));
        EXPECT_EQ(trace(m, 1, 0), (std::vector<double>{0, 1, 1, 1, 1}));
        EXPECT_EQ(trace(m, 1, 1), (std::vector<double>{0, 0, 0, 0, 0}));
        EXPECT_EQ(trace(m, 1, 2), (std::vector<double>{0, 0, 0, 0, 0}));
    }
}

// The axis is 400, 300, 200, 100, 0, so the samples below 150 come first in the trace. Code that
// looked for the first sample below the surface and flagged all the rest would flag all five.
TEST(CubeMask, DecreasingDepthAxisFlagsExactlyTheSamplesBelow)
{
    HubWorld w;
    auto cube = make_cube("cube", 1, 1, 5, 400, 0);
    w.tree->add_object(cube);
    w.tree->add_object(make_flat_gsurf("S", 1, 1, 150, "P", 0));
    for (const std::int64_t nthread : {1, 2})
    {
        w.hub->cube_layerclip_worker("cube", "S", "mask", nthread);
        EXPECT_EQ(trace(cube->prop.at("mask").array("array3d"), 0, 0),
                  (std::vector<double>{1, 1, 1, 0, 0}));
    }
}

TEST(CubeMask, ErrorsLeaveTheCubeUnchanged)
{
    HubWorld w;
    auto cube = make_cube("cube", 3, 3, 3, 0, 300);
    w.tree->add_object(cube);
    w.tree->add_object(make_flat_gsurf("S", 3, 3, 100, "P", 0));
    w.tree->add_object(make_flat_gsurf("Small", 3, 2, 100, "P", 0));
    CaptureSink sink;
    try
    {
        w.hub->cube_layerclip_worker("cube", "S", "mask", 0);
        ADD_FAILURE() << "no error";
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "Invalid number of threads.");
    }
    EXPECT_EQ(sink.texts(Level::info),
              (std::vector<std::string>{"Number of ILs = 3", "Number of threads to run = 0"}));
    EXPECT_THROW(w.hub->cube_layerclip_worker("cube", "Small", "mask", 2), IndexError);
    EXPECT_THROW(w.hub->cube_layerclip_worker("cube", "T", "mask", 1), KeyError);
    EXPECT_TRUE(cube->prop.empty());
}

TEST(JobFunctions, OneInlineAsTheWorkerComputesIt)
{
    const std::vector<double> DP{0, 50, 100, 150, 200, 250};
    auto grid = [](double v)
    {
        return NdArray::from_values(std::vector<double>(4, v), {2, 2});
    };
    // These functions take the stack with its guards already in place: the top and bottom surfaces
    // again, shifted by surfShiftZ up and down, with their property values repeated. As the value
    // does not change across a guard layer, samples above 100 keep 0 and samples below 120 keep
    // 20.
    const std::vector<NdArray> depths{grid(100 - utils::sprigs::surfShiftZ), grid(100), grid(110),
                                      grid(120), grid(120 + utils::sprigs::surfShiftZ)};
    const std::vector<NdArray> props{grid(0), grid(0), grid(10), grid(20), grid(20)};
    const NdArray line = utils::sprigs::cube_prop_line(1, 2, 6, DP, depths, props);
    EXPECT_EQ(line.shape(), (Shape{2, 6}));
    EXPECT_EQ(line.value_at(9), 20);
    EXPECT_THROW(utils::sprigs::cube_prop_line(2, 2, 6, DP, depths, props), IndexError);
    const NdArray mask = utils::sprigs::mask_line(0, 2, 6, DP, grid(100));
    EXPECT_EQ(mask.value_at(2), 0);
    EXPECT_EQ(mask.value_at(3), 1);
    EXPECT_THROW(utils::sprigs::mask_line(0, 3, 6, DP, grid(100)), IndexError);
}

// The layer fill one sample at a time, as the rule states it: the layer index advances while the
// sample lies below the layer's bottom.
std::vector<double> fill_by_sample(const std::vector<double>& DP, const std::vector<double>& depth,
                                   const std::vector<double>& value)
{
    std::vector<double> out;
    // The index is carried from sample to sample and never goes back, which decides the result on
    // axes that do not increase. With depths 0, 100, 200 and values 0, 10, 30, a sample at 150
    // moves to the second layer and gives 20; a following sample at 50 stays in that layer, gets
    // the weight -0.5 and gives 10 - 10 = 0.
    std::size_t isurf = 0;
    for (const double z : DP)
    {
        // A comparison with a depth that is not a number is false, so the search stops at such a
        // bottom. The thickness is then not a number either, the weight becomes 0, and finite
        // values give that of the layer's top.
        while (z > depth[isurf + 1])
        {
            // Checked before the loop reads depth[isurf + 1] again, so the index cannot run past
            // the end. The stack needs at least two depths.
            if (++isurf + 1 == depth.size())
            {
                throw IndexError("Bottom layer depth is too small.");
            }
        }
        const double thickness = depth[isurf + 1] - depth[isurf];
        // Layers up to 1.0 thick, and crossed ones with a negative thickness, take the weight 0,
        // which avoids dividing by zero or a tiny number. The weight 0 does not cancel an infinite
        // value: infinity times 0 is not a number, so same_value has to accept that result.
        const double weight = thickness > 1.0 ? (z - depth[isurf]) / thickness : 0.0;
        out.push_back(value[isurf] + (value[isurf + 1] - value[isurf]) * weight);
    }
    return out;
}

// Equal bytes are stricter than ==, since 0.0 and -0.0 differ, while two results that are not
// numbers match whatever their bytes. No rounding difference is tolerated: a change in the order
// of the arithmetic can make the comparison fail.
bool same_value(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Random stacks with crossing surfaces, thin layers, surfaces not a number and property values
// that are infinite, over increasing, decreasing and unordered depth axes of lengths that leave
// every remainder of a group of samples: every inline, serial and in the pool, holds the values
// of the per-sample rule, and fails exactly where it does.
TEST(LayerFill, EveryTraceHoldsTheValuesOfThePerSampleRule)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    constexpr std::int64_t NIL = 3;
    constexpr std::int64_t NXL = 40;
    int compared = 0;
    for (const std::int64_t ndp : {1, 2, 3, 4, 5, 7, 13, 64, 301})
    {
        for (const int axis_kind : {0, 1, 2})
        {
            std::vector<double> DP(static_cast<std::size_t>(ndp));
            for (std::int64_t k = 0; k < ndp; ++k)
            {
                const double z = 1000.0 * static_cast<double>(k) / static_cast<double>(ndp);
                DP[static_cast<std::size_t>(k)] = axis_kind == 0   ? z
                                                  : axis_kind == 1 ? 1000.0 - z
                                                                   : 1000.0 * unit(rng);
            }
            const std::size_t n = 2 + static_cast<std::size_t>(rng() % 6);
            utils::sprigs::LayerStack stack;
            for (std::size_t s = 0; s < n; ++s)
            {
                std::vector<double> depth(NIL * NXL);
                std::vector<double> value(NIL * NXL);
                // Arrays are filled inline after inline, so node 2 * 40 + 5 = 85 is trace 5 of
                // inline 2, the one trace whose deepest surface lies at 950.
                for (std::size_t node = 0; node < depth.size(); ++node)
                {
                    // One draw picks both the kind of depth and the kind of value. Apart from the
                    // deepest surface, about 3% of the nodes get a depth that is not a number, 7%
                    // lie between 500 and 501 so that layers thinner than 1.0 arise, and the rest
                    // spread over -50 to 1050 and cross. Above 0.98 the value is infinite.
                    const double r = unit(rng);
                    // The deepest surface lies below the axis but under one trace of the last
                    // inline, where the deeper samples fail.
                    depth[node] = s + 1 == n ? (node == 2 * NXL + 5 ? 950.0 : 2000.0)
                                  : r < 0.03 ? k_nan
                                  : r < 0.1  ? 500.0 + unit(rng)
                                             : 1100.0 * unit(rng) - 50.0;
                    value[node] = r > 0.98 ? std::numeric_limits<double>::infinity()
                                           : 100.0 * unit(rng) - 50.0;
                }
                stack.depth_arrays.push_back(NdArray::from_values(depth, {NIL, NXL}));
                stack.prop_arrays.push_back(NdArray::from_values(value, {NIL, NXL}));
            }
            for (std::int64_t i = 0; i < NIL; ++i)
            {
                bool fails = false;
                std::vector<std::vector<double>> expected;
                for (std::int64_t j = 0; j < NXL; ++j)
                {
                    std::vector<double> depth;
                    std::vector<double> value;
                    for (std::size_t s = 0; s < n; ++s)
                    {
                        depth.push_back(stack.depth_arrays[s].value_at(i * NXL + j));
                        value.push_back(stack.prop_arrays[s].value_at(i * NXL + j));
                    }
                    try
                    {
                        expected.push_back(fill_by_sample(DP, depth, value));
                    }
                    catch (const IndexError&)
                    {
                        fails = true;
                    }
                }
                // Inlines 0 and 1 cannot fail, as their deepest surface at 2000 lies below every
                // sample; they give 9 * 3 * 2 = 54 comparisons. The final check asks for more than
                // that, so some of the last inlines must have been compared too.
                compared += fails ? 0 : 1;
                // One failing trace fails the whole inline, and nothing can be compared: the
                // failing trace added no entry to expected, so the entries no longer line up with
                // j.
                if (fails)
                {
                    EXPECT_THROW(utils::sprigs::cube_prop_line(i, NXL, ndp, DP, stack.depth_arrays,
                                                               stack.prop_arrays),
                                 IndexError);
                    continue;
                }
                const NdArray line = utils::sprigs::cube_prop_line(
                    i, NXL, ndp, DP, stack.depth_arrays, stack.prop_arrays);
                for (std::int64_t j = 0; j < NXL; ++j)
                {
                    for (std::int64_t k = 0; k < ndp; ++k)
                    {
                        const double want =
                            expected[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
                        ASSERT_TRUE(same_value(line.value_at(j * ndp + k), want))
                            << "ndp " << ndp << " axis " << axis_kind << " inline " << i
                            << " trace " << j << " sample " << k;
                    }
                }
            }
            // The whole volume, serial and in the pool, fails or not as its inlines do.
            bool any_fails = false;
            NdArray lines[NIL];
            for (std::int64_t i = 0; i < NIL; ++i)
            {
                try
                {
                    lines[i] = utils::sprigs::cube_prop_line(i, NXL, ndp, DP, stack.depth_arrays,
                                                             stack.prop_arrays);
                }
                catch (const IndexError&)
                {
                    any_fails = true;
                }
            }
            for (const std::int64_t nthread : {1, 2})
            {
                if (any_fails)
                {
                    EXPECT_THROW(utils::sprigs::layerfill_volume(stack, DP, NIL, NXL, {}, nthread),
                                 IndexError);
                    continue;
                }
                const NdArray volume =
                    utils::sprigs::layerfill_volume(stack, DP, NIL, NXL, {}, nthread);
                for (std::int64_t i = 0; i < NIL; ++i)
                {
                    for (std::int64_t e = 0; e < NXL * ndp; ++e)
                    {
                        const double want = lines[i].value_at(e);
                        // The pool stores floats, so the reference is narrowed in the same way
                        // before the bytes are compared; the serial volume must match as doubles.
                        ASSERT_TRUE(same_value(
                            volume.value_at(i * NXL * ndp + e),
                            nthread == 1 ? want : static_cast<double>(static_cast<float>(want))))
                            << "ndp " << ndp << " axis " << axis_kind << " threads " << nthread;
                    }
                }
            }
        }
    }
    // Most inlines are compared sample by sample.
    EXPECT_GT(compared, 9 * 3 * 2);
}

// The bar moves per batch while the batches succeed; an inline that fails stops it before its
// batch, and the cube gains nothing. With many small inlines a thread takes several at a time.
TEST(LayerFill, AFailingInlineStopsTheProgressBeforeItsBatch)
{
    struct Case
    {
        std::int64_t nil;
        std::int64_t nthread;
        std::int64_t failing; // -1: none
        std::vector<int> expected;
    };
    const auto steps = [](int step, int last)
    {
        std::vector<int> v;
        for (int x = step; x < last; x += step)
        {
            v.push_back(x);
        }
        return v;
    };
    std::vector<int> all3 = steps(3, 40);
    all3.push_back(40);
    // Inlines count from 0. With 10 inlines and 4 threads, inline 5 is in the batch 4 to 7, so
    // only 4 is reported; inline 1 is in the first batch, so nothing is; inline 9 is in the last
    // one, after 4 and 8. Inline 13 with two threads is in the batch 12 to 13, which leaves 12 as
    // the last value.
    const std::vector<Case> cases{{10, 4, 5, {4}},           {10, 4, 1, {}},
                                  {10, 4, 9, {4, 8}},        {40, 2, 13, steps(2, 13)},
                                  {40, 3, 39, steps(3, 40)}, {40, 3, -1, all3}};
    for (const Case& c : cases)
    {
        HubWorld w;
        auto cube = make_cube("cube", c.nil, 2, 3, 0, 5e6);
        w.tree->add_object(cube);
        // The bottom guard lies 4,000,000 below the surface: above the last sample only on the
        // failing inline.
        std::vector<double> depth(static_cast<std::size_t>(c.nil * 2), 2e6);
        if (c.failing >= 0)
        {
            // Only the second of the inline's two traces fails: its guard lies at 4,000,000, above
            // the last sample at 5,000,000. Elsewhere the guard lies at 2,000,000 + 4,000,000 =
            // 6,000,000.
            depth[static_cast<std::size_t>(c.failing * 2 + 1)] = 0;
        }
        auto surf = make_flat_gsurf("S", c.nil, 2, 0, "P", 1);
        surf->set_gridz(NdArray::from_values(depth, {c.nil, 2}));
        w.tree->add_object(surf);
        QSignalSpy values(w.window->progress_bar, &QProgressBar::valueChanged);
        if (c.failing >= 0)
        {
            EXPECT_THROW(w.hub->cube_layerfill_worker("cube", "S", "P", c.nthread), IndexError);
        }
        else
        {
            w.hub->cube_layerfill_worker("cube", "S", "P", c.nthread);
        }
        std::vector<int> seen;
        for (const auto& args : values)
        {
            seen.push_back(args.at(0).toInt());
        }
        EXPECT_EQ(seen, c.expected) << c.nil << " inlines, failing " << c.failing;
        // Finished or failed, the command leaves the bar empty.
        EXPECT_LT(w.window->progress_bar->value(), w.window->progress_bar->minimum());
        EXPECT_EQ(cube->prop.empty(), c.failing >= 0);
    }
}

TEST(NamesText, SplitsAtEveryCommaKeepingEmptyPieces)
{
    EXPECT_EQ(utils::sprigs::split_names_text(" Top , Base "),
              (std::vector<std::string>{"Top", "Base"}));
    // An empty piece stays in the list, so a name list such as "A," becomes "A" and an empty name,
    // which the layer fill refuses instead of passing over the stray comma.
    EXPECT_EQ(utils::sprigs::split_names_text("a,,b,"),
              (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(utils::sprigs::split_names_text("one"), (std::vector<std::string>{"one"}));
}

} // namespace
