// The project store's properties, current property, styles, configuration and viewer state.
#include "projvault_fixture.h"

#include "tavik/core/error.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavik;
using namespace tavik::test;
using namespace tavik::utils::projvault;
namespace plotting = tavik::utils::plotting;

namespace
{

// Sets the array, clip and gradient and leaves the stamps at their defaults; a test that depends
// on the stamps has to set them itself.
PropEntry entry(NdArray array, std::array<double, 2> clip, std::string mode,
                std::vector<ColorTick> ticks)
{
    PropEntry e;
    e.array1d = std::move(array);
    e.colorClip = clip;
    e.colorGradient = {std::move(mode), std::move(ticks)};
    return e;
}

// The fixture's grid has n rows and one column, while a property array here is flat, hence the
// reshape to a single dimension of n.
NdArray values_1d(std::int64_t n, float start = 0.0F)
{
    return float_grid(n, 1, start).reshape({n});
}

} // namespace

// ---- Properties ----

TEST_F(ProjectTest, PropertiesAreWrittenInNameOrderAndReadBack)
{
    // Lowers the chunk limit for as long as the object lives, so it needs a name: a temporary
    // would be gone at the end of the statement. With it, the ten values of "a" are spread over
    // more than two rows and have to be joined again on loading.
    const ChunkLimit limit(16);
    PropMap prop;
    // "b" is put in before "a", so a save that followed the order of insertion would fail the
    // comparison of the log below.
    prop["b"] = entry(values_1d(3), {-1, 1}, "linear", {});
    prop["a"] = entry(values_1d(10, 5), {0.5, 2.0}, "m",
                      {{0.0, {0, 0, 255, 255}}, {1.0, {255, 0, 0, 255}}});
    store_.save_props("obj", prop, "array1d", false, true);
    std::vector<std::string> saved;
    for (const std::string& line : log())
    {
        // Searching backwards from position 0 can only match at the start, so this tests for the
        // prefix "Saving". Other lines that the save may log are left out of the comparison.
        if (line.rfind("Saving", 0) == 0)
        {
            saved.push_back(line);
        }
    }
    EXPECT_EQ(saved,
              (std::vector<std::string>{
                  "Saving property: a", "Saving property clip", "Saving property color gradient",
                  "Saving property array", "Saving property: b", "Saving property clip",
                  "Saving property color gradient", "Saving property array"}));
    EXPECT_GT(count("property_arrays WHERE prop_name = 'a'"), 2);

    sink_.clear();
    const std::vector<PropPack> packs = store_.load_props("obj");
    ASSERT_EQ(packs.size(), 2U);
    // The order in which properties are loaded is left open: "a" is looked up by its name, and the
    // expected log follows whatever order came back.
    const PropPack& a = packs[0].name == "a" ? packs[0] : packs[1];
    EXPECT_TRUE(a.array == *prop["a"].array1d);
    EXPECT_EQ(a.clip, (std::array<double, 2>{0.5, 2.0}));
    EXPECT_EQ(a.gradient, prop["a"].colorGradient);
    EXPECT_EQ(log(), (std::vector<std::string>{"Loading property: " + packs[0].name,
                                               "Loading property: " + packs[1].name}));
    // An object without properties gives an empty list and no error, unlike the loads of single
    // records, which throw.
    EXPECT_TRUE(store_.load_props("other").empty());
}

// Takes one stored array through the combinations of the last two flags. Its stored length tells
// which save wrote it: 4 at first, still 4 after a skipped save, then 2, while 7 never arrives.
TEST_F(ProjectTest, PropertyArrayFollowsTheFlagsAndStamps)
{
    PropMap prop;
    prop["p"] = entry(values_1d(4), {0, 1}, "m", {});
    PropEntry& e = prop["p"];
    e.arrayLST = e.arrayLMT; // equal stamps: changed
    // Taken before the save, so a stamp that is not older shows that this call has set it.
    const Stamp before = now();
    store_.save_props("o", prop, "array1d", true, false);
    EXPECT_EQ(log().back(), "Saving property array");
    EXPECT_GE(e.arrayLST, before);

    // Unchanged since: the array is skipped, clip and ticks are written again.
    const Stamp lst = e.arrayLST;
    // The array is exchanged without touching arrayLMT, so by its stamps the entry is unchanged.
    // The save skips it, and the table keeps four values while the map holds two.
    e.array1d = values_1d(2);
    e.colorClip = {3, 4};
    sink_.clear();
    store_.save_props("o", prop, "array1d", true, false);
    EXPECT_EQ(log().back(), "Skip saving property array");
    EXPECT_EQ(e.arrayLST, lst);
    EXPECT_EQ(store_.load_props("o").at(0).array.shape(), (Shape{4}));
    EXPECT_EQ(store_.load_props("o").at(0).clip, (std::array<double, 2>{3, 4}));

    // A single-object save writes every time and leaves the stamps.
    store_.save_props("o", prop, "array1d", false, true);
    EXPECT_EQ(e.arrayLST, lst);
    EXPECT_EQ(store_.load_props("o").at(0).array.shape(), (Shape{2}));

    // Neither flag: the array rows stay as they are.
    e.array1d = values_1d(7);
    // Clip and ticks do not need the flags, but the array does: the seven values in the map are
    // not written, and the two stored before stay.
    store_.save_props("o", prop, "array1d");
    EXPECT_EQ(store_.load_props("o").at(0).array.shape(), (Shape{2}));

    // A property gone from the map keeps its rows.
    PropMap empty;
    sink_.clear();
    // Even with both flags set there is nothing to do without an entry: a save goes through the
    // map and does not look for stored names that are missing from it.
    store_.save_props("o", empty, "array1d", true, true);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(store_.load_props("o").size(), 1U);
}

TEST_F(ProjectTest, GradientTicksAreReplacedAndTruncated)
{
    PropMap prop;
    prop["p"] = entry(values_1d(2), {0, 1}, "m",
                      {{0.0, {1, 2, 3, 4}}, {0.5, {5, 6, 7, 8}}, {1.0, {9, 10, 11, 12}}});
    store_.save_props("o", prop, "array1d", false, true);
    EXPECT_EQ(count("color_gradient_ticks"), 3);

    // Taking the tick value out of a float32 array checks that such a scalar is accepted as well
    // as a plain double. 0.25 is exact in both types, so the stored real can be compared directly.
    const NdArray f32 = NdArray::from_values(std::vector<float>{0.25F});
    // The fraction of a colour is cut off, not rounded: 127.9 is stored as 127.
    prop["p"].colorGradient.ticks = {{f32.value_at(0), {255, 128, 0, 127.9}}};
    // Three ticks were stored and one is left afterwards, so the save replaces the whole set and
    // does not merge. Neither flag is given, so ticks are written even when the array is not.
    store_.save_props("o", prop, "array1d");
    const auto ticks = rows("SELECT tickv, tickr, tickg, tickb, ticka FROM color_gradient_ticks");
    ASSERT_EQ(ticks.size(), 1U);
    EXPECT_EQ(dbapi::as_real(ticks[0][0], "v"), 0.25);
    EXPECT_EQ(dbapi::as_int(ticks[0][4], "a"), 127);

    // A colour without an integer form fails before the stored ticks go.
    prop["p"].colorGradient.ticks = {{0.0, {1, 2, 3, 4}}, {1.0, {1, NAN, 3, 4}}};
    // The first tick is valid and the second holds NAN. The stored tick is still there afterwards,
    // so all the colours are converted before the first row is deleted.
    EXPECT_THROW(store_.save_props("o", prop, "array1d"), ValueError);
    EXPECT_EQ(count("color_gradient_ticks"), 1);

    // Two ticks of one value are refused by the table's key.
    prop["p"].colorGradient.ticks = {{0.0, {1, 2, 3, 4}}, {0.0, {1, 2, 3, 4}}};
    EXPECT_THROW(store_.save_props("o", prop, "array1d"), IntegrityError);

    // No ticks at all is a valid gradient: the old rows go, and the property itself still loads.
    prop["p"].colorGradient.ticks.clear();
    store_.save_props("o", prop, "array1d");
    EXPECT_EQ(count("color_gradient_ticks"), 0);
    EXPECT_TRUE(store_.load_props("o").at(0).gradient.ticks.empty());
}

// Puts rows in by SQL to bring the tables into states that a load has to interpret or refuse.
TEST_F(ProjectTest, StoredPropertyOddsReadBackOrFail)
{
    rows("INSERT INTO properties VALUES ('o', 'p', 0, 1, NULL)");
    rows("INSERT INTO property_arrays VALUES ('o', 'p', 1, ?)", {values_1d(3)});
    EXPECT_FALSE(store_.load_props("o").at(0).gradient.mode.has_value());

    // "q" now has a row of its own but no array rows. The whole load fails, although "p" could
    // still be read, and the message names the table, the object and the property.
    rows("INSERT INTO properties VALUES ('o', 'q', 0, 1, 'm')");
    try
    {
        store_.load_props("o");
        ADD_FAILURE();
    }
    catch (const ValueError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "cannot load property_arrays of 'o', 'q': no chunk rows are stored");
    }
    // The only chunk of "q" has number 2, so the sequence does not begin with 1 and the load
    // refuses to take it for a complete array.
    rows("INSERT INTO property_arrays VALUES ('o', 'q', 2, ?)", {values_1d(3)});
    EXPECT_THROW(store_.load_props("o"), AssertionError);

    PropMap prop;
    // An entry without arrays cannot be saved. The expected text is the name of the array that was
    // asked for, not the name of the property.
    prop["p"] = PropEntry{};
    EXPECT_ERROR(store_.save_props("o", prop, "array1d", false, true), KeyError, "array1d");
    EXPECT_ERROR(store_.save_props("o", prop, "array3d", false, true), KeyError, "array3d");
}

TEST_F(ProjectTest, PropertyRemovalByObjectOrByName)
{
    PropMap prop;
    prop["p"] = entry(values_1d(2), {0, 1}, "m", {{0.0, {1, 2, 3, 4}}});
    prop["q"] = prop["p"];
    prop[""] = prop["p"];
    // Both objects get the same three properties, so a removal that forgot to compare the object
    // name would show in the counts of "o2".
    store_.save_props("o", prop, "array1d", false, true);
    store_.save_props("o2", prop, "array1d", false, true);

    store_.remove_props("o", "");
    EXPECT_EQ(store_.load_props("o").size(), 2U);
    store_.remove_dob_prop("o", "q");
    ASSERT_EQ(store_.load_props("o").size(), 1U);
    EXPECT_EQ(store_.load_props("o")[0].name, "p");
    sink_.clear();
    // Removing a name that is not stored does nothing. The call after it, without a name, removes
    // all the properties that are left; neither writes to the log.
    store_.remove_props("o", "missing");
    store_.remove_props("o");
    EXPECT_TRUE(log().empty());
    for (const char* t : {"properties", "property_arrays", "color_gradient_ticks"})
    {
        EXPECT_EQ(count(std::string(t) + " WHERE object_name = 'o'"), 0) << t;
        // Three properties with one array chunk and one tick each give three rows in each of the
        // tables.
        EXPECT_EQ(count(std::string(t) + " WHERE object_name = 'o2'"), 3) << t;
    }
}

// A stored null and a missing row are different things: "n" has a row and loads as nullopt, while
// "o" throws TypeError once its row is removed.
TEST_F(ProjectTest, CurrentPropertyIsUpsertedAndMayBeNull)
{
    store_.save_cprop("o", "depth");
    store_.save_cprop("o", "amplitude");
    store_.save_cprop("n", std::nullopt);
    EXPECT_EQ(count("current_property"), 2);
    EXPECT_EQ(store_.load_cprop("o"), "amplitude");
    EXPECT_EQ(store_.load_cprop("n"), std::nullopt);
    store_.remove_cprop("o");
    // The second removal finds no row and has to pass without an error.
    store_.remove_cprop("o");
    sink_.clear();
    EXPECT_THROW(store_.load_cprop("o"), TypeError);
    EXPECT_EQ(log(), std::vector<std::string>{"Loading current property"});
}

// ---- Styles ----

TEST_F(ProjectTest, PointAndLineStylesStoreOpacityAsAlphaOverTheDefaults)
{
    plotting::AtomStyle atom = plotting::ATOM_STYLE;
    atom.symbol = "star";
    // Numbers are cut toward zero: 7.9 becomes 7 and -2.7 becomes -2, where rounding down would
    // give -3.
    atom.size = 7.9;
    atom.edge_width = -2.7;
    atom.coloring = 1;
    atom.face_color = {10, 20, 30, 40};
    // The colour above carries 40 as its fourth value. The stored alpha comes from the opacity, so
    // the colour is loaded as 10, 20, 30, 200.
    atom.opacity = 200;
    store_.save_atom("o", plotting::ATOM_STYLE);
    store_.save_atom("o", atom);
    EXPECT_EQ(count("atom_style"), 1);
    const plotting::AtomStyle a = store_.load_atom("o");
    EXPECT_EQ(a.symbol, "star");
    EXPECT_EQ(a.size, 7);
    EXPECT_EQ(a.edge_width, -2);
    EXPECT_EQ(a.coloring, 1);
    EXPECT_EQ(a.face_color, (std::vector<double>{10, 20, 30, 200}));
    EXPECT_EQ(a.opacity, 200);

    plotting::LineStyle line = plotting::LINE_STYLE;
    line.width = 2.0;
    // The colour has only three values; the fourth one on loading, 128, is the opacity.
    line.color = {0, 255, 0};
    line.opacity = 128;
    // This field and colorRGB are changed from the default to show that the save does not keep
    // them: the load gives the default values again.
    line.closed = !plotting::LINE_STYLE.closed;
    line.colorRGB = {1, 2, 3};
    store_.save_lsty("l", line);
    plotting::LineStyle l = store_.load_lsty("l");
    EXPECT_EQ(l.width, 2);
    EXPECT_EQ(l.color, (std::vector<double>{0, 255, 0, 128}));
    EXPECT_EQ(l.opacity, 128);
    // Keys the table does not hold come from the default, which the result does not share.
    EXPECT_EQ(l.closed, plotting::LINE_STYLE.closed);
    EXPECT_EQ(l.colorRGB, plotting::LINE_STYLE.colorRGB);
    // Changes the loaded copy and loads again. If the result shared its list with the default, the
    // 9 would turn up in both.
    l.colorRGB.push_back(9);
    EXPECT_EQ(store_.load_lsty("l").colorRGB, plotting::LINE_STYLE.colorRGB);

    const std::vector<std::string> expected{"Saving atom style",  "Saving atom style",
                                            "Loading atom style", "Saving line style",
                                            "Loading line style", "Loading line style"};
    EXPECT_EQ(log(), expected);
}

// Each style holds one value that cannot be stored. The table is still empty after the error, so
// the values are converted before anything is written.
TEST_F(ProjectTest, StyleNumbersWithoutIntegerFormOrShortColoursWriteNothing)
{
    struct Case
    {
        std::function<void()> save;
        const char* table;
    };
    plotting::AtomStyle nan_size = plotting::ATOM_STYLE;
    nan_size.size = NAN;
    plotting::AtomStyle short_colour = plotting::ATOM_STYLE;
    short_colour.face_color = {1, 2};
    plotting::LineStyle inf_width = plotting::LINE_STYLE;
    inf_width.width = INFINITY;
    plotting::TextStyle huge_opacity = plotting::TEXT_STYLE;
    // 1e30 is finite but far beyond the largest 64-bit integer, about 9.2e18, so it has no integer
    // form either.
    huge_opacity.opacity = 1e30;
    const std::vector<Case> cases{
        {[&]
         {
             store_.save_atom("o", nan_size);
         },
         "atom_style"},
        {[&]
         {
             store_.save_atom("o", short_colour);
         },
         "atom_style"},
        {[&]
         {
             store_.save_lsty("o", inf_width);
         },
         "line_style"},
        {[&]
         {
             store_.save_tsty("o", huge_opacity);
         },
         "text_style"},
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(c.save(), ValueError) << c.table;
        EXPECT_EQ(count(c.table), 0) << c.table;
    }
}

TEST_F(ProjectTest, TextAndSurfaceStylesRoundTrip)
{
    plotting::TextStyle text = plotting::TEXT_STYLE;
    text.font_size = 12.0;
    text.angle = 45;
    text.anchor = {1, 2};
    // Cut toward zero again: 127.9 gives 127 and -0.5 gives 0. The fourth value on loading is the
    // opacity, 254.7 cut to 254.
    text.color = {127.9, -0.5, 30};
    text.opacity = 254.7;
    store_.save_tsty("t", text);
    const plotting::TextStyle t = store_.load_tsty("t");
    EXPECT_EQ(t.font_size, 12);
    EXPECT_EQ(t.angle, 45.0);
    EXPECT_EQ(t.anchor, (std::array<double, 2>{1.0, 2.0}));
    EXPECT_EQ(t.color, (std::vector<double>{127, 0, 30, 254}));
    EXPECT_EQ(t.opacity, 254);
    EXPECT_EQ(dbapi::as_text(rows("SELECT typeof(size) FROM text_style").at(0).at(0), "t"),
              "integer");
    // The font size is not cut as the atom size is: a whole 12.0 is stored as an integer, while
    // 10.5 comes back with its fraction.
    text.font_size = 10.5;
    store_.save_tsty("t", text);
    EXPECT_EQ(store_.load_tsty("t").font_size, 10.5);

    plotting::SurfStyle surf;
    surf.face_pure = true;
    surf.draw_edge = false;
    surf.draw_face = true;
    surf.face_color = {1, 0, 0, 1};
    // Surface colours keep their fractions: the 0.5 comes back unchanged, whereas the colours of
    // the styles above are cut to integers.
    surf.edge_color = {200, 0.5, 0, 1};
    store_.save_ssty("s", surf);
    const plotting::SurfStyle s = store_.load_ssty("s");
    EXPECT_TRUE(s.face_pure);
    EXPECT_FALSE(s.draw_edge);
    EXPECT_TRUE(s.draw_face);
    EXPECT_EQ(s.face_color, surf.face_color);
    EXPECT_EQ(s.edge_color, surf.edge_color);
    // Flags are read loosely: NULL counts as false, and a number other than 0, here 7, as true.
    rows("UPDATE surf_style SET face_pure = NULL, draw_face = 7");
    EXPECT_FALSE(store_.load_ssty("s").face_pure);
    EXPECT_TRUE(store_.load_ssty("s").draw_face);
}

TEST_F(ProjectTest, StyleLoadsWithoutARowFailAfterTheirLogLine)
{
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&]
         {
             store_.load_atom("x");
         },
         "Loading atom style"},
        {[&]
         {
             store_.load_lsty("x");
         },
         "Loading line style"},
        {[&]
         {
             store_.load_tsty("x");
         },
         "Loading text style"},
        {[&]
         {
             store_.load_ssty("x");
         },
         "Loading surface style"},
    };
    for (const auto& [load, line] : cases)
    {
        sink_.clear();
        EXPECT_THROW(load(), TypeError) << line;
        EXPECT_EQ(log(), std::vector<std::string>{line});
    }
    // Removals are the opposite of the loads: without a row they neither fail nor log.
    sink_.clear();
    store_.remove_atom("x");
    store_.remove_lsty("x");
    store_.remove_tsty("x");
    store_.remove_ssty("x");
    EXPECT_TRUE(log().empty());
}

// ---- Project configuration and viewer state ----

TEST_F(ProjectTest, ProjectConfigurationComesBackAsText)
{
    EXPECT_TRUE(store_.load_project_config().empty());
    store_.save_project_config({{"a", std::string("x")}, {"b", std::string("y")}});
    // A save merges into what is stored: "a" stays, "b" changes from a text to a number, and "c"
    // and "d" are new. The repeated call adds no row, so four keys are left.
    store_.save_project_config({{"b", std::int64_t{42}}, {"c", 0.25}, {"d", true}});
    store_.save_project_config({{"b", std::int64_t{42}}, {"c", 0.25}, {"d", true}});
    const ProjectConfigText config = store_.load_project_config();
    // The types are not restored. All values come back as text, and true is spelled "True" with a
    // capital.
    EXPECT_EQ(config, (ProjectConfigText{{"a", "x"}, {"b", "42"}, {"c", "0.25"}, {"d", "True"}}));
    EXPECT_EQ(count("project_config"), 4);
}

TEST_F(ProjectTest, ViewerStatusKeepsOneRow)
{
    // Without a row the status throws, whereas the configuration and the viewer items answer an
    // empty table with an empty result.
    EXPECT_THROW(store_.load_viewer_status(), TypeError);
    // The default status is saved first, so that the second save has a row to replace.
    store_.save_viewer_status({});
    const ViewerOptions v{10, 30, 45, 60, {1, 2, 3}, {0, 0, 0.5, 1}};
    store_.save_viewer_status(v);
    EXPECT_EQ(count("viewer_status"), 1);
    EXPECT_EQ(store_.load_viewer_status(), v);
}

TEST_F(ProjectTest, ViewerItemsStoreEveryLeafAsShown)
{
    EXPECT_TRUE(store_.load_viewer_items().empty());
    DisplayState state;
    state["cube"]["iline"]["100"] = true;
    // Only the three names of a leaf are stored, not its value, so this false comes back as true.
    state["cube"]["xline"]["7"] = false;
    state["points"]["p"]["q"] = true;
    // Branches without a leaf have nothing to store. This one and "bare" give no rows and are
    // missing after loading, which leaves three rows for the whole state.
    state["hidden"]["empty"] = {};
    state["bare"] = {};
    store_.save_viewer_items(state);
    EXPECT_EQ(count("viewer_displayed_objects"), 3);
    // Repeats a leaf that is already stored. The table accepts the second row, and both fall on
    // the same key when they are loaded.
    rows("INSERT INTO viewer_displayed_objects VALUES ('points', 'p', 'q')");

    DisplayState expected;
    expected["cube"]["iline"]["100"] = true;
    expected["cube"]["xline"]["7"] = true;
    expected["points"]["p"]["q"] = true;
    EXPECT_EQ(store_.load_viewer_items(), expected);

    // A save replaces the whole table, so an empty state clears it.
    store_.save_viewer_items({});
    EXPECT_EQ(count("viewer_displayed_objects"), 0);
}
