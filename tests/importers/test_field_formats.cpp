// Files as the field writes them: GOCAD objects in elevation, voxets whose vertical axis is not
// the third, PLine closures through a save and reopen, quoted and headerless tables, no-data
// values of float32 samples, and voxet headers that declare more than memory holds.
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/importers/gocad.h"
#include "tavik/importers/loaders.h"

#include "host/dob_fixture.h"
#include "readers_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace
{

using namespace tavik;
using namespace tavik::importers::loaders;
using tavik::test::expect_error;
using tavik::test::TempDir;
using tavik::test::write_bytes;
using utils::logger::CaptureSink;

std::vector<double> values_of(const NdArray& a)
{
    const NdArray d = a.astype(DType::float64);
    const auto v = d.values<const double>();
    return {v.begin(), v.end()};
}

// Takes one coordinate out of flattened rows of three: column 2 is elements 2, 5, 8 and so on.
std::vector<double> column(const NdArray& xyz, std::int64_t c)
{
    std::vector<double> out;
    const std::vector<double> v = values_of(xyz);
    for (std::size_t i = static_cast<std::size_t>(c); i < v.size(); i += 3)
    {
        out.push_back(v[i]);
    }
    return out;
}

std::size_t count_containing(const std::vector<std::string>& texts, const std::string& part)
{
    return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(),
                                                  [&](const std::string& t)
                                                  {
                                                      return t.find(part) != std::string::npos;
                                                  }));
}

// The header block that marks an object's z as elevation. It belongs to the object it stands in,
// so files with several objects repeat it or leave it out for each.
const char* const k_elevation = "GOCAD_ORIGINAL_COORDINATE_SYSTEM\nNAME Default\n"
                                "ZPOSITIVE Elevation\nEND_ORIGINAL_COORDINATE_SYSTEM\n";

TEST(ZPositive, ElevationFilesLandAsDepthsAndTheImportSaysSoOnce)
{
    TempDir dir;
    const std::string ts = (dir / "fault.ts").string();
    write_bytes(ts, std::string("GOCAD TSurf 1\nHEADER { name: f }\n") + k_elevation +
                        "TFACE\nVRTX 1 0 0 -100\nVRTX 2 10 0 -200\nVRTX 3 0 10 -300\n"
                        "TRGL 1 2 3\nEND\n");
    CaptureSink sink;
    const auto surface = import_tsurf(ts, "", "");
    EXPECT_EQ(column(surface->vertexes.xyz.array, 2), (std::vector<double>{100, 200, 300}));
    // The Z property is turned along with the vertexes; a mismatch would give the object two
    // different depths.
    EXPECT_EQ(values_of(surface->prop.at("Z").array("array1d")),
              (std::vector<double>{100, 200, 300}));
    EXPECT_EQ(count_containing(sink.texts(), "ZPOSITIVE Elevation"), 1U);

    // Two objects of one file: only the one in elevation is turned.
    const std::string vs = (dir / "two.vs").string();
    // The first object holds elevation -5, which becomes depth 5. The second declares Depth, so
    // its 7 stays 7, and the import joins both in one set.
    write_bytes(vs, std::string("GOCAD VSet 1\n") + k_elevation +
                        "VRTX 1 0 0 -5\nEND\nGOCAD VSet 1\nGOCAD_ORIGINAL_COORDINATE_SYSTEM\n"
                        "ZPOSITIVE Depth\nEND_ORIGINAL_COORDINATE_SYSTEM\nVRTX 1 0 0 7\nEND\n");
    EXPECT_EQ(column(import_vset(vs, "", "")->vertexes.xyz.array, 2), (std::vector<double>{5, 7}));

    // The PLine form's receiver: the z column named by the map, in each object in elevation.
    const std::string pl = (dir / "trace.pl").string();
    // The second PLine has no coordinate system block, so its 30 and 40 must come through
    // unchanged while -10 and -20 of the first become 10 and 20.
    write_bytes(pl, std::string("GOCAD PLine 1\n") + k_elevation +
                        "ILINE\nVRTX 1 0 0 -10\nVRTX 2 5 0 -20\nSEG 1 2\nEND\n"
                        "GOCAD PLine 1\nILINE\nVRTX 1 0 9 30\nVRTX 2 5 9 40\nSEG 1 2\nEND\n");
    // The message of the first import is still in the sink and would spoil the count.
    sink.clear();
    // The map counts the words of a VRTX line from 1 with the keyword as the first, so x, y and z
    // are words 3, 4 and 5.
    const auto line = import_pline(pl, "3,X;4,Y;5,Z", "");
    EXPECT_EQ(column(line->vertexes.xyz.array, 2), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(count_containing(sink.texts(), "ZPOSITIVE Elevation"), 1U);

    // A file without a coordinate system is read as written, and nothing is said.
    write_bytes(ts, "GOCAD TSurf 1\nVRTX 1 0 0 -1\nVRTX 2 1 0 -1\nVRTX 3 0 1 -1\nTRGL 1 2 3\n");
    sink.clear();
    EXPECT_EQ(column(import_tsurf(ts, "", "")->vertexes.xyz.array, 2),
              (std::vector<double>{-1, -1, -1}));
    EXPECT_EQ(count_containing(sink.texts(), "ZPOSITIVE"), 0U);
}

// "I J K value" rows of a voxet of `n` cells along u, v, w: the value is 100 i + 10 j + k.
std::string ascii_rows(const std::array<int, 3>& n)
{
    std::string rows;
    // u runs fastest and w slowest. The value spells out its cell, so 213 is i 2, j 1, k 3; this
    // works while j and k stay below 10.
    for (int k = 0; k < n[2]; ++k)
    {
        for (int j = 0; j < n[1]; ++j)
        {
            for (int i = 0; i < n[0]; ++i)
            {
                rows += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k) +
                        " " + std::to_string(100 * i + 10 * j + k) + "\n";
            }
        }
    }
    return rows;
}

TEST(VoxetImport, AnyAxisMayBeTheVerticalOne)
{
    TempDir dir;
    const std::string fn = (dir / "v.vo").string();
    write_bytes(dir / "v@@", ascii_rows({3, 2, 4}));
    // u is vertical (down in elevation: depths 1000, 1010, 1020), v and w horizontal.
    write_bytes(fn, std::string("GOCAD Voxet 1\n") + k_elevation +
                        "AXIS_O 100 200 -1000\nAXIS_U 0 0 -20\nAXIS_V 40 0 0\nAXIS_W 0 60 0\n"
                        "AXIS_N 3 2 4\nASCII_DATA_FILE v@@\nPROPERTY 1 p\nEND\n");
    const auto cube = import_voxet(fn, "DEFAULT", "");
    const NdArray& a = cube->prop.at("p").array(cube->prop_array_key);
    // v becomes the inline with 2 cells, w the crossline with 4, and the vertical u the depth with
    // 3. The flat indexes below rely on this shape, hence the ASSERT.
    ASSERT_EQ(a.shape(), (Shape{2, 4, 3}));
    // Cube sample (inline j, crossline k, depth i) is voxet cell (i, j, k).
    const std::vector<double> v = values_of(a);
    // Inline 1, crossline 3, depth 2 is the last element, 23, and must hold 213. Element 6 is
    // inline 0, crossline 2, depth 0, which is cell (0, 0, 2) with value 2. A wrong transposition
    // would keep the shape but not these values.
    EXPECT_EQ(v[(1 * 4 + 3) * 3 + 2], 100 * 2 + 10 * 1 + 3);
    EXPECT_EQ(v[(0 * 4 + 2) * 3 + 0], 2);
    EXPECT_EQ(cube->dict_vidx.DP_FRST, 1000);
    EXPECT_EQ(cube->dict_vidx.DP_LAST, 1020);
    EXPECT_EQ(cube->dict_vidx.IL_AMNT, 2);
    EXPECT_EQ(cube->dict_vidx.XL_AMNT, 4);
    // The ends of the horizontal axes are the origin plus the vector: 100 + 40 = 140 in x along
    // the inline axis and 200 + 60 = 260 in y along the crossline axis.
    EXPECT_EQ(cube->dict_vxyz.AXIS_ILX, 140);
    EXPECT_EQ(cube->dict_vxyz.AXIS_XLY, 260);

    // A third axis pointing up in depth is turned over, as before.
    write_bytes(fn, "GOCAD Voxet 1\nAXIS_O 0 0 50\nAXIS_U 30 0 0\nAXIS_V 0 40 0\n"
                    "AXIS_W 0 0 -20\nAXIS_N 3 2 4\nASCII_DATA_FILE v@@\nPROPERTY 1 p\nEND\n");
    const auto up = import_voxet(fn, "DEFAULT", "");
    // The axis runs from depth 50 to 30, so after turning the cube starts at 30. Its first sample
    // is then the voxet's last cell along w, (0, 0, 3), with value 3.
    EXPECT_EQ(up->dict_vidx.DP_FRST, 30);
    EXPECT_EQ(values_of(up->prop.at("p").array(up->prop_array_key)).front(), 3);

    // Only a truly tilted axis is refused.
    write_bytes(fn, "GOCAD Voxet 1\nAXIS_O 0 0 0\nAXIS_U 30 0 0\nAXIS_V 0 40 5\n"
                    "AXIS_W 0 0 20\nAXIS_N 3 2 4\nASCII_DATA_FILE v@@\nPROPERTY 1 p\nEND\n");
    expect_error<ValueError>(
        [&]
        {
            import_voxet(fn, "DEFAULT", "");
        },
        "cannot import voxet '" + fn +
            "': its axis AXIS_V is tilted (neither vertical nor "
            "horizontal)");
}

// Voxets that tavik wrote before its export put depth on u, the crossline on v and the inline
// on w, naming them: they come back with their inlines as inlines.
TEST(VoxetImport, AxesNamedInlineAndCrosslineKeepTheirRoles)
{
    TempDir dir;
    const std::string fn = (dir / "old.vo").string();
    write_bytes(dir / "v@@", ascii_rows({4, 3, 2}));
    write_bytes(fn, "GOCAD Voxet 1\nAXIS_O 0 0 100\nAXIS_U 0 0 12\nAXIS_V 20 0 0\n"
                    "AXIS_W 0 10 0\nAXIS_N 4 3 2\nAXIS_NAME \"Z\" \"XL\" \"IL\"\n"
                    "ASCII_DATA_FILE v@@\nPROPERTY 1 p\nEND\n");
    const auto cube = import_voxet(fn, "DEFAULT", "");
    const NdArray& a = cube->prop.at("p").array(cube->prop_array_key);
    // Without the names the first horizontal axis would be the inline, as in the test above, and
    // the shape would be 3, 2, 4. AXIS_NAME makes w the inline and v the crossline.
    ASSERT_EQ(a.shape(), (Shape{2, 3, 4}));
    // Cube sample (inline k, crossline j, depth i) is voxet cell (i, j, k).
    EXPECT_EQ(values_of(a)[(1 * 3 + 2) * 4 + 3], 100 * 3 + 10 * 2 + 1);
    // The same roles seen in the geometry: the inline axis ends at y 10, the vector of w, and the
    // crossline axis at x 20, the vector of v.
    EXPECT_EQ(cube->dict_vxyz.AXIS_ILY, 10);
    EXPECT_EQ(cube->dict_vxyz.AXIS_XLX, 20);
}

TEST(VoxetImport, NoDataIsComparedInTheSamplesOwnType)
{
    TempDir dir;
    const std::string fn = (dir / "nd.vo").string();
    std::string bytes;
    // The middle sample is the no-data value. As a float32 it is not equal to the double 1e-30
    // read from the header, so the header's value has to be rounded to float32 before the
    // comparison, or the sample would pass as data.
    for (const float f : {1.5F, 1e-30F, -2.0F})
    {
        // The data file holds big-endian samples, so the bytes are swapped on a little-endian host
        // before they are written.
        const auto u = __builtin_bswap32(std::bit_cast<std::uint32_t>(f));
        bytes.append(reinterpret_cast<const char*>(&u), 4);
    }
    write_bytes(dir / "nd@@", bytes);
    write_bytes(fn, "GOCAD Voxet 1\nAXIS_O 0 0 0\nAXIS_U 1 0 0\nAXIS_V 0 1 0\nAXIS_W 0 0 1\n"
                    "AXIS_N 1 1 3\nPROPERTY 1 p\nPROP_NO_DATA_VALUE 1 1e-30\nPROP_FILE 1 nd@@\n"
                    "END\n");
    const std::vector<double> v = values_of(import_voxet(fn, "", "")->array3d());
    ASSERT_EQ(v.size(), 3U);
    EXPECT_EQ(v[0], 1.5);
    // A no-data sample becomes NaN; its neighbours keep their values and places.
    EXPECT_TRUE(std::isnan(v[1]));
    EXPECT_EQ(v[2], -2);
}

TEST(VoxetImport, DeclaredGridsBeyondMemoryAreRefusedBeforeAnyAllocation)
{
    TempDir dir;
    const std::string fn = (dir / "big.vo").string();
    // One row of data is enough, because the refusal must come from the size the header declares
    // and not from reading the file.
    write_bytes(dir / "big@@", "0 0 0 1\n");
    // 100000 cubed is 1e15 cells, a count that fits 64 bits but asks for too many bytes. 4e9 cubed
    // is 6.4e28, which does not fit, so the multiplication itself has to be checked or a wrapped,
    // small size could pass.
    for (const auto& [n, reason] : {std::pair{std::string("100000 100000 100000"),
                                              std::string("bytes needed, more than the limit of")},
                                    std::pair{std::string("4000000000 4000000000 4000000000"),
                                              std::string("the size overflows")}})
    {
        write_bytes(fn, "GOCAD Voxet 1\nAXIS_O 0 0 0\nAXIS_U 1 0 0\nAXIS_V 0 1 0\n"
                        "AXIS_W 0 0 1\nAXIS_N " +
                            n + "\nASCII_DATA_FILE big@@\nPROPERTY 1 p\nEND\n");
        try
        {
            import_voxet(fn, "", "");
            // Reached only if the import did not throw. Without it such a run would pass silently.
            ADD_FAILURE() << n << " was read";
        }
        catch (const ValueError& e)
        {
            const std::string what = e.what();
            // The message has to begin with the file and the line at fault; AXIS_N is the sixth
            // line of this header.
            EXPECT_EQ(what.rfind("cannot read '" + fn + "': line 6: ", 0), 0U) << what;
            EXPECT_NE(what.find(reason), std::string::npos) << what;
        }
    }
}

// Takes its directory and the opening of stores from StoreTest.
class PLineClosures : public tavik::test::StoreTest
{
};

// The segments of `line` as index pairs, each pair's smaller index first, sorted.
std::vector<std::pair<double, double>> edges(const goline::line::Line& line, const NdArray& seg)
{
    // Describes each segment by the position of its ends, not by vertex numbers, because closing a
    // line adds copies of vertexes and shifts the numbers. Repeated edges stay in the list and
    // count.
    const NdArray xyz = line.vertexes.xyz.array.astype(DType::float64);
    const auto v = xyz.values<const double>();
    std::vector<std::pair<double, double>> out;
    const std::vector<double> s = values_of(seg);
    for (std::size_t k = 0; k + 1 < s.size(); k += 2)
    {
        // An edge by the x and y of its ends (x + 1000 y), which copies of a vertex share.
        const auto key = [&](double row)
        {
            const auto r = static_cast<std::size_t>(row);
            // The vertex (10, 10) gives 10010. For the whole coordinates below 1000 used here no
            // two places share a key; z is left out.
            return v[3 * r] + 1000 * v[3 * r + 1];
        };
        auto e = std::pair{key(s[k]), key(s[k + 1])};
        // A segment may come back with its ends swapped, so the smaller key goes first and 4 to 1
        // equals 1 to 4.
        if (e.first > e.second)
        {
            std::swap(e.first, e.second);
        }
        out.push_back(e);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(PLineClosures, ClosingEdgesSurviveASaveAndReopen)
{
    // The last segment returns to the first vertex. The line stores that closure as a copy of
    // vertex 1 at its end, hence 5 vertexes for a file with 4.
    const std::string square = "ILINE\nVRTX 1 0 0 0\nVRTX 2 10 0 0\nVRTX 3 10 10 0\n"
                               "VRTX 4 0 10 0\nSEG 1 2\nSEG 2 3\nSEG 3 4\nSEG 4 1\n";
    const std::string open_part = "ILINE\nVRTX 5 50 0 0\nVRTX 6 60 0 0\nVRTX 7 70 0 0\n"
                                  "SEG 5 6\nSEG 6 7\n";
    // 5 to 7 skips 6, and 8 is the part's last vertex: no closure, a segment of its own.
    const std::string branch = "VRTX 8 80 0 0\nSEG 5 7\n";
    struct Case
    {
        const char* name;
        std::string body;
        std::int64_t vertexes;
    };
    // The open part adds its 3 vertexes to the square's 5. In the last case the file's 4 vertexes
    // are joined by copies of 5 and 7, which carry the segment between them, and that makes 6.
    for (const Case& c :
         {Case{"closed square", square, 5}, Case{"square and an open part", square + open_part, 8},
          Case{"a segment joining no neighbours", open_part + branch, 6}})
    {
        SCOPED_TRACE(c.name);
        const std::string fn = (dir_ / "l.pl").string();
        write_bytes(fn, "GOCAD PLine 1\nHEADER { name: l }\n" + c.body + "END\n");
        const auto line = import_pline(fn, "3,X;4,Y;5,Z", "l");
        const auto file_edges = edges(*line, line->vertexes.segment->array);
        EXPECT_EQ(line->n_vertexes(), c.vertexes);
        // Each case gets a store named after it, so a line saved by one case cannot be read by the
        // next.
        auto vault = open(std::string(c.name) + ".db");
        line->save_to_sqlite(vault);
        goline::line::Line back("l");
        back.load_from_sqlite(vault);
        // The edges of the reopened line are built by make_segment(), while those of the import
        // come from its segment array. They agree only if the saved state holds the closures and
        // breaks between parts.
        EXPECT_EQ(edges(back, back.make_segment()), file_edges);
        EXPECT_EQ(back.prop.at("X").array("array1d"), line->prop.at("X").array("array1d"));
    }
    const std::string fn = (dir_ / "l.pl").string();
    write_bytes(fn, "GOCAD PLine 1\n" + square + "END\n");
    // Without a column map or a name the square must still have its 4 edges, the closing one among
    // them.
    EXPECT_EQ(
        edges(*import_pline(fn, "", ""), import_pline(fn, "", "")->vertexes.segment->array).size(),
        4U);
}

TEST(PLineImport, MembersThatEachNameTheirZColumnKeepXYAndZApart)
{
    TempDir dir;
    const std::string fn = (dir / "g.gp").string();
    std::string text = "GOCAD HeterogeneousGroup 1\nBEGIN_MEMBERS\n";
    // The three members lie at x 0, 10 and 20 and each declares its own Z class. If these were
    // added as further columns, the values after the first member would slip out of place.
    for (int m = 0; m < 3; ++m)
    {
        const std::string x = std::to_string(10 * m);
        text += "GOCAD PLine 1\nPROPERTY_CLASS_HEADER Z {\nis_z: on\n}\nILINE\nVRTX 1 " + x +
                " 1 5\nVRTX 2 " + x + " 2 6\nSEG 1 2\nEND\n";
    }
    write_bytes(fn, text + "END_MEMBERS\nEND\n");
    const auto line = import_pline(fn, "", "");
    // X, Y and Z and nothing more: the declared Z is the z coordinate and not a property beside
    // it.
    EXPECT_EQ(line->prop.size(), 3U);
    EXPECT_EQ(values_of(line->prop.at("X").array("array1d")),
              (std::vector<double>{0, 0, 10, 10, 20, 20}));
    EXPECT_EQ(values_of(line->prop.at("Z").array("array1d")),
              (std::vector<double>{5, 6, 5, 6, 5, 6}));
}

// `names` are the expected properties in column order, and `xyz` the expected vertexes row by row,
// always as x, y, z whatever the order of the columns.
struct TableCase
{
    const char* name;
    std::string text;
    std::vector<std::string> names;
    std::vector<double> xyz;
};

TEST(TableImport, CsvFollowsRfc4180AndAFirstLineOfNumbersIsData)
{
    TempDir dir;
    const std::string fn = (dir / "t.csv").string();
    // With the header Z, Y, X the row 1,2,3 gives x 3, y 2, z 1. A fourth column without a header
    // becomes Prop1, and a CR LF inside a quoted name is read as a single line feed. The last text
    // is split after the byte order mark because the digit 1 would otherwise be read as part of
    // the hex escape.
    const TableCase cases[] = {
        {"quoted header in another order",
         "\"Z\",\"Y\",\"X\"\n1,2,3\n",
         {"Z", "Y", "X"},
         {3, 2, 1}},
        {"quoted names and numbers",
         "\"X\",\"Y\",\"Z\"\n\"1.5\",\"2.5\", \"3.5\" \n",
         {"X", "Y", "Z"},
         {1.5, 2.5, 3.5}},
        {"no header line", "1.5,2.5,3.5\n4,5,6\n", {"X", "Y", "Z"}, {1.5, 2.5, 3.5, 4, 5, 6}},
        {"delimiter, doubled quote and line end inside quotes",
         "X,Y,Z,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\n1,2,3,4,5,6\n",
         {"X", "Y", "Z", "a,b", "say \"hi\"", "two\nlines"},
         {1, 2, 3}},
        {"more columns than three without a header",
         "1,2,3,4\n",
         {"X", "Y", "Z", "Prop1"},
         {1, 2, 3}},
        {"byte order mark, quoted header and CR LF (a spreadsheet's export)",
         "\xEF\xBB\xBF\"Z\",\"Y\",\"X\",\"a\r\nb\"\r\n1,2,3,4\r\n",
         {"Z", "Y", "X", "a\nb"},
         {3, 2, 1}},
        {"byte order mark before a first line of numbers",
         "\xEF\xBB\xBF"
         "1,2,3\r\n4,5,6\r\n",
         {"X", "Y", "Z"},
         {1, 2, 3, 4, 5, 6}},
    };
    for (const TableCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_bytes(fn, c.text);
        const auto p = import_csv(fn, "");
        EXPECT_EQ(values_of(p->vertexes.xyz.array), c.xyz);
        std::vector<std::string> names;
        // The properties are walked in stored order and compared as a list, so the import has to
        // keep the order of the columns as well as their names.
        for (auto it = p->prop.begin(); it != p->prop.end(); ++it)
        {
            names.push_back(it.key());
        }
        EXPECT_EQ(names, c.names);
    }
    const std::pair<std::string, std::string> refused[] = {
        {"X,Y,Z\n1,\"2\"x,3\n", "line 2: text after the closing quote of a cell"},
        {"X,Y\",Z\n1,2,3\n", "line 1: a quote inside a cell that does not begin with one"},
        {"X,Y,Z\n1,2,\"3\n", "line 2: a quoted cell is not closed"},
        {"X,Y,X\n1,2,3\n", "line 1: the column name 'X' is given twice"},
    };
    for (const auto& [text, reason] : refused)
    {
        write_bytes(fn, text);
        expect_error<ValueError>(
            [&]
            {
                import_csv(fn, "");
            },
            "cannot read '" + fn + "': " + reason);
    }
}

// Names the CSV import now takes (delimiters and quotes inside quotes) once came out of the point
// text export unquoted, and the file it wrote could not be imported again.
TEST(TableImport, PointTextExportWritesNamesTheCsvImportReadsBack)
{
    TempDir dir;
    const std::string fn = (dir / "t.csv").string();
    write_bytes(fn, "X,Y,Z,\"a,b\",\"say \"\"hi\"\"\",plain\n1,2,3,4,5,6\n");
    const auto p = import_csv(fn, "");
    const std::vector<std::string> names{"X", "Y", "Z", "a,b", "say \"hi\"", "plain"};
    const std::string out = (dir / "out.csv").string();
    // One number format per column is passed, here -1 for each of the six names.
    p->write_ascii(out, names, std::vector<int>(names.size(), -1), ",");
    const auto back = import_csv(out, "");
    std::vector<std::string> got;
    for (auto it = back->prop.begin(); it != back->prop.end(); ++it)
    {
        got.push_back(it.key());
        // Values are compared by name and the list of names by order afterwards, so a column that
        // came back under the wrong header fails even if the names are complete.
        EXPECT_EQ(values_of(it.value().array("array1d")),
                  values_of(p->prop.at(it.key()).array("array1d")));
    }
    EXPECT_EQ(got, names);
}

TEST(TableImport, DelimitedTextReadsAQuotedFirstRowAsData)
{
    TempDir dir;
    const std::string fn = (dir / "t.txt").string();
    // The quotes do not make the first row a header: its cells are numbers once unquoted, so both
    // rows become vertexes.
    write_bytes(fn, "\"1\";\"2\";\"3\"\n4;5;6\n");
    EXPECT_EQ(values_of(import_delimited(fn, "#", "semicolon", "X,Y,Z", "")->vertexes.xyz.array),
              (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // Here the first row holds words and is skipped. The second has leading blanks, runs of blanks
    // and a tab between cells, which count as single separators, and a quoted number among plain
    // ones.
    write_bytes(fn, "\"east\" \"north\" \"depth\"\n  7  \"8\"\t9\n");
    EXPECT_EQ(values_of(import_delimited(fn, "#", "whitespace", "X,Y,Z", "")->vertexes.xyz.array),
              (std::vector<double>{7, 8, 9}));
}

} // namespace
