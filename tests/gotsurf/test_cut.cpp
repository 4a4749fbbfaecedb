/*
 * Checks how a triangulated surface is cut along the current section of a cube. The helpers build
 * a survey, a cube and a surface whose triangles are known, so that the expected traces can be
 * worked out by hand: a line number becomes a map position, and the triangle under that position
 * gives its mean corner depth. The tests read the cut as rows of x, y and depth, first from the
 * calculation alone and then from a line made from it and updated in place. The helpers return new
 * objects, so a test may change its cube freely.
 */
#include "tavik/gotsurf/cut.h"

#include "tavik/gocube/cube.h"
#include "tavik/goline/line.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using namespace tavik;
using tavik::gocube::cube::Cube;
using tavik::gosurvey::survey::Survey;
using tavik::gotsurf::cut::calc_tsurf_cut_vertexes;
using tavik::gotsurf::cut::make_tsurf_cut;
using tavik::gotsurf::cut::update_tsurf_cut;
using tavik::gotsurf::surface::Tsurface;

using Rows = std::vector<std::array<double, 3>>;

// Map position of inline il, crossline xl: x = 1000 + 10 (xl - 10), y = 2000 + 10 (il - 100).
std::shared_ptr<Survey> survey()
{
    auto s = std::make_shared<Survey>("S");
    // Each corner is given as inline, crossline, x and y. Ten crosslines cover 100 in x and ten
    // inlines 100 in y, so inline 104, crossline 13 lies at (1030, 2040).
    s->set_geometry({100, 10, 1000.0, 2000.0, 100, 20, 1100.0, 2000.0, 110, 10, 1000.0, 2100.0});
    s->initialize();
    return s;
}

// Inlines 100 to 110 and crosslines 10 to 20, showing inline 104 and crossline 14.
std::shared_ptr<Cube> cube()
{
    auto c = std::make_shared<Cube>("C");
    c->dict_vidx.IL_FRST = 100;
    c->dict_vidx.IL_LAST = 110;
    c->dict_vidx.IL_AMNT = 11;
    c->dict_vidx.XL_FRST = 10;
    c->dict_vidx.XL_LAST = 20;
    c->dict_vidx.XL_AMNT = 11;
    c->section_number = {104, 14, 0};
    c->survey = survey();
    return c;
}

// Three outer vertexes and one inside them, so that the triangulation is forced: triangles
// (P0, P1, Q) with mean depth 40, (P1, P2, Q) with 60 and (P2, P0, Q) with 50. It covers the
// middle of the cube's area only.
std::shared_ptr<Tsurface> tsurf(DType dtype = DType::float64)
{
    auto t = std::make_shared<Tsurface>("T");
    // One row per vertex, in the order P0, P1, P2, Q. The coordinates are small whole numbers,
    // which float32 holds exactly, so both types must give the same cut.
    t->set_vertexes(NdArray::from_values<double>(
                        {1005, 1990, 0, 1095, 1990, 30, 1050, 2120, 60, 1052, 2030, 90}, {4, 3})
                        .astype(dtype));
    return t;
}

Rows rows(const NdArray& a)
{
    // The cut is expected in float64 even for a float32 tsurf. The flat index 3 * r + k below
    // relies on rows of three columns.
    EXPECT_EQ(a.dtype(), DType::float64);
    EXPECT_EQ(a.ndim(), 2);
    Rows out;
    for (std::int64_t r = 0; r < a.rows(); ++r)
    {
        out.push_back({a.value_at(3 * r), a.value_at(3 * r + 1), a.value_at(3 * r + 2)});
    }
    return out;
}

// Crosslines 10 to 12 and 18 to 20 of inline 104 lie outside the tsurf and give no point.
const Rows k_inline_104{
    {1030, 2040, 50}, {1040, 2040, 50}, {1050, 2040, 50}, {1060, 2040, 60}, {1070, 2040, 60}};
// Inline 110 of crossline 14 lies outside the tsurf.
const Rows k_xline_14{{1040, 2000, 40}, {1040, 2010, 40}, {1040, 2020, 50}, {1040, 2030, 50},
                      {1040, 2040, 50}, {1040, 2050, 50}, {1040, 2060, 50}, {1040, 2070, 50},
                      {1040, 2080, 50}, {1040, 2090, 50}};

// On inline 104 y is 2040, where the edges P0-P2 and P1-P2 are at x = 1022.3 and 1077.7, so the
// traces 1030 to 1070 remain. The edge Q-P2 passes at about 1051.8, which is why the depth turns
// from 50 to 60 between 1050 and 1060. On crossline 14 x is 1040, and the edge P0-Q is met at y =
// 2019.8, between the depths 40 and 50.
TEST(TsurfCutTest, TracesRunInOrderAndThoseOffTheTsurfAreDropped)
{
    const auto c = cube();
    for (const DType dtype : {DType::float64, DType::float32})
    {
        const auto t = tsurf(dtype);
        EXPECT_EQ(rows(calc_tsurf_cut_vertexes(*t, *c, "iline")), k_inline_104);
        EXPECT_EQ(rows(calc_tsurf_cut_vertexes(*t, *c, "xline")), k_xline_14);
    }
}

TEST(TsurfCutTest, SectionCountIsTakenAsAWholeNumber)
{
    auto c = cube();
    struct Case
    {
        double first, last, count;
        Rows want;
    };
    // The crosslines are spread evenly from first to last, both included: 13 to 17 in three traces
    // gives 13, 15 and 17, so x is 1030, 1050 and 1070. A count of 3.9 is cut to 3, not rounded to
    // 4, and a count of 1 leaves the first crossline alone.
    const Case cases[] = {
        {14, 20, 1, {{1040, 2040, 50}}},
        {13, 17, 3.0, {{1030, 2040, 50}, {1050, 2040, 50}, {1070, 2040, 60}}},
        {13, 17, 3.9, {{1030, 2040, 50}, {1050, 2040, 50}, {1070, 2040, 60}}},
    };
    for (const Case& k : cases)
    {
        c->dict_vidx.XL_FRST = k.first;
        c->dict_vidx.XL_LAST = k.last;
        c->dict_vidx.XL_AMNT = k.count;
        EXPECT_EQ(rows(calc_tsurf_cut_vertexes(*tsurf(), *c, "iline")), k.want) << k.count;
    }
}

// A damaged or mistyped count asked for the section's arrays at once: std::bad_alloc.
TEST(TsurfCutTest, ASectionLargerThanMemoryIsRefusedBeforeAllocating)
{
    auto c = cube();
    // The 6.4e18 bytes named below are 64 for each of 1e17 traces. That still fits a signed 64-bit
    // integer, so the message can state the exact size.
    c->dict_vidx.XL_AMNT = 1e17;
    try
    {
        calc_tsurf_cut_vertexes(*tsurf(), *c, "iline");
        FAIL() << "no error";
    }
    catch (const ValueError& e)
    {
        const std::string want = "cannot cut along a section of 100000000000000000 traces of "
                                 "cube 'C': 6400000000000000000 bytes needed, more than the "
                                 "limit of ";
        EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want) << e.what();
    }
}

TEST(TsurfCutTest, UnknownSectionTypeIsRejectedBeforeTheCubeIsRead)
{
    auto c = cube();
    // Without a survey a cut along this cube fails with a message of its own, so "Unknown value"
    // shows that the type is checked first. The line below is made from a second cube, which has a
    // survey.
    c->survey = nullptr;
    const auto t = tsurf();
    auto line = make_tsurf_cut(*t, *cube(), "iline", "cut");
    for (const char* type : {"depth", "ILINE", "Iline", "xline ", ""})
    {
        for (const auto& call :
             std::vector<std::function<void()>>{[&]
                                                {
                                                    calc_tsurf_cut_vertexes(*t, *c, type);
                                                },
                                                [&]
                                                {
                                                    make_tsurf_cut(*t, *c, type, "cut2");
                                                },
                                                [&]
                                                {
                                                    update_tsurf_cut(*t, *c, type, *line);
                                                }})
        {
            try
            {
                call();
                FAIL() << "no error for '" << type << "'";
            }
            catch (const ValueError& e)
            {
                EXPECT_STREQ(e.what(), "Unknown value");
            }
        }
    }
    EXPECT_EQ(rows(line->vertexes.xyz.array), k_inline_104);
}

TEST(TsurfCutTest, CutWithNoTraceOnTheTsurfIsAnError)
{
    struct Case
    {
        const char* what;
        std::function<void(Cube&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"section beyond the tsurf",
         [](Cube& c)
         {
             // Inline 113 lies at y = 2130, beyond the farthest vertex P2 at 2120.
             c.section_number.iline = 113;
         },
         "cannot cut tsurf 'T' along iline 113 of cube 'C': no trace of the section lies on the "
         "tsurf"},
        {"no traces",
         [](Cube& c)
         {
             c.dict_vidx.XL_AMNT = 0;
         },
         "cannot cut tsurf 'T' along iline 104 of cube 'C': no trace of the section lies on the "
         "tsurf"},
        {"no survey",
         [](Cube& c)
         {
             c.survey = nullptr;
         },
         "cannot cut tsurf 'T' along cube 'C': the cube has no survey"},
        {"negative count",
         [](Cube& c)
         {
             c.dict_vidx.XL_AMNT = -2;
         },
         "Number of samples, -2, must be non-negative."},
    };
    for (const Case& k : cases)
    {
        auto c = cube();
        k.change(*c);
        try
        {
            calc_tsurf_cut_vertexes(*tsurf(), *c, "iline");
            FAIL() << k.what;
        }
        catch (const ValueError& e)
        {
            EXPECT_STREQ(e.what(), k.message) << k.what;
        }
    }
}

TEST(TsurfCutTest, MakeGivesANewLineAndUpdateMovesItToTheCurrentSection)
{
    auto c = cube();
    auto t = tsurf();
    const auto line = make_tsurf_cut(*t, *c, "iline", "cut 104");
    EXPECT_EQ(line->name, "cut 104");
    EXPECT_EQ(rows(line->vertexes.xyz.array), k_inline_104);

    c->section_number.iline = 103;
    update_tsurf_cut(*t, *c, "iline", *line);
    EXPECT_EQ(line->name, "cut 104");
    // At y = 2030 the tsurf reaches from about x = 1019 to 1081, so this section keeps seven
    // traces where inline 104 kept five.
    const Rows want_103{{1020, 2030, 50}, {1030, 2030, 50}, {1040, 2030, 50}, {1050, 2030, 50},
                        {1060, 2030, 60}, {1070, 2030, 60}, {1080, 2030, 60}};
    EXPECT_EQ(rows(line->vertexes.xyz.array), want_103);

    // A tsurf moved after its first cut is cut where it now is.
    NdArray lower = t->vertexes.xyz.array.copy();
    for (std::int64_t v = 0; v < 4; ++v)
    {
        // Element 3 * v + 2 is the depth of vertex v. Adding 300 to all four leaves the triangles
        // as they are on the map and adds 300 to each mean depth.
        lower.values<double>()[static_cast<std::size_t>(3 * v + 2)] += 300;
    }
    t->set_vertexes(lower);
    update_tsurf_cut(*t, *c, "xline", *line);
    Rows want = k_xline_14;
    for (auto& r : want)
    {
        r[2] += 300;
    }
    EXPECT_EQ(rows(line->vertexes.xyz.array), want);

    // On an error the line keeps its positions.
    c->section_number.xline = 30;
    // Crossline 30 lies at x = 1200, past the tsurf's last vertex at 1095.
    EXPECT_THROW(update_tsurf_cut(*t, *c, "xline", *line), ValueError);
    EXPECT_EQ(rows(line->vertexes.xyz.array), want);
}

TEST(TsurfCutTest, TsurfThatSpansNoAreaCannotBeCut)
{
    Tsurface flat("F");
    // The three points lie on the line y = x, so they form no triangle with an area.
    flat.set_vertexes(NdArray::from_values<double>({0, 0, 1, 10, 10, 1, 20, 20, 1}, {3, 3}));
    EXPECT_THROW(calc_tsurf_cut_vertexes(flat, *cube(), "iline"), ValueError);
}

} // namespace
