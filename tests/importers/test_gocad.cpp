// The host's GOCAD reader on small files written here: vertex objects with their property
// columns, aliases, triangles and segments, the voxet header and its data files, and the errors
// that name file and line.
#include "tavik/importers/gocad.h"

#include "readers_support.h"
#include "tavik/core/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>

using namespace tavik;
using namespace tavik::importers::gocad;
using tavik::test::expect_error;
using tavik::test::TempDir;
using tavik::test::write_bytes;

namespace
{

// Copies the array into a vector of its own, so a test can compare whole lists with == and take
// slices by iterator. It asks for float64 elements, the type in which the vertex reader gives its
// values.
std::vector<double> values_of(const NdArray& a)
{
    const auto v = a.values<const double>();
    return {v.begin(), v.end()};
}
// The same for int64 arrays, the type of the triangle indexes.
std::vector<std::int64_t> ints_of(const NdArray& a)
{
    const auto v = a.values<const std::int64_t>();
    return {v.begin(), v.end()};
}

// Two TSurf objects, CR LF and LF mixed, a comment, PROPERTIES with ESIZES and no-data values,
// vertex numbers from 0 with a gap, an ATOM and a PATOM standing for vertexes, CNXYZ flags.
const char* k_two_surfaces = "GOCAD TSurf 1\r\n"
                             "HEADER {\r\n"
                             "name: upper\r\n"
                             "*solid*color: 1 0 0 1\r\n"
                             "}\r\n"
                             "GOCAD_ORIGINAL_COORDINATE_SYSTEM\n"
                             "ZPOSITIVE Depth\n"
                             "END_ORIGINAL_COORDINATE_SYSTEM\n"
                             "PROPERTIES \" a b\" v\n"
                             "NO_DATA_VALUES -99 -99\n"
                             "ESIZES 1 2\n"
                             "PROPERTY_CLASS_HEADER v {\n"
                             "kind: Length\n"
                             "}\n"
                             "# a comment\n"
                             "TFACE\n"
                             "PVRTX 0 10 20 30 1 2 3 CNXYZ\n"
                             "PVRTX 2 11 21 31 -99 5 6 CNXYZ\n"
                             "PVRTX 7 12 22 32 7 8 -99\n"
                             "ATOM 8 0\n"
                             "PATOM 9 7 1 1 1\n"
                             "TRGL 0 2 7\n"
                             "TRGL 8 2 9\n"
                             "END\n"
                             "GOCAD TSurf 1\n"
                             "HEADER { name: lower }\n"
                             "VRTX 1 0 0 5\n"
                             "VRTX 2 1 0 5\n"
                             "VRTX 3 0 1 5\n"
                             "TRGL 1 2 3\n"
                             "END";

} // namespace

TEST(GocadReaderTest, ReadsObjectsWithPropertiesAliasesAndTriangles)
{
    TempDir dir;
    const std::string fn = (dir / "two.ts").string();
    write_bytes(fn, k_two_surfaces);
    const std::vector<VertexObject> objects = read_vertex_objects(fn);
    ASSERT_EQ(objects.size(), 2U);
    const VertexObject& a = objects[0];
    EXPECT_EQ(a.type, "TSurf");
    EXPECT_EQ(a.name, "upper");
    EXPECT_TRUE(a.zpositive_depth);
    // A property of size 1 keeps its name, here a quoted one with a blank, while v of size 2 is
    // split into v_1 and v_2. A vertex row is therefore 3 + 1 + 2 = 6 values.
    EXPECT_EQ(a.columns, (std::vector<std::string>{"X", "Y", "Z", "a b", "v_1", "v_2"}));
    const std::vector<double> v = values_of(a.values);
    // The PATOM is a row of its own: vertex 7's place with the PATOM's property values.
    ASSERT_EQ(v.size(), 24U);
    // Values lie row after row, so v[r * 6 + c] is column c of row r: v[9] is "a b" of the second
    // vertex, v[16] and v[17] are v_1 and v_2 of the third.
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[5], 3);
    EXPECT_TRUE(std::isnan(v[9])); // -99 is no data
    EXPECT_EQ(v[16], 8);
    EXPECT_TRUE(std::isnan(v[17])); // no data of v, a property of two components
    EXPECT_EQ(std::vector<double>(v.begin() + 18, v.end()),
              (std::vector<double>{12, 22, 32, 1, 1, 1}));
    // Triangles hold row indexes, not the vertex numbers of the file: 0, 2 and 7 are rows 0, 1 and
    // 2. ATOM 8 adds no row and resolves to row 0, PATOM 9 is row 3, so "TRGL 8 2 9" becomes 0, 1,
    // 3.
    EXPECT_EQ(ints_of(a.triangles), (std::vector<std::int64_t>{0, 1, 2, 0, 1, 3}));
    const VertexObject& b = objects[1];
    EXPECT_EQ(b.name, "lower");
    // The second object has no coordinate system or property lines, so this and the next check
    // prove that nothing carries over from the first.
    EXPECT_FALSE(b.zpositive_depth);
    EXPECT_EQ(b.columns, (std::vector<std::string>{"X", "Y", "Z"}));
    // Rows are counted anew for each object, so vertex numbers 1 to 3 become 0 to 2.
    EXPECT_EQ(ints_of(b.triangles), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST(GocadReaderTest, ColumnMapChoosesColumnsAndProperties)
{
    TempDir dir;
    const std::string fn = (dir / "p.vs").string();
    write_bytes(fn, "GOCAD VSet 1\nPVRTX 1 1 2 3 4 5\nPVRTX 2 6 7 8 9 10\nEND\n");
    // Columns count from the keyword as 1 and the vertex number as 2, so 3 is the first value. Y
    // is listed before X, yet the result is in X, Y, Z order. Column 6 is not in the map, so the
    // values 4 and 9 are dropped.
    const auto objects = read_vertex_objects(fn, parse_column_map("4,Y;3,X;5,Z;7,amp"));
    ASSERT_EQ(objects.size(), 1U);
    EXPECT_EQ(objects[0].columns, (std::vector<std::string>{"X", "Y", "Z", "amp"}));
    EXPECT_EQ(values_of(objects[0].values), (std::vector<double>{1, 2, 3, 5, 6, 7, 8, 10}));
    // The map may carry a leading hint that ends in "default"; only the pairs after it count. An
    // empty text also gives the default map.
    EXPECT_EQ(parse_column_map("column number, name; default 3,X;4,Y;5,Z"), default_column_map());
    EXPECT_EQ(parse_column_map(""), default_column_map());
}

TEST(GocadReaderTest, BadInputIsNamedByFileAndLine)
{
    TempDir dir;
    const std::string fn = (dir / "bad.ts").string();
    const std::string at = "cannot read '" + fn + "': ";
    struct Case
    {
        std::string text;
        std::string message;
    };
    // Errors found on a line give its number. Those known only once the whole file is read, such
    // as an object without vertexes, name the file alone.
    const std::vector<Case> cases = {
        {"GOCAD TSurf 1\nVRTX 1 0 0 x\nEND\n",
         at + "line 2: could not convert string to float: 'x'"},
        {"GOCAD TSurf 1\nVRTX 1 0 0 0\nVRTX 1 1 1 1\n",
         at + "line 3: vertex number 1 given twice (first on line 2)"},
        {"GOCAD TSurf 1\nVRTX 1 0 0 0\nTRGL 1 2 1\n",
         at + "line 3: vertex number 2 names no vertex given before it"},
        {"VRTX 1 0 0 0\n", at + "no GOCAD object (no line begins with 'GOCAD')"},
        {"GOCAD TSurf 1\nHEADER {\nname: x\n}\nEND\n", at + "no GOCAD object with vertexes"},
    };
    for (const Case& c : cases)
    {
        write_bytes(fn, c.text);
        // Catching the base Error lets one loop check the exact text whatever the error class; the
        // checks after the loop fix the class as well.
        try
        {
            read_vertex_objects(fn);
            ADD_FAILURE() << "nothing thrown for " << c.text;
        }
        catch (const Error& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The vertex number counts as a value, so VRTX needs four: the number, x, y and z.
    write_bytes(fn, "GOCAD TSurf 1\nVRTX 1 0 0\n");
    expect_error<IndexError>(
        [&]
        {
            read_vertex_objects(fn);
        },
        at + "line 2: VRTX needs 4 values, has 3");
    expect_error<ValueError>(
        [&]
        {
            parse_column_map("3,X;4,Y");
        },
        "column map '3,X;4,Y' names no column Z");
    expect_error<ValueError>(
        [&]
        {
            parse_column_map("2,X;4,Y;5,Z");
        },
        "column map '2,X;4,Y;5,Z': pair '2,X': columns of values begin at 3 "
        "(1 is the keyword, 2 the vertex number)");
}

namespace
{

// Packs floats with the most significant byte first, the order in which the voxet data files here
// are read.
std::string be_floats(const std::vector<float>& values)
{
    std::string out;
    for (const float f : values)
    {
        const auto u = std::bit_cast<std::uint32_t>(f);
        // Shifting the integer value makes the output independent of the byte order of the
        // machine: 1.0F is 0x3F800000 and gives the bytes 3F 80 00 00.
        for (int s = 24; s >= 0; s -= 8)
        {
            out.push_back(static_cast<char>((u >> s) & 0xFF));
        }
    }
    return out;
}

} // namespace

TEST(GocadReaderTest, VoxetValuesComeInInlineCrosslineDepthOrder)
{
    TempDir dir;
    const std::string fn = (dir / "v.vo").string();
    // The grid has 2 * 3 * 2 = 12 samples. Property 1 states neither size nor storage type and is
    // read as 4-byte floats, while property 2 is declared as 2-byte integers.
    write_bytes(fn, "GOCAD Voxet 1\nHEADER {\nname: vox\n}\nAXIS_O 0 0 0\nAXIS_U 10 0 0\n"
                    "AXIS_V 0 20 0\nAXIS_W 0 0 5\nAXIS_N 2 3 2\n"
                    "PROPERTY 1 \"amp a\"\nPROP_NO_DATA_VALUE 1 -1\nPROP_FILE 1 v_amp@@\n"
                    "PROPERTY 2 s\nPROP_ESIZE 2 2\nPROP_STORAGE_TYPE 2 Short\nPROP_FILE 2 v_s@@\n"
                    "END\n");
    // Each sample holds its own index in the file, so a value found in the result tells where it
    // came from.
    std::vector<float> file(12);
    for (int f = 0; f < 12; ++f)
    {
        file[static_cast<std::size_t>(f)] = static_cast<float>(f);
    }
    // The last sample takes the no-data value declared for property 1. Index 11 is i = 1, j = 2, k
    // = 1, which is checked for NaN below.
    file[11] = -1;
    write_bytes(dir / "v_amp@@", be_floats(file));
    // FF FE is -2 with the high byte first, but would be -257 with the low byte first. The lengths
    // are given because the data holds zero bytes; 2 + 22 bytes make 12 shorts.
    write_bytes(dir / "v_s@@", std::string("\xff\xfe", 2) + std::string(22, '\0'));
    const Voxet v = read_voxet(fn);
    EXPECT_EQ(v.name, "vox");
    ASSERT_EQ(v.properties.size(), 2U);
    EXPECT_EQ(v.properties[0].name, "amp a");
    const std::vector<NdArray> a = read_voxet_values(v, {"amp a", "s"});
    ASSERT_EQ(a[0].shape(), (Shape{2, 3, 2}));
    const auto amp = a[0].values<const float>();
    // file index i + 2 * (j + 3 * k) lands on [i][j][k].
    EXPECT_EQ(amp[(1 * 3 + 2) * 2 + 0], 5.0F);
    // File index 8 is 0 + 2 * (1 + 3 * 1), so it belongs at [0][1][1].
    EXPECT_EQ(amp[(0 * 3 + 1) * 2 + 1], 8.0F);
    EXPECT_TRUE(std::isnan(amp[(1 * 3 + 2) * 2 + 1]));
    // The shorts are returned as float32 too, in the position in which "s" was asked for.
    EXPECT_EQ(a[1].values<const float>()[0], -2.0F);
    expect_error<KeyError>(
        [&]
        {
            read_voxet_values(v, {"nope"});
        },
        "voxet '" + fn + "' has no property 'nope'");
    // The same Voxet is used again after its data file has changed: the header only records the
    // path, and the size is checked when values are read. Two floats are 8 bytes, where 12 * 4 =
    // 48 are needed.
    write_bytes(dir / "v_amp@@", be_floats({1, 2}));
    expect_error<ValueError>(
        [&]
        {
            read_voxet_values(v, {"amp a"});
        },
        "cannot read voxet property 'amp a' from '" + (dir / "v_amp@@").string() +
            "': file has 8 bytes, expected 48");
}

TEST(GocadReaderTest, VoxetAsciiDataFileAndRefusals)
{
    TempDir dir;
    const std::string fn = (dir / "a.vo").string();
    write_bytes(fn, "GOCAD Voxet 1\nAXIS_N 2 1 1\nASCII_DATA_FILE a@@\nPROPERTY 1 p\n"
                    "PROPERTY 2 q\nEND\n");
    // The row starting with an asterisk is skipped. In the others the grid indexes come first,
    // then one column per property in header order, so "q" is the fifth column.
    write_bytes(dir / "a@@", "* I J K p q\n0 0 0 1.5 2.5\n1 0 0 3.5 4.5\n");
    const std::vector<NdArray> a = read_voxet_values(read_voxet(fn), {"q"});
    EXPECT_EQ(a[0].values<const float>()[1], 4.5F);
    write_bytes(dir / "a@@", "0 0 0 1.5 2.5\n2 0 0 3.5 4.5\n");
    expect_error<ValueError>(
        [&]
        {
            // An empty list of names does not mean that nothing is read: the data file is still
            // parsed and its error raised.
            read_voxet_values(read_voxet(fn), {});
        },
        "cannot read '" + (dir / "a@@").string() + "': line 2: index 2 outside the grid of 2");
    write_bytes(fn, "GOCAD TSurf 1\nEND\n");
    expect_error<ValueError>(
        [&]
        {
            read_voxet(fn);
        },
        "cannot read '" + fn + "': line 1: a GOCAD TSurf object, not a Voxet");
    write_bytes(fn, "GOCAD Voxet 1\nAXIS_N 1 1 1\nPROPERTY 1 c\nPROP_STORAGE_TYPE 1 RGBA\n"
                    "PROP_FILE 1 c@@\nEND\n");
    // Four bytes for a single cell make the file present and not empty, so that the storage type
    // is what gets refused.
    write_bytes(dir / "c@@", "abcd");
    expect_error<ValueError>(
        [&]
        {
            read_voxet_values(read_voxet(fn), {});
        },
        "cannot read voxet property 'c' from '" + (dir / "c@@").string() +
            "': it holds RGBA colours, not values");
}
