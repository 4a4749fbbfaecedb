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

using namespace tavik;
using namespace tavik::importers::loaders;
using tavik::test::expect_error;
using tavik::test::k_data;
using tavik::test::TempDir;
using tavik::test::write_bytes;

namespace
{

std::vector<double> values_of(const NdArray& a)
{
    const NdArray d = a.astype(DType::float64);
    const auto v = d.values<const double>();
    return {v.begin(), v.end()};
}

} // namespace

TEST(ImportersTest, FixturesBecomeNamedObjects)
{
    const auto ts = import_tsurf(k_data + "/surface_triangle.ts",
                                 "column number, name; default 3,X;4,Y;5,Z", "");
    EXPECT_EQ(ts->name, "surface_triangle");
    EXPECT_EQ(values_of(ts->vertexes.xyz.array),
              (std::vector<double>{0, 0, -100, 100, 0, -110, 0, 100, -120}));
    EXPECT_EQ(ts->triangles.ijk.array.shape(), (Shape{1, 3}));
    EXPECT_TRUE(ts->prop.contains("Z"));

    const auto line = import_pline(k_data + "/line_two_parts.pl", "3,X;4,Y;5,Z", " two ");
    EXPECT_EQ(line->name, "two");
    EXPECT_EQ(line->n_vertexes(), 5);
    EXPECT_TRUE(line->prop.contains("Amp"));

    const auto pts = import_vset(k_data + "/points_three.vs", "3,X;4,Y;5,Z", "wells");
    EXPECT_EQ(pts->n_vertexes(), 3);

    const auto table = import_delimited(k_data + "/points_table.txt", "#", "comma", "X,Y,Z", "");
    EXPECT_EQ(values_of(table->vertexes.xyz.array),
              (std::vector<double>{1000.5, 2000.25, -1500, 1010, 2010, -1510.5}));
    const auto csv = import_csv(k_data + "/points_comma.csv", "csv");
    EXPECT_EQ(values_of(csv->vertexes.xyz.array), (std::vector<double>{1, 2, 10, 2, 4, 9}));
    EXPECT_TRUE(csv->prop.contains("z étage"));
}

TEST(ImportersTest, VoxetBecomesCubeWithDepthIncreasing)
{
    TempDir dir;
    const std::string fn = (dir / "up.vo").string();
    // The third axis points up: depth numbers must still increase along the cube's third axis.
    write_bytes(fn, "GOCAD Voxet 1\nAXIS_O 100 200 50\nAXIS_U 30 0 0\nAXIS_V 0 40 0\n"
                    "AXIS_W 0 0 -20\nAXIS_N 2 2 3\nASCII_DATA_FILE up@@\nPROPERTY 1 p\nEND\n");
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
            import_voxet(fn, "p, q", "x");
        },
        "voxet '" + fn + "' has no property 'q'");
}

TEST(ImportersTest, WrongKindAndBadTablesAreRefused)
{
    expect_error<ValueError>(
        [&]
        {
            import_vset(k_data + "/surface_triangle.ts", "", "");
        },
        "cannot read '" + k_data +
            "/surface_triangle.ts': line 1: a GOCAD TSurf object, not a VSet");
    TempDir dir;
    const std::string fn = (dir / "t.txt").string();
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
            import_delimited(fn, "#", "blank", "X,Y,Z", "");
        },
        "unknown delimiter 'blank': give one character or comma, semicolon, "
        "tab, pipe, colon, space or whitespace");
    write_bytes(fn, "a,b\n1,2\n");
    expect_error<ValueError>(
        [&]
        {
            import_csv(fn, "");
        },
        "'" + fn + "' has 2 columns; a point needs three (X, Y, Z)");
}

// The public GOCAD files of the machine (never copied into the project): each imports, or is
// refused with an error that names it.
TEST(ImportersTest, RealFilesImportOrAreRefusedByName)
{
    const char* env = std::getenv("TAVIK_REAL_FILES");
    const std::filesystem::path root = env ? env : "/work/shared/real-files";
    if (!std::filesystem::is_directory(root))
    {
        GTEST_SKIP() << "no real-file collection at " << root;
    }
    // Files refused on purpose, with the reason.
    const std::map<std::string, std::string> refused = {
        {"RGBA_voxet.vo", "it holds RGBA colours, not values"},
        // The PLine reader reads VRTX lines only; this group's line has PVRTX lines.
        {"pline.gp", "the file has no VRTX line"},
    };
    int imported = 0;
    int refusals = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        const std::string fn = entry.path().string();
        const std::string ext = entry.path().extension().string();
        const std::string file = entry.path().filename().string();
        try
        {
            if (ext == ".vs")
            {
                EXPECT_GT(import_vset(fn, "", "")->n_vertexes(), 0) << fn;
            }
            else if (ext == ".ts")
            {
                EXPECT_GT(import_tsurf(fn, "", "")->triangles.ijk.array.rows(), 0) << fn;
            }
            else if (ext == ".pl" || ext == ".gp")
            {
                EXPECT_GT(import_pline(fn, "3,X;4,Y;5,Z", "")->n_vertexes(), 0) << fn;
            }
            else if (ext == ".vo")
            {
                EXPECT_FALSE(import_voxet(fn, "DEFAULT", "")->prop.empty()) << fn;
            }
            else
            {
                continue;
            }
            EXPECT_FALSE(refused.contains(file)) << fn << " was expected to be refused";
            ++imported;
        }
        catch (const Error& e)
        {
            const std::string what = e.what();
            EXPECT_NE(what.find(entry.path().parent_path().string()), std::string::npos)
                << fn << ": " << what;
            ASSERT_TRUE(refused.contains(file)) << fn << ": " << what;
            EXPECT_NE(what.find(refused.at(file)), std::string::npos) << what;
            ++refusals;
        }
    }
    EXPECT_GT(imported, 10);
    EXPECT_EQ(refusals, static_cast<int>(refused.size()));
}
