/*
 * Checks interpolation of scattered points onto a rectangular grid of nodes by the nearest, linear
 * and cubic methods. A test builds a ScatteredGrid from an (n, 2) point array, passes interpolate
 * the point values, the node coordinates and a method, and reads the result flat, with x as the
 * outer index and y as the inner one. Expected numbers come from stored tables, a plane, a search
 * over all points or layouts small enough to work out by hand. Further tests compare runs in TBB
 * arenas of different sizes and the texts of errors.
 */
#include "tavik/utils/griddata.h"

#include "tavik/core/error.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

using tavik::DType;
using tavik::NdArray;
using tavik::utils::griddata::Method;
using tavik::utils::griddata::method_from_text;
using tavik::utils::griddata::ScatteredGrid;

// Turns a flat list x0, y0, x1, y1, ... into one row per point, so the 28 numbers of k_points
// become shape (14, 2). The list must hold an even count.
NdArray pts(const std::vector<double>& xy)
{
    return NdArray::from_values(xy, {static_cast<std::int64_t>(xy.size() / 2), 2});
}

// Fourteen scattered points in [0, 4]² with f = sin(x) exp(0.3 y) + 0.1 x y², and the grid
// the values scipy computed for them (below) belong to.
const std::vector<double> k_points = {0.0, 0.0, 4.0, 0.1, 0.2, 3.9, 3.8, 4.0, 1.1, 0.9,
                                      2.9, 1.2, 2.1, 2.2, 0.7, 2.6, 3.3, 2.8, 1.6, 3.4,
                                      2.6, 0.3, 0.3, 1.5, 3.9, 2.0, 1.9, 1.3};
// Matched to k_points by index: the second point (4.0, 0.1) gives sin(4) exp(0.03) + 0.1 * 4 *
// 0.01, about -0.776. Reordering one list without the other invalidates the three tables below.
const std::vector<double> k_values = {0.0,
                                      0.77585056259739 * -1,
                                      0.9443111213230707,
                                      4.048560261971186,
                                      1.2565499599123053,
                                      0.7605231009762315,
                                      2.686530865576274,
                                      1.8785430176524174,
                                      2.221803083357169,
                                      4.621612282151631,
                                      0.5874483442618037,
                                      0.5309679411655519,
                                      0.30680835107851,
                                      1.718767054763772};
// No point has x below 0, so the nodes at x = -0.5 lie outside the hull. They own the first four
// entries of each table: the fill value 0 for linear and cubic, a point's value for nearest.
const std::vector<double> k_xi = {-0.5, 0.5, 1.5, 2.5, 3.5};
const std::vector<double> k_yi = {0.25, 1.25, 2.25, 3.25};

// Computed once with Debian's scipy 1.10: scipy.interpolate.griddata(points, values, (X, Y),
// method=..., fill_value=0.0) with X, Y = meshgrid(xi, yi, indexing='ij').
const std::vector<double> k_nearest = {0,
                                       0.5309679411655519,
                                       0.5309679411655519,
                                       0.94431112132307071,
                                       0,
                                       0.5309679411655519,
                                       1.8785430176524174,
                                       1.8785430176524174,
                                       1.2565499599123053,
                                       1.7187670547637719,
                                       2.6865308655762741,
                                       4.6216122821516308,
                                       0.5874483442618037,
                                       0.76052310097623155,
                                       2.6865308655762741,
                                       4.6216122821516308,
                                       -0.77585056259739005,
                                       0.76052310097623155,
                                       0.30680835107851001,
                                       2.2218030833571691};
const std::vector<double> k_linear = {0,
                                      0,
                                      0,
                                      0,
                                      0.36372061701590463,
                                      0.6973562177864131,
                                      1.2608479615980863,
                                      1.5487957179244467,
                                      0.4392124189372637,
                                      1.4481537687537456,
                                      2.2321180564745973,
                                      4.1882825629023133,
                                      0.38617149142192958,
                                      1.156422993377878,
                                      2.3584584716450752,
                                      3.6595807314240205,
                                      -0.25019057613232321,
                                      0.26302475677747994,
                                      1.2198384330171415,
                                      2.8975001064106043};
const std::vector<double> k_cubic = {0,
                                     0,
                                     0,
                                     0,
                                     0.46470624453578063,
                                     0.73878859181510226,
                                     1.2340802419084165,
                                     1.7697023911796603,
                                     0.87512507199803602,
                                     1.6179418212917098,
                                     2.6256180857296325,
                                     4.2221137044024157,
                                     0.61535530054292575,
                                     1.2706808528732796,
                                     2.4554992890084288,
                                     4.2443253634484632,
                                     -0.23773265699129933,
                                     0.10051143969171471,
                                     1.1298380559913443,
                                     2.8137496844329011};

// One grid object serves the three methods in turn, so state left by one call must not change the
// next. Nearest gets tolerance 0 because it hands back an input value unchanged, while linear and
// cubic compute theirs and need room for rounding.
TEST(GriddataTest, AgreesWithTheReferenceForEveryMethod)
{
    struct Case
    {
        Method method;
        const std::vector<double>* expected;
        double tolerance;
    };
    const Case cases[] = {{Method::nearest, &k_nearest, 0.0},
                          {Method::linear, &k_linear, 1e-12},
                          {Method::cubic, &k_cubic, 1e-9}};
    ScatteredGrid grid(pts(k_points));
    const NdArray values = NdArray::from_values(k_values);
    for (const Case& c : cases)
    {
        const NdArray out = grid.interpolate(values, k_xi, k_yi, c.method);
        // Stops the test on a wrong shape, because the loop below indexes the 20 expected entries
        // by the result's length.
        ASSERT_EQ(out.shape(), (tavik::Shape{5, 4}));
        const auto got = out.values<double>();
        for (std::size_t k = 0; k < got.size(); ++k)
        {
            EXPECT_NEAR(got[k], (*c.expected)[k], c.tolerance)
                << "method " << static_cast<int>(c.method) << " node " << k;
        }
    }
}

TEST(GriddataTest, NodesOutsideTheHullTakeTheFillValue)
{
    // The triangle contains the node (0.25, 0.25) but not (2, 0.25). Linear gives 1 + 0.25 * 1 +
    // 0.25 * 2 = 1.75 at the first; the fill value -7 lies far below the data, so the two cannot
    // be confused.
    ScatteredGrid grid(pts({0, 0, 1, 0, 0, 1}));
    const NdArray values = NdArray::from_values<double>({1, 2, 3});
    const std::vector<double> xi = {0.25, 2.0};
    const std::vector<double> yi = {0.25};
    for (Method m : {Method::linear, Method::cubic})
    {
        const NdArray result = grid.interpolate(values, xi, yi, m, -7.0);
        const auto out = result.values<double>();
        EXPECT_NE(out[0], -7.0);
        EXPECT_EQ(out[1], -7.0);
    }
    // Nearest is not bounded by the hull: (2, 0.25) is at squared distance 1.0625 from (1, 0) and
    // 4.0625 from the origin, so it takes the value 2.
    const NdArray result = grid.interpolate(values, xi, yi, Method::nearest);
    const auto nearest = result.values<double>();
    EXPECT_EQ(nearest[0], 1.0);
    EXPECT_EQ(nearest[1], 2.0);
}

TEST(GriddataTest, LinearAndCubicReproduceAPlane)
{
    // Shifts of at most 0.3 keep neighbours on the unit lattice at least 0.4 apart, so no two
    // points coincide, and leave the nodes, all between 1 and 9, inside the hull.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> xy, v;
    for (int i = 0; i <= 10; ++i)
    {
        for (int j = 0; j <= 10; ++j)
        {
            const double x = i + jitter(rng), y = j + jitter(rng);
            xy.insert(xy.end(), {x, y});
            v.push_back(2 * x - 3 * y + 1);
        }
    }
    ScatteredGrid grid(pts(xy));
    const std::vector<double> xi = {1.0, 2.5, 4.25, 7.5, 9.0};
    const std::vector<double> yi = {1.5, 3.0, 6.75, 8.5};
    // The cubic interpolant is exact for a plane up to the gradient estimation's tolerance.
    for (auto [m, tolerance] : {std::pair{Method::linear, 1e-12}, std::pair{Method::cubic, 1e-6}})
    {
        const NdArray result = grid.interpolate(NdArray::from_values(v), xi, yi, m);
        const auto out = result.values<double>();
        for (std::size_t i = 0; i < xi.size(); ++i)
        {
            for (std::size_t j = 0; j < yi.size(); ++j)
            {
                // Node (2.5, 3) has i = 1 and j = 1, is read at 1 * 4 + 1 = 5 and must be 2 * 2.5
                // - 3 * 3 + 1 = -3.
                EXPECT_NEAR(out[i * yi.size() + j], 2 * xi[i] - 3 * yi[j] + 1, tolerance);
            }
        }
    }
}

TEST(GriddataTest, ResultDoesNotDependOnTheThreadCount)
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(0.0, 50.0);
    std::vector<double> xy, v;
    for (int k = 0; k < 500; ++k)
    {
        const double x = u(rng), y = u(rng);
        xy.insert(xy.end(), {x, y});
        v.push_back(std::sin(x / 7) * std::cos(y / 5));
    }
    std::vector<double> xi, yi;
    for (int k = 0; k < 60; ++k)
    {
        xi.push_back(k * 50.0 / 59);
        yi.push_back(k * 50.0 / 59);
    }
    for (Method m : {Method::nearest, Method::linear, Method::cubic})
    {
        // Both runs build their own grid, so construction happens under the thread limit being
        // compared as well.
        ScatteredGrid many(pts(xy));
        const NdArray parallel = many.interpolate(NdArray::from_values(v), xi, yi, m);
        NdArray serial;
        // An arena of size 1 has room for just the calling thread, so TBB work started inside it
        // runs serially. execute returns after the lambda is done, so serial is assigned before
        // the comparison.
        tbb::task_arena one(1);
        one.execute(
            [&]
            {
                ScatteredGrid single(pts(xy));
                serial = single.interpolate(NdArray::from_values(v), xi, yi, m);
            });
        EXPECT_TRUE(parallel == serial) << static_cast<int>(m);
    }
}

// Node (2, 0) sits on points 1 and 3, and the value 10 shows that index 1 won over the 99 of index
// 3. Node (1, 0) lies on the hull edge halfway between points 0 and 1, so linear gives (0 + 10) /
// 2 = 5; with 99 it would be 49.5.
TEST(GriddataTest, PointsAtOnePositionTakeTheValueOfTheLowestIndex)
{
    // Point 3 repeats point 1 with another value.
    ScatteredGrid grid(pts({0, 0, 2, 0, 0, 2, 2, 0}));
    const NdArray values = NdArray::from_values<double>({0, 10, 0, 99});
    const std::vector<double> xi = {2.0, 1.0};
    const std::vector<double> yi = {0.0};
    for (Method m : {Method::nearest, Method::linear, Method::cubic})
    {
        const NdArray result = grid.interpolate(values, xi, yi, m);
        EXPECT_NEAR(result.values<double>()[0], 10.0, 1e-12) << static_cast<int>(m);
    }
    const NdArray linear = grid.interpolate(values, xi, yi, Method::linear);
    EXPECT_NEAR(linear.values<double>()[1], 5.0, 1e-12);
}

// Enough points that the nearest-point tree splits its large parts on every core: a lattice, so
// that many points share a coordinate and many nodes lie equally near several points, with
// repeated positions of other values. Each node takes the value of the nearest point, the lowest
// index among equally near ones, as a search of every point finds, on any thread count.
TEST(GriddataTest, NearestOnManyPointsIsTheBruteForceNearestOnAnyThreadCount)
{
    constexpr int k_side = 600;
    std::vector<double> xy, v;
    for (int k = 0; k < k_side * k_side; ++k)
    {
        xy.insert(xy.end(), {static_cast<double>(k % k_side), static_cast<double>(k / k_side)});
        v.push_back(k);
    }
    for (int k = 0; k < 1000; ++k)
    {
        // The product stays below 8 million and fits an int. The remainder picks a lattice point:
        // k = 100 gives 71900, the position (500, 119). Copies follow all lattice points and carry
        // -1, while a lattice point carries its own index, so -1 in the output means a copy beat a
        // lower index.
        const int from = (k * 7919) % (k_side * k_side);
        xy.insert(xy.end(), {xy[2 * from], xy[2 * from + 1]});
        v.push_back(-1);
    }
    std::vector<double> xi, yi;
    for (int k = 0; k < 15; ++k)
    {
        // These coordinates are exact in binary, so ties are true ties: node (39.5, 0.5) is
        // equally far from points 39, 40, 639 and 640 and must take 39. The first x, -3.5, lies
        // left of the lattice.
        xi.push_back(-3.5 + k * 43.0);
        yi.push_back(0.5 + k * 41.5);
    }
    const auto n = static_cast<std::int64_t>(v.size());
    std::vector<double> want;
    for (const double x : xi)
    {
        for (const double y : yi)
        {
            double best = INFINITY;
            std::int64_t found = -1;
            for (std::int64_t i = 0; i < n; ++i)
            {
                const double dx = xy[2 * i] - x, dy = xy[2 * i + 1] - y;
                // The strict comparison keeps the first index on a tie, which is the lowest.
                // Distances here are finite, so point 0 replaces the infinite start and found does
                // not stay -1.
                if (dx * dx + dy * dy < best)
                {
                    best = dx * dx + dy * dy;
                    found = i;
                }
            }
            want.push_back(v[static_cast<std::size_t>(found)]);
        }
    }
    // The wanted values are computed once, since 225 nodes times 361000 points make over 81
    // million distances. For TBB the 16 is an upper limit; how many threads join depends on the
    // machine.
    for (const int threads : {1, 16})
    {
        NdArray got;
        tbb::task_arena(threads).execute(
            [&]
            {
                ScatteredGrid grid(pts(xy));
                got = grid.interpolate(NdArray::from_values(v), xi, yi, Method::nearest);
            });
        const auto out = got.values<double>();
        EXPECT_EQ(std::vector<double>(out.begin(), out.end()), want) << threads << " threads";
    }
}

// Points on y = x form no triangle, yet a nearest search still works. Node (2.1, 1) is at squared
// distance 1.01 from (2, 2) and 1.21 from (1, 1); points 1 and 3 share (2, 2), and the lower index
// gives 2, not 4.
TEST(GriddataTest, NearestServesPointsOnOneLine)
{
    ScatteredGrid grid(pts({0, 0, 2, 2, 1, 1, 2, 2, 5, 5}));
    const NdArray values = NdArray::from_values<double>({1, 2, 3, 4, 5});
    const std::vector<double> xi = {-1.0, 1.2, 2.1, 4.0, 9.0};
    const std::vector<double> yi = {0.0, 1.0};
    const NdArray result = grid.interpolate(values, xi, yi, Method::nearest);
    const auto out = result.values<double>();
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()),
              (std::vector<double>{1, 1, 3, 3, 3, 2, 2, 2, 5, 5}));
    ScatteredGrid single(pts({3, 4}));
    const NdArray one =
        single.interpolate(NdArray::from_values<double>({8}), xi, yi, Method::nearest);
    EXPECT_EQ(one.values<double>()[9], 8.0);
}

TEST(GriddataTest, RefusesBadInput)
{
    const std::vector<double> xi = {0.0}, yi = {0.0};
    struct Case
    {
        NdArray points;
        NdArray values;
        Method method;
        std::string message;
    };
    // The collinear and two-point cases use methods that need triangles. The count, empty and NaN
    // cases use nearest, which shows that those checks do not depend on a triangulation.
    const Case cases[] = {
        {pts({0, 0, 1, 1, 2, 2}), NdArray::from_values<double>({1, 2, 3}), Method::linear,
         "cannot triangulate: all 3 distinct points lie on one straight line"},
        {pts({0, 0, 1, 1}), NdArray::from_values<double>({1, 2}), Method::cubic,
         "cannot triangulate: fewer than three distinct points (2)"},
        {pts({0, 0, 1, 0, 0, 1}), NdArray::from_values<double>({1, 2}), Method::nearest,
         "cannot interpolate: (2,) values for 3 points"},
        {NdArray::zeros(DType::float64, {0, 2}), NdArray::zeros(DType::float64, {0}),
         Method::nearest, "cannot interpolate: no points"},
        {pts({0, 0, std::nan(""), 1, 0, 1}), NdArray::from_values<double>({1, 2, 3}),
         Method::nearest, "cannot interpolate: point 1 is not finite"},
    };
    for (const Case& c : cases)
    {
        // Construction stands outside the try block, so the grid must accept all of these points
        // and the error has to come from interpolate. An exception here would fail the test.
        ScatteredGrid grid(c.points);
        try
        {
            grid.interpolate(c.values, xi, yi, c.method);
            ADD_FAILURE() << "no error for: " << c.message;
        }
        catch (const tavik::ValueError& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(method_from_text("cubic"), Method::cubic);
    try
    {
        method_from_text("spline");
        ADD_FAILURE();
    }
    catch (const tavik::ValueError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "Unknown interpolation method 'spline' for 2 dimensional data");
    }
}

} // namespace
