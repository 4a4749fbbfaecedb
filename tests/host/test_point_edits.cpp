// Point-set edits, exports and factories; object transforms; property copy; target lines.
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/new.h"
#include "tavik/gopoint/new/new.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/utils/objedit.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

using namespace tavik;
using gopoint::point::Point;
using ::testing::ElementsAre;
namespace pnew = gopoint::new_::new_;
namespace lnew = goline::new_::new_;

// Builds an n by 3 array from a flat list. The row count comes from an integer division, so v must
// hold whole x, y, z triples.
NdArray xyz(const std::vector<double>& v)
{
    return NdArray::from_values(v, {static_cast<std::int64_t>(v.size() / 3), 3});
}

// Flattens any numeric array to doubles in row order, so integer arrays such as flags and segments
// compare with the same matchers. The returned vector is a copy that outlives the array.
std::vector<double> values(const NdArray& a)
{
    const NdArray d = a.astype(DType::float64);
    const auto v = d.values<const double>();
    return {v.begin(), v.end()};
}

// Reads a property through the object's own prop_array_key, so the same helper serves every kind
// of object.
std::vector<double> prop(const api::dataobject::DataObject& dob, const std::string& name)
{
    return values(dob.prop.at(name).array(dob.prop_array_key));
}

/// Four points (0,0,-1) (1,0,-2) (2,0,-3) (3,0,-4) with X, Y, Z and "amp" 10, 20, 30, 40.
std::shared_ptr<Point> four()
{
    // The survey type is spelled out because it cannot be deduced from nullptr. Plain xyz
    // coordinates need no survey.
    auto p = pnew::from_coordinate<gosurvey::survey::Survey>(
        "P", xyz({0, 0, -1, 1, 0, -2, 2, 0, -3, 3, 0, -4}), pnew::CoordinateKind::xyz, nullptr);
    p->add_property("amp", NdArray::from_values<double>({10, 20, 30, 40}));
    return p;
}

std::shared_ptr<gosurvey::survey::Survey> survey()
{
    // Inlines 100 to 150 northwards every 25 m, crosslines 200 to 300 eastwards every 25 m.
    auto s = std::make_shared<gosurvey::survey::Survey>("S");
    // Three corners, each as inline, crossline, x, y. From the first to the second, 100 crosslines
    // cover 2500 m; from the first to the third, 50 inlines cover 1250 m, which is 25 m each way.
    s->set_geometry({100, 200, 1000.0, 2000.0, 100, 300, 3500.0, 2000.0, 150, 200, 1000.0, 3250.0});
    s->initialize();
    return s;
}

TEST(PointEdits, ClipCropAndMoveKeepEveryPropertyInStep)
{
    auto p = four();
    // Both ends of the range are kept, so 20 and 30 survive.
    p->clip_by_prop_range("amp", 20, 30);
    EXPECT_THAT(prop(*p, "amp"), ElementsAre(20, 30));
    EXPECT_THAT(prop(*p, "X"), ElementsAre(1, 2));
    EXPECT_EQ(p->n_vertexes(), 2);

    p = four();
    // A polygon at another depth crops by its outline in map view.
    p->fenceclip(NdArray::from_values<double>({0.5, -1, 2.5, -1, 2.5, 1, 0.5, 1}, {4, 2}));
    EXPECT_THAT(prop(*p, "amp"), ElementsAre(20, 30));
    // Two corners enclose no area and are refused.
    EXPECT_THROW(p->fenceclip(NdArray::zeros(DType::float64, {2, 2})), ValueError);

    // The order matters: depth -2 moves to -1.5 and then flips to 1.5, whereas flipping first
    // would give 2.5.
    p->translate_xyz(10, 1, 0.5);
    p->flip_depth();
    EXPECT_THAT(values(p->vertexes.xyz.array), ElementsAre(11, 1, 1.5, 12, 1, 2.5));
    EXPECT_THAT(prop(*p, "Z"), ElementsAre(1.5, 2.5)); // the coordinate properties follow
    EXPECT_THAT(prop(*p, "X"), ElementsAre(11, 12));

    // A property that has not one value per vertex stops an edit before it changes anything.
    p->prop["bad"].array1d = NdArray::from_values<double>({1});
    EXPECT_THROW(p->clip_by_prop_range("amp", 0, 100), ValueError);
    EXPECT_EQ(p->n_vertexes(), 2);
    // The misfit property is still there, yet the error is about the missing name.
    EXPECT_THROW(p->clip_by_prop_range("none", 0, 1), KeyError);
}

// A line clipped or cropped through the point forms once kept the connection flags and segments
// of its old vertexes: drawing it failed and the save stored them.
TEST(PointEdits, AClippedLineKeepsOnlyTheSegmentsBetweenKeptNeighbours)
{
    auto line = lnew::from_point(*four(), "L", true); // 0-1-2-3-0, the first vertex repeated
    // Five values, because closing the line repeated the first vertex and the property must match
    // the vertex count.
    line->prop["amp"].array1d = NdArray::from_values<double>({10, 20, 30, 40, 10});
    line->clip_by_prop_range("amp", 15, 45); // keeps old vertexes 1, 2, 3
    EXPECT_EQ(line->n_vertexes(), 3);
    // A flag of 1 joins a vertex to the next one, and the last vertex has 0. Segments use the new
    // numbering: old 1-2 and 2-3 become 0-1 and 1-2, and the closing piece 3-0 goes with its end
    // vertex.
    EXPECT_THAT(values(line->vertexes.connect->array), ElementsAre(1, 1, 0));
    EXPECT_THAT(values(line->vertexes.segment->array), ElementsAre(0, 1, 1, 2));
    EXPECT_THAT(values(line->make_segment()), ElementsAre(0, 1, 1, 2));

    line = lnew::from_point(*four(), "L", false);
    // Only the vertex at x = 0 lies inside this outline. A single vertex must give an empty
    // segment array, not a segment with an end that is gone.
    line->fenceclip(NdArray::from_values<double>({-0.5, -1, 0.5, -1, 0.5, 1, -0.5, 1}, {4, 2}));
    EXPECT_EQ(line->n_vertexes(), 1);
    EXPECT_THAT(values(line->vertexes.connect->array), ElementsAre(0));
    EXPECT_EQ(line->make_segment().rows(), 0);
    EXPECT_EQ(line->vertexes.segment->array.rows(), 0);
}

TEST(PointEdits, WriteAsciiReplacesTheFileInOneStep)
{
    test::TempDir dir;
    const std::string fn = (dir / "p.txt").string();
    auto p = four();
    // The numbers set the decimals per column: 1 writes X as 0.0 and 0 writes amp as 10. The last
    // two arguments are the separator and the header line.
    p->write_ascii(fn, {"X", "Z", "amp"}, {1, -1, 0}, ",", true);
    std::ifstream in(fn);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "X,Z,amp\n0.0,-1,10\n1.0,-2,20\n2.0,-3,30\n3.0,-4,40\n");
    // An unknown column, a decimals list of the wrong length and a missing directory each fail in
    // turn. Afterwards the earlier file must read the same and no ".partial" file may remain
    // beside it.
    EXPECT_THROW(p->write_ascii(fn, {"X", "none"}, {1, 1}), KeyError);
    EXPECT_THROW(p->write_ascii(fn, {"X"}, {1, 1}), ValueError);
    EXPECT_THROW(p->write_ascii((dir / "no" / "p.txt").string(), {"X"}, {1}), OSError);
    std::ifstream again(fn);
    std::stringstream kept;
    kept << again.rdbuf();
    EXPECT_EQ(kept.str(), text.str());
    EXPECT_FALSE(std::filesystem::exists(fn + ".partial"));

    p->set_xplot_prop("amp", "amp");
    EXPECT_THROW(p->set_xplot_prop("amp", "none"), KeyError);
    // The x and y arrays of a plot must have the same length.
    EXPECT_THROW(
        p->pg2d->setData(NdArray::zeros(DType::float64, {2}), NdArray::zeros(DType::float64, {3})),
        ValueError);
}

TEST(PointFactories, NewSetsOwnTheirArrays)
{
    NdArray source = xyz({1, 2, 3, 4, 5, 6});
    auto p = pnew::from_data_array(source, "copy");
    // Writing to the source after the call shows whether the set took a copy: it must still read
    // 1.
    source.values<double>()[0] = 99;
    EXPECT_EQ(p->vertexes.xyz.array.value_at(0), 1);
    EXPECT_TRUE(p->prop.empty());
    // One name per column turns the columns into properties too, so "b" is the second column;
    // without names, as above, there are none.
    auto named =
        pnew::from_data_array(xyz({1, 2, 3}), std::vector<std::string>{"a", "b", "c"}, "named");
    EXPECT_THAT(prop(*named, "b"), ElementsAre(2));

    auto src = four();
    auto sub = pnew::subset_from_prop_range(*src, "amp", 15, 35);
    EXPECT_THAT(prop(*sub, "amp"), ElementsAre(20, 30));
    // Writes straight into the subset's storage; if that were shared, the source's values would
    // change as well.
    sub->prop["amp"].array1d->values<double>()[0] = -1;
    EXPECT_THAT(prop(*src, "amp"), ElementsAre(10, 20, 30, 40));
    src->prop["bad"].array1d = NdArray::from_values<double>({1, 2});
    EXPECT_THROW(pnew::subset_from_prop_range(*src, "amp", 0, 100), ValueError);

    // The arguments are the count, a low and high limit each for x, y and z, and the seed. The
    // same seed must reproduce the same points. Equal limits are legal and pin z to -5, while a
    // low limit above the high one throws further down.
    auto a = pnew::from_random_numbers("r", 50, 0, 1, 10, 20, -5, -5, 3);
    auto b = pnew::from_random_numbers("r", 50, 0, 1, 10, 20, -5, -5, 3);
    EXPECT_TRUE(a->vertexes.xyz.array == b->vertexes.xyz.array);
    for (std::int64_t i = 0; i < 50; ++i)
    {
        // Vertexes are stored row by row, so 3 * i + 1 is the y and 3 * i + 2 the z of point i.
        EXPECT_GE(a->vertexes.xyz.array.value_at(3 * i + 1), 10);
        EXPECT_EQ(a->vertexes.xyz.array.value_at(3 * i + 2), -5);
    }
    EXPECT_THROW(pnew::from_random_numbers("r", 5, 1, 0, 0, 1, 0, 1), ValueError);

    const auto s = survey();
    // Columns are inline, crossline and z. For 150, 300 the survey gives x = 1000 + 100 * 25 =
    // 3500 and y = 2000 + 50 * 25 = 3250, and z passes through unchanged. Without a survey there
    // is nothing to convert with, so the next call throws.
    auto ln = pnew::from_coordinate("ln", xyz({100, 200, 7, 150, 300, 8}),
                                    pnew::CoordinateKind::ilxlz, s);
    EXPECT_THAT(values(ln->vertexes.xyz.array), ElementsAre(1000, 2000, 7, 3500, 3250, 8));
    EXPECT_THROW(pnew::from_coordinate<gosurvey::survey::Survey>(
                     "ln", xyz({1, 2, 3}), pnew::CoordinateKind::ilxlz, nullptr),
                 ValueError);
}

TEST(LineFactories, FromPointsAndCoordinates)
{
    auto src = four();
    auto open = lnew::from_point(*src, "L", false);
    EXPECT_EQ(open->n_vertexes(), 4);
    // Four vertexes in an open line make three segments, with none from the last back to the
    // first.
    EXPECT_THAT(values(open->make_segment()), ElementsAre(0, 1, 1, 2, 2, 3));
    auto closed = lnew::from_point(*src, "C", true);
    EXPECT_EQ(closed->n_vertexes(), 5); // first vertex appended
    // Properties grow with the vertexes: the first value is repeated at the end so that counts
    // agree, and the source set stays at four.
    EXPECT_THAT(prop(*closed, "amp"), ElementsAre(10, 20, 30, 40, 10));
    EXPECT_THAT(prop(*src, "amp"), ElementsAre(10, 20, 30, 40));

    auto line = lnew::from_coordinate("K", xyz({100, 200, 1, 100, 300, 2}),
                                      pnew::CoordinateKind::ilxlz, survey());
    EXPECT_THAT(prop(*line, "X"), ElementsAre(1000, 3500));
    EXPECT_EQ(line->geometry_type(), "Line");
}

TEST(ObjectTransforms, GsurfAndCube)
{
    gogsurf::surface::Gsurface g("G");
    // First, last, step and count, for inlines and then for crosslines: inlines 10 and 12,
    // crosslines 20 and 23. The counts must match the 2 by 2 grid.
    g.set_dict_sidx({10, 12, 2, 2, 20, 23, 3, 2});
    g.set_gridz(NdArray::from_values<double>({1, 2, 3, 4}, {2, 2}));
    g.flip_gridz();
    g.translate_xyz(0, 0, 1);
    // Each value is negated and then raised by 1, so 4 becomes -3.
    EXPECT_THAT(values(g.gridz.array.array), ElementsAre(0, -1, -2, -3));
    // A grid surface moves only in depth; any x shift is refused.
    EXPECT_THROW(g.translate_xyz(1, 0, 0), ValueError);
    // Rows are inline and crossline pairs with the crossline running fastest.
    EXPECT_THAT(values(g.calc_line_numbers()), ElementsAre(10, 20, 10, 23, 12, 20, 12, 23));

    gocube::cube::Cube c("C");
    c.dict_vxyz.AXIS_DPZ = 100;
    c.translate_xyz(1, 2, 3);
    c.flip_depth();
    // 100 + 3 = 103, which the flip turns into -103; the y entry is left alone by the flip.
    EXPECT_EQ(c.dict_vxyz.AXIS_DPZ, -103);
    EXPECT_EQ(c.dict_vxyz.AXIS_ILY, 2);
}

TEST(ObjectTransforms, NeverChangeAnArrayAnotherObjectShares)
{
    // Copies of an NdArray share storage: a move or flip must write a new array, whichever kind
    // moves and whatever the element type already is.
    const NdArray shared = xyz({1, 2, 3, 4, 5, 6});
    // The shared array is already float64, so astype(float64) would hand back the same storage. An
    // edit writing into that result would alter every other holder.
    Point p("P");
    p.set_vertexes(shared);
    p.translate_xyz(10, 10, 10);
    p.flip_depth();
    golabel::label::Label l("L");
    l.set_vertexes(shared);
    l.translate_xyz(1, 1, 1);
    gotsurf::surface::Tsurface t("T");
    t.set_vertexes(shared);
    t.flip_depth();
    gogsurf::surface::Gsurface g("G");
    const NdArray grid = NdArray::from_values<double>({1, 2, 3, 4}, {2, 2});
    g.set_dict_sidx({10, 12, 2, 2, 20, 23, 3, 2});
    g.set_gridz(grid);
    g.flip_gridz();
    g.translate_xyz(0, 0, 1);

    // Checked once after all edits, so a write in place by any of the objects shows here.
    EXPECT_THAT(values(shared), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_THAT(values(grid), ElementsAre(1, 2, 3, 4));
    // Depth 3 moves to 13 and then flips to -13.
    EXPECT_THAT(values(p.vertexes.xyz.array), ElementsAre(11, 12, -13, 14, 15, -16));
    EXPECT_THAT(values(t.vertexes.xyz.array), ElementsAre(1, 2, -3, 4, 5, -6));
}

TEST(PropertyCopy, OwnArrayAndTheDestinationsLayout)
{
    auto p = four();
    p->prop["amp"].colorClip = {1, 2};
    utils::objedit::copy_property(*p, "amp", *p, "amp2");
    // Besides the values, display settings such as colorClip come along. The copy has its own
    // storage, so the write below must not reach "amp".
    EXPECT_THAT(prop(*p, "amp2"), ElementsAre(10, 20, 30, 40));
    EXPECT_EQ(p->prop.at("amp2").colorClip, (std::array<double, 2>{1, 2}));
    p->prop["amp2"].array1d->values<double>()[0] = 0;
    EXPECT_EQ(prop(*p, "amp")[0], 10);

    auto other = pnew::from_data_array(xyz({0, 0, 0}), "one");
    // Four values do not fit a set with one vertex, and the refused copy must not leave an empty
    // property entry behind.
    EXPECT_THROW(utils::objedit::copy_property(*p, "amp", *other, "a"), ValueError);
    EXPECT_FALSE(other->prop.contains("a"));
    golabel::label::Label label("lab");
    EXPECT_THROW(utils::objedit::copy_property(label, "amp", *p, "a"), NotImplementedError);
    EXPECT_THROW(utils::objedit::copy_property(*p, "none", *p, "a"), KeyError);
}

TEST(TargetLines, VertexesAndUpdateInPlace)
{
    // Each row is an inline and crossline pair.
    const NdArray points = NdArray::from_values<double>({100, 200, 150, 300, 100, 300}, {3, 2});
    EXPECT_THROW(utils::objedit::target_line_xyz(points, nullptr), ValueError);
    const NdArray v = utils::objedit::target_line_xyz(points, survey());
    // The survey turns the pairs into x and y, and depth is set to 0: 100, 300 becomes 3500, 2000,
    // 0.
    EXPECT_THAT(values(v), ElementsAre(1000, 2000, 0, 3500, 3250, 0, 3500, 2000, 0));

    // The line starts with two vertexes and is given three, so coordinate properties and segments
    // have to be rebuilt along with the vertexes.
    auto line = lnew::line_at("TARGET_LINES", xyz({0, 0, 0, 1, 1, 0}));
    utils::objedit::update_target_line(*line, v);
    EXPECT_THAT(prop(*line, "Y"), ElementsAre(2000, 3250, 2000));
    EXPECT_THAT(values(line->make_segment()), ElementsAre(0, 1, 1, 2));
    // With the style set to closed, the update appends the first vertex again: three points give
    // four vertexes, and X ends where it began.
    line->line_style->closed = true;
    utils::objedit::update_target_line(*line, v);
    EXPECT_EQ(line->n_vertexes(), 4);
    EXPECT_THAT(prop(*line, "X"), ElementsAre(1000, 3500, 3500, 1000));

    auto p = four();
    // Only lines can be updated this way; a point set is refused before any vertex changes.
    EXPECT_THROW(utils::objedit::update_target_line(*p, v), ValueError);
    EXPECT_EQ(p->n_vertexes(), 4);
}

} // namespace
