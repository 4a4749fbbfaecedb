/*
 * Saves objects of each kind to database files, loads them back and compares them, and checks when
 * an array is written or skipped and how a property gets its colour scale. The make_ functions
 * build either a filled object to save or a bare one of the same name to load into, and
 * expect_same compares the two. Whether an array is skipped depends on which file the object was
 * last saved to or loaded from, so the order of the saves in a test matters, and the log messages
 * tell what was written. The scans over values are compared with plain loops on several thread
 * counts.
 */
#include "tavik/api/dataobject.h"

#include "host/dob_fixture.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{

using namespace tavik;
using tavik::api::dataobject::DataObject;
using tavik::api::dataobject::load_from_file;
using tavik::api::dataobject::save_to_object_file;
using tavik::api::dataobject::save_to_project;
using tavik::gocube::cube::Cube;
using tavik::gogsurf::surface::Gsurface;
using tavik::golabel::label::Label;
using tavik::goline::line::Line;
using tavik::gopoint::point::Point;
using tavik::gotsurf::surface::Tsurface;
using tavik::test::grid;
using tavik::utils::logger::CaptureSink;

// One filled object of every kind, with values that differ from each kind's defaults.
struct Kind
{
    const char* geometry_type;
    // With filled false the object has only its name. It must equal the name of the saved one,
    // since rows are stored under the object's name.
    std::function<std::unique_ptr<DataObject>(bool filled)> make;
};

std::unique_ptr<DataObject> make_point(bool filled)
{
    auto p = std::make_unique<Point>("pts");
    if (filled)
    {
        p->set_vertexes(grid(4, 3, 0.5));
        p->init_property({"X", "Y", "Z"}, grid(4, 3, 0.5));
        p->atom_style.symbol = "square";
        p->atom_style.face_color = {10, 20, 30};
        p->atom_style.opacity = 99;
    }
    return p;
}

std::unique_ptr<DataObject> make_line(bool filled)
{
    auto l = std::make_unique<Line>("ln");
    if (filled)
    {
        l->set_vertexes(grid(3, 3, 1));
        l->init_property({"X", "Y", "Z"}, grid(3, 3, 1));
        l->line_style->closed = true;
        l->set_connect(l->make_connect());
        l->line_style->width = 5;
    }
    return l;
}

std::unique_ptr<DataObject> make_tsurf(bool filled)
{
    auto t = std::make_unique<Tsurface>("ts");
    if (filled)
    {
        t->set_vertexes(grid(4, 3, 2));
        t->set_triangles(NdArray::from_values<std::int32_t>({0, 1, 2, 1, 2, 3}, {2, 3}));
        t->add_property("Z", NdArray::from_values<double>({2, 5, 8, 11}));
        t->surf_style.draw_edge = true;
        t->surf_style.edge_color = {0.25, 0.5, 0.75, 1};
    }
    return t;
}

std::unique_ptr<DataObject> make_gsurf(bool filled)
{
    auto g = std::make_unique<Gsurface>("gs");
    if (filled)
    {
        // The index describes 3 × 4 nodes, the shape of the grid and of the property set below.
        g->set_dict_sidx({10, 12, 1, 3, 20, 23, 1, 4});
        g->set_gridz(grid(3, 4, 100));
        g->add_property("Z", grid(3, 4, 100));
        g->current_property = "Z";
        g->surf_style.face_pure = true;
    }
    return g;
}

std::unique_ptr<DataObject> make_cube(bool filled)
{
    auto c = std::make_unique<Cube>("cb");
    if (filled)
    {
        c->dict_vidx = {1, 3, 1, 3, 5, 6, 1, 2, 0, 8, 4, 3};
        c->dict_vxyz = {1, 2, 0, 3, 4, 0, 5, 6, 0, 1, 2, 8};
        c->section_number = {2, 5, 4};
        // Eighteen values from -1 to 16, shaped as 3 inlines, 2 crosslines and 3 depths to agree
        // with the counts in dict_vidx.
        c->add_property("amp", grid(6, 3, -1).reshape({3, 2, 3}));
        c->current_property = "amp";
    }
    return c;
}

std::unique_ptr<DataObject> make_label(bool filled)
{
    auto l = std::make_unique<Label>("lb");
    if (filled)
    {
        l->set_vertexes(grid(2, 3, 7));
        l->set_labels(NdArray::from_texts({"IL = 1", "Origin"}));
        l->text_style.font_size = 20;
        l->text_style.angle = 45;
    }
    return l;
}

const Kind k_kinds[] = {{"Point", make_point},    {"Line", make_line}, {"Tsurface", make_tsurf},
                        {"Gsurface", make_gsurf}, {"Cube", make_cube}, {"Label", make_label}};

// Equal sizes and a lookup in b of each name in a together mean that both have the same names.
// Each side is read under its own prop_array_key. A failed ASSERT leaves only this function, so
// the caller still goes on with its own checks.
void expect_same_props(const DataObject& a, const DataObject& b)
{
    ASSERT_EQ(a.prop.size(), b.prop.size());
    for (const auto& [name, entry] : a.prop)
    {
        const PropEntry& other = b.prop.at(name);
        EXPECT_EQ(entry.array(a.prop_array_key), other.array(b.prop_array_key)) << name;
        EXPECT_EQ(entry.colorClip, other.colorClip) << name;
        EXPECT_EQ(entry.colorGradient, other.colorGradient) << name;
    }
    EXPECT_EQ(a.current_property, b.current_property);
}

// What each kind stores comes back.
void expect_same(const DataObject& a, const DataObject& b)
{
    ASSERT_EQ(a.geometry_type(), b.geometry_type());
    expect_same_props(a, b);
    // Each block runs only if a is of that kind. The assertion on geometry_type above comes first
    // so that the reference casts of b do not throw on a wrong kind.
    if (const auto* p = dynamic_cast<const Point*>(&a))
    {
        const auto& q = dynamic_cast<const Point&>(b);
        EXPECT_EQ(p->vertexes.xyz.array, q.vertexes.xyz.array);
        EXPECT_EQ(q.atom_style.symbol, p->atom_style.symbol);
        const auto& f = p->atom_style.face_color;
        // The colour comes back with the opacity as its fourth component: {10, 20, 30} and 99
        // become {10, 20, 30, 99}.
        EXPECT_EQ(q.atom_style.face_color,
                  (std::vector<double>{f[0], f[1], f[2], p->atom_style.opacity}));
    }
    if (const auto* l = dynamic_cast<const Line*>(&a))
    {
        const auto& m = dynamic_cast<const Line&>(b);
        EXPECT_EQ(l->vertexes.connect->array, m.vertexes.connect->array);
        // The literals here and below, such as width 5, font size 20 and angle 45, are those the
        // make_ functions set, so the two places must change together.
        EXPECT_EQ(m.line_style->width, 5);
    }
    if (const auto* t = dynamic_cast<const Tsurface*>(&a))
    {
        const auto& u = dynamic_cast<const Tsurface&>(b);
        EXPECT_EQ(t->vertexes.xyz.array, u.vertexes.xyz.array);
        EXPECT_EQ(t->triangles.ijk.array, u.triangles.ijk.array);
        EXPECT_EQ(u.surf_style.draw_edge, true);
        EXPECT_EQ(u.surf_style.edge_color, t->surf_style.edge_color);
    }
    if (const auto* g = dynamic_cast<const Gsurface*>(&a))
    {
        const auto& h = dynamic_cast<const Gsurface&>(b);
        EXPECT_EQ(h.dict_sidx, g->dict_sidx);
        EXPECT_EQ(h.gridz.array.array, g->gridz.array.array);
        EXPECT_EQ(h.surf_style.face_pure, true);
    }
    if (const auto* c = dynamic_cast<const Cube*>(&a))
    {
        const auto& d = dynamic_cast<const Cube&>(b);
        EXPECT_EQ(d.dict_vidx, c->dict_vidx);
        EXPECT_EQ(d.dict_vxyz, c->dict_vxyz);
        EXPECT_EQ(d.section_number, c->section_number);
    }
    if (const auto* l = dynamic_cast<const Label*>(&a))
    {
        const auto& m = dynamic_cast<const Label&>(b);
        EXPECT_EQ(m.vertexes.xyz.array, l->vertexes.xyz.array);
        EXPECT_EQ(m.vertexes.label->array, l->vertexes.label->array);
        EXPECT_EQ(m.text_style.font_size, 20);
        EXPECT_EQ(m.text_style.angle, 45);
    }
}

class DataObjectStoreTest : public tavik::test::StoreTest
{
};

TEST_F(DataObjectStoreTest, EveryKindRoundTripsThroughAProjectFile)
{
    for (const Kind& kind : k_kinds)
    {
        SCOPED_TRACE(kind.geometry_type);
        auto vault = open(std::string(kind.geometry_type) + ".db");
        auto saved = kind.make(true);
        save_to_project(*saved, vault);
        vault->connect->commit();
        // Committed and closed, so that the second store reads what is in the file and nothing
        // held by the first connection.
        vault->connect->close();

        auto reopened = open(std::string(kind.geometry_type) + ".db", false);
        EXPECT_EQ(reopened->load_geom(saved->name), kind.geometry_type);
        auto back = kind.make(false);
        load_from_file(*back, reopened, false);
        expect_same(*saved, *back);
        // Loading makes the reopened store the object's own.
        EXPECT_EQ(back->projvault(), reopened);
    }
}

TEST_F(DataObjectStoreTest, EveryKindRoundTripsThroughASingleObjectFile)
{
    for (const Kind& kind : k_kinds)
    {
        SCOPED_TRACE(kind.geometry_type);
        const std::string file = std::string(kind.geometry_type) + "-one.db";
        auto store = open(file, false);
        auto saved = kind.make(true);
        save_to_object_file(*saved, store);
        EXPECT_EQ(saved->projvault(), nullptr); // the object's own store is untouched
        // This store stays open, and the second connection to the file sees only what has been
        // committed.
        store->connect->commit();

        auto back = kind.make(false);
        load_from_file(*back, open(file, false), false);
        expect_same(*saved, *back);
        // Saving to an object file must leave exactly one object in it.
        EXPECT_EQ(store->load_geom_all().size(), 1U);
    }
}

TEST_F(DataObjectStoreTest, SavingIntoAnotherProjectFileWritesEveryBlock)
{
    auto a = open("a.db");
    auto b = open("b.db");
    auto line = make_line(true);
    save_to_project(*line, a);
    CaptureSink sink;
    save_to_project(*line, a); // the same file: unchanged blocks are skipped
    // The fifth message of a line's save is the one about its vertexes, so the index must follow
    // if the save logs more or less before it. The first save ran before the sink existed and is
    // not in the list.
    EXPECT_EQ(sink.texts()[4], "Skip saving vertex array");

    sink.clear();
    save_to_project(*line, b); // "save as": the stamps say nothing about b
    const auto texts = sink.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skip saving vertex array"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skip saving property array"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skip saving line connection"), 0);
    auto back = make_line(false);
    load_from_file(*back, b);
    expect_same(*line, *back);

    // Back in the first file the stamps no longer describe it either.
    sink.clear();
    save_to_project(*line, a);
    // File a already holds these same arrays, yet they are written again, because the last save
    // went to b.
    EXPECT_EQ(sink.texts()[4], "Saving vertex array");
}

TEST_F(DataObjectStoreTest, AFailedSaveAsLeavesNoBlockCountedAsSavedInTheFirstFile)
{
    auto a = open("a.db");
    auto b = open("b.db");
    Line line("ln");
    line.set_vertexes(grid(3, 3, 1));
    line.set_connect(line.make_connect());
    save_to_project(line, a);

    // Changed vertexes reach b, then the save fails at the missing connection flags.
    line.set_vertexes(grid(4, 3, 50));
    line.vertexes.connect.reset();
    EXPECT_ERROR(save_to_project(line, b), KeyError, "connect");

    line.set_connect(line.make_connect());
    save_to_project(line, a);
    Line back("ln");
    load_from_file(back, a);
    // File a still held the three old vertexes. Had the broken save to b left the new ones counted
    // as saved, the save to a would have skipped them, and three rows would come back in place of
    // four.
    EXPECT_EQ(back.vertexes.xyz.array, grid(4, 3, 50));
}

TEST_F(DataObjectStoreTest, AnObjectLoadedFromItsOwnFileIsWrittenWholeIntoTheProject)
{
    auto one = open("one.db", false);
    save_to_object_file(*make_gsurf(true), one);
    auto gsurf = make_gsurf(false);
    load_from_file(*gsurf, one, false); // its arrays count as saved, but into one.db

    auto project = open("p.db");
    // If the arrays were skipped here as already saved, the project would lack them and the
    // comparison below would fail.
    save_to_project(*gsurf, project);
    auto back = make_gsurf(false);
    load_from_file(*back, project);
    expect_same(*gsurf, *back);

    // Loaded from the project as saved, a project save there skips them.
    auto again = make_gsurf(false);
    load_from_file(*again, project, false);
    CaptureSink sink;
    save_to_project(*again, project);
    const auto texts = sink.texts();
    // The surface has one grid and one property, hence one message of each sort.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skip saving gsurface gridz"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skip saving property array"), 1);
}

TEST_F(DataObjectStoreTest, NewPropertiesGetAColourScaleOverTheirFiniteValues)
{
    Point p("p");
    // The NaN takes no part: the scale runs from -1 to 7, with a tick at each end.
    p.add_property("v", NdArray::from_values<double>({3, std::nan(""), -1, 7}));
    const PropEntry& e = p.prop.at("v");
    EXPECT_EQ(e.colorClip, (std::array<double, 2>{-1, 7}));
    ASSERT_EQ(e.colorGradient.ticks.size(), 2U);
    EXPECT_EQ(e.colorGradient.ticks[1].value, 7);
    EXPECT_TRUE(e.arrayLST < e.arrayLMT);

    // A constant property has one tick, so that it can be stored.
    p.add_property("c", NdArray::from_values<double>({2, 2}), false);
    EXPECT_EQ(p.prop.at("c").colorGradient.ticks.size(), 1U);
    // Passing false to add_property leaves arrayLMT no higher than arrayLST, while the default
    // left it higher for "v".
    EXPECT_FALSE(p.prop.at("c").arrayLMT > p.prop.at("c").arrayLST);
    auto vault = open("p.db");
    EXPECT_NO_THROW(p.save_to_sqlite(vault));
}

// A scale made from equal values (a new property's) follows the values once they differ, also
// after a save and a reopen; a scale the user set, or one made from values that differ, stays.
TEST_F(DataObjectStoreTest, AScaleOfEqualValuesFollowsThemAndTheUsersScaleStays)
{
    auto saved = make_point(true);
    const NdArray zeros = NdArray::from_values<double>({0, 0, 0, 0});
    // Separate copies, so that the two properties cannot share one array.
    saved->add_property("new", zeros.copy());
    saved->add_property("set", zeros.copy());
    api::dataobject::set_user_clip(saved->prop.at("set"), 5, 6);
    // A copy of the entry to compare with after the reload. X holds 0.5, 3.5, 6.5 and 9.5, so its
    // scale was made from values that differ.
    const PropEntry x_before = saved->prop.at("X");
    auto vault = open("p.db");
    save_to_project(*saved, vault);
    vault->connect->commit();
    vault->connect->close();

    auto back = make_point(false);
    load_from_file(*back, open("p.db", false), false);
    for (const char* name : {"new", "set", "X"})
    {
        // All three get the same values, so a difference in the outcome can only come from how
        // their scales were made.
        back->prop.at(name).set_array("array1d", NdArray::from_values<double>({1, 4, 2, 3}));
    }
    EXPECT_TRUE(back->follow_values("new"));
    EXPECT_FALSE(back->follow_values("set"));
    EXPECT_FALSE(back->follow_values("X"));
    EXPECT_FALSE(back->follow_values("no such property"));
    const auto ticks = [&](const char* name)
    {
        return back->prop.at(name).colorGradient.ticks;
    };
    using Ticks = std::vector<ColorTick>;
    EXPECT_EQ(back->prop.at("new").colorClip, (std::array<double, 2>{1, 4}));
    EXPECT_EQ(ticks("new"), (Ticks{{1, {0, 0, 255, 255}}, {4, {255, 0, 0, 255}}}));
    EXPECT_EQ(back->prop.at("set").colorClip, (std::array<double, 2>{5, 6}));
    // A property of equal values starts with one tick, yet the user's clip of 5 to 6 gives it two,
    // blue at 5 and red at 6.
    EXPECT_EQ(ticks("set"), (Ticks{{5, {0, 0, 255, 255}}, {6, {255, 0, 0, 255}}}));
    EXPECT_EQ(back->prop.at("X").colorClip, x_before.colorClip);
    EXPECT_EQ(back->prop.at("X").colorGradient, x_before.colorGradient);

    // Once the values spread, the scale is theirs and stays like any other.
    back->prop.at("new").set_array("array1d", NdArray::from_values<double>({10, 40, 20, 30}));
    EXPECT_FALSE(back->follow_values("new"));
    EXPECT_EQ(back->prop.at("new").colorClip, (std::array<double, 2>{1, 4}));

    // The user's clip carries the gradient's ticks along in their proportions.
    PropEntry& x = back->prop.at("X");
    x.colorGradient.ticks = {{0, {0, 0, 255, 255}}, {1, {0, 255, 0, 255}}, {4, {255, 0, 0, 255}}};
    // The ticks 0, 1 and 4 are spread over 10 to 18: the middle one sits a quarter of the way
    // along, at 10 + 8 / 4 = 12.
    api::dataobject::set_user_clip(x, 10, 18);
    EXPECT_EQ(x.colorClip, (std::array<double, 2>{10, 18}));
    EXPECT_EQ(ticks("X"),
              (Ticks{{10, {0, 0, 255, 255}}, {12, {0, 255, 0, 255}}, {18, {255, 0, 0, 255}}}));
}

// The colour scale and the percentile clip as one thread took them value after value: the
// results every thread count must give, down to the sign of a zero.
std::array<double, 2> scale_one_by_one(const NdArray& a)
{
    // Both start beyond all finite values, so the first one found replaces them, and lo > hi at
    // the end means that there was none.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (std::int64_t i = 0; i < a.size(); ++i)
    {
        const double v = a.value_at(i);
        if (std::isfinite(v))
        {
            // std::min and std::max return their first argument when the two are equal, and -0
            // equals +0, so the first zero met keeps its sign.
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return lo > hi ? std::array<double, 2>{0, 0} : std::array<double, 2>{lo, hi};
}

std::optional<std::array<double, 2>> percentile_one_by_one(const NdArray& a)
{
    // The division is a whole-number one: below 2,000,000 elements the stride is 1 and each
    // element is looked at, from there on every second, and so on.
    const std::int64_t stride = std::max<std::int64_t>(1, a.size() / 1'000'000);
    std::vector<double> v;
    for (std::int64_t i = 0; i < a.size(); i += stride)
    {
        if (const double x = a.value_at(i); std::isfinite(x))
        {
            v.push_back(x);
        }
    }
    if (v.empty())
    {
        return std::nullopt;
    }
    const auto at = [&v](double q)
    {
        // The rank is cut to a whole number: of 300,001 finite values, 0.01 picks index 3000 and
        // 0.99 index 297,000.
        const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
        return v[k];
    };
    // nth_element rearranges v, so the low rank is always taken first. Among zeros of either sign,
    // the one that ends up at a rank can depend on that order.
    const double lo = at(0.01);
    return std::array<double, 2>{lo, at(0.99)};
}

bool same_bits(const std::array<double, 2>& a, const std::array<double, 2>& b)
{
    // Comparing with == would accept -0 for +0; comparing the bytes does not.
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// Large enough for many tasks; the lengths are no multiple of the scan's vector width.
NdArray values_case(int which, std::size_t shift = 0)
{
    constexpr std::int64_t n = 300'001;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v(n);
    for (std::int64_t i = 0; i < n; ++i)
    {
        // The product wraps modulo 2^64, and its top 20 bits give multiples of 1/1024 from -300 to
        // just below 724, scattered but the same on each run. float32 holds these exactly, so the
        // float32 cases lose nothing by the conversion.
        const std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL;
        v[static_cast<std::size_t>(i)] = static_cast<double>(h >> 44) / 1024.0 - 300.0;
    }
    switch (which)
    {
    case 0: // NaN and both infinities beyond every finite value
        for (std::int64_t i = 0; i < n; i += 977)
        {
            // 977 leaves the remainder 2 when divided by 3, so the places take NaN, -inf and inf
            // in turn.
            v[static_cast<std::size_t>(i)] = i % 3 == 0 ? nan : i % 3 == 1 ? inf : -inf;
        }
        break;
    case 1: // zeros the lowest value: -0 first, +0 on the next places and in later tasks
        for (double& x : v)
        {
            // Lifts all values to 1 or more, so that the zeros set below are the lowest.
            x = std::abs(x) + 1;
        }
        // A scan from front to back keeps this -0. One that joined its tasks or vector lanes in
        // another order could return a +0 from a later place.
        v[200'000 + shift] = -0.0;
        std::fill_n(v.begin() + 200'001 + static_cast<std::ptrdiff_t>(shift), 40, 0.0);
        v[280'000] = 0.0;
        break;
    case 2: // zeros the highest value: -0 first; a quarter of the values zero of either sign
        for (std::size_t i = 0; i < v.size(); ++i)
        {
            v[i] = -std::abs(v[i]);
        }
        // 70,001 leaves 1 when divided by 8, so the first zero set is -0 and the signs then
        // alternate. These 57,500 zeros fill the top ranks, so the 99th percentile at index
        // 297,000 is itself a zero, whose sign is compared too.
        for (std::size_t i = 70'001; i < v.size(); i += 4)
        {
            v[i] = i % 8 == 1 ? -0.0 : 0.0;
        }
        break;
    case 3: // nothing finite
        // With no finite value the scale is {0, 0} and there is no clip at all.
        std::fill(v.begin(), v.end(), nan);
        v[5] = inf;
        break;
    default: // values that repeat in step with the percentile's sample stride
        for (std::size_t i = 0; i < v.size(); ++i)
        {
            v[i] = static_cast<double>(i % 1024);
        }
    }
    return NdArray::from_values(v);
}

TEST(DataObjectTest, ColourScalesAndClipsAreTheOneThreadScansOnEveryThreadCount)
{
    std::vector<std::pair<std::string, NdArray>> cases;
    for (int which = 0; which < 5; ++which)
    {
        // The first zero at every place of a vector of the scan.
        for (std::size_t shift = 0; shift < (which == 1 ? 16 : 1); ++shift)
        {
            const NdArray a = values_case(which, shift);
            const std::string name = "case " + std::to_string(which) + "." + std::to_string(shift);
            cases.emplace_back("float64 " + name, a);
            cases.emplace_back("float32 " + name, a.astype(DType::float32));
        }
    }
    std::vector<std::int64_t> ints(300'001);
    for (std::size_t i = 0; i < ints.size(); ++i)
    {
        ints[i] = static_cast<std::int64_t>(i * 2654435761U % 1000003) - 500000;
    }
    // A double cannot hold 2^63 - 1 exactly and rounds it to 2^63, which the scale has to report
    // as its upper end.
    ints[254'321] = std::numeric_limits<std::int64_t>::max();
    cases.emplace_back("int64", NdArray::from_values(ints));
    // The maximum does not fit int32, so it is taken out before the conversion.
    ints[254'321] = 0;
    cases.emplace_back("int32", NdArray::from_values(ints).astype(DType::int32));
    cases.emplace_back("empty", NdArray::zeros(DType::float32, {0}));
    for (const auto& [name, a] : cases)
    {
        const std::array<double, 2> want_scale = scale_one_by_one(a);
        const auto want_clip = percentile_one_by_one(a);
        for (const int threads : {1, 3, 16})
        {
            SCOPED_TRACE(name + " on " + std::to_string(threads) + " threads");
            // The arena caps the number of threads that work inside execute, so the same scan runs
            // alone and then split among up to 3 and 16 threads.
            tbb::task_arena arena(threads);
            Point p("p");
            arena.execute(
                [&]
                {
                    p.add_property("v", a);
                });
            EXPECT_TRUE(same_bits(p.prop.at("v").colorClip, want_scale));
            std::optional<std::array<double, 2>> clip;
            arena.execute(
                [&]
                {
                    clip = Cube::percentile_clip(a);
                });
            // An ASSERT, because both values are read next and must exist together.
            ASSERT_EQ(clip.has_value(), want_clip.has_value());
            if (want_clip)
            {
                EXPECT_TRUE(same_bits(*clip, *want_clip));
            }
        }
    }
}

// Each refused call breaks one rule: vertexes and grid by their shape, two names for three
// columns, triangles of the right shape but as reals, and labels given as numbers in place of
// texts.
TEST(DataObjectTest, ShapesOfArraysAreChecked)
{
    Point p("p");
    EXPECT_EQ(p.n_vertexes(), 0);
    EXPECT_THROW(p.set_vertexes(NdArray::zeros(DType::float64, {3, 2})), ValueError);
    EXPECT_THROW(p.init_property({"X", "Y"}, NdArray::zeros(DType::float64, {3, 3})), ValueError);
    Tsurface t("t");
    EXPECT_THROW(t.set_triangles(NdArray::zeros(DType::float64, {1, 3})), ValueError);
    Label l("l");
    EXPECT_THROW(l.set_labels(NdArray::from_values<double>({1})), ValueError);
    Gsurface g("g");
    EXPECT_THROW(g.set_gridz(NdArray::zeros(DType::float64, {4})), ValueError);
}

} // namespace
