/*
 * Tests the gradient estimate and the piecewise surface that CloughTocher builds over a Delaunay
 * triangulation. Each test triangulates points, samples a function at them, estimates one gradient
 * per vertex and, where the surface itself is tested, passes values and gradients back to evaluate
 * it inside a triangle. Values follow the order of the points, and gradients are stored flat as x
 * slope, y slope for each vertex. The checks use reference numbers, planes whose slopes are known,
 * continuity across edges, null values and different thread counts.
 */
#include "tavik/utils/clough_tocher.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace
{

using tavik::NdArray;
using tavik::utils::clough_tocher::CloughTocher;
using tavik::utils::delaunay2d::Delaunay2d;

// Takes x and y alternately, so the list must have an even length; 28 numbers become a (14, 2)
// array.
NdArray pts(const std::vector<double>& xy)
{
    return NdArray::from_values(xy, {static_cast<std::int64_t>(xy.size() / 2), 2});
}

// Fourteen scattered points with f = sin(x) exp(0.3 y) + 0.1 x y².
const std::vector<double> k_points = {0.0, 0.0, 4.0, 0.1, 0.2, 3.9, 3.8, 4.0, 1.1, 0.9,
                                      2.9, 1.2, 2.1, 2.2, 0.7, 2.6, 3.3, 2.8, 1.6, 3.4,
                                      2.6, 0.3, 0.3, 1.5, 3.9, 2.0, 1.9, 1.3};

// Value k belongs to point k, which is also the vertex index used by the triangulation. Lambdas
// passed here must capture nothing, since they have to convert to a plain function pointer.
std::vector<double> sample(double (*f)(double, double))
{
    std::vector<double> v;
    for (std::size_t k = 0; k < k_points.size(); k += 2)
    {
        v.push_back(f(k_points[k], k_points[k + 1]));
    }
    return v;
}

double wavy(double x, double y)
{
    return std::sin(x) * std::exp(0.3 * y) + 0.1 * x * y * y;
}

// Computed once with Debian's scipy 1.10:
// scipy.interpolate.interpnd.estimate_gradients_2d_global(Delaunay(points), values).
const std::vector<double> k_wavy_gradients = {
    0.6542070571245574,   0.28392905374478966,   -0.87478719515366299, 0.35287712547314437,
    3.1267508480886548,   0.0054343980996528997, -1.0810163392348748,  2.0153921123610239,
    0.59849824984172484,  0.35930082145412612,   -1.2061246667954493,  0.76881679724377816,
    -0.42821202323930957, 1.2645751360910635,    1.8788547238628979,   0.84970092388723473,
    -1.4190561224276246,  1.6924417121551416,    1.0246010153234866,   1.9053921262579996,
    -0.71675547285952468, 0.48809245897419523,   1.3823673383880442,   0.33065800036128723,
    -1.3481529346514116,  1.1645958429017926,    -0.10518085081439324, 1.0113578382781034};

TEST(CloughTocherTest, GradientsAgreeWithTheReference)
{
    Delaunay2d tri(pts(k_points));
    CloughTocher ct(tri);
    const auto grad = ct.estimate_gradients(sample(wavy));
    EXPECT_TRUE(grad.converged);
    ASSERT_EQ(grad.xy.size(), k_wavy_gradients.size());
    for (std::size_t k = 0; k < grad.xy.size(); ++k)
    {
        EXPECT_NEAR(grad.xy[k], k_wavy_gradients[k], 1e-9) << k;
    }
}

TEST(CloughTocherTest, GradientsOfAPlaneAreItsSlopes)
{
    Delaunay2d tri(pts(k_points));
    CloughTocher ct(tri);
    const auto grad = ct.estimate_gradients(sample(
        [](double x, double y)
        {
            return 3 * x - y;
        }));
    EXPECT_TRUE(grad.converged);
    for (std::size_t k = 0; k < grad.xy.size(); k += 2)
    {
        // The gradients come from repeated sweeps that stop at a tolerance, so even a plane is
        // matched only closely, not exactly.
        EXPECT_NEAR(grad.xy[k], 3.0, 1e-6);
        EXPECT_NEAR(grad.xy[k + 1], -1.0, 1e-6);
    }
}

TEST(CloughTocherTest, StopsAfterTheAllowedSweepsUnconverged)
{
    Delaunay2d tri(pts(k_points));
    CloughTocher ct(tri);
    // The second argument caps the number of sweeps. One is too few for this surface, so the
    // result must report that it has not converged while still counting the sweep.
    const auto grad = ct.estimate_gradients(sample(wavy), 1);
    EXPECT_FALSE(grad.converged);
    EXPECT_EQ(grad.sweeps, 1);
}

TEST(CloughTocherTest, PassesThroughTheVertexValues)
{
    Delaunay2d tri(pts(k_points));
    CloughTocher ct(tri);
    const std::vector<double> v = sample(wavy);
    const auto grad = ct.estimate_gradients(v);
    const auto sim = tri.simplices().values<std::int64_t>();
    for (std::int64_t t = 0; t < tri.n_simplices(); ++t)
    {
        // Weights {1, 0, 0} stand for the first corner of triangle t and {0, 0, 1} for its third,
        // whose vertex indexes are sim[3 * t] and sim[3 * t + 2].
        EXPECT_DOUBLE_EQ(ct.value(t, {1, 0, 0}, v, grad.xy), v[sim[3 * t]]);
        EXPECT_DOUBLE_EQ(ct.value(t, {0, 0, 1}, v, grad.xy), v[sim[3 * t + 2]]);
    }
}

// Slope across every edge between two triangles off the hull, at a point a third of the way
// along it, seen from either side: equal (C1). (Beside a sliver on the hull, the patch's
// cross-boundary rule is not C1, as in scipy.interpolate.CloughTocher2DInterpolator, which the
// gridding's cubic method is compared with.)
TEST(CloughTocherTest, ValueAndSlopeAreContinuousAcrossEdges)
{
    Delaunay2d tri(pts(k_points));
    CloughTocher ct(tri);
    const std::vector<double> v = sample(wavy);
    const auto grad = ct.estimate_gradients(v);
    const auto sim = tri.simplices().values<std::int64_t>();
    const auto nbr = tri.neighbors().values<std::int64_t>();
    const auto p = tri.points().values<double>();
    // Finds the triangle again for each point, so a small step over an edge is evaluated by the
    // patch on the other side. The point must lie inside the hull, as the triangle index is used
    // unchecked.
    auto at = [&](double x, double y)
    {
        const std::int64_t t = tri.find_simplex(x, y);
        return ct.value(t, tri.barycentric(t, x, y), v, grad.xy);
    };
    // A neighbour index below zero means there is no triangle across that edge.
    auto on_hull = [&nbr](std::int64_t t)
    {
        return nbr[3 * t] < 0 || nbr[3 * t + 1] < 0 || nbr[3 * t + 2] < 0;
    };
    int edges = 0;
    for (std::int64_t t = 0; t < tri.n_simplices(); ++t)
    {
        for (int k = 0; k < 3; ++k)
        {
            // The first test must stay first: it keeps on_hull from being called with a negative
            // index, which would read before the start of the neighbour array.
            if (nbr[3 * t + k] < 0 || on_hull(t) || on_hull(nbr[3 * t + k]))
            {
                continue;
            }
            // Edge k lies opposite corner k, so its ends are the other two corners; for k = 2
            // these are corners 0 and 1.
            const std::int64_t a = sim[3 * t + (k + 1) % 3], b = sim[3 * t + (k + 2) % 3];
            const double ex = p[2 * b] - p[2 * a], ey = p[2 * b + 1] - p[2 * a + 1];
            const double len = std::hypot(ex, ey);
            // The edge direction turned by a quarter and scaled to length 1: an edge of (3, 4)
            // gives (-0.8, 0.6).
            const double nx = -ey / len, ny = ex / len;
            const double mx = p[2 * a] + ex / 3, my = p[2 * a + 1] + ey / 3;
            // One-sided differences carry an error that grows with the step, so h is kept far
            // below the 1e-3 allowed between the two slopes.
            const double h = 1e-5;
            const double f0 = at(mx, my);
            const double slope_plus = (at(mx + h * nx, my + h * ny) - f0) / h;
            const double slope_minus = (f0 - at(mx - h * nx, my - h * ny)) / h;
            EXPECT_NEAR(slope_plus, slope_minus, 1e-3) << "triangle " << t << " edge " << k;
            // Both triangles of a tested edge pass the same conditions, so it is counted once from
            // each side. More than 10 therefore means at least six different edges, and proves
            // that the loop did not skip everything.
            ++edges;
        }
    }
    EXPECT_GT(edges, 10);
}

// A null value at one vertex: only the triangles at it give no number; everywhere else a
// plane is still reproduced, as if the vertex were absent.
TEST(CloughTocherTest, AValueThatIsNotFiniteSpoilsOnlyTheTrianglesAtIt)
{
    Delaunay2d tri(pts(k_points));
    CloughTocher ct(tri);
    std::vector<double> v = sample(
        [](double x, double y)
        {
            return 2 * x - 3 * y + 1;
        });
    const std::int64_t null_vertex = 6; // (2.1, 2.2), inside the hull
    v[null_vertex] = std::nan("");
    const auto grad = ct.estimate_gradients(v);
    EXPECT_TRUE(grad.converged);
    const auto sim = tri.simplices().values<std::int64_t>();
    const auto p = tri.points().values<double>();
    int spoiled = 0, kept = 0;
    for (std::int64_t t = 0; t < tri.n_simplices(); ++t)
    {
        const bool at_null = sim[3 * t] == null_vertex || sim[3 * t + 1] == null_vertex ||
                             sim[3 * t + 2] == null_vertex;
        // The weights are positive and add up to 1, so the point lies strictly inside the triangle
        // and all three corners, a null one included, take part in the value.
        const std::array<double, 3> b = {0.2, 0.3, 0.5};
        double x = 0, y = 0;
        for (int k = 0; k < 3; ++k)
        {
            x += b[k] * p[2 * sim[3 * t + k]];
            y += b[k] * p[2 * sim[3 * t + k] + 1];
        }
        const double f = ct.value(t, b, v, grad.xy);
        if (at_null)
        {
            EXPECT_TRUE(std::isnan(f)) << "triangle " << t;
            ++spoiled;
        }
        else
        {
            EXPECT_NEAR(f, 2 * x - 3 * y + 1, 1e-6) << "triangle " << t;
            ++kept;
        }
    }
    EXPECT_GT(spoiled, 2);
    EXPECT_GT(kept, 2);
}

} // namespace

// A large surface is swept in blocks on every thread: the gradients must not depend on the
// thread count, nulls included, and a plane still gives its slopes.
TEST(CloughTocherTest, LargeSurfacesGiveTheSameGradientsOnAnyNumberOfThreads)
{
    constexpr int k_side = 110;
    std::vector<double> xy, wavy_v, plane_v;
    std::uint32_t r = 7;
    const auto jitter = [&]
    {
        // Unsigned arithmetic wraps modulo 2^32, which gives the same sequence on each run. The
        // upper 24 bits divided by 2^24 lie in [0, 1), so the shift lies in [-0.2, 0.2) and grid
        // points one unit apart cannot meet.
        r = r * 1664525u + 1013904223u;
        return 0.4 * (static_cast<double>(r >> 8) / 16777216.0 - 0.5);
    };
    for (int k = 0; k < k_side * k_side; ++k)
    {
        const double x = k % k_side + jitter(), y = k / k_side + jitter();
        xy.insert(xy.end(), {x, y});
        wavy_v.push_back(wavy(x / 20, y / 20));
        plane_v.push_back(2 * x - 3 * y + 1);
    }
    std::vector<double> with_nulls = wavy_v;
    // Puts nulls at indexes 50, 1047 and so on up to 12014, 13 of the 12100 points.
    for (int k = 50; k < k_side * k_side; k += 997)
    {
        with_nulls[k] = std::nan("");
    }
    Delaunay2d tri(pts(xy));
    const CloughTocher ct(tri);
    for (const std::vector<double>* v : {&wavy_v, &with_nulls})
    {
        tavik::utils::clough_tocher::Gradients one, many;
        tbb::task_arena(1).execute(
            [&]
            {
                one = ct.estimate_gradients(*v);
            });
        tbb::task_arena(4).execute(
            [&]
            {
                many = ct.estimate_gradients(*v);
            });
        EXPECT_TRUE(one.converged);
        EXPECT_EQ(one.sweeps, many.sweeps);
        // Compares for exact equality, not within a tolerance. Since a NaN is unequal to itself,
        // this also requires that no gradient is NaN, even at the null vertices.
        EXPECT_EQ(one.xy, many.xy);
    }
    const auto grad = ct.estimate_gradients(plane_v);
    EXPECT_TRUE(grad.converged);
    for (std::size_t k = 0; k < grad.xy.size(); k += 2)
    {
        // The sweeps stop once no gradient changes by 1e-6: the rest may be a little more.
        ASSERT_NEAR(grad.xy[k], 2.0, 1e-5) << k / 2;
        ASSERT_NEAR(grad.xy[k + 1], -3.0, 1e-5) << k / 2;
    }
}
