/*
 * Checks polyparse, which turns the text of a PLine file into arrays: vertex values, one connect
 * flag per vertex, segments as zero-based vertex rows, and property names. The tests write small
 * files into a temporary folder, parse them and compare the arrays through the helpers below;
 * others read a stored sample, or larger files where the machine has them. Two rules run through
 * the cases: vertex numbers belong to one object of the file and are turned into rows of the whole
 * file, and a flag of 0 marks the last row of a part that another may follow. Malformed input is
 * checked by error type and exact message.
 */
#include "tavik/goline/impt/polyparse.h"

#include "tavik/core/error.h"
#include "readers_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace tavik;
using namespace tavik::goline::impt::polyparse;
using namespace tavik::test;

namespace
{

using Names = std::vector<std::string>;
// The names expected for three columns when the file gives none, or too few to cover them.
const Names k_xyz{"X", "Y", "Z"};

// Puts the rows one after another, so five vertexes of four columns give 20 numbers to compare.
std::vector<float> vertex_values(const PLineParts& p)
{
    const auto v = p.arrayVertexes.values<float>();
    return {v.begin(), v.end()};
}

// A flag of 1 joins a row to the next one and 0 ends its part. The last row of the file may keep
// its 1, although nothing follows it.
std::vector<std::int64_t> connect_flags(const PLineParts& p)
{
    const auto v = p.connect.values<std::int64_t>();
    return {v.begin(), v.end()};
}

// Two numbers per segment: segment k is at 2 * k and 2 * k + 1.
std::vector<std::int32_t> segment_rows(const PLineParts& p)
{
    const auto v = p.segment.values<std::int32_t>();
    return {v.begin(), v.end()};
}

} // namespace

TEST(PLineTest, TwoPartLineGivesNamesVertexesFlagsAndSegments)
{
    const std::string fn = k_data + "/line_two_parts.pl";
    PLineParts p;
    // The parse runs inside stdout_of to show that it prints nothing. The result is assigned by
    // reference, so it is still there for the checks after the capture.
    EXPECT_EQ(stdout_of(
                  [&]
                  {
                      p = polyparse(fn);
                  }),
              "");
    EXPECT_EQ(p.prop_names, (Names{"X", "Y", "Z", "Amp"}));
    EXPECT_EQ(p.arrayVertexes.shape(), (Shape{5, 4}));
    EXPECT_EQ(vertex_values(p),
              (std::vector<float>{100.0F, 200.0F, -10.5F, 0.25F,  110.0F, 200.0F, -11.0F,
                                  0.5F,   120.0F, 205.0F, -11.5F, 0.75F,  300.0F, 400.0F,
                                  -20.0F, 1.0F,   310.0F, 400.0F, -21.0F, 1.25F}));
    EXPECT_EQ(p.connect.dtype(), DType::int64);
    // Row 2 ends the first part, so the flags go 1, 1, 0 and the second part follows with 1, 1.
    // The segments agree: 0-1 and 1-2, then 3-4, with none from row 2 to row 3.
    EXPECT_EQ(connect_flags(p), (std::vector<std::int64_t>{1, 1, 0, 1, 1}));
    EXPECT_EQ(p.segment.shape(), (Shape{3, 2}));
    EXPECT_EQ(segment_rows(p), (std::vector<std::int32_t>{0, 1, 1, 2, 3, 4}));
}

TEST(PLineTest, LinesAreKnownByTheirFirstCharactersExactly)
{
    struct Case
    {
        const char* name;
        std::string text;
        Shape shape;
        std::vector<std::int64_t> flags;
        Names names;
    };
    // A keyword counts from column 0 and by its first letters, so VRTXX is read as a vertex and
    // ILINEAR as ILINE, while an indented VRTX is not. ILINE sets the flag of the last vertex read
    // to 0: before any vertex it has nothing to set, and a second one in a row changes nothing.
    // Two names for three columns are dropped for the defaults, but four are kept. The defaults
    // stop at 12 names, so 13 columns get fewer names than columns.
    const Case cases[] = {
        {"indented keywords are skipped",
         "VRTX 1 1 2 3\n VRTX 2 4 5 6\n\tILINE\n",
         {1, 3},
         {1},
         k_xyz},
        {"keyword followed by letters counts",
         "VRTXX 1 1 2 3\nVRTX 2 4 5 6\nILINEAR\n",
         {2, 3},
         {1, 0},
         k_xyz},
        {"no ILINE: every flag 1", "VRTX 1 1 2 3\nVRTX 2 1 2 3\n", {2, 3}, {1, 1}, k_xyz},
        {"ILINE before any vertex and twice in a row",
         "ILINE\nVRTX 1 1 2 3\nILINE\nILINE\nVRTX 2 1 2 3\r\nVRTX 3 1 2 3\r\n",
         {3, 3},
         {0, 1, 1},
         k_xyz},
        {"one name fewer than columns gives the defaults",
         "PROPERTY_CLASS_HEADER a {\nPROPERTY_CLASS_HEADER b {\nVRTX 1 1 2 3\n",
         {1, 3},
         {1},
         k_xyz},
        {"more names than columns are kept",
         "PROPERTY_CLASS_HEADER a\nPROPERTY_CLASS_HEADER b\nPROPERTY_CLASS_HEADER c\n"
         "PROPERTY_CLASS_HEADER d\nVRTX 1 1 2 3\n",
         {1, 3},
         {1},
         Names{"a", "b", "c", "d"}},
        {"defaults run out",
         "VRTX 1 1 2 3 4 5 6 7 8 9 10 11 12 13\n",
         {1, 13},
         {1},
         Names{"X", "Y", "Z", "Prop1", "Prop2", "Prop3", "Prop4", "Prop5", "Prop6", "Prop7",
               "Prop8", "Prop9"}},
    };
    test::TempDir dir;
    const std::string fn = (dir / "case.pl").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_bytes(fn, c.text);
        const PLineParts p = polyparse(fn);
        EXPECT_EQ(p.arrayVertexes.shape(), c.shape);
        EXPECT_EQ(connect_flags(p), c.flags);
        EXPECT_EQ(p.prop_names, c.names);
        // No SEG line: an empty array of one axis.
        EXPECT_EQ(p.segment.shape(), Shape{0});
        EXPECT_EQ(p.segment.dtype(), DType::int32);
    }
}

TEST(PLineTest, SegmentsFollowTheVertexNumbersOfTheVertexLines)
{
    test::TempDir dir;
    const std::string fn = (dir / "numbers.pl").string();
    write_bytes(fn, "VRTX 10 0 0 0\nVRTX 20 1 0 0\nVRTX 30 2 0 0\nSEG 30 10\nSEG 10 20\n");
    const PLineParts p = polyparse(fn);
    // The numbers 10, 20 and 30 stand for rows 0, 1 and 2, so SEG 30 10 becomes {2, 0}. The order
    // of the two ends is kept as written.
    EXPECT_EQ(segment_rows(p), (std::vector<std::int32_t>{2, 0, 0, 1}));
}

// Each object of a file numbers its vertexes from 1 and is a part of its own. Read as positions
// over the whole file, the second object's segments joined the first object's vertexes.
TEST(PLineTest, EachObjectOfAFileHasItsOwnVertexNumbersAndPart)
{
    test::TempDir dir;
    const std::string fn = (dir / "two.pl").string();
    const std::string first = "GOCAD PLine 1\nHEADER {\nname:a\n}\nILINE\nVRTX 1 0 0 0\n"
                              "VRTX 2 1 0 0\nSEG 1 2\nEND\n";
    write_bytes(fn, first + "GOCAD PLine 1\nILINE\nVRTX 1 5 0 0\nVRTX 2 6 0 0\nVRTX 3 7 0 0\n"
                            "SEG 1 2\nSEG 2 3\nEND\n");
    const PLineParts p = polyparse(fn);
    // The first object fills rows 0 and 1, so the boundary shows as a 0 at row 1. Nothing follows
    // row 4, and its flag stays 1.
    EXPECT_EQ(connect_flags(p), (std::vector<std::int64_t>{1, 0, 1, 1, 1}));
    // The second object starts at row 2, so its SEG 1 2 and SEG 2 3 become {2, 3} and {3, 4}.
    EXPECT_EQ(segment_rows(p), (std::vector<std::int32_t>{0, 1, 2, 3, 3, 4}));

    // Vertex 3 is in the file, but not in the first object.
    write_bytes(fn, "GOCAD PLine 1\nVRTX 1 0 0 0\nVRTX 2 1 0 0\nSEG 2 3\nEND\n"
                    "GOCAD PLine 1\nVRTX 3 5 0 0\nEND\n");
    expect_error<ValueError>(
        [&]
        {
            polyparse(fn);
        },
        "cannot read '" + fn + "': line 4: SEG vertex 3 is no VRTX number of its PLine object");
}

// The real files of other programs, where this machine has them (never copied into the tests).
TEST(PLineTest, RealFilesOfOtherProgramsReadWithSegmentsInsideTheirObjects)
{
    const std::filesystem::path folder = "/work/shared/real-files/pline";
    // The test is skipped, not failed, where the folder is absent, so a pass elsewhere says
    // nothing about these files.
    if (!std::filesystem::is_directory(folder))
    {
        GTEST_SKIP() << "no real PLine files at " << folder;
    }
    struct Expect
    {
        const char* file;
        std::int64_t vertexes;
        std::vector<std::int64_t> part_ends; // rows whose flag is 0
        std::int64_t segments;
    };
    // An open part has one segment fewer than it has vertexes: 370 vertexes in four parts give 366
    // segments, and 9 in three parts give 6. Twelve vertexes in two parts would give 10; the 12
    // expected leave room for one closing segment in each.
    const Expect cases[] = {
        {"scec/CFM6.0_Alt_traces.pl", 370, {23, 280, 320}, 366},
        {"auscope/2layer.gp", 9, {2, 5}, 6},
        {"auscope/plTest.pl", 12, {5}, 12},
        {"scec/CFM6.0_Alt_blind.pl", 39, {}, 38},
    };
    for (const Expect& e : cases)
    {
        SCOPED_TRACE(e.file);
        const PLineParts p = polyparse((folder / e.file).string());
        // The counts are asserted so that a wrong parse stops here and does not run on into the
        // checks of each row.
        ASSERT_EQ(p.arrayVertexes.rows(), e.vertexes);
        std::vector<std::int64_t> ends;
        const auto flags = connect_flags(p);
        // The last row is left out because it ends its part whatever its flag. Writing i + 1 on
        // the left also keeps an empty list from wrapping around below zero.
        for (std::size_t i = 0; i + 1 < flags.size(); ++i)
        {
            if (flags[i] == 0)
            {
                ends.push_back(static_cast<std::int64_t>(i));
            }
        }
        EXPECT_EQ(ends, e.part_ends);
        ASSERT_EQ(p.segment.rows(), e.segments);
        // No segment joins two parts (one that closes its part joins its last and first rows).
        const auto rows = segment_rows(p);
        for (std::size_t i = 0; i < rows.size(); i += 2)
        {
            // Numbers the part of a row by counting the part ends before it. With ends {2, 5},
            // rows 0 to 2 are in part 0, rows 3 to 5 in part 1 and later rows in part 2. The
            // comparison is strict because an end row belongs to the part it closes.
            const auto part_of = [&](std::int32_t row)
            {
                return std::count_if(ends.begin(), ends.end(),
                                     [row](std::int64_t end)
                                     {
                                         return end < row;
                                     });
            };
            EXPECT_EQ(part_of(rows[i]), part_of(rows[i + 1])) << "segment " << i / 2;
        }
    }
}

TEST(PLineTest, MalformedFilesFailWithTheLine)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool index; // IndexError, else ValueError
        std::string message;
    };
    // Some files hold two faults to fix which one is reported: a missing property name comes
    // before a bad vertex value on an earlier line, and so does a SEG line that is too short. The
    // checks therefore run in stages and not simply down the file. The UTF-16 text is built with
    // its length of 10, two leading bytes and four letters of two bytes each, because a plain
    // literal would end at the first zero byte.
    const Case cases[] = {
        {"property header without name", "VRTX 1 1 2 3\nPROPERTY_CLASS_HEADER\n", true,
         "line 2: PROPERTY_CLASS_HEADER has no value"},
        {"missing name reported before a bad value", "VRTX 1 a 2 3\nPROPERTY_CLASS_HEADER\n", true,
         "line 2: PROPERTY_CLASS_HEADER has no value"},
        {"vertex value no number", "VRTX 1 1 2 3\nVRTX 2 1 east 3\n", false,
         "line 2: could not convert string to float: 'east'"},
        {"vertex value counts differ", "VRTX 1 1 2 3\nVRTX 2 1 2\n", false,
         "line 2: VRTX has 2 values, line 1 has 3"},
        {"segment with a point", "VRTX 1 1 2 3\nVRTX 2 1 2 3\nSEG 1.0 2\n", false,
         "line 3: invalid literal for int() with base 10: '1.0'"},
        {"segment with one number", "VRTX 1 1 2 3\nVRTX 2 1 2 3\nSEG 1 2\nSEG 2\n", false,
         "line 4: SEG needs 2 vertex numbers, has 1"},
        {"segment errors before vertex errors", "VRTX 1 1 2 x\nSEG 1\n", false,
         "line 2: SEG needs 2 vertex numbers, has 1"},
        {"segment number 0", "VRTX 1 1 2 3\nVRTX 2 1 2 3\nSEG 1 2\nSEG 0 1\n", false,
         "line 4: SEG vertex 0 is no VRTX number of its PLine object"},
        {"segment number past the last vertex", "VRTX 1 1 2 3\nVRTX 2 1 2 3\nSEG 2 3\n", false,
         "line 3: SEG vertex 3 is no VRTX number of its PLine object"},
        {"segment number given twice", "VRTX 1 1 2 3\nVRTX 1 1 2 3\nSEG 1 1\n", false,
         "line 3: SEG vertex 1 is given by two VRTX lines of its object"},
        {"UTF-16 text", std::string("\xFF\xFEV\0R\0T\0X\0", 10), false, "line 1: not UTF-8 text"},
        {"property vertexes only", "PVRTX 1 1 2 3 4\nSEG 1 1\n", true, "the file has no VRTX line"},
        {"empty file", "", true, "the file has no VRTX line"},
    };
    test::TempDir dir;
    const std::string fn = (dir / "bad.pl").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_bytes(fn, c.text);
        const auto read = [&]
        {
            polyparse(fn);
        };
        const std::string message = "cannot read '" + fn + "': " + c.message;
        // The error type is a template argument and cannot be chosen at run time, so both calls
        // are written out. Each returns what was printed, which must be nothing.
        const std::string printed = c.index ? expect_error<IndexError>(read, message)
                                            : expect_error<ValueError>(read, message);
        EXPECT_EQ(printed, "");
    }
    const std::string missing = (dir / "none.pl").string();
    // A file that cannot be opened is an OSError with "cannot open" and no line number, so a
    // caller can tell it from a file with bad content.
    expect_error<OSError>(
        [&]
        {
            polyparse(missing);
        },
        "cannot open '" + missing + "': No such file or directory");
}
