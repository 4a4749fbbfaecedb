/*
 * Checks how scattered vertexes are gridded onto a regular inline by crossline grid, and a few
 * survey and Gsurface methods on their own. Vertexes are laid out so that their line numbers and
 * property values are known beforehand; a survey, a DictSidx and a method name then go into
 * trigrid or from_point, and the resulting nodes are compared with values worked out by hand. The
 * refusal tests pin the error messages and the state in which the input object is left.
 */
#include "tavik/gogsurf/new/new.h"

#include "gosurvey/survey_fixture.h"
#include "tavik/core/error.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using tavik::DictSidx;
using tavik::DType;
using tavik::NdArray;
using tavik::gogsurf::new_::new_::check_grid_size;
using tavik::gogsurf::new_::new_::evenly_spaced;
using tavik::gogsurf::new_::new_::from_point;
using tavik::gogsurf::new_::new_::trigrid;
using tavik::gopoint::point::Point;
using tavik::gotsurf::surface::Tsurface;

using tavik::test::make_survey;

// A tsurf whose vertexes sit at line numbers (il, xl) with depth Z = 2 il + xl / 2 and a
// second property "amp" = il - xl.
std::unique_ptr<Tsurface> make_tsurf(const std::vector<std::pair<double, double>>& lines)
{
    auto tsurf = std::make_unique<Tsurface>("horizon");
    std::vector<double> xyz, x, y, z, amp;
    for (auto [il, xl] : lines)
    {
        // Both properties are linear in il and xl, so linear interpolation inside the hull has to
        // give them back up to rounding. For (104, 209) the depth is 208 + 104.5 = 312.5 and amp
        // is -105.
        const double depth = 2 * il + xl / 2;
        // These factors mirror the fixture survey: x grows by 10 per crossline from 200, y by 10
        // per inline from 100, so line (110, 220) sits at x = 200, y = 100. A change to the
        // survey's geometry has to be repeated here.
        xyz.insert(xyz.end(), {(xl - 200) * 10, (il - 100) * 10, depth});
        x.push_back((xl - 200) * 10);
        y.push_back((il - 100) * 10);
        z.push_back(depth);
        amp.push_back(il - xl);
    }
    const auto n = static_cast<std::int64_t>(lines.size());
    tsurf->set_vertexes(NdArray::from_values(xyz, {n, 3}));
    tsurf->add_property("amp", NdArray::from_values(amp));
    tsurf->add_property("X", NdArray::from_values(x));
    tsurf->add_property("Y", NdArray::from_values(y));
    tsurf->add_property("Z", NdArray::from_values(z));
    return tsurf;
}

// Corners and a middle vertex of the area inline 100–110, crossline 200–220.
const std::vector<std::pair<double, double>> k_area = {
    {100, 200}, {110, 200}, {100, 220}, {110, 220}, {104, 209}};

// Fills the index from first, last and node count. The step fields stay at 1 even where nodes lie
// further apart, as with 6 nodes over 100 to 110, so the tests hold only while trigrid places
// nodes by first, last and count.
DictSidx sidx(std::int64_t il0, std::int64_t il1, std::int64_t iln, std::int64_t xl0,
              std::int64_t xl1, std::int64_t xln)
{
    DictSidx s;
    s.IL_FRST = il0, s.IL_LAST = il1, s.IL_AMNT = iln, s.IL_NCRT = 1;
    s.XL_FRST = xl0, s.XL_LAST = xl1, s.XL_AMNT = xln, s.XL_NCRT = 1;
    return s;
}

TEST(GriddingTest, GridRowsAreInlinesAndTheDepthGridIsTheDepthProperty)
{
    auto survey = make_survey();
    auto tsurf = make_tsurf(k_area);
    // Six inlines 2 apart and three crosslines 10 apart; the unequal counts make a transposed grid
    // fail the shape check.
    const DictSidx s = sidx(100, 110, 6, 200, 220, 3);
    auto gsurf = trigrid(*tsurf, survey, s, "grid");

    EXPECT_EQ(gsurf->name, "grid");
    EXPECT_EQ(tsurf->survey, survey);
    EXPECT_EQ(gsurf->survey, survey);
    EXPECT_EQ(gsurf->dict_sidx, s);
    std::vector<std::string> names;
    for (const auto& [name, entry] : gsurf->prop)
    {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"amp", "X", "Y", "Z"}));
    EXPECT_EQ(gsurf->current_property, "Z");

    const NdArray& z = gsurf->prop.at("Z").array("array2d");
    ASSERT_EQ(z.shape(), (tavik::Shape{6, 3}));
    EXPECT_EQ(gsurf->gridz.array.array.data(), z.data()) << "the depth grid is the same array";
    const auto zv = z.values<double>();
    const auto amp = gsurf->prop.at("amp").array("array2d").values<double>();
    for (int i = 0; i < 6; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            const double il = 100 + 2 * i, xl = 200 + 10 * j;
            // The inline is the row, so node (i, j) is at i * 3 + j. For i = 1, j = 2 that is
            // index 5: inline 102, crossline 220, depth 204 + 110 = 314.
            EXPECT_NEAR(zv[i * 3 + j], 2 * il + xl / 2, 1e-9) << i << "," << j;
            EXPECT_NEAR(amp[i * 3 + j], il - xl, 1e-9) << i << "," << j;
        }
    }
    // Corners in map x, y, and the range over them and the depth grid.
    EXPECT_EQ(gsurf->corners.shape(), (tavik::Shape{4, 2}));
    const auto c = gsurf->corners.values<double>();
    // The corners go round the outline as x, y pairs: lines (100, 200), (110, 200), (110, 220),
    // (100, 220).
    EXPECT_EQ(std::vector<double>(c.begin(), c.end()),
              (std::vector<double>{0, 0, 0, 100, 200, 100, 200, 0}));
    // The order is minimum then maximum for x, y and z. The depth ends are 200 + 100 = 300 and 220
    // + 110 = 330.
    EXPECT_EQ(gsurf->xyz_range, (std::array<double, 6>{0, 200, 0, 100, 300, 330}));
}

TEST(GriddingTest, NodesOutsideTheHullAreZeroForLinearAndCubic)
{
    auto survey = make_survey();
    // A triangle: the node (110, 220) lies outside it.
    auto tsurf = make_tsurf({{100, 200}, {110, 200}, {100, 220}});
    const DictSidx s = sidx(100, 110, 2, 200, 220, 2);
    for (const std::string method : {"linear", "cubic"})
    {
        auto gsurf = trigrid(*tsurf, survey, s, "grid", method);
        const auto z = gsurf->gridz.array.array.values<double>();
        EXPECT_NEAR(z[0], 300.0, 1e-9) << method;
        EXPECT_EQ(z[3], 0.0) << method;
    }
    auto nearest = trigrid(*tsurf, survey, s, "grid", "nearest");
    // Nearest needs no enclosing triangle. It takes the depth of a vertex, and those are 300, 320
    // and 310, so 0 cannot come out.
    EXPECT_NE(nearest->gridz.array.array.values<double>()[3], 0.0);
}

TEST(GriddingTest, GridNumbersNeedNotBeWholeLines)
{
    EXPECT_EQ(evenly_spaced(100, 105, 3), (std::vector<double>{100, 102.5, 105}));
    // With one node there is no interval to divide, so the first number is used and the last has
    // no effect.
    EXPECT_EQ(evenly_spaced(100, 105, 1), (std::vector<double>{100}));
    EXPECT_EQ(evenly_spaced(0, 1, 4)[3], 1.0);
    // The tsurf is a temporary destroyed after this statement, so the gsurf has to hold its own
    // values.
    auto gsurf = trigrid(*make_tsurf(k_area), make_survey(), sidx(100, 105, 3, 200, 200, 1), "g");
    const auto z = gsurf->gridz.array.array.values<double>();
    EXPECT_NEAR(z[1], 2 * 102.5 + 100, 1e-9);
}

TEST(GriddingTest, PointSetsAreGriddedLinearly)
{
    auto survey = make_survey();
    Point point("picks");
    std::vector<double> xyz;
    std::vector<double> z;
    for (auto [il, xl] : k_area)
    {
        // The product il * xl is not linear, so a node between vertexes depends on how the
        // triangles fall. Hence only the corner nodes, which coincide with vertexes, are compared.
        xyz.insert(xyz.end(), {(xl - 200) * 10, (il - 100) * 10, il * xl});
        z.push_back(il * xl);
    }
    point.set_vertexes(NdArray::from_values(xyz, {5, 3}));
    point.add_property("Z", NdArray::from_values(z));
    auto gsurf = from_point(point, survey, sidx(100, 110, 3, 200, 220, 3), "from picks");
    EXPECT_EQ(point.survey, survey);
    const auto g = gsurf->gridz.array.array.values<double>();
    // The corner nodes take the corner vertexes' values.
    EXPECT_NEAR(g[0], 20000.0, 1e-9);
    EXPECT_NEAR(g[2], 22000.0, 1e-9);
    EXPECT_NEAR(g[6], 22000.0, 1e-9);
    EXPECT_NEAR(g[8], 24200.0, 1e-9);
}

TEST(GriddingTest, AnObjectWithoutPropertiesGivesAnEmptyGsurf)
{
    // Two vertexes cannot be triangulated and "bicubic" is not a method name the other tests
    // accept, yet no error is expected: having no properties must be settled before either is
    // looked at.
    auto tsurf = make_tsurf({{100, 200}, {101, 201}});
    tsurf->prop.clear();
    auto gsurf = trigrid(*tsurf, make_survey(), sidx(100, 110, 2, 200, 220, 2), "g", "bicubic");
    EXPECT_TRUE(gsurf->prop.empty());
    EXPECT_FALSE(gsurf->current_property.has_value());
    EXPECT_EQ(gsurf->gridz.array.array.shape(), (tavik::Shape{0, 0}));
}

TEST(GriddingTest, FailuresLeaveTheSurveySetAndReturnNoGsurf)
{
    struct Case
    {
        std::vector<std::pair<double, double>> lines;
        DictSidx s;
        std::string method;
        std::string message;
    };
    // Each row carries one fault. In the last, 2^32 x 2^32 is 2^64, which wraps to 0 in 64 bits,
    // so a plain product would pass for an empty grid.
    const Case cases[] = {
        {k_area, sidx(100, 110, 2, 200, 220, 2), "spline",
         "Unknown interpolation method 'spline' for 2 dimensional data"},
        {{{100, 200}, {105, 205}, {110, 210}},
         sidx(100, 110, 2, 200, 220, 2),
         "linear",
         "cannot triangulate: all 3 distinct points lie on one straight line"},
        {k_area, sidx(100, 110, 0, 200, 220, 2), "linear",
         "cannot grid: IL_AMNT must be at least 1, not 0"},
        {k_area, sidx(100, 110, 2, 200, 220, -3), "linear",
         "cannot grid: XL_AMNT must be at least 1, not -3"},
        {k_area, sidx(100, 110, std::int64_t{1} << 32, 200, 220, std::int64_t{1} << 32), "linear",
         "cannot grid onto 4294967296 x 4294967296 nodes: the size of the grids overflows"},
    };
    for (const Case& c : cases)
    {
        auto tsurf = make_tsurf(c.lines);
        auto survey = make_survey();
        try
        {
            trigrid(*tsurf, survey, c.s, "g", c.method);
            ADD_FAILURE() << "no error for: " << c.message;
        }
        catch (const tavik::ValueError& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The survey is bound to the input before the gridding checks, and a failure does not undo
        // that.
        EXPECT_EQ(tsurf->survey, survey) << c.message;
    }
}

TEST(GriddingTest, GridsBeyondTheMemoryLimitAreRefusedBeforeAllocating)
{
    // 100 * 100 nodes * 4 grids * 8 bytes is exactly 320000, so a need equal to the limit is
    // accepted. One more crossline adds 3200 bytes and is refused.
    EXPECT_NO_THROW(check_grid_size(100, 100, 4, 320000));
    try
    {
        check_grid_size(100, 101, 4, 320000);
        ADD_FAILURE();
    }
    catch (const tavik::ValueError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "cannot grid onto 100 x 101 nodes: 4 grids of float64 need 323200 bytes, more "
                  "than the limit of 320000 bytes");
    }
    // The machine's own limit: a million by a million nodes of 4 properties is beyond any.
    auto tsurf = make_tsurf(k_area);
    EXPECT_THROW(trigrid(*tsurf, make_survey(), sidx(100, 110, 1000000, 200, 220, 1000000), "g"),
                 tavik::ValueError);
}

TEST(GriddingTest, ObjectsWithoutSurveyOrVertexesAreRefused)
{
    auto tsurf = make_tsurf(k_area);
    try
    {
        trigrid(*tsurf, nullptr, sidx(100, 110, 2, 200, 220, 2), "g");
        ADD_FAILURE();
    }
    catch (const tavik::ValueError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "cannot compute line numbers of horizon: it has no survey");
    }
    tavik::gogsurf::surface::Gsurface other("flat");
    try
    {
        trigrid(other, make_survey(), sidx(100, 110, 2, 200, 220, 2), "g");
        ADD_FAILURE();
    }
    catch (const tavik::TypeError& e)
    {
        EXPECT_EQ(std::string(e.what()), "cannot grid flat: a Gsurface has no vertexes");
    }
}

TEST(GriddingHostTest, VertexLineNumbersComeFromTheSurvey)
{
    Point point("picks");
    // The second vertex has x = 35, y = 120, which gives inline 100 + 12 = 112 and crossline 200 +
    // 3.5 = 203.5. The inline comes first in the result although it follows y, and fractions are
    // kept.
    point.set_vertexes(NdArray::from_values<double>({0, 0, 5, 35, 120, 7}, {2, 3}));
    point.set_survey(make_survey());
    const NdArray ln = point.calc_line_numbers();
    ASSERT_EQ(ln.shape(), (tavik::Shape{2, 2}));
    const auto v = ln.values<double>();
    EXPECT_NEAR(v[0], 100, 1e-12);
    EXPECT_NEAR(v[1], 200, 1e-12);
    EXPECT_NEAR(v[2], 112, 1e-12);
    EXPECT_NEAR(v[3], 203.5, 1e-12);
}

TEST(GriddingHostTest, GsurfaceCurrentPropertyPrefersTheKeptOneThenDepthThenFirst)
{
    struct Case
    {
        std::vector<std::string> names;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {{"amp", "Z"}, "amp", "amp"},
        {{"amp", "Z"}, "gone", "Z"},
        {{"amp", "phase"}, std::nullopt, "amp"},
        {{}, "gone", std::nullopt},
    };
    for (const Case& c : cases)
    {
        tavik::gogsurf::surface::Gsurface g("g");
        for (const std::string& name : c.names)
        {
            g.add_property(name, NdArray::zeros(DType::float64, {2, 2}));
        }
        // Assigned after the properties are added, so that nothing add_property did to the current
        // name can affect the case. "gone" is a name with no property behind it.
        g.current_property = c.before;
        g.set_current_property();
        EXPECT_EQ(g.current_property, c.after);
    }
}

TEST(GriddingHostTest, GsurfaceWithoutSurveyHasNoCornersAndADepthRangeOnly)
{
    tavik::gogsurf::surface::Gsurface g("g");
    // The NaN node is left out of the depth range, which becomes -2 to 9.
    g.set_gridz(NdArray::from_values<double>({5, std::nan(""), -2, 9}, {2, 2}));
    g.init_corners();
    g.set_xyz_range();
    EXPECT_EQ(g.corners.shape(), (tavik::Shape{0, 2}));
    EXPECT_TRUE(std::isnan(g.xyz_range[0]) && std::isnan(g.xyz_range[3]));
    EXPECT_EQ(g.xyz_range[4], -2.0);
    EXPECT_EQ(g.xyz_range[5], 9.0);
}

} // namespace
