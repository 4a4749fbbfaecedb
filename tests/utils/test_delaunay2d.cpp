/*
 * Tests the triangulation of 2D points and the queries made on it: corner and neighbour tables,
 * neighbour lists per vertex, locating a point, barycentric weights and the nearest vertex. Most
 * checks use a unit square with its centre, small enough to work out by hand; seeded random points
 * serve for batch queries and for comparing thread counts. Triangles are stored flat, three
 * entries each, so corner k of triangle t is entry 3 * t + k, and the neighbour table uses the
 * same layout. An index of -1 stands for no triangle, either beyond the hull or for a point
 * outside it.
 */
#include "tavik/utils/delaunay2d.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

using tavik::DType;
using tavik::NdArray;
using tavik::utils::delaunay2d::Delaunay2d;

NdArray pts(const std::vector<double>& xy)
{
    return NdArray::from_values(xy, {static_cast<std::int64_t>(xy.size() / 2), 2});
}

// `n` points drawn evenly over [0, 100)², x then y, from a generator seeded with `seed`.
NdArray random_pts(std::uint64_t seed, int n)
{
    // The fixed seed repeats the same points on each run, and separate statements below make sure
    // that x is drawn before y.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::vector<double> xy;
    for (int i = 0; i < n; ++i)
    {
        xy.push_back(u(rng));
        xy.push_back(u(rng));
    }
    return pts(xy);
}

// The unit square's corners and its centre: four triangles meeting at the centre (index 4).
const std::vector<double> k_square = {0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5};

// Twice the signed area of triangle a, b, c, positive when the corners run counter-clockwise. For
// (0, 0), (1, 0), (0.5, 0.5) it is 1 * 0.5 - 0 * 0.5 = 0.5. The points must be float64.
double cross(const NdArray& p, std::int64_t a, std::int64_t b, std::int64_t c)
{
    auto v = p.values<double>();
    return (v[2 * b] - v[2 * a]) * (v[2 * c + 1] - v[2 * a + 1]) -
           (v[2 * b + 1] - v[2 * a + 1]) * (v[2 * c] - v[2 * a]);
}

TEST(Delaunay2dTest, TrianglesAreCounterClockwiseAndUseInputIndexes)
{
    Delaunay2d d(pts(k_square));
    ASSERT_EQ(d.simplices().dtype(), DType::int64);
    ASSERT_EQ(d.simplices().shape(), (tavik::Shape{4, 3}));
    auto s = d.simplices().values<std::int64_t>();
    for (std::int64_t t = 0; t < 4; ++t)
    {
        std::set<std::int64_t> corners = {s[3 * t], s[3 * t + 1], s[3 * t + 2]};
        EXPECT_EQ(corners.count(4), 1u) << "every triangle holds the centre";
        EXPECT_GT(cross(d.points(), s[3 * t], s[3 * t + 1], s[3 * t + 2]), 0.0);
    }
    std::vector<std::int64_t> indptr;
    Delaunay2d::Indexes indices;
    d.vertex_neighbors(indptr, indices);
    // The neighbours of vertex v are indices[indptr[v]] up to, but not including, indices[indptr[v
    // + 1]], so five vertices need six offsets.
    ASSERT_EQ(indptr.size(), 6u);
    EXPECT_EQ(indptr[5] - indptr[4], 4) << "the centre touches all four corners";
    EXPECT_EQ(indptr[1] - indptr[0], 3) << "a corner touches two corners and the centre";
}

TEST(Delaunay2dTest, NeighborsSitAcrossTheEdgeOppositeEachVertex)
{
    Delaunay2d d(pts(k_square));
    auto s = d.simplices().values<std::int64_t>();
    auto nb = d.neighbors().values<std::int64_t>();
    for (std::int64_t t = 0; t < 4; ++t)
    {
        for (int k = 0; k < 3; ++k)
        {
            const std::int64_t other = nb[3 * t + k];
            const std::int64_t opposite = s[3 * t + k];
            // In this square the edge facing the centre is a side of the square, so nothing lies
            // beyond it. The other two edges run to the centre and are shared with another
            // triangle.
            if (opposite == 4)
            {
                EXPECT_EQ(other, -1) << "the edge opposite the centre is on the hull";
                continue;
            }
            ASSERT_GE(other, 0);
            std::set<std::int64_t> mine = {s[3 * t], s[3 * t + 1], s[3 * t + 2]};
            std::set<std::int64_t> theirs = {s[3 * other], s[3 * other + 1], s[3 * other + 2]};
            // What is left after the erase are the two ends of the shared edge, and both must be
            // corners of the neighbour.
            mine.erase(opposite);
            for (std::int64_t v : mine)
            {
                EXPECT_EQ(theirs.count(v), 1u);
            }
        }
    }
}

TEST(Delaunay2dTest, LocatesInsideOnEdgesAndVertexesAndRefusesOutside)
{
    Delaunay2d d(pts(k_square));
    struct Case
    {
        double x, y;
        bool inside;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Points on the hull and on shared edges count as inside, while 1e-12 above the top side is
    // already outside, so the location has no tolerance outwards. A NaN coordinate gives -1 as
    // well. Where several triangles touch the point, any of them is accepted.
    const Case cases[] = {
        {0.5, 0.2, true},   {0.9, 0.5, true},          {0.5, 0.0, true},  {1.0, 0.3, true},
        {0.0, 0.0, true},   {1.0, 1.0, true},          {0.5, 0.5, true},  {0.25, 0.25, true},
        {-0.1, 0.5, false}, {0.5, 1.0 + 1e-12, false}, {2.0, 2.0, false}, {nan, 0.5, false},
    };
    for (const Case& c : cases)
    {
        const std::int64_t t = d.find_simplex(c.x, c.y);
        if (!c.inside)
        {
            EXPECT_EQ(t, -1) << c.x << "," << c.y;
            continue;
        }
        ASSERT_GE(t, 0) << c.x << "," << c.y;
        const auto b = d.barycentric(t, c.x, c.y);
        for (double w : b)
        {
            // Rounding can leave a weight that should be 0 on an edge slightly negative.
            EXPECT_GE(w, -1e-15) << c.x << "," << c.y;
        }
    }
}

TEST(Delaunay2dTest, BarycentricWeightsRebuildThePoint)
{
    Delaunay2d d(pts(k_square));
    const double x = 0.7, y = 0.4;
    const std::int64_t t = d.find_simplex(x, y);
    ASSERT_GE(t, 0);
    const auto b = d.barycentric(t, x, y);
    auto s = d.simplices().values<std::int64_t>();
    auto p = d.points().values<double>();
    double rx = 0, ry = 0;
    for (int k = 0; k < 3; ++k)
    {
        rx += b[k] * p[2 * s[3 * t + k]];
        ry += b[k] * p[2 * s[3 * t + k] + 1];
    }
    EXPECT_NEAR(rx, x, 1e-15);
    EXPECT_NEAR(ry, y, 1e-15);
    EXPECT_NEAR(b[0] + b[1] + b[2], 1.0, 1e-15);
    // The square has triangles 0 to 3, so 4 is the first index out of range.
    EXPECT_THROW(d.barycentric(4, x, y), tavik::IndexError);
}

TEST(Delaunay2dTest, HintedBatchLocationMatchesUnhintedAndHoldsEveryPoint)
{
    // Random points do not reach the corners of their range, so the query grid below, which covers
    // it fully, also holds points outside the hull.
    Delaunay2d d(random_pts(7, 400));
    std::vector<double> q;
    for (int j = 0; j <= 50; ++j)
    {
        for (int i = 0; i <= 50; ++i)
        {
            q.push_back(i * 2.0);
            q.push_back(j * 2.0);
        }
    }
    NdArray found = d.find_simplex(pts(q));
    auto f = found.values<std::int64_t>();
    for (std::size_t k = 0; k < q.size() / 2; ++k)
    {
        const std::int64_t plain = d.find_simplex(q[2 * k], q[2 * k + 1]);
        // Only inside or outside is compared, because a point on a shared edge may be given either
        // triangle. The weights checked below then show that the batch's own choice holds the
        // point.
        EXPECT_EQ(f[k] < 0, plain < 0);
        std::array<double, 3> weights{};
        // This form also hands back the weights, which must equal those of barycentric exactly.
        // They are compared only when a triangle was found.
        EXPECT_EQ(d.find_simplex(q[2 * k], q[2 * k + 1], -1, weights), plain);
        if (plain >= 0)
        {
            EXPECT_EQ(weights, d.barycentric(plain, q[2 * k], q[2 * k + 1]));
        }
        if (f[k] >= 0)
        {
            for (double w : d.barycentric(f[k], q[2 * k], q[2 * k + 1]))
            {
                EXPECT_GE(w, -1e-12);
            }
        }
    }
}

// The lists are made block by block on many threads: the same lists, in the same order, as on
// one thread, and every triangle edge in both of its vertexes' lists.
TEST(Delaunay2dTest, NeighbourListsAreTheSameOnAnyNumberOfThreads)
{
    constexpr int n = 20000;
    Delaunay2d d(random_pts(11, n));
    std::vector<std::int64_t> indptr1, indptr4;
    Delaunay2d::Indexes indices1, indices4;
    tbb::task_arena(1).execute(
        [&]
        {
            d.vertex_neighbors(indptr1, indices1);
        });
    tbb::task_arena(4).execute(
        [&]
        {
            d.vertex_neighbors(indptr4, indices4);
        });
    EXPECT_EQ(indptr1, indptr4);
    EXPECT_EQ(indices1, indices4);
    std::vector<std::set<std::int64_t>> expected(n);
    const auto s = d.simplices().values<std::int64_t>();
    for (std::int64_t t = 0; t < d.n_simplices(); ++t)
    {
        for (int a = 0; a < 3; ++a)
        {
            // Each corner gets the other two as neighbours. An inner edge belongs to two triangles
            // and is inserted twice, but the set keeps it once.
            expected[s[3 * t + a]].insert({s[3 * t + (a + 1) % 3], s[3 * t + (a + 2) % 3]});
        }
    }
    for (std::size_t v = 0; v < expected.size(); ++v)
    {
        const std::set<std::int64_t> got(indices4.begin() + indptr4[v],
                                         indices4.begin() + indptr4[v + 1]);
        ASSERT_EQ(got, expected[v]) << v;
        // The set above would hide a neighbour listed twice; comparing its size with the length of
        // the list reveals it.
        ASSERT_EQ(got.size(), static_cast<std::size_t>(indptr4[v + 1] - indptr4[v])) << v;
    }
}

TEST(Delaunay2dTest, NearestVertexByStraightLineDistance)
{
    Delaunay2d d(pts(k_square));
    struct Case
    {
        double x, y;
        std::int64_t vertex;
    };
    // Points outside the hull are answered too: from (-3, 0.9) the squared distance to corner 3 is
    // 9.01 and to corner 0 it is 9.81, so 3 wins.
    const Case cases[] = {
        {0.1, 0.1, 0}, {0.95, 0.02, 1}, {5.0, 5.0, 2}, {-3.0, 0.9, 3}, {0.45, 0.55, 4}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(d.nearest_vertex(c.x, c.y), c.vertex) << c.x << "," << c.y;
        // The extra argument must not change the answer, even when 2 is far from the right vertex.
        EXPECT_EQ(d.nearest_vertex(c.x, c.y, 2), c.vertex) << c.x << "," << c.y;
    }
}

TEST(Delaunay2dTest, PointsAtOnePositionShareTheVertexOfTheLowestIndex)
{
    // Index 5 repeats the centre (4), index 6 repeats corner 1.
    std::vector<double> xy = k_square;
    xy.insert(xy.end(), {0.5, 0.5, 1, 0});
    Delaunay2d d(pts(xy));
    // Each input point maps to the lowest index at its position, and a point without a twin to
    // itself. Triangles then use only these indexes, so 5 and 6 appear in none.
    EXPECT_EQ(d.representative(), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 4, 1}));
    EXPECT_EQ(d.n_simplices(), 4);
    for (std::int64_t v : d.simplices().values<std::int64_t>())
    {
        EXPECT_LT(v, 5);
    }
    EXPECT_EQ(d.nearest_vertex(0.5, 0.5), 4);
}

TEST(Delaunay2dTest, RefusesPointsThatCannotBeTriangulated)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        NdArray points;
        std::string message;
    };
    // The second case has four points but two positions, and the message counts positions. The
    // straight line has enough distinct points, so it needs an error of its own.
    const Case cases[] = {
        {pts({0, 0, 1, 1}), "cannot triangulate: fewer than three distinct points (2)"},
        {pts({0, 0, 1, 1, 0, 0, 1, 1}), "cannot triangulate: fewer than three distinct points (2)"},
        {pts({0, 0, 1, 1, 2, 2, 3, 3}),
         "cannot triangulate: all 4 distinct points lie on one straight line"},
        {pts({0, 0, 1, 0, nan, 1}), "cannot triangulate: point 2 is not finite"},
        {NdArray::zeros(DType::float64, {4, 3}),
         "cannot triangulate: points must be a numeric (N, 2) array, not float64 (4, 3)"},
    };
    for (const Case& c : cases)
    {
        try
        {
            Delaunay2d d(c.points);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for: " << c.message;
        }
        catch (const tavik::ValueError& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(Delaunay2dTest, IntegerPointsAreReadAsReals)
{
    Delaunay2d d(NdArray::from_values<std::int64_t>({0, 0, 4, 0, 0, 4}, {3, 2}));
    EXPECT_EQ(d.points().dtype(), DType::float64);
    // Three points give a single triangle, index 0, and (1, 1) lies inside it because 1 + 1 is
    // below 4.
    EXPECT_EQ(d.find_simplex(1.0, 1.0), 0);
}

} // namespace
