/*
 * Checks the cube parameter file and the big-endian float32 data file by comparing file bytes,
 * records read back, printed progress lines and exact error messages. The expected records come
 * from two helpers, and the files are either samples under k_data or written into a temporary
 * directory per test. Calls run inside stdout_of or expect_error, which hand back the printed
 * text, so a test can also tell how far a call got before it failed. Some tests change state of
 * the whole process (the locale, SEIS_PART_LIMIT, the file size limit) and must put it back before
 * they end.
 */
#include "tavik/utils/volbin.h"

#include "tavik/core/error.h"
#include "tavik/core/textfile.h"
#include "locale_support.h"
#include "readers_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <csignal>
#include <locale>
#include <sstream>

#include <sys/resource.h>

using namespace tavik;
using namespace tavik::utils::volbin;
using namespace tavik::test;

namespace
{

// The record of the example cube: 101 panels of 201 traces of 501 samples, traces along x every
// 25 m, panels along y every 12.5 m.
DictParm example_record()
{
    DictParm p;
    p.NTRACE = 201;
    p.NPANEL = 101;
    p.NSAMPLE = 501;
    p.TRACE_START = 100.0;
    p.PANEL_START = 200.0;
    p.SAMPLE_START = 0.0;
    // Both increments equal the lengths of their steps, (25, 0) and (0, 12.5). The reader replaces
    // an increment that differs from its step length, so only a matching record can come back
    // unchanged.
    p.TRACE_INC = 25.0;
    p.PANEL_INC = 12.5;
    p.SAMPLE_INC = 4.0;
    p.DATA_PRECISION = 4;
    p.DATA_VEL_TYPE = "AVGVEL";
    p.DEPTH_OUTPUT = "POSITIVE";
    p.TRACE_UNIT = "METERS";
    p.PANEL_UNIT = "METERS";
    p.SAMPLE_UNIT = "MSECS";
    p.DATA_UNIT = "METERSPERSEC";
    p.TRDX = 25.0;
    p.TRDY = 0.0;
    p.PNDX = 0.0;
    p.PNDY = 12.5;
    return p;
}

// The record a file of only the step and increment lines reads into.
DictParm defaults_with(double trdx, double trdy, double trace_inc)
{
    DictParm p;
    // The reader fills in these seven values when the file has no line for them. Counts and
    // origins have no such default and stay unset.
    p.DATA_PRECISION = 4;
    p.DATA_VEL_TYPE = "AVGVEL";
    p.DEPTH_OUTPUT = "POSITIVE";
    p.TRACE_UNIT = "METERS";
    p.PANEL_UNIT = "METERS";
    p.SAMPLE_UNIT = "MSECS";
    p.DATA_UNIT = "METERSPERSEC";
    p.TRDX = trdx;
    p.TRDY = trdy;
    p.TRACE_INC = trace_inc;
    // The second step is fixed, so a text compared with this record must contain DY 0 10.
    p.PNDX = 0.0;
    p.PNDY = 10.0;
    p.PANEL_INC = 10.0;
    return p;
}

NdArray values_f32(std::vector<float> v, Shape shape = {})
{
    return NdArray::from_values(v, std::move(shape));
}

// Gives values that mostly have no short binary form, starting at -3.3 and rising by about 1.1, so
// that swapped bytes or misplaced values show up in a comparison.
NdArray ramp_f32(std::int64_t n)
{
    // The memory starts without defined content, so the loop has to set each element; with n = 0
    // the array is simply empty.
    NdArray a = NdArray::uninitialized(DType::float32, {n});
    auto v = a.values<float>();
    for (std::int64_t i = 0; i < n; ++i)
    {
        v[static_cast<std::size_t>(i)] = static_cast<float>(i) * 1.1F - 3.3F;
    }
    return a;
}

} // namespace

// ---- parameter file: writing ----

TEST(ParmFileTest, ExampleRecordIsWrittenByteForByte)
{
    test::TempDir dir;
    const std::string fn = (dir / "vel.parm").string();
    EXPECT_EQ(stdout_of(
                  [&]
                  {
                      write_parm(fn, example_record());
                  }),
              "Writing " + fn + "\n");
    EXPECT_EQ(read_bytes(fn), read_bytes(k_data + "/cube_example.parm"));
}

TEST(ParmFileTest, WrittenAndReadNumbersDoNotDependOnTheLocale)
{
    test::TempDir dir;
    const std::string fn = (dir / "vel.parm").string();
    // Declared outside the block so that the comparisons run after the comma locale has gone out
    // of scope.
    DictParm read_back;
    {
        test::CommaLocale comma(dir.path());
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 12.5);
        // The C library may lack a comma locale, and then only the C++ stream check below applies.
        if (comma.c_comma())
        {
            ASSERT_STREQ(probe, "12,5");
        }
        std::ostringstream cpp;
        cpp << 12.5;
        // Proves that the comma is really in force. Without this the test could pass under a point
        // locale and show nothing.
        ASSERT_EQ(cpp.str(), "12,5");
        stdout_of(
            [&]
            {
                write_parm(fn, example_record());
                read_back = read_parm(fn);
            });
    }
    EXPECT_EQ(read_bytes(fn), read_bytes(k_data + "/cube_example.parm"));
    EXPECT_EQ(read_back, example_record());
}

TEST(ParmFileTest, RealsAreWrittenWithThreeDecimalsOfTheirExactValue)
{
    test::TempDir dir;
    const std::string fn = (dir / "forms.parm").string();
    DictParm p = example_record();
    // 0.0005 is stored slightly above the tie and goes up to 0.001, while 0.0625 is stored exactly
    // and goes to 0.062. Rounding the decimal text half up would give 0.063 for the second.
    p.TRACE_START = 0.0005;   // not exactly representable: just above the tie
    p.PANEL_START = 0.0625;   // an exact tie goes to the even digit
    p.SAMPLE_START = -0.0004; // keeps its sign
    p.SAMPLE_INC = 1234567.8916;
    p.DATA_MIN = 950.0; // never written
    stdout_of(
        [&]
        {
            write_parm(fn, p);
        });
    const std::string text = read_bytes(fn);
    // The leading line feed ties the first key to the start of a line, and searching for the three
    // lines as one string also fixes their order.
    EXPECT_NE(text.find("\nTRACE_START 0.001\nPANEL_START 0.062\nSAMPLE_START -0.000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nSAMPLE_INC 1234567.892\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("DATA_MIN"), std::string::npos);
}

// Each case spoils one field of a good record. The writer has to check the whole record before it
// opens the file, because opening for writing would already destroy the old content.
TEST(ParmFileTest, WriterRefusesRecordsItCouldNotWriteBeforeTouchingTheFile)
{
    struct Case
    {
        const char* name;
        void (*change)(DictParm&);
        // True for an unset field: the KeyError message is then the bare field name. Otherwise a
        // ValueError is expected, whose message begins with the path.
        bool key_error;
        std::string message;
    };
    const Case cases[] = {
        {"missing integer",
         [](DictParm& p)
         {
             p.NSAMPLE.reset();
         },
         true, "NSAMPLE"},
        {"missing step",
         [](DictParm& p)
         {
             p.PNDY.reset();
         },
         true, "PNDY"},
        {"missing text",
         [](DictParm& p)
         {
             p.SAMPLE_UNIT.reset();
         },
         true, "SAMPLE_UNIT"},
        {"empty text",
         [](DictParm& p)
         {
             p.DATA_UNIT = "";
         },
         false, "DATA_UNIT '' is not one word without blanks or control characters"},
        {"text with blanks",
         [](DictParm& p)
         {
             // The reader keeps only the first word after a text key, so this value would come
             // back as METERS.
             p.DATA_UNIT = "METERS PER SECOND";
         },
         false,
         "DATA_UNIT 'METERS PER SECOND' is not one word without blanks or control characters"},
        {"text with a line feed",
         [](DictParm& p)
         {
             // Written as it stands, this value would put NTRACE at the start of a line of its
             // own, where a reader takes it for a key.
             p.TRACE_UNIT = "FEET\nNTRACE";
         },
         false, "TRACE_UNIT 'FEET\nNTRACE' is not one word without blanks or control characters"},
        {"text with a tab",
         [](DictParm& p)
         {
             p.DATA_VEL_TYPE = "A\tB";
         },
         false, "DATA_VEL_TYPE 'A\tB' is not one word without blanks or control characters"},
        {"origin that is not a number",
         [](DictParm& p)
         {
             p.TRACE_START = std::nan("");
         },
         false, "TRACE_START is nan, not a finite number"},
        {"infinite increment",
         [](DictParm& p)
         {
             p.SAMPLE_INC = -INFINITY;
         },
         false, "SAMPLE_INC is -inf, not a finite number"},
        {"step that is not a number",
         [](DictParm& p)
         {
             p.PNDY = std::nan("");
         },
         false, "PNDY is nan, not a finite number"},
    };
    test::TempDir dir;
    const std::string fn = (dir / "kept.parm").string();
    write_bytes(fn, "previous content\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh record per case, so that changes do not add up.
        DictParm p = example_record();
        c.change(p);
        const auto write = [&]
        {
            write_parm(fn, p);
        };
        const std::string printed =
            c.key_error ? expect_error<KeyError>(write, c.message)
                        : expect_error<ValueError>(write, "cannot write parameter file '" + fn +
                                                              "': " + c.message);
        // The progress line comes out before the record is checked, so it appears even for a
        // refused record.
        EXPECT_EQ(printed, "Writing " + fn + "\n");
        // The old content must survive each refusal; one that came after truncation would leave an
        // empty file here.
        EXPECT_EQ(read_bytes(fn), "previous content\n");
    }
}

TEST(ParmFileTest, UnwritablePathIsAnOSError)
{
    test::TempDir dir;
    // The parent directory does not exist, and the writer is expected to report that and not to
    // create it.
    const std::string fn = (dir / "missing" / "vel.parm").string();
    expect_error<OSError>(
        [&]
        {
            write_parm(fn, example_record());
        },
        "cannot write '" + fn + "': No such file or directory");
}

// ---- parameter file: reading ----

TEST(ParmFileTest, ExampleFileReadsBackWithWarning)
{
    const std::string fn = k_data + "/cube_example.parm";
    DictParm p;
    // The warning is printed even though the increments of this file already match their step
    // lengths.
    EXPECT_EQ(stdout_of(
                  [&]
                  {
                      p = read_parm(fn);
                  }),
              "Reading " + fn + "\nWARNING: fixed increment when read file.\n");
    EXPECT_EQ(p, example_record());
}

TEST(ParmFileTest, LayoutCommentsRepeatsAndLineEndsDoNotChangeTheRecord)
{
    // CR LF and CR line ends, tabs and runs of blanks, any order, comment and unknown lines, a
    // lower-case key, a record key that is no file key (TRDX), extra words, a repeated key,
    // numbers in other decimal forms.
    DictParm p;
    stdout_of(
        [&]
        {
            p = read_parm(k_data + "/cube_messy.parm");
        });
    EXPECT_EQ(p, example_record());
}

// The length of DX 3 4 is sqrt(9 + 16) = 5, so an increment of 5.000 stays and 5.001 becomes 5. In
// the rotated case the lines come in another order, which shows that the increments are settled
// after the whole file has been read.
TEST(ParmFileTest, IncrementsFollowTheStepLengths)
{
    struct Case
    {
        const char* name;
        std::string text;
        DictParm expected;
    };
    // Takes the record by value and returns the changed copy, so a case can state its expected
    // record in one expression.
    const auto with = [](DictParm p, auto change)
    {
        change(p);
        return p;
    };
    const Case cases[] = {
        {"axis-parallel steps keep the increment",
         "DX 3.000 4.000\nDY 0 10\nTRACE_INC 5.000\nPANEL_INC 10\n", defaults_with(3, 4, 5.0)},
        {"a differing increment takes the length",
         "DX 3.000 4.000\nDY 0 10\nTRACE_INC 5.001\nPANEL_INC 10\n", defaults_with(3, 4, 5.0)},
        {"rotated steps take the length at full precision",
         "TRACE_INC 25.000\nPANEL_INC 10\nDY 0 10\nDX 17.678 17.678\n",
         defaults_with(17.678, 17.678, std::sqrt(17.678 * 17.678 + 17.678 * 17.678))},
        {"only the first word of a text counts; DATA_MIN is read",
         "DX 3 4\nDY 0 10\nTRACE_INC 5\nPANEL_INC 10\nDATA_UNIT METERS PER SECOND\nDATA_MIN 950\n",
         with(defaults_with(3, 4, 5.0),
              [](DictParm& p)
              {
                  p.DATA_UNIT = "METERS";
                  p.DATA_MIN = 950.0;
              })},
    };
    test::TempDir dir;
    const std::string fn = (dir / "case.parm").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_bytes(fn, c.text);
        DictParm p;
        EXPECT_EQ(stdout_of(
                      [&]
                      {
                          p = read_parm(fn);
                      }),
                  "Reading " + fn + "\nWARNING: fixed increment when read file.\n");
        EXPECT_EQ(p, c.expected);
    }
    // Guards the rotated case itself: 17.678 * sqrt(2) is about 25.00047, so the expected
    // increment differs from the 25.000 in the text. If the two were equal, the case could not
    // show which one the reader took.
    EXPECT_GT(*cases[2].expected.TRACE_INC, 25.0004);
}

// Faults within a line are reported with the line number and stop the read at once; missing keys
// are looked for afterwards. That is why a file with only DX 25 fails on its value count and not
// on the absent DY.
TEST(ParmFileTest, ReaderErrorsNameTheLineOrTheMissingKey)
{
    const std::string steps = "DX 25 0\nDY 0 12.5\nTRACE_INC 25\nPANEL_INC 12.5\n";
    enum class Kind
    {
        index_error,
        value_error,
        key_error
    };
    struct Case
    {
        const char* name;
        std::string text;
        Kind kind;
        std::string message; // after "cannot read '<fn>': " unless a key error
    };
    // The missing-key cases name the record's fields and not the file's keys: without DX the
    // message says TRDX, without DY it says PNDX. The empty file lacks all four keys and reports
    // TRDX, so that one is looked up first.
    const Case cases[] = {
        {"empty line inside", "NTRACE 10\n\nNPANEL 3\n" + steps, Kind::index_error,
         "line 2 is empty"},
        {"blank line at the end", steps + "\n", Kind::index_error, "line 5 is empty"},
        {"line of blanks", "NTRACE 10\n \t \n" + steps, Kind::index_error, "line 2 is empty"},
        {"key without value", "NTRACE\n" + steps, Kind::index_error, "line 1: NTRACE has no value"},
        {"step with one value", "DX 25\n", Kind::index_error, "line 1: DX needs 2 values, has 1"},
        {"integer with a point", "NTRACE 201.0\n" + steps, Kind::value_error,
         "line 1: invalid literal for int() with base 10: '201.0'"},
        {"real that is no number", steps + "TRACE_START east\n", Kind::value_error,
         "line 5: could not convert string to float: 'east'"},
        {"no DX", "DY 0 12.5\nTRACE_INC 25\nPANEL_INC 12.5\n", Kind::key_error, "TRDX"},
        {"empty file", "", Kind::key_error, "TRDX"},
        {"no DY", "DX 25 0\nTRACE_INC 25\nPANEL_INC 12.5\n", Kind::key_error, "PNDX"},
        {"no TRACE_INC", "DX 25 0\nDY 0 12.5\nPANEL_INC 12.5\n", Kind::key_error, "TRACE_INC"},
        {"no PANEL_INC", "DX 25 0\nDY 0 12.5\nTRACE_INC 25\n", Kind::key_error, "PANEL_INC"},
    };
    test::TempDir dir;
    const std::string fn = (dir / "bad.parm").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_bytes(fn, c.text);
        const auto read = [&]
        {
            read_parm(fn);
        };
        const std::string where = "cannot read '" + fn + "': ";
        const std::string printed =
            c.kind == Kind::index_error ? expect_error<IndexError>(read, where + c.message)
            : c.kind == Kind::value_error
                ? expect_error<ValueError>(read, where + c.message)
                : expect_error<KeyError>(read, where + c.message + " is missing");
        // The increment warning is absent, since it is printed only once the read has got past
        // these errors.
        EXPECT_EQ(printed, "Reading " + fn + "\n");
    }
    const std::string missing = (dir / "none.parm").string();
    expect_error<OSError>(
        [&]
        {
            read_parm(missing);
        },
        "cannot open '" + missing + "': No such file or directory");
}

TEST(ParmFileTest, BinaryFileWithoutLineEndsFailsAtItsOverlongLine)
{
    // A data file of zeros given as the parameter file: its first "line" may be gigabytes.
    test::TempDir dir;
    const std::string fn = (dir / "cube.seis").string();
    const std::string head = "NTRACE 10\n";
    write_bytes(fn, head);
    std::filesystem::resize_file(fn, head.size() + TextLines::k_max_line);
    expect_error<ValueError>(
        [&]
        {
            read_parm(fn);
        },
        "cannot read '" + fn + "': line 2: not UTF-8 text");
    // One byte more passes the limit of 67108864 bytes (64 * 1024 * 1024), and now the length is
    // reported instead of the content.
    std::filesystem::resize_file(fn, head.size() + TextLines::k_max_line + 1);
    expect_error<ValueError>(
        [&]
        {
            read_parm(fn);
        },
        "cannot read '" + fn + "': line 2 is longer than 67108864 bytes");
}

// The first write rounds to three decimals, and from then on the record must stay the same.
// TRACE_INC shows why that is not obvious: it is written as 25.000 but computed again from the
// rounded step 17.678 17.678 on each read, so both reads give about 25.00047.
TEST(ParmFileTest, RecordSurvivesWriteReadWrite)
{
    DictParm p = example_record();
    p.TRDX = 17.6777;
    p.TRDY = 17.6777;
    p.TRACE_START = 1.23456;
    test::TempDir dir;
    const std::string a = (dir / "a.parm").string();
    const std::string b = (dir / "b.parm").string();
    DictParm once;
    DictParm twice;
    stdout_of(
        [&]
        {
            write_parm(a, p);
            once = read_parm(a);
            write_parm(b, once);
            twice = read_parm(b);
        });
    // 1.23456 is written as 1.235, and reading that text gives the same double as the literal, so
    // exact comparison is right here.
    EXPECT_EQ(*once.TRACE_START, 1.235);
    EXPECT_EQ(*once.TRDX, 17.678);
    EXPECT_EQ(*once.TRACE_INC, std::sqrt(17.678 * 17.678 + 17.678 * 17.678));
    EXPECT_EQ(twice, once);
}

TEST(ParmFileTest, OlderReaderGivesElevenValuesWithoutWarning)
{
    const std::string fn = k_data + "/cube_example.parm";
    ParmOld v;
    EXPECT_EQ(stdout_of(
                  [&]
                  {
                      v = read_parm_old(fn);
                  }),
              "Reading " + fn + "\n");
    // Three counts, three origins, SAMPLE_INC, then the DX pair 25 0 and the DY pair 0 12.5.
    // TRACE_INC and PANEL_INC are not part of this result, which fits the absence of the warning
    // about them.
    EXPECT_EQ(v, (ParmOld{201, 101, 501, 100.0, 200.0, 0.0, 4.0, 25.0, 0.0, 0.0, 12.5}));

    test::TempDir dir;
    const std::string partial = (dir / "partial.parm").string();
    // Several keys are absent here, among them DY and SAMPLE_INC; the error names NSAMPLE, the
    // first one missing in the order of the result.
    write_bytes(partial, "NTRACE 3\nNPANEL 4\nDX 1 0\nPANEL_START 9\n");
    expect_error<KeyError>(
        [&]
        {
            read_parm_old(partial);
        },
        "cannot read '" + partial + "': NSAMPLE is missing");
}

// ---- data file ----

TEST(SeisFileTest, ValuesAreWrittenAsBigEndianFloat32)
{
    test::TempDir dir;
    const std::string fn = (dir / "vel.seis").string();
    // 1.0 is 3F800000, -2.0 is C0000000 and 0.0 is four zero bytes, high byte first. The length 12
    // is needed because the literal contains NUL bytes, at which a string built from it alone
    // would end.
    const std::string expected_bytes("\x3F\x80\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x00", 12);
    // The same three numbers as float32, float64 and int64, once in three dimensions and twice
    // flat: neither the element type nor the shape may change the bytes.
    const NdArray inputs[] = {
        values_f32({1.0F, -2.0F, 0.0F}, {1, 1, 3}),
        NdArray::from_values(std::vector<double>{1.0, -2.0, 0.0}),
        NdArray::from_values(std::vector<std::int64_t>{1, -2, 0}),
    };
    for (const NdArray& a : inputs)
    {
        SCOPED_TRACE(a.dtype_name());
        EXPECT_EQ(stdout_of(
                      [&]
                      {
                          write_seis(fn, a);
                      }),
                  "Writing " + fn +
                      "\nWrite data type: float32\nWrite number of points: 3\n"
                      "Write seis is completed.\n");
        EXPECT_EQ(read_bytes(fn), expected_bytes);
    }
}

TEST(SeisFileTest, WrittenCubeReadsBackInPlaceAndRegroupsUnderOtherCounts)
{
    // 2 x 3 x 5 values: blocks of four and a remainder on both ways.
    test::TempDir dir;
    const std::string fn = (dir / "vel.seis").string();
    const NdArray cube = ramp_f32(30).reshape({2, 3, 5});
    std::string expected_bytes;
    for (const float f : cube.values<float>())
    {
        // Shifting the bit pattern by 24, 16, 8 and 0 puts the high byte first on a host of either
        // byte order, so the expected bytes do not rely on the conversion under test.
        const auto u = std::bit_cast<std::uint32_t>(f);
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            expected_bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
        }
    }
    NdArray same;
    NdArray regrouped;
    const std::string printed = stdout_of(
        [&]
        {
            write_seis(fn, cube);
            same = read_seis(fn, 2, 3, 5);
            // 3 x 5 x 2 also makes 30 values, so the file size fits. The file stores no shape, and
            // the values keep their order while only the grouping changes.
            regrouped = read_seis(fn, 3, 5, 2);
        });
    EXPECT_NE(printed.find("Reading " + fn + "\nReturn array3d data type: float32\n"),
              std::string::npos);
    EXPECT_EQ(read_bytes(fn), expected_bytes);
    EXPECT_EQ(same, cube);
    EXPECT_EQ(regrouped.shape(), (Shape{3, 5, 2}));
    EXPECT_TRUE(std::equal(regrouped.values<float>().begin(), regrouped.values<float>().end(),
                           cube.values<float>().begin()));
}

TEST(SeisFileTest, ReaderRefusesCountsThatDoNotDescribeTheFile)
{
    test::TempDir dir;
    const std::string fn = (dir / "vel.seis").string();
    // 98 bytes, two more than 2 x 3 x 4 float32 values take up. Dividing by four would give 24 and
    // hide the surplus, so the sizes must be compared in bytes.
    write_bytes(fn, std::string(24 * 4 + 2, '\0'));
    struct Case
    {
        std::int64_t np, nt, ns;
        std::string message;
    };
    // The last two cases overflow a signed 64-bit integer at different steps. 2^31 * 2^31 * 2 =
    // 2^63 is already too large as a number of values; 2^31 * 2^30 = 2^61 values still fit, but at
    // 4 bytes each they make 2^63 bytes. The limit must therefore be checked without forming the
    // product first.
    const Case cases[] = {
        {2, 3, 4, "file has 98 bytes, expected 96"},
        {2, 3, 5, "file has 98 bytes, expected 120"},
        {0, 3, 4, "counts must be positive, not (0, 3, 4)"},
        {2, -3, 4, "counts must be positive, not (2, -3, 4)"},
        {1LL << 31, 1LL << 31, 2, "counts (2147483648, 2147483648, 2) are too large"},
        {1LL << 31, 1LL << 30, 1, "counts (2147483648, 1073741824, 1) are too large"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        const std::string printed = expect_error<ValueError>(
            [&]
            {
                read_seis(fn, c.np, c.nt, c.ns);
            },
            "cannot read cube data '" + fn + "': " + c.message);
        // The path is announced before the counts are checked, so even impossible counts leave
        // this line.
        EXPECT_EQ(printed, "Reading " + fn + "\n");
    }
    const std::string missing = (dir / "none.seis").string();
    expect_error<OSError>(
        [&]
        {
            read_seis(missing, 1, 1, 1);
        },
        "cannot open '" + missing + "': No such file or directory");
    expect_error<OSError>(
        [&]
        {
            read_seis(dir.path().string(), 1, 1, 1);
        },
        "cannot open '" + dir.path().string() + "': Is a directory");
}

TEST(SeisFileTest, LargeCubesAreWrittenInPartsWithTheSameBytes)
{
    struct Case
    {
        std::int64_t n;
        // From the limit on, the number is n / 10 + 1 in whole numbers: 10 and 19 give 2, 20 gives
        // 3 and 95 gives 10. Below the limit, 9 values are written in one piece without any
        // message about parts.
        int parts; // 0: one piece
    };
    // With a limit of 10 values.
    const Case cases[] = {{0, 0}, {9, 0}, {10, 2}, {19, 2}, {20, 3}, {25, 3}, {95, 10}};
    test::TempDir dir;
    const std::string one = (dir / "one.seis").string();
    const std::string split = (dir / "split.seis").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.n);
        const NdArray a = ramp_f32(c.n);
        stdout_of(
            [&]
            {
                // Written before the limit is lowered, so this file is the one-piece reference for
                // the split one.
                write_seis(one, a);
            });
        SEIS_PART_LIMIT = 10;
        std::string printed;
        try
        {
            printed = stdout_of(
                [&]
                {
                    write_seis(split, a);
                });
        }
        catch (...)
        {
            // The limit is a global variable, so it is put back on this path as well; otherwise
            // later tests would write in parts and print other lines.
            SEIS_PART_LIMIT = 100'000'000;
            throw;
        }
        SEIS_PART_LIMIT = 100'000'000;
        std::string expected =
            "Writing " + split +
            "\nWrite data type: float32\nWrite number of points: " + std::to_string(c.n) + "\n";
        if (c.parts > 0)
        {
            expected += "So many points - Split to " + std::to_string(c.parts) + " parts\n";
            for (int i = 0; i < c.parts; ++i)
            {
                expected +=
                    "Writing part " + std::to_string(i) + " of " + std::to_string(c.parts) + "\n";
            }
        }
        expected += "Write seis is completed.\n";
        EXPECT_EQ(printed, expected);
        EXPECT_EQ(read_bytes(split), read_bytes(one));
        // Four bytes a value, without a header or anything between the parts; for n = 0 the file
        // exists and is empty.
        EXPECT_EQ(std::filesystem::file_size(split), static_cast<std::uintmax_t>(4 * c.n));
    }
}

TEST(SeisFileTest, FailedWriteLeavesTheExistingCubeAndNoTemporaryFile)
{
    test::TempDir dir;
    const std::string fn = (dir / "vel.seis").string();
    stdout_of(
        [&]
        {
            write_seis(fn, ramp_f32(6));
        });
    // Taken before both failures below, so the comparison at the end covers them together.
    const std::string good = read_bytes(fn);

    // Text cannot be converted to float32, so this is refused by type, whatever the file system
    // would allow.
    expect_error<TypeError>(
        [&]
        {
            write_seis(fn, NdArray::from_texts({"a", "b"}));
        },
        "cannot write an array of <U1 as cube data");

    // A file size limit makes the system refuse the data half-way, as a full disk would.
    struct rlimit old
    {
    };
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. When it is
    // ignored, the write call fails with "File too large" and the writer can report it.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards. The 10000 values need 40000 bytes, far beyond 4096.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string printed = expect_error<OSError>(
        [&]
        {
            write_seis(fn, ramp_f32(10000));
        },
        "cannot write '" + fn + "': File too large");
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Put back after the limit, so that no write under the small limit can meet the default
    // action.
    std::signal(SIGXFSZ, old_handler);

    // The line about completion must be missing, because it may appear only after the data has
    // been written.
    EXPECT_EQ(printed,
              "Writing " + fn + "\nWrite data type: float32\nWrite number of points: 10000\n");
    EXPECT_EQ(read_bytes(fn), good);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    {
        names.push_back(entry.path().filename().string());
    }
    // Listing the directory shows that the failed write removed what it had begun: only the
    // earlier cube is left.
    EXPECT_EQ(names, std::vector<std::string>{"vel.seis"});
}
