/*
 * Tests the conversion between line numbers and map coordinates of a survey given by three
 * corners. The steps per inline and per crossline are derived from the corners first; ln2xy and
 * xy2ln then take the same corners together with those steps. One survey lies along the axes and
 * gives exact numbers, the other is turned and is compared within a tolerance.
 */
#include "tavik/utils/convert_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

using namespace tavik;
using namespace tavik::utils::convert_grid;

// Inlines 100 to 150 northwards every 25 m, crosslines 200 to 300 eastwards every 25 m.
const DictSgmt k_regular{100,    200,    1000.0, 2000.0, 100,    300,
                         3500.0, 2000.0, 150,    200,    1000.0, 3250.0};

// Crossline step 25 m turned 30 degrees from x, inline step 12.5 m at 120 degrees.
DictSgmt rotated()
{
    const double c = std::cos(std::numbers::pi / 6);
    const double s = std::sin(std::numbers::pi / 6);
    DictSgmt g{10, 20, 5000.0, 7000.0, 10, 220, 0, 0, 110, 20, 0, 0};
    // P1 to P2 covers 200 crosslines of 25 m along (c, s). P1 to P3 covers 100 inlines of 12.5 m
    // along (-s, c), at a right angle to it.
    g.P2_CRSX = 5000.0 + 200 * 25 * c;
    g.P2_CRSY = 7000.0 + 200 * 25 * s;
    g.P3_CRSX = 5000.0 - 100 * 12.5 * s;
    g.P3_CRSY = 7000.0 + 100 * 12.5 * c;
    return g;
}

SurveyStep step_of(const DictSgmt& g)
{
    // get_step returns the x and y step per inline, then those per crossline; SurveyStep takes
    // them as two pairs.
    const auto s = get_step(g);
    return {{s[0], s[1]}, {s[2], s[3]}};
}

TEST(ConvertGridTest, StepsComeFromTheThreeCorners)
{
    const auto s = get_step(k_regular);
    EXPECT_EQ(s, (std::array<double, 4>{0.0, 25.0, 25.0, 0.0}));

    const auto r = get_step(rotated());
    EXPECT_NEAR(r[0], -6.25, 1e-12);
    EXPECT_NEAR(r[1], 12.5 * std::cos(std::numbers::pi / 6), 1e-12);
    EXPECT_NEAR(r[2], 25 * std::cos(std::numbers::pi / 6), 1e-12);
    EXPECT_NEAR(r[3], 12.5, 1e-12);
}

TEST(ConvertGridTest, LineNumbersFarApartKeepTheDirectionOfTheSteps)
{
    // Inline numbers 2^63 apart: their difference does not fit a 64-bit integer.
    DictSgmt g = k_regular;
    g.P1_ILNO = g.P2_ILNO = -(std::int64_t{1} << 62);
    g.P3_ILNO = std::int64_t{1} << 62;
    // The exact step is 1250 / 2^63, tiny but positive. A difference wrapped to -2^63 would turn
    // its sign.
    const auto s = get_step(g);
    EXPECT_EQ(s[0], 0.0);
    EXPECT_GT(s[1], 0.0);
}

TEST(ConvertGridTest, CornersWhoseLineNumbersDoNotSpanTheGridAreRejected)
{
    DictSgmt g = k_regular;
    g.P3_ILNO = 100; // P3 on the first inline, like P2
    EXPECT_THROW(get_step(g), ValueError);
}

TEST(ConvertGridTest, LineNumbersAndMapCoordinatesAreInversesOnARotatedSurvey)
{
    const DictSgmt g = rotated();
    const SurveyStep step = step_of(g);
    // The rows are the four corners of the grid, a point between lines and one outside the grid:
    // the numbers are neither rounded nor held to the grid on the way there and back.
    const NdArray ln = NdArray::from_values<double>(
        {10, 20, 10, 220, 110, 20, 110, 220, 57.5, 133.25, -3, 400}, {6, 2});
    const NdArray xy = ln2xy(ln, g, step);
    ASSERT_EQ(xy.shape(), (Shape{6, 2}));
    // The corners land on themselves.
    EXPECT_NEAR(xy.value_at(2), g.P2_CRSX, 1e-9);
    EXPECT_NEAR(xy.value_at(3), g.P2_CRSY, 1e-9);
    EXPECT_NEAR(xy.value_at(4), g.P3_CRSX, 1e-9);
    EXPECT_NEAR(xy.value_at(5), g.P3_CRSY, 1e-9);

    const NdArray back = xy2ln(xy, g, step);
    ASSERT_EQ(back.shape(), (Shape{6, 2}));
    for (std::int64_t i = 0; i < ln.size(); ++i)
    {
        EXPECT_NEAR(back.value_at(i), ln.value_at(i), 1e-9) << "element " << i;
    }
}

TEST(ConvertGridTest, AcceptsOnePointVertexRowsAndIntegerLineNumbers)
{
    const SurveyStep step = step_of(k_regular);
    // The point is 500 from P1 in both directions, and 500 / 25 = 20 lines, hence inline 120 and
    // crossline 220.
    const NdArray one = xy2ln(NdArray::from_values<double>({1500.0, 2500.0}), k_regular, step);
    EXPECT_EQ(one, NdArray::from_values<double>({120.0, 220.0}));

    // Vertex rows carry a depth in the third column. It is ignored, and the result has two
    // columns.
    const NdArray xyz = NdArray::from_values<double>({1000, 2000, -5, 3500, 3250, -7}, {2, 3});
    EXPECT_EQ(xy2ln(xyz, k_regular, step),
              NdArray::from_values<double>({100, 200, 150, 300}, {2, 2}));

    const NdArray ln = NdArray::from_values<std::int32_t>({150, 300}, {1, 2});
    EXPECT_EQ(ln2xy(ln, k_regular, step), NdArray::from_values<double>({3500, 3250}, {1, 2}));
}

TEST(ConvertGridTest, BadInputIsRejected)
{
    const SurveyStep step = step_of(k_regular);
    EXPECT_THROW(ln2xy(NdArray::from_values<double>({1, 2, 3}, {3, 1}), k_regular, step),
                 ValueError);
    EXPECT_THROW(xy2ln(NdArray::from_texts({"a", "b"}), k_regular, step), TypeError);
    // Both steps run along x, so 25 * 0 - 0 * 50 = 0 and a map position cannot be solved for its
    // line numbers.
    const SurveyStep parallel{{25, 0}, {50, 0}};
    try
    {
        xy2ln(NdArray::from_values<double>({0, 0}), k_regular, parallel);
        FAIL() << "no error";
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "IL is parallel to XL.");
    }
}

} // namespace
