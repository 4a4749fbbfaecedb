/*
 * Checks a line in memory: its style, the connection flags, closing, the index pairs made from the
 * flags, and the hook through which visuals are built. Most tests follow one path: vertexes and
 * properties are set, make_connect extends a line that has to be closed and returns one flag per
 * vertex, set_connect stores the flags, and make_segment turns them into pairs. That order
 * matters, because make_segment throws when no flags are set. The visual factory is state shared
 * by the whole process, so the test that registers one also removes it again.
 */
#include "tavik/goline/line.h"

#include "tavik/core/error.h"
#include "tavik/utils/envars.h"

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using tavik::goline::line::Line;
using tavik::goline::line::LineStyle;
using tavik::utils::envars::LMT_LST_DELTA;
namespace plotting = tavik::utils::plotting;

// Takes the row count from the number of values, so nine values become a {3, 3} array. The number
// of values must be a multiple of three, because the division drops a remainder and the shape
// would no longer fit.
NdArray xyz(std::vector<double> values)
{
    const auto n = static_cast<std::int64_t>(values.size() / 3);
    return NdArray::from_values(values, {n, 3});
}

// A line with `points` vertexes, X/Y/Z properties made from them, every block saved.
std::unique_ptr<Line> line_of(const NdArray& points, bool closed)
{
    auto line = std::make_unique<Line>("a");
    // With false the block counts as saved, so a later changed() can only come from the call under
    // test.
    line->set_vertexes(points, false);
    line->init_property({"X", "Y", "Z"}, points, false);
    line->line_style->closed = closed;
    return line;
}

// Compares by value, for the cases where two styles must be equal and yet be different objects.
bool same_style(const LineStyle& a, const LineStyle& b)
{
    return a.width == b.width && a.color == b.color && a.opacity == b.opacity &&
           a.closed == b.closed && a.colorRGB == b.colorRGB;
}

TEST(LineTest, NewLineOwnsACopyOfTheDefaultStyleAndHasNoFlags)
{
    Line line("a");
    EXPECT_EQ(line.geometry_type(), "Line");
    EXPECT_EQ(line.name, "a");
    ASSERT_NE(line.line_style, nullptr);
    EXPECT_TRUE(same_style(*line.line_style, plotting::LINE_STYLE));
    // Equal values are not enough here: if the line pointed at the default itself, editing one
    // line's style would change the default for others.
    EXPECT_NE(line.line_style.get(), &plotting::LINE_STYLE);
    EXPECT_FALSE(line.vertexes.connect.has_value());
    EXPECT_FALSE(line.vertexes.segment.has_value());

    const NdArray c = NdArray::from_values<double>({1, 0, 1});
    Line with(std::string("b"), c);
    ASSERT_TRUE(with.vertexes.connect.has_value());
    EXPECT_EQ(with.vertexes.connect->array, c);
    // A block counts as changed while its LST is below its LMT, so a block given at construction
    // is due for the next project save.
    EXPECT_EQ(with.vertexes.connect->LST, with.vertexes.connect->LMT - LMT_LST_DELTA);
}

TEST(LineTest, AGivenStyleIsSharedNotCopied)
{
    {
        Line bare("a");
        // make_connect has to read `closed` from the style, so a line without a style throws
        // instead of being taken as open.
        bare.line_style = nullptr;
        EXPECT_THROW(bare.make_connect(), ValueError);
    }
    Line line("a");
    auto style = std::make_shared<LineStyle>(plotting::LINE_STYLE);
    line.set_line_style(style);
    style->width = 7;
    EXPECT_EQ(line.line_style->width, 7);
    // Without an argument a different object holding the defaults takes the place of the shared
    // one, so whoever still holds the old pointer no longer affects this line.
    line.set_line_style();
    EXPECT_NE(line.line_style, style);
    EXPECT_TRUE(same_style(*line.line_style, plotting::LINE_STYLE));
}

TEST(LineTest, ClosingAppendsTheFirstVertexAndPropertyValuesAndMarksThemChanged)
{
    auto owner = line_of(xyz({0, 0, 0, 10, 0, 1, 10, 10, 2}), true);
    Line& line = *owner;
    const NdArray flags = line.make_connect();
    // The last vertex (10, 10, 2) differs from the first, so (0, 0, 0) is appended and three
    // vertexes give four flags. The Z values 0, 1, 2 gain a trailing 0 in the same way.
    EXPECT_EQ(flags, NdArray::from_values<double>({1, 1, 1, 1}));
    EXPECT_EQ(line.vertexes.xyz.array, xyz({0, 0, 0, 10, 0, 1, 10, 10, 2, 0, 0, 0}));
    EXPECT_EQ(line.n_vertexes(), 4);
    EXPECT_EQ(line.prop.at("Z").array("array1d"), NdArray::from_values<double>({0, 1, 2, 0}));
    // The longer arrays must reach the next project save with the longer flags.
    EXPECT_TRUE(line.vertexes.xyz.changed());
    for (const auto& [name, entry] : line.prop)
    {
        EXPECT_LT(entry.arrayLST, entry.arrayLMT) << name;
    }

    // The closing segment reaches the appended vertex.
    line.set_connect(flags);
    // The fourth flag is also 1 but has no successor to join, so four flags give three pairs.
    EXPECT_EQ(line.make_segment(), NdArray::from_values<std::int32_t>({0, 1, 1, 2, 2, 3}, {3, 2}));
}

TEST(LineTest, LinesThatNeedNoClosingAreLeftAsTheyAre)
{
    struct Case
    {
        const char* what;
        NdArray points;
        bool closed;
    };
    // Closing needs a closed style, more than two vertexes and a last vertex that differs from the
    // first. Each case breaks exactly one of these conditions.
    const Case cases[] = {
        {"closed, last equals first", xyz({0, 0, 0, 10, 0, 1, 0, 0, 0}), true},
        {"open", xyz({0, 0, 0, 10, 0, 1, 10, 10, 2}), false},
        {"closed, two vertexes", xyz({0, 0, 0, 10, 0, 1}), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto owner = line_of(c.points, c.closed);
        Line& line = *owner;
        // Taken before the call, because equal arrays alone would not show that the block had been
        // stamped again.
        const auto stamp = line.vertexes.xyz.LST;
        const NdArray flags = line.make_connect();
        EXPECT_EQ(flags.shape(), (Shape{c.points.rows()}));
        EXPECT_EQ(line.vertexes.xyz.array, c.points);
        EXPECT_EQ(line.vertexes.xyz.LST, stamp);
        EXPECT_EQ(line.prop.at("X").array("array1d").size(), c.points.rows());
    }
}

TEST(LineTest, ClosingExtendsMultiColumnPropertiesByTheirFirstRow)
{
    auto owner = line_of(xyz({0, 0, 0, 10, 0, 1, 10, 10, 2}), true);
    Line& line = *owner;
    // The whole first row {1, 2} has to be appended, taking the shape from {3, 2} to {4, 2}; a
    // single value would not fill a row.
    line.prop["V"].array1d = NdArray::from_values<double>({1, 2, 3, 4, 5, 6}, {3, 2});
    line.make_connect();
    EXPECT_EQ(line.prop.at("V").array("array1d"),
              NdArray::from_values<double>({1, 2, 3, 4, 5, 6, 1, 2}, {4, 2}));
}

TEST(LineTest, ClosingFailsAtAPropertyWithoutPerVertexArray)
{
    auto owner = line_of(xyz({0, 0, 0, 10, 0, 1, 10, 10, 2}), true);
    Line& line = *owner;
    // This entry has only a two-dimensional array, while closing looks for "array1d" in each
    // property it extends.
    line.prop["grid"].array2d = NdArray::from_values<double>({1, 2}, {1, 2});
    try
    {
        line.make_connect();
        FAIL() << "no error";
    }
    catch (const KeyError& e)
    {
        EXPECT_STREQ(e.what(), "array1d");
    }
    // What was extended before the throw stays extended: the vertexes and X already have four
    // entries when "grid" fails.
    EXPECT_EQ(line.n_vertexes(), 4);
    EXPECT_EQ(line.prop.at("X").array("array1d").size(), 4);
}

TEST(LineTest, SegmentsJoinFlaggedVertexesToTheirSuccessor)
{
    struct Case
    {
        std::vector<double> flags;
        std::int64_t vertexes;
        std::vector<std::int32_t> pairs;
    };
    // In the first case flag 0 joins 0 to 1, flag 1 is off, flag 2 joins 2 to 3, and the last flag
    // is ignored for want of a successor. A single vertex therefore gives no segment even when it
    // is flagged.
    const Case cases[] = {
        {{1, 0, 1, 1}, 4, {0, 1, 2, 3}},
        {{1, 1, 1}, 3, {0, 1, 1, 2}},
        {{1}, 1, {}},
        {{0, 0}, 2, {}},
    };
    for (const Case& c : cases)
    {
        Line line("a");
        line.set_vertexes(NdArray::zeros(DType::float64, {c.vertexes, 3}));
        line.set_connect(NdArray::from_values(c.flags));
        const NdArray seg = line.make_segment();
        // For a case without pairs this gives the shape {0, 2}, so an empty result is still
        // expected to have two columns.
        const auto m = static_cast<std::int64_t>(c.pairs.size() / 2);
        EXPECT_EQ(seg, NdArray::from_values(c.pairs, {m, 2})) << c.vertexes << " vertexes";
        EXPECT_EQ(seg.dtype(), DType::int32);
    }
}

TEST(LineTest, SegmentsNeedFlagsForEveryJoint)
{
    Line line("a");
    line.set_vertexes(NdArray::zeros(DType::float64, {4, 3}));
    try
    {
        line.make_segment();
        FAIL() << "no error";
    }
    catch (const KeyError& e)
    {
        EXPECT_STREQ(e.what(), "connect");
    }
    // Four vertexes have three joints and need flags 0 to 2, so with two flags the lookup fails at
    // index 2.
    line.set_connect(NdArray::from_values<double>({1, 1}));
    try
    {
        line.make_segment();
        FAIL() << "no error";
    }
    catch (const IndexError& e)
    {
        EXPECT_STREQ(e.what(), "index 2 is out of bounds for axis 0 with size 2");
    }
}

TEST(LineTest, MissingFlagsAndSegmentsHaveDefaultsAndSaveDecidesTheStamps)
{
    Line line("a");
    line.set_connect(std::nullopt);
    // The defaults describe a line of two vertexes: both flagged, and one segment from 0 to 1.
    EXPECT_EQ(line.vertexes.connect->array, NdArray::from_values<double>({1, 1}));
    EXPECT_EQ(line.vertexes.connect->LST, line.vertexes.connect->LMT - LMT_LST_DELTA);
    line.set_segment(std::nullopt, false);
    EXPECT_EQ(line.vertexes.segment->array, NdArray::from_values<std::int64_t>({0, 1}, {1, 2}));
    // Saving switched off puts LST above LMT by the same delta, which makes the block count as
    // already saved.
    EXPECT_EQ(line.vertexes.segment->LST, line.vertexes.segment->LMT + LMT_LST_DELTA);

    line.set_connect(NdArray::from_values<double>({1, 0}), false);
    EXPECT_EQ(line.vertexes.connect->LST, line.vertexes.connect->LMT + LMT_LST_DELTA);
    EXPECT_FALSE(line.vertexes.connect->changed());
}

TEST(LineTest, TupleOfAStyleIsWidthColourAndOpacity)
{
    LineStyle style = plotting::LINE_STYLE;
    style.colorRGB = {10, 20, 30};
    style.opacity = 200;
    style.width = 3;
    // The colour comes from colorRGB, not from `color`, and stands between the width and the
    // opacity.
    EXPECT_EQ(Line::get_tuple_line(style), (std::array<double, 5>{3, 10, 20, 30, 200}));
    style.colorRGB = {10, 20, 30, 40};
    // The five slots have room for three colour components only, so a fourth is refused rather
    // than dropped.
    EXPECT_THROW(Line::get_tuple_line(style), ValueError);
}

// The line reaches its visuals only through the factory a visual module registers; this suite
// links none, so the line has none until the test registers its own.
class RecordingVisual : public api::dataobject::Visual
{
public:
    explicit RecordingVisual(goline::line::LineVisualArgs given)
        : args(std::move(given))
    {
    }
    void handy_update(const api::dataobject::VisualUpdate& /*values*/) override
    {
    }
    // Kept public so that a test can read back exactly what the line handed to its factory.
    goline::line::LineVisualArgs args;
};

std::shared_ptr<api::dataobject::Visual> record(const goline::line::LineVisualArgs& args)
{
    return std::make_shared<RecordingVisual>(args);
}

TEST(LineVisualFactoryTest, WithoutAVisualModuleALineHasNoVisuals)
{
    // Stops the test at once if a factory is still registered, since the rest would then prove
    // nothing.
    ASSERT_EQ(goline::line::line_visual_factory(), nullptr);
    auto line = line_of(xyz({0, 0, 0, 1, 0, 0}), false);
    // One flag is enough for the single joint of two vertexes, so the error comes from the absent
    // factory and not from the segments.
    line->set_connect(NdArray::from_values<double>({1}));
    try
    {
        line->make_vs3d();
        FAIL() << "a visual was made";
    }
    catch (const ImportError& e)
    {
        EXPECT_STREQ(e.what(), "no line visual is registered: load the module tavik.goline.visual");
    }
    // The failed attempt must not leave an empty entry behind in the map.
    EXPECT_TRUE(line->vs3d.empty());
}

TEST(LineVisualFactoryTest, TheRegisteredFactoryGetsPositionsSegmentsAndStyle)
{
    goline::line::set_line_visual_factory(&record);
    auto line = line_of(xyz({0, 0, 5, 10, 0, 6, 10, 5, 7}), false);
    // Joins 0 to 1 and leaves the joint from 1 to 2 open, hence the single pair expected below.
    line->set_connect(NdArray::from_values<double>({1, 0}));
    line->make_vs3d("scene");
    line->make_vs2d("map");
    // Reset before the checks, because a failing cast or lookup below would throw and leave the
    // factory registered for later tests.
    goline::line::set_line_visual_factory(nullptr);

    const auto& scene = dynamic_cast<const RecordingVisual&>(*line->vs3d.at("scene"));
    EXPECT_EQ(scene.args.data, line->vertexes.xyz.array);
    EXPECT_EQ(scene.args.connect, NdArray::from_values<std::int32_t>({0, 1}, {1, 2}));
    EXPECT_EQ(scene.args.width, line->line_style->width);
    EXPECT_TRUE(scene.queryable_in_3d);
    EXPECT_EQ(scene.host_dob, line.get());
    const auto& map = dynamic_cast<const RecordingVisual&>(*line->vs2d.at("map"));
    // A map visual gets X and Y only: (10, 0, 6) arrives as (10, 0).
    EXPECT_EQ(map.args.data, NdArray::from_values<double>({0, 0, 10, 0, 10, 5}, {3, 2}));
    EXPECT_FALSE(map.queryable_in_3d);
}

} // namespace
