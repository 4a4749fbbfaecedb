// Moving a cube's sections: snapping onto the grid and refusing numbers outside it.
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace tavik;
using gocube::cube::Cube;

/// Inline 100 to 198 by 2, crossline 30 down to 21 by -1, depth 0 to 0.4 by 0.1 (reals).
void set_grid(Cube& cube)
{
    // Each axis is given as first, last, step and count, and the four must agree: (198 - 100) / 2
    // + 1 = 50 inlines.
    cube.dict_vidx = {100, 198, 2, 50, 30, 21, -1, 10, 0, 0.4, 0.1, 5};
    cube.section_number = {150, 25, 0.2};
}

TEST(CubeSectionTest, NumbersSnapOntoTheGridTowardTheFirstLine)
{
    struct Case
    {
        const char* type;
        double number;
        double shown;
    };
    // Only whole steps from the first line count: 107 is 3.5 steps past 100, so 3 steps give 106,
    // and crossline 23.5 is 6.5 steps of -1 from 30, so 6 steps give 24. The depth 0.3 needs a
    // tolerance, because 0.3 / 0.1 comes out just below 3 in doubles and plain truncation would
    // show 0.2.
    const Case cases[] = {
        {"iline", 100, 100},   {"iline", 106, 106},     {"iline", 107, 106},
        {"iline", 197.9, 196}, {"iline", 198, 198},     {"xline", 21, 21},
        {"xline", 23.5, 24},   {"depth", 0.3, 0.1 * 3}, {"depth", 0.1 + 0.2, 0.1 * 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.number));
        Cube cube("seis");
        set_grid(cube);
        // The number shown is both returned and stored for the named section, so the two are
        // checked separately.
        EXPECT_DOUBLE_EQ(cube.move_section(c.type, c.number), c.shown);
        const SectionNumber& s = cube.section_number;
        const double shown = c.type == std::string("iline")   ? s.iline
                             : c.type == std::string("xline") ? s.xline
                                                              : s.depth;
        EXPECT_DOUBLE_EQ(shown, c.shown);
    }
}

TEST(CubeSectionTest, NumbersOffTheAxisAreRefusedAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN fails every ordered comparison, so a range test written as "below the first or above the
    // last" would let it through. "aline" comes with a number that is valid for inlines, so the
    // type alone refuses it.
    const std::pair<const char*, double> refused[] = {
        {"iline", 99},  {"iline", 200}, {"xline", 31},  {"xline", 20.5},
        {"depth", 0.5}, {"iline", nan}, {"aline", 150}, {"iline", INFINITY},
    };
    for (const auto& [type, number] : refused)
    {
        SCOPED_TRACE(std::string(type) + " " + std::to_string(number));
        Cube cube("seis");
        set_grid(cube);
        EXPECT_THROW(cube.move_section(type, number), ValueError);
        EXPECT_EQ(cube.section_number, (SectionNumber{150, 25, 0.2}));
    }
    Cube cube("seis");
    set_grid(cube);
    try
    {
        cube.move_section("iline", 400);
        FAIL();
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "cannot move the iline section of cube 'seis' to 400: outside the "
                               "iline numbers 100 to 198");
    }
    // Inline 100 is on the axis, so the refusal comes from the zero step and then, with the step
    // restored, from the zero count.
    cube.dict_vidx.IL_NCRT = 0;
    EXPECT_THROW(cube.move_section("iline", 100), ValueError);
    cube.dict_vidx.IL_NCRT = 2;
    cube.dict_vidx.IL_AMNT = 0;
    EXPECT_THROW(cube.move_section("iline", 100), ValueError);
}

} // namespace
