// Stored data that does not fit its object is refused where it is read, with an error that
// names the file, the table and the object. Each case damages one table of a good project file.
#include "host/dob_fixture.h"
#include "tavik/api/dataobject.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace tavik;
using tavik::api::dataobject::DataObject;
using tavik::api::dataobject::load_from_file;
using tavik::api::dataobject::save_to_project;
using tavik::gocube::cube::Cube;
using tavik::gogsurf::surface::Gsurface;
using tavik::golabel::label::Label;
using tavik::goline::line::Line;
using tavik::gopoint::point::Point;
using tavik::gotsurf::surface::Tsurface;
namespace dbapi = tavik::utils::dbapi;

// All elements are 1.5, since these tests turn on shapes and types and not on what the arrays
// hold.
NdArray values(std::int64_t n)
{
    return NdArray::from_values(std::vector<double>(static_cast<std::size_t>(n), 1.5));
}

// Like the builders below, gives an object whose parts agree, under the name by which the SQL of a
// case finds it. With four vertexes and four values of "Z", the damaged arrays of 5 and 3 miss by
// one on either side.
std::shared_ptr<DataObject> point()
{
    auto p = std::make_shared<Point>("pts");
    p->set_vertexes(values(12).reshape({4, 3}));
    p->add_property("Z", values(4));
    return p;
}

std::shared_ptr<DataObject> label()
{
    auto l = std::make_shared<Label>("lb");
    l->set_vertexes(values(6).reshape({2, 3}));
    l->set_labels(NdArray::from_texts({"a", "b"}));
    return l;
}

std::shared_ptr<DataObject> line()
{
    auto l = std::make_shared<Line>("ln");
    l->set_vertexes(values(9).reshape({3, 3}));
    l->set_connect(l->make_connect());
    return l;
}

std::shared_ptr<DataObject> gsurf()
{
    auto g = std::make_shared<Gsurface>("gs");
    // Each axis is first, last, step and count, so the index describes 3 × 4 nodes, the shape the
    // depth grid must have.
    g->set_dict_sidx({10, 12, 1, 3, 20, 23, 1, 4});
    g->set_gridz(values(12).reshape({3, 4}));
    return g;
}

// The case that damages property_arrays needs a surface with a property, whose row it can
// overwrite.
std::shared_ptr<DataObject> gsurf_with_property()
{
    auto g = std::static_pointer_cast<Gsurface>(gsurf());
    g->add_property("amp", values(12).reshape({3, 4}));
    return g;
}

std::shared_ptr<DataObject> tsurf()
{
    auto t = std::make_shared<Tsurface>("ts");
    t->set_vertexes(values(12).reshape({4, 3}));
    // Two triangles over the vertexes 0 to 3, the range that the damaged triangles step out of at
    // either end.
    t->set_triangles(NdArray::from_values(std::vector<std::int32_t>{0, 1, 2, 1, 2, 3}, {2, 3}));
    return t;
}

// Takes the corners three by three. The length must be a multiple of three, since m is rounded
// down and would otherwise not match the number of values.
NdArray corners(std::vector<std::int32_t> ijk)
{
    const auto m = static_cast<std::int64_t>(ijk.size() / 3);
    return NdArray::from_values(ijk, {m, 3});
}

std::shared_ptr<DataObject> cube()
{
    auto c = std::make_shared<Cube>("cb");
    // Three inlines, two crosslines and the three depths 0, 4 and 8 ask for 3 * 2 * 3 = 18 values.
    c->dict_vidx = {1, 3, 1, 3, 5, 6, 1, 2, 0, 8, 4, 3};
    c->add_property("amp", values(18).reshape({3, 2, 3}));
    return c;
}

// One way to spoil a stored object. The loop calls make twice, for the object to save and for the
// one to load into, so it must return a new object on each call. The params fill the ? marks of
// sql in order and stay empty when it has none.
struct Damage
{
    const char* name;
    std::function<std::shared_ptr<DataObject>()> make;
    std::string sql;
    dbapi::Params params;
    std::string error; ///< after "cannot load "; the file goes where "{}" stands
};

// Puts the path into the expected text at run time, because the test's folder is not known before.
// The text must contain "{}", and only the first one is replaced.
std::string with_file(const std::string& text, const std::string& file)
{
    const auto at = text.find("{}");
    return text.substr(0, at) + file + text.substr(at + 2);
}

} // namespace

class DamagedLoadTest : public tavik::test::StoreTest
{
};

// The damage goes in through plain SQL, since the objects' own setters refuse some of it, such as
// vertexes on two columns or triangles as reals. The file is saved the normal way first, so a
// refusal on load comes from the one statement run in between.
TEST_F(DamagedLoadTest, DataThatDoesNotFitItsObjectIsRefusedNamingFileTableAndObject)
{
    using utils::sqlite_array::adapt_array;
    // Triangles and vertexes are counted from zero in the messages: {0, 1, 2, 1, 2, 4} has its bad
    // corner in triangle 1, and with four vertexes the number 4 is one too high. A NULL count is
    // read as NaN and reported as nan. The statements on cube_vidx need no WHERE, because the file
    // holds a single object.
    const Damage cases[] = {
        {"per-vertex property longer than the vertexes",
         point,
         "UPDATE property_arrays SET arr = ? WHERE object_name = 'pts'",
         {adapt_array(values(5))},
         "property_arrays of 'pts' in '{}': property 'Z' has shape (5,), the Point needs (4,)"},
        {"per-vertex property shorter than the vertexes",
         point,
         "UPDATE property_arrays SET arr = ? WHERE object_name = 'pts'",
         {adapt_array(values(3))},
         "property_arrays of 'pts' in '{}': property 'Z' has shape (3,), the Point needs (4,)"},
        {"point vertexes on two columns",
         point,
         "UPDATE point_vertexes SET arr = ? WHERE object_name = 'pts'",
         {adapt_array(values(8).reshape({4, 2}))},
         "point_vertexes of 'pts' in '{}': the vertexes are float64 (4, 2), not numbers of shape "
         "(N, 3)"},
        {"label vertexes on two columns",
         label,
         "UPDATE point_vertexes SET arr = ? WHERE object_name = 'lb'",
         {adapt_array(values(4).reshape({2, 2}))},
         "point_vertexes of 'lb' in '{}': the vertexes are float64 (2, 2), not numbers of shape "
         "(N, 3)"},
        {"label vertexes as text",
         label,
         "UPDATE point_vertexes SET arr = ? WHERE object_name = 'lb'",
         {adapt_array(NdArray::from_texts({"a", "b"}))},
         "point_vertexes of 'lb' in '{}': the vertexes are <U1 (2,), not numbers of shape (N, "
         "3)"},
        {"labels that do not match the vertexes",
         label,
         "UPDATE text_labels SET arr = ? WHERE object_name = 'lb'",
         {adapt_array(NdArray::from_texts({"a", "b", "c"}))},
         "text_labels of 'lb' in '{}': the labels are <U1 (3,), expected one text for each of 2 "
         "vertexes"},
        {"connection flags on two axes",
         line,
         "UPDATE line_connection SET arr = ? WHERE object_name = 'ln'",
         {adapt_array(values(4).reshape({2, 2}))},
         "line_connection of 'ln' in '{}': the connection flags are float64 (2, 2), expected "
         "numbers on one axis"},
        {"depth grid that does not match its index",
         gsurf,
         "UPDATE gsurf_gridz SET arr = ? WHERE object_name = 'gs'",
         {adapt_array(values(8).reshape({2, 4}))},
         "gsurf_gridz of 'gs' in '{}': the depth grid is float64 (2, 4), its index gives (3, 4)"},
        {"gsurf property not one value per node",
         gsurf_with_property,
         "UPDATE property_arrays SET arr = ? WHERE object_name = 'gs'",
         {adapt_array(values(8).reshape({2, 4}))},
         "property_arrays of 'gs' in '{}': property 'amp' has shape (2, 4), the Gsurface needs "
         "(3, 4)"},
        {"triangle naming a vertex beyond the vertexes",
         tsurf,
         "UPDATE tsurf_connection SET arr = ? WHERE object_name = 'ts'",
         {adapt_array(corners({0, 1, 2, 1, 2, 4}))},
         "tsurf_connection of 'ts' in '{}': triangle 1 names vertex 4, not one of the 4 "
         "vertexes"},
        {"triangle naming a negative vertex",
         tsurf,
         "UPDATE tsurf_connection SET arr = ? WHERE object_name = 'ts'",
         {adapt_array(corners({0, -1, 2}))},
         "tsurf_connection of 'ts' in '{}': triangle 0 names vertex -1, not one of the 4 "
         "vertexes"},
        {"triangles as reals",
         tsurf,
         "UPDATE tsurf_connection SET arr = ? WHERE object_name = 'ts'",
         {adapt_array(values(6).reshape({2, 3}))},
         "tsurf_connection of 'ts' in '{}': the triangles are float64 (2, 3), not integers of "
         "shape (M, 3)"},
        {"cube property not matching its index",
         cube,
         "UPDATE property_arrays SET arr = ? WHERE object_name = 'cb'",
         {adapt_array(values(24).reshape({3, 2, 4}))},
         "property_arrays of 'cb' in '{}': property 'amp' has shape (3, 2, 4), the Cube needs "
         "(3, 2, 3)"},
        {"cube property on two axes",
         cube,
         "UPDATE property_arrays SET arr = ? WHERE object_name = 'cb'",
         {adapt_array(values(6).reshape({3, 2}))},
         "property_arrays of 'cb' in '{}': property 'amp' has shape (3, 2), the Cube needs (3, "
         "2, 3)"},
        {"cube count stored as NULL",
         cube,
         "UPDATE cube_vidx SET ilamnt = NULL",
         {},
         "cube_vidx of 'cb' in '{}': ilamnt is nan, not a whole count of at least 0"},
        {"negative cube count",
         cube,
         "UPDATE cube_vidx SET xlamnt = -2",
         {},
         "cube_vidx of 'cb' in '{}': xlamnt is -2, not a whole count of at least 0"},
        {"fractional cube count",
         cube,
         "UPDATE cube_vidx SET dpamnt = 2.5",
         {},
         "cube_vidx of 'cb' in '{}': dpamnt is 2.5, not a whole count of at least 0"},
    };
    for (const Damage& d : cases)
    {
        SCOPED_TRACE(d.name);
        const std::string file = (dir_ / "damaged.db").string();
        // Each case starts with a new file, so that no rows or damage of the case before it
        // remain.
        std::filesystem::remove(file);
        auto vault = open("damaged.db");
        const auto saved = d.make();
        save_to_project(*saved, vault);
        vault->connect->execute(d.sql, d.params);
        vault->connect->commit();

        // The target has the same name as the saved object, since the rows are stored under that
        // name.
        const auto fresh = d.make();
        try
        {
            load_from_file(*fresh, vault);
            // FAIL would return from the test at once; ADD_FAILURE lets the vault be closed and
            // the other cases run.
            ADD_FAILURE() << "loaded without a word";
        }
        catch (const ValueError& e)
        {
            // The whole message is compared, path included. The string file is built from dir_ in
            // the same way as in open(), so the two spellings match.
            EXPECT_EQ(std::string(e.what()), "cannot load " + with_file(d.error, file));
        }
        // Closed before the next round removes the file, which some platforms refuse while it is
        // open.
        vault->connect->close();
    }
}
