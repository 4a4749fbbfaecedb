// The import forms' receivers: a file of each kind becomes one data object named as asked, and
// every public GOCAD file of the machine's real-file collection imports or is refused with a
// reason naming it.
#include "tavik/importers/loaders.h"

#include "readers_support.h"
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <sys/stat.h>

using namespace tavik;
using namespace tavik::importers::loaders;
using tavik::test::expect_error;
using tavik::test::k_data;
using tavik::test::TempDir;
using tavik::test::write_bytes;

namespace
{

// Converts to float64 first, because the imported objects do not all keep their values in one
// type; the line reader, for one, gives float32. The converted array is held in a local so that it
// lives until the copy is done.
std::vector<double> values_of(const NdArray& a)
{
    const NdArray d = a.astype(DType::float64);
    const auto v = d.values<const double>();
    return {v.begin(), v.end()};
}

} // namespace

TEST(ImportersTest, FixturesBecomeNamedObjects)
{
    // The column map is given with its leading hint, as a form may pass it. The empty name makes
    // the object take the file name without its extension.
    const auto ts = import_tsurf(k_data + "/surface_triangle.ts",
                                 "column number, name; default 3,X;4,Y;5,Z", "");
    EXPECT_EQ(ts->name, "surface_triangle");
    EXPECT_EQ(values_of(ts->vertexes.xyz.array),
              (std::vector<double>{0, 0, -100, 100, 0, -110, 0, 100, -120}));
    // One row per triangle, with the three vertex rows it joins.
    EXPECT_EQ(ts->triangles.ijk.array.shape(), (Shape{1, 3}));
    // The z coordinate is also offered as a property, next to those of the file.
    EXPECT_TRUE(ts->prop.contains("Z"));

    // Blanks around a typed name are removed before it is used.
    const auto line = import_pline(k_data + "/line_two_parts.pl", "3,X;4,Y;5,Z", " two ");
    EXPECT_EQ(line->name, "two");
    EXPECT_EQ(line->n_vertexes(), 5);
    EXPECT_TRUE(line->prop.contains("Amp"));

    const auto pts = import_vset(k_data + "/points_three.vs", "3,X;4,Y;5,Z", "wells");
    EXPECT_EQ(pts->n_vertexes(), 3);

    // The delimiter may be given as a word, and the column names say which column is which
    // coordinate.
    const auto table = import_delimited(k_data + "/points_table.txt", "#", "comma", "X,Y,Z", "");
    EXPECT_EQ(values_of(table->vertexes.xyz.array),
              (std::vector<double>{1000.5, 2000.25, -1500, 1010, 2010, -1510.5}));
    const auto csv = import_csv(k_data + "/points_comma.csv", "csv");
    EXPECT_EQ(values_of(csv->vertexes.xyz.array), (std::vector<double>{1, 2, 10, 2, 4, 9}));
    // A heading that is not plain ASCII must come through unchanged as the property name.
    EXPECT_TRUE(csv->prop.contains("z étage"));
}

TEST(ImportersTest, VoxetBecomesCubeWithDepthIncreasing)
{
    TempDir dir;
    // The axis vectors reach from the first sample to the last, not from one sample to the next.
    // Along the third axis z goes 50, 40, 30, a step of -20 / 2.
    const std::string fn = (dir / "up.vo").string();
    // The third axis points up: depth numbers must still increase along the cube's third axis.
    write_bytes(fn, "GOCAD Voxet 1\nAXIS_O 100 200 50\nAXIS_U 30 0 0\nAXIS_V 0 40 0\n"
                    "AXIS_W 0 0 -20\nAXIS_N 2 2 3\nASCII_DATA_FILE up@@\nPROPERTY 1 p\nEND\n");
    // The property of each sample is its index k along the third axis, so the values show whether
    // the layers were turned over together with the depth numbers.
    std::string rows;
    for (int k = 0; k < 3; ++k)
    {
        for (int j = 0; j < 2; ++j)
        {
            for (int i = 0; i < 2; ++i)
            {
                rows += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k) +
                        " " + std::to_string(k) + "\n";
            }
        }
    }
    write_bytes(dir / "up@@", rows);
    const auto cube = import_voxet(fn, "DEFAULT", "vox");
    // Depth runs from 30 to 50 in steps of 10 although the file starts at 50. The inline and
    // crossline ends are origin plus whole axis: 100 + 30 = 130 and 200 + 40 = 240.
    EXPECT_EQ(cube->dict_vidx.DP_FRST, 30);
    EXPECT_EQ(cube->dict_vidx.DP_LAST, 50);
    EXPECT_EQ(cube->dict_vidx.DP_NCRT, 10);
    EXPECT_EQ(cube->dict_vidx.IL_AMNT, 2);
    EXPECT_EQ(cube->dict_vxyz.AXIS_ILX, 130);
    EXPECT_EQ(cube->dict_vxyz.AXIS_XLY, 240);
    EXPECT_EQ(values_of(cube->array3d()).front(), 2); // the top sample was last in the file
    expect_error<KeyError>(
        [&]
        {
            // The property text is split at commas and the blanks around each name removed. The
            // voxet has p, but one missing name is enough to refuse the whole import.
            import_voxet(fn, "p, q", "x");
        },
        "voxet '" + fn + "' has no property 'q'");
}

TEST(ImportersTest, WrongKindAndBadTablesAreRefused)
{
    expect_error<ValueError>(
        [&]
        {
            // The reader for point sets must not take a surface, although both kinds hold vertex
            // lines.
            import_vset(k_data + "/surface_triangle.ts", "", "");
        },
        "cannot read '" + k_data +
            "/surface_triangle.ts': line 1: a GOCAD TSurf object, not a VSet");
    TempDir dir;
    const std::string fn = (dir / "t.txt").string();
    // The second row is one value short; it is refused with its line number rather than filled up.
    write_bytes(fn, "1;2;3\n4;5\n");
    expect_error<ValueError>(
        [&]
        {
            import_delimited(fn, "#", "semicolon", "X,Y,Z", "");
        },
        "cannot read '" + fn + "': line 2: 2 values, expected 3");
    expect_error<ValueError>(
        [&]
        {
            // A word that is neither in the list nor a single character is refused, and the
            // message lists what is accepted.
            import_delimited(fn, "#", "blank", "X,Y,Z", "");
        },
        "unknown delimiter 'blank': give one character or comma, semicolon, "
        "tab, pipe, colon, space or whitespace");
    // Two columns can give X and Y only, so there is no third one to use as Z.
    write_bytes(fn, "a,b\n1,2\n");
    expect_error<ValueError>(
        [&]
        {
            import_csv(fn, "");
        },
        "'" + fn + "' has 2 columns; a point needs three (X, Y, Z)");
}

// A reader refuses a file it cannot read and says what the file is: a GOCAD object of another
// kind, or a named pipe or a device in place of a file (which would block or never end).
TEST(ImportersTest, EachReaderSaysWhatAFileItCannotReadIs)
{
    TempDir dir;
    const std::string fifo = (dir / "pipe.pl").string();
    // Nothing ever writes to this pipe, and opening a pipe to read waits for a writer. A reader
    // that opened it before checking its kind would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A voxet whose property file is the pipe.
    const std::string voxet = (dir / "piped.vo").string();
    // The header itself is an ordinary file, so the refusal must come from the check on the data
    // file it names. That name is looked up in the directory of the header, and the message gives
    // the path of the pipe.
    write_bytes(voxet, "GOCAD Voxet 1\nAXIS_O 0 0 0\nAXIS_U 1 0 0\nAXIS_V 0 1 0\nAXIS_W 0 0 1\n"
                       "AXIS_N 2 2 2\nPROPERTY 1 p\nPROP_FILE 1 pipe.pl\nEND\n");
    const std::string tsurf = k_data + "/surface_triangle.ts";
    const std::string vset = k_data + "/points_three.vs";
    using Reader = std::function<void(const std::string&)>;
    // The importers differ in their arguments and results. These wrappers give them one signature,
    // so that a single table can hold them all.
    const Reader pline = [](const std::string& fn)
    {
        import_pline(fn, "", "");
    };
    const Reader tsurf_reader = [](const std::string& fn)
    {
        import_tsurf(fn, "", "");
    };
    const Reader voxet_reader = [](const std::string& fn)
    {
        import_voxet(fn, "", "");
    };
    const Reader csv = [](const std::string& fn)
    {
        import_csv(fn, "");
    };
    struct Case
    {
        Reader read;
        std::string fn;
        std::string refusal;
    };
    // Both devices are needed: /dev/null ends at once and could pass for an empty file, while
    // /dev/zero gives bytes without end.
    const std::vector<Case> cases{
        {pline, tsurf, "cannot read '" + tsurf + "': line 1: a GOCAD TSurf object, not a PLine"},
        {pline, vset, "cannot read '" + vset + "': line 1: a GOCAD VSet object, not a PLine"},
        {pline, fifo, "cannot open '" + fifo + "': not a regular file"},
        {tsurf_reader, fifo, "cannot open '" + fifo + "': not a regular file"},
        {voxet_reader, voxet, "cannot open '" + fifo + "': not a regular file"},
        {csv, "/dev/null", "cannot open '/dev/null': not a regular file"},
        {pline, "/dev/zero", "cannot open '/dev/zero': not a regular file"},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.read(c.fn);
            ADD_FAILURE() << "read: " << c.fn;
        }
        catch (const Error& e)
        {
            // The whole message is compared, so a reader that refuses the file for some other
            // reason fails too.
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
    }
}

// Forms pass several object names as one text split at commas: an import named with a comma, by
// the form or by its file, is refused before the file is read (none of these files exists).
TEST(ImportersTest, ANameWithACommaIsRefusedBeforeTheFileIsRead)
{
    TempDir dir;
    // Each importer goes with the extension of its kind of file. The other arguments are valid
    // ones, which leaves the name as the only thing to refuse.
    const std::vector<
        std::pair<std::string, std::function<void(const std::string&, const std::string&)>>>
        importers{
            {"ts",
             [](const std::string& fn, const std::string& name)
             {
                 import_tsurf(fn, "3,X;4,Y;5,Z", name);
             }},
            {"pl",
             [](const std::string& fn, const std::string& name)
             {
                 import_pline(fn, "3,X;4,Y;5,Z", name);
             }},
            {"vs",
             [](const std::string& fn, const std::string& name)
             {
                 import_vset(fn, "3,X;4,Y;5,Z", name);
             }},
            {"vo",
             [](const std::string& fn, const std::string& name)
             {
                 import_voxet(fn, "DEFAULT", name);
             }},
            {"txt",
             [](const std::string& fn, const std::string& name)
             {
                 import_delimited(fn, "#", "comma", "X,Y,Z", name);
             }},
            {"csv",
             [](const std::string& fn, const std::string& name)
             {
                 import_csv(fn, name);
             }},
        };
    for (const auto& [ext, import] : importers)
    {
        // The part before the extension is "p, q", so a name taken from the file has a comma as
        // well.
        const std::string fn = (dir / ("p, q." + ext)).string();
        // Each pair is the typed name and the name expected in the message. An empty one falls
        // back to the file name, and " x,y " is trimmed to "x,y". The file does not exist, so an
        // importer that opened it first would give a different error.
        for (const auto& [typed, name] : {std::pair{"", "p, q"}, std::pair{" x,y ", "x,y"}})
        {
            expect_error<ValueError>(
                [&]
                {
                    import(fn, typed);
                },
                "cannot import '" + fn + "' as '" + name +
                    "': a name cannot hold a comma (commas separate the names in a list)");
        }
    }
}

// What an independent reading of a public file gives (the first vertex's x, y and z as a
// depth-down project keeps them, a property of the first row): counts, places and values.
struct RealVertexFile
{
    const char* file;
    std::int64_t rows;
    std::int64_t cells; ///< triangles of a TSurf, segments of a PLine, 0 for a VSet
    std::array<double, 3> first;
    // Empty when no property is checked; prop_value is then ignored.
    const char* prop;
    double prop_value;
};

// One entry checks one property, so a file appears once for each of its properties that is tested.
struct RealVoxet
{
    const char* file;
    // Samples along inline, crossline and depth, the order that the index in "at" follows too.
    Shape shape;
    double dp_frst;
    double dp_last;
    const char* prop;
    std::array<std::int64_t, 3> at;
    double value;
};

// The public GOCAD files of the machine (never copied into the project, read where they are when
// the collection is there): each imports with the counts, places and values an independent
// reading of the file gives, or is refused with an error that names it.
TEST(ImportersTest, RealFilesImportWithTheirValuesOrAreRefusedByName)
{
    // The variable overrides the default place. When the directory is missing the test is skipped,
    // so a machine without the collection does not fail.
    const char* env = std::getenv("TAVIK_REAL_FILES");
    const std::filesystem::path root = env ? env : "/work/shared/real-files";
    if (!std::filesystem::is_directory(root))
    {
        GTEST_SKIP() << "no real-file collection at " << root;
    }
    // Files in ZPOSITIVE Elevation have their z negated; PATOM lines with values are rows.
    const RealVertexFile vertex_files[] = {
        {"vset/oggio/points.vs",
         6,
         0,
         {526771.3388671875, 4845393.0419921875, -216.72999572753906},
         "normal_1",
         0},
        {"vset/auscope/vsTest.vs",
         2764,
         0,
         {887507, 7075810, -524.3800048828125},
         "BA",
         -19.000999450683594},
        {"vset/auscope/test027.vs",
         10,
         0,
         {641092.75, 6983354.125, 6304.10595703125},
         "hrzr",
         -110.087890625},
        {"vset/earthsci/vset.vs", 20, 0, {674415.25, 6928762.75, 2040.474853515625}, "", 0},
        {"tsurf/oggio/ts-2props.ts", 4, 2, {-745925.546875, -2618524.8125, -44070.2578125}, "", 0},
        {"tsurf/oggio/Fault_without_crs.ts",
         189,
         324,
         {603006.757227, 6083871.433608, 2122.703843},
         "",
         0},
        {"tsurf/auscope/test032.ts",
         11,
         5,
         {460052.904296875, 8242330.9296875, 488.8623046875},
         "I",
         1059},
        {"tsurf/earthsci/tsurf.ts", 3, 1, {147.99040361, -23.49954940, -672.122}, "", 0},
        {"tsurf/scec/GVFA-WWFZ-MULT-White_Wolf_fault-original.ts",
         370,
         596,
         {357125.96875, 3901990.25, 12655.326171875},
         "",
         0},
        {"tsurf/scec/OCBA-NIRC-OCNS-Newport-Inglewood-Rose_Canyon_link-lower-alt1-CFM5.ts",
         40,
         57,
         {446424.7578125, 3682043.9375, 5146.10791015625},
         "",
         0},
        {"tsurf/scec/WTRA-SPJS-SMGA-Javon_Canyon_fault-CFM5_2000m.ts",
         63,
         95,
         {285462.45312500, 3798623.79687500, 5394.25390625},
         "",
         0},
        // A closed part repeats its first vertex after its last.
        {"pline/oggio/closed_lines.pl",
         9395 + 74,
         9395,
         {314590, 6074560, 353.70407104492188},
         "",
         0},
        {"pline/oggio/normal_lines.pl", 11391, 11374, {313590, 6075853.2641601562, -319}, "", 0},
        {"pline/auscope/plTest.pl", 12 + 2, 12, {868000, 7016000, -1467.5}, "", 0},
        {"pline/auscope/test003.pl", 2, 1, {868000, 7016000, -1467.5}, "", 0},
        {"pline/auscope/2layer.gp",
         9,
         6,
         {402285.1875, 5400451, -7849.86035156},
         "Z",
         -7849.86035156},
        {"pline/scec/CFM6.0_Alt_blind.pl", 39, 38, {373223.7188, 3797358.7500, 6526.9868}, "", 0},
        {"pline/scec/CFM6.0_Alt_traces.pl", 370, 366, {554991.4844, 3938520.5937, -438}, "", 0},
    };
    // Voxets in elevation whose third axis points up are turned over: depth index 0 is the top.
    const RealVoxet voxets[] = {
        {"voxet/oggio/test.vo", {10, 10, 10}, -900, 0, "random", {1, 0, 9}, 4.57474},
        {"voxet/auscope/small_voxet/small.vo",
         {10, 17, 10},
         35500,
         40000,
         "VPmg_density",
         {3, 5, 0},
         0.10949999839067459},
        {"voxet/auscope/small_voxet/small.vo",
         {10, 17, 10},
         35500,
         40000,
         "Lithology",
         {3, 5, 0},
         1},
        {"voxet/earthsci/test_voxet_5_5_5.vo", {5, 5, 5}, 0, 100000, "layer", {1, 2, 3}, 4},
    };
    // Files refused on purpose, with the reason.
    const std::map<std::string, std::string> refused = {
        {"voxet/auscope/RGBA_voxet.vo", "it holds RGBA colours, not values"},
        // The PLine reader reads VRTX lines only; this group's line has PVRTX lines.
        {"pline/earthsci/pline.gp", "the file has no VRTX line"},
    };
    // Gathers each path as the three loops below reach it. The directory walk at the end compares
    // against it, so it has to come last.
    std::set<std::string> seen;
    // The tolerance is relative, but never smaller than for a value of 1, so that an expected 0
    // still allows a small difference. With 1e-7 a coordinate of 314590 may be off by about 0.03.
    const auto near = [](double got, double want, double relative)
    {
        return std::abs(got - want) <= relative * std::max(1.0, std::abs(want));
    };
    for (const RealVertexFile& f : vertex_files)
    {
        SCOPED_TRACE(f.file);
        seen.insert(f.file);
        const std::string fn = (root / f.file).string();
        const std::string ext = std::filesystem::path(fn).extension().string();
        NdArray xyz_array;
        std::optional<NdArray> prop_array;
        // A generic lambda, because the importers return different object types. It keeps the
        // arrays in variables outside the branches, since the imported object is gone once its
        // branch ends.
        const auto take = [&](const auto& object)
        {
            xyz_array = object->vertexes.xyz.array;
            // A property that was expected but is missing leaves prop_array empty, which is
            // reported by name further down instead of failing inside the lookup.
            if (*f.prop != '\0' && object->prop.contains(f.prop))
            {
                prop_array = object->prop.at(f.prop).array("array1d");
            }
        };
        // Stays 0 for a point set, which matches the 0 in its table entries.
        std::int64_t cells = 0;
        // The PLine reader keeps values as float32.
        double relative = 1e-15;
        if (ext == ".vs")
        {
            take(import_vset(fn, "", ""));
        }
        else if (ext == ".ts")
        {
            const auto ts = import_tsurf(fn, "", "");
            cells = ts->triangles.ijk.array.rows();
            take(ts);
        }
        else
        {
            const auto line = import_pline(fn, "3,X;4,Y;5,Z", "");
            // A part of n rows gives n - 1 segments, so rows minus segments is the number of
            // parts: 39 rows with 38 segments are one line. A closed part has a row for its
            // repeated first vertex, which is why 74 is added to 9395.
            cells = line->make_segment().rows();
            take(line);
            // This branch also takes the .gp files, which are read as lines here.
            relative = 1e-7;
        }
        EXPECT_EQ(xyz_array.rows(), f.rows);
        EXPECT_EQ(cells, f.cells);
        const std::vector<double> xyz = values_of(xyz_array);
        for (std::size_t c = 0; c < 3; ++c)
        {
            EXPECT_TRUE(near(xyz[c], f.first[c], relative)) << c << ": " << xyz[c];
        }
        if (*f.prop != '\0')
        {
            // Stops the test when the property is missing, because the next check reads through
            // the optional.
            ASSERT_TRUE(prop_array.has_value()) << f.prop;
            EXPECT_TRUE(near(values_of(*prop_array)[0], f.prop_value, relative));
        }
    }
    for (const RealVoxet& v : voxets)
    {
        SCOPED_TRACE(v.file);
        seen.insert(v.file);
        const auto cube = import_voxet((root / v.file).string(), "DEFAULT", "");
        // The key under which the values are stored is taken from the cube itself, not written out
        // here.
        const NdArray& a = cube->prop.at(v.prop).array(cube->prop_array_key);
        // Must hold before going on: the flat index below is worked out from the expected shape
        // and could otherwise lie outside the array.
        ASSERT_EQ(a.shape(), v.shape);
        // The first depth can be 0, so its tolerance has a floor. The last depth has none, so a
        // voxet that ends at 0 must give exactly 0.
        EXPECT_NEAR(cube->dict_vidx.DP_FRST, v.dp_frst, 1e-6 * std::max(1.0, std::abs(v.dp_frst)));
        EXPECT_NEAR(cube->dict_vidx.DP_LAST, v.dp_last, 1e-6 * std::abs(v.dp_last));
        // The last axis varies fastest: {3, 5, 0} in a 10 x 17 x 10 grid is (3 * 17 + 5) * 10 + 0
        // = 560.
        const std::int64_t at = (v.at[0] * v.shape[1] + v.at[1]) * v.shape[2] + v.at[2];
        // Compared with float precision, since some expected values are written with only a few
        // digits.
        EXPECT_FLOAT_EQ(values_of(a)[static_cast<std::size_t>(at)], v.value);
    }
    for (const auto& [file, reason] : refused)
    {
        seen.insert(file);
        const std::string fn = (root / file).string();
        try
        {
            // The extension picks the importer: the refused files are either voxets or lines.
            if (file.ends_with(".vo"))
            {
                import_voxet(fn, "DEFAULT", "");
            }
            else
            {
                import_pline(fn, "3,X;4,Y;5,Z", "");
            }
            ADD_FAILURE() << fn << " was expected to be refused";
        }
        catch (const Error& e)
        {
            const std::string what = e.what();
            // Looks for the directory rather than the full path, because a voxet error can name
            // the data file beside the header instead of the header.
            EXPECT_NE(what.find(std::filesystem::path(fn).parent_path().string()),
                      std::string::npos)
                << what;
            EXPECT_NE(what.find(reason), std::string::npos) << what;
        }
    }
    // Every GOCAD file of the collection is checked.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        // Other files, such as the binary data of the voxets, are passed over. The comparison is
        // case-sensitive.
        const std::string ext = entry.path().extension().string();
        if (ext == ".vs" || ext == ".ts" || ext == ".pl" || ext == ".gp" || ext == ".vo")
        {
            // A GOCAD file added to the collection fails here until it is entered in one of the
            // three tables, with its values or with the reason for its refusal.
            EXPECT_TRUE(seen.contains(std::filesystem::relative(entry.path(), root).string()))
                << entry.path() << " is not checked";
        }
    }
}
