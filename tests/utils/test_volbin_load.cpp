/*
 * Checks how a cube is built from a text parameter file and a binary file of float samples,
 * through load_cube, which returns a new cube, and read_parms, which fills an existing one. The
 * successful loads first write a matching pair of files into a temporary folder, then compare the
 * cube's name, property, line index and corner coordinates with values worked out by hand. The
 * index is checked both with no survey and with one that has its own line numbering. The failure
 * tests expect an error and then look at the cube to see that nothing was stored in it. Output is
 * captured around the calls, and in places its text is checked too.
 */
#include "tavik/utils/volbin.h"

#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gosurvey/survey.h"
#include "readers_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::utils::volbin;
using namespace tavik::test;
using tavik::gocube::cube::Cube;
using tavik::gosurvey::survey::Survey;

namespace
{

// 2 panels of 3 traces of 4 samples; traces along x every 25 m from x 1050, panels along y
// every 25 m from y 2025.
const std::string k_parm = "NTRACE 3\nNPANEL 2\nNSAMPLE 4\nTRACE_START 1050\nPANEL_START 2025\n"
                           "SAMPLE_START 0\nTRACE_INC 25\nPANEL_INC 25\nSAMPLE_INC 4\n"
                           "DX 25 0\nDY 0 25\n";

// Axes are panel, trace, sample, with the sample running fastest. The values differ, from 1500 at
// [0][0][0] to 1730 at [1][2][3] (flat index 12 + 8 + 3 = 23), so swapped axes or a shifted read
// would break the comparison.
NdArray samples()
{
    NdArray a = NdArray::uninitialized(DType::float32, {2, 3, 4});
    auto v = a.values<float>();
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        v[i] = 1500.0F + 10.0F * static_cast<float>(i);
    }
    return a;
}

// Writes the pair `stem` + ".parm"-like name and its data file; returns the parameter path.
std::string write_pair(const std::filesystem::path& parm, const std::filesystem::path& seis,
                       const std::string& extra = "")
{
    // Extra parameter lines go after the common ones, so each must end in its own newline.
    write_bytes(parm, k_parm + extra);
    stdout_of(
        [&]
        {
            write_seis(seis.string(), samples());
        });
    return parm.string();
}

// Inlines 100 to 300 every 12.5 m along y, crosslines 20 to 80 every 25 m along x.
std::shared_ptr<Survey> north()
{
    auto s = std::make_shared<Survey>("north");
    // Three corners, each as inline, crossline, x, y: 200 inlines span 2500 m in y, and 60
    // crosslines span 1500 m in x.
    s->set_geometry({100, 20, 1000.0, 2000.0, 100, 80, 2500.0, 2000.0, 300, 20, 1000.0, 4500.0});
    s->initialize();
    return s;
}

} // namespace

TEST(CubeLoadTest, WithoutSurveyTheCubeIsNamedAfterTheFileAndNumberedFromOne)
{
    test::TempDir dir;
    const std::string parm = write_pair(dir / "vel.parm", dir / "vel.seis");
    std::shared_ptr<Cube> cube;
    const std::string printed = stdout_of(
        [&]
        {
            cube = load_cube(parm, nullptr);
        });
    EXPECT_EQ(printed, "Reading " + parm + "\nWARNING: fixed increment when read file.\nReading " +
                           (dir / "vel.seis").string() +
                           "\nReturn array3d data type: float32\n"
                           "IL_FRST, IL_LAST, IL_NCRT, IL_AMNT = 1 2 1 2\n"
                           "XL_FRST, XL_LAST, XL_NCRT, XL_AMNT = 1 3 1 3\n"
                           "DP_FRST, DP_LAST, DP_NCRT, DP_AMNT = 0 12 4 4\n");
    EXPECT_EQ(cube->name, "vel");
    ASSERT_EQ(cube->prop.size(), 1U);
    // The parameters hold no DATA_VEL_TYPE line, so the property gets the default name AVGVEL.
    EXPECT_EQ(cube->prop.at("AVGVEL").array("array3d"), samples());
    EXPECT_EQ(cube->current_property, "AVGVEL");
    DictParm expected_parm;
    stdout_of(
        [&]
        {
            expected_parm = read_parm(parm);
        });
    EXPECT_EQ(cube->dict_parm, expected_parm);
    // First, last, increment and amount for inline, crossline and depth in turn; the last depth is
    // 0 + 3 * 4 = 12.
    EXPECT_EQ(cube->dict_vidx, (DictVidx{1, 2, 1, 2, 1, 3, 1, 3, 0, 12, 4, 4}));
    // Four x, y, z points: the origin, then the far end along panels (y 2025 + 25), along traces
    // (x 1050 + 2 * 25) and along samples (z 12).
    EXPECT_EQ(cube->dict_vxyz,
              (DictVxyz{1050, 2025, 0, 1050, 2050, 0, 1100, 2025, 0, 1050, 2025, 12}));
    EXPECT_EQ(cube->survey, nullptr);
    // The lower middle of each axis: 1 of 1 to 2, 2 of 1 to 3, and 4 of 0, 4, 8, 12.
    EXPECT_EQ(cube->section_number, (SectionNumber{1, 2, 4}));
}

TEST(CubeLoadTest, ASingleSectionCubeLoadsWithoutSurvey)
{
    struct Case
    {
        const char* counts;
        Shape shape;
        DictVidx vidx;
    };
    // An axis with one line has the same first and last number, yet its increment must still be 1,
    // not 0.
    const Case cases[] = {
        {"NTRACE 3\nNPANEL 1\n", {1, 3, 4}, {1, 1, 1, 1, 1, 3, 1, 3, 0, 12, 4, 4}},
        {"NTRACE 1\nNPANEL 2\n", {2, 1, 4}, {1, 2, 1, 2, 1, 1, 1, 1, 0, 12, 4, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.counts);
        test::TempDir dir;
        // Cutting the common text at NSAMPLE drops its own NTRACE and NPANEL lines, so the case's
        // counts are the only ones in the file.
        write_bytes(dir / "one.parm", c.counts + k_parm.substr(k_parm.find("NSAMPLE")));
        stdout_of(
            [&]
            {
                write_seis((dir / "one.seis").string(), NdArray::zeros(DType::float32, c.shape));
            });
        std::shared_ptr<Cube> cube;
        stdout_of(
            [&]
            {
                cube = load_cube((dir / "one.parm").string(), nullptr);
            });
        EXPECT_EQ(cube->dict_vidx, c.vidx);
    }
}

// In the crossline direction, x 1050 lies 50 m past crossline 20, which is two lines of 25 m,
// giving 22. Traces are also 25 m apart, so three of them end at 24 with increment 1.
TEST(CubeLoadTest, WithSurveyTheIndexIsInItsLineNumbersAndTheSurveyIsKept)
{
    test::TempDir dir;
    const std::string parm =
        write_pair(dir / "vel.parm", dir / "vel.seis", "DATA_VEL_TYPE INTVEL\n");
    const auto survey = north();
    std::shared_ptr<Cube> cube;
    stdout_of(
        [&]
        {
            cube = load_cube(parm, survey, "interval");
        });
    EXPECT_EQ(cube->name, "interval");
    EXPECT_TRUE(cube->prop.contains("INTVEL"));
    EXPECT_EQ(cube->current_property, "INTVEL");
    // Origin (1050, 2025) is inline 102, crossline 22; a panel step of 25 m is two inlines.
    EXPECT_EQ(cube->dict_vidx, (DictVidx{102, 104, 2, 2, 22, 24, 1, 3, 0, 12, 4, 4}));
    // Compares pointers: the cube must share the caller's survey object, not hold a copy.
    EXPECT_EQ(cube->survey, survey);
}

TEST(CubeLoadTest, DataFileAndNameFollowTheParameterFileName)
{
    struct Case
    {
        const char* parm;
        const char* seis;
        std::optional<std::string> object_name;
        const char* name;
    };
    // Only a final ".parm" is replaced; other names get ".seis" appended, and a bare ".parm"
    // counts as a name without extension. An empty object name is kept as given, unlike nullopt,
    // which falls back to the file name.
    const Case cases[] = {
        {"a.b.parm", "a.b.seis", std::nullopt, "a.b"},
        {"vel", "vel.seis", std::nullopt, "vel"},
        {".parm", ".parm.seis", std::nullopt, ".parm"},
        {"vel.parm", "vel.seis", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parm);
        test::TempDir dir;
        const std::string parm = write_pair(dir / c.parm, dir / c.seis);
        std::shared_ptr<Cube> cube;
        stdout_of(
            [&]
            {
                cube = load_cube(parm, nullptr, c.object_name);
            });
        EXPECT_EQ(cube->name, c.name);
        EXPECT_EQ(cube->prop.at("AVGVEL").array("array3d").shape(), (Shape{2, 3, 4}));
    }
}

TEST(CubeLoadTest, FailureLeavesTheCubeUnchanged)
{
    test::TempDir dir;
    const std::string parm = write_pair(dir / "vel.parm", dir / "vel.seis");
    Cube cube("vel");
    // A survey never given its corners fails after both files were read.
    const std::string printed = expect_error<KeyError>(
        [&]
        {
            read_parms(cube, parm, std::make_shared<Survey>("empty"));
        },
        "geometry");
    // This line in the output proves the data had been read before the survey failed, so the empty
    // cube below is not just the result of an early exit.
    EXPECT_NE(printed.find("Return array3d data type: float32\n"), std::string::npos);
    EXPECT_TRUE(cube.prop.empty());
    EXPECT_FALSE(cube.dict_parm.has_value());

    // Ten bytes against the 2 * 3 * 4 * 4 = 96 that the parameters call for.
    write_bytes(dir / "vel.seis", std::string(10, '\0'));
    expect_error<ValueError>(
        [&]
        {
            read_parms(cube, parm);
        },
        "cannot read cube data '" + (dir / "vel.seis").string() +
            "': file has 10 bytes, expected 96");
    EXPECT_TRUE(cube.prop.empty());
    EXPECT_EQ(cube.dict_vidx, DictVidx{});
}

// Counts whose cube would not fit in memory are refused before the data file is read: a data
// file of exactly that size (sparse, or on a large disk) would pass every check of the data
// reader and then fail the allocation.
TEST(CubeLoadTest, ACubeLargerThanMemoryIsRefusedBeforeItsDataIsRead)
{
    test::TempDir dir;
    const std::string parm = (dir / "big.parm").string();
    std::string text = k_parm;
    // 27 is the length of the searched text, three lines of 8, 8 and 9 characters plus two
    // newlines; it must change along with that text.
    text.replace(text.find("NTRACE 3\nNPANEL 2\nNSAMPLE 4"), 27,
                 "NTRACE 100000\nNPANEL 100000\nNSAMPLE 100000");
    // No data file is written, so an attempt to open it first would not give the message expected
    // below.
    write_bytes(parm, text);
    Cube cube("big");
    try
    {
        stdout_of(
            [&]
            {
                read_parms(cube, parm);
            });
        FAIL() << "no error";
    }
    catch (const ValueError& e)
    {
        // 10^15 samples of 4 bytes each. The limit itself follows this text and is left out of the
        // comparison.
        const std::string want = "cannot load cube '" + parm +
                                 "' of 100000 x 100000 x 100000 samples: 4000000000000000 bytes "
                                 "needed, more than the limit of ";
        EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want) << e.what();
    }
    EXPECT_TRUE(cube.prop.empty());
}
