/*
 * Checks the readers that turn a corner file into entries, before any survey is built from them.
 * read_sgmt and read_veskdb return SgmtEntries, where an entry may be absent, and complete() turns
 * these into a DictSgmt or throws KeyError. Keys a reader does not know are skipped, while an
 * empty line, a known key without a value or a bad number stops it with the line number in the
 * message. The older reader returns the DictSgmt directly and prints the corners as it goes.
 * Tables of cases run the readers through a shared function pointer type.
 */
#include "tavik/gosurvey/impt/geomparse.h"

#include "tavik/core/error.h"
#include "readers_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::gosurvey::impt::geomparse;
using namespace tavik::test;

namespace
{

// Inlines 100 to 300 along y, crosslines 20 to 80 along x.
SgmtEntries north()
{
    SgmtEntries e;
    e.P1_ILNO = 100;
    e.P1_XLNO = 20;
    e.P1_CRSX = 1000.0;
    e.P1_CRSY = 2000.0;
    e.P2_ILNO = 100;
    e.P2_XLNO = 80;
    e.P2_CRSX = 2500.0;
    e.P2_CRSY = 2000.0;
    e.P3_ILNO = 300;
    e.P3_XLNO = 20;
    e.P3_CRSX = 1000.0;
    e.P3_CRSY = 4500.0;
    return e;
}

using Reader = SgmtEntries (*)(const std::string&);

} // namespace

TEST(SurveyFileTest, BothFormatsGiveTheSameCornersAndSkipEachOthersKeys)
{
    struct Case
    {
        const char* file;
        Reader reader;
        SgmtEntries expected;
    };
    // The last two cases give each reader the other format. The result is an empty set of entries
    // and no error, so a wrong format shows up only when complete() is called.
    const Case cases[] = {
        {"survey_north.sgmt", read_sgmt, north()},
        {"survey_north.db", read_veskdb, north()},
        {"survey_north.db", read_sgmt, {}},
        {"survey_north.sgmt", read_veskdb, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string fn = k_data + "/" + c.file;
        SgmtEntries got;
        EXPECT_EQ(stdout_of(
                      [&]
                      {
                          got = c.reader(fn);
                      }),
                  "--Reading-- " + fn + "\n");
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(north().complete(), (DictSgmt{100, 20, 1000.0, 2000.0, 100, 80, 2500.0, 2000.0, 300,
                                            20, 1000.0, 4500.0}));
}

TEST(SurveyFileTest, AbsentKeysLeaveTheirEntriesOut)
{
    struct Case
    {
        const char* name;
        Reader reader;
        std::string text;
        SgmtEntries expected;
    };
    SgmtEntries some;
    some.P1_CRSX = 512.0;
    some.P1_CRSY = -7.0;
    // MINIMUM_INLINE_NUMBER supplies the inline number of both P1 and P2, since the two lie on the
    // first inline. Leaving out that one key therefore clears two entries.
    SgmtEntries no_min_inline = north();
    no_min_inline.P1_ILNO.reset();
    no_min_inline.P2_ILNO.reset();
    // TITLE stands alone on its line and is still accepted, because a value is demanded only of
    // keys the reader knows. Coordinates written as 512 and -7 are read as real numbers.
    const Case cases[] = {
        {"empty sgmt file", read_sgmt, "", {}},
        {"empty VESKDB file", read_veskdb, "", {}},
        {"integer-looking coordinates", read_sgmt, "P1_CRSX 512\nP1_CRSY -7\nTITLE\n", some},
        {"VESKDB without least inline", read_veskdb,
         "X_ORIGIN 1000\nY_ORIGIN 2000\nMAXIMUM_INLINE_NUMBER 300\n"
         "MINIMUM_CROSSLINE_NUMBER 20\nMAXIMUM_CROSSLINE_NUMBER 80\nX_FIRST_INLINE_END 2500\n"
         "Y_FIRST_INLINE_END 2000\nX_FIRST_CROSSLINE_END 1000\nY_FIRST_CROSSLINE_END 4500\n",
         no_min_inline},
    };
    test::TempDir dir;
    const std::string fn = (dir / "case.txt").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_bytes(fn, c.text);
        SgmtEntries got;
        stdout_of(
            [&]
            {
                got = c.reader(fn);
            });
        EXPECT_EQ(got, c.expected);
    }
    // Reading accepts the gap; the missing inline number is reported here, when full corners are
    // asked for.
    EXPECT_THROW(no_min_inline.complete(), KeyError);
}

TEST(SurveyFileTest, ErrorsNameTheLineAndComeAfterTheReadingLine)
{
    struct Case
    {
        const char* name;
        Reader reader;
        std::string text;
        bool index; // IndexError, else ValueError
        std::string message;
    };
    const Case cases[] = {
        {"empty line", read_sgmt, "P1_ILNO 100\n\nP1_XLNO 20\n", true, "line 2 is empty"},
        {"extra line end at the end", read_veskdb, "X_ORIGIN 1\n\n", true, "line 2 is empty"},
        {"blanks only", read_sgmt, "  \t\n", true, "line 1 is empty"},
        {"sgmt key alone", read_sgmt, "TITLE\nP2_XLNO\n", true, "line 2: P2_XLNO has no value"},
        {"VESKDB key alone", read_veskdb, "X_ORIGIN\n", true, "line 1: X_ORIGIN has no value"},
        {"real line number", read_sgmt, "P1_ILNO 100.0\n", false,
         "line 1: invalid literal for int() with base 10: '100.0'"},
        {"exponent line number", read_veskdb, "MAXIMUM_INLINE_NUMBER 1e2\n", false,
         "line 1: invalid literal for int() with base 10: '1e2'"},
        {"coordinate no number", read_sgmt, "P3_CRSY north\n", false,
         "line 1: could not convert string to float: 'north'"},
    };
    test::TempDir dir;
    const std::string fn = (dir / "bad.txt").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_bytes(fn, c.text);
        const auto read = [&]
        {
            c.reader(fn);
        };
        const std::string message = "cannot read '" + fn + "': " + c.message;
        // The exception type is a template argument and cannot be picked at run time, so both
        // calls are spelled out. Each returns what was printed before the throw.
        const std::string printed = c.index ? expect_error<IndexError>(read, message)
                                            : expect_error<ValueError>(read, message);
        EXPECT_EQ(printed, "--Reading-- " + fn + "\n");
    }
    // The reading line is printed before the file is opened, so it appears even for a path that
    // does not exist.
    const std::string missing = (dir / "none.sgmt").string();
    EXPECT_EQ(expect_error<OSError>(
                  [&]
                  {
                      read_sgmt(missing);
                  },
                  "cannot open '" + missing + "': No such file or directory"),
              "--Reading-- " + missing + "\n");
    expect_error<OSError>(
        [&]
        {
            read_veskdb(dir.path().string());
        },
        "cannot open '" + dir.path().string() + "': Is a directory");
}

TEST(SurveyFileTest, OlderReaderPrintsCornersAndStopsAtTheFirstIncompleteOne)
{
    const std::string fn = k_data + "/survey_north.sgmt";
    DictSgmt got;
    // A corner's line is printed once its four entries are found. Whole coordinates print without
    // decimals, as 1000 and not 1000.0.
    EXPECT_EQ(stdout_of(
                  [&]
                  {
                      got = read_sgmt_old(fn);
                  }),
              "--Reading-- " + fn +
                  "\n"
                  "P1_ILNO, P1_XLNO, P1_CRSX, P1_CRSY = 100 20 1000 2000\n"
                  "P2_ILNO, P2_XLNO, P2_CRSX, P2_CRSY = 100 80 2500 2000\n"
                  "P3_ILNO, P3_XLNO, P3_CRSX, P3_CRSY = 300 20 1000 4500\n");
    EXPECT_EQ(got, north().complete());

    test::TempDir dir;
    const std::string partial = (dir / "partial.sgmt").string();
    // P1 is complete and gets printed as 1 2 3 4. P2 has its y before its crossline number, which
    // is no error, but lacks its x, so the reader throws there and the gaps in P3 are not
    // reported.
    write_bytes(partial, "P1_ILNO 1\nP1_XLNO 2\nP1_CRSX 3\nP1_CRSY 4\nP2_ILNO 5\nP2_CRSY 6\n"
                         "P2_XLNO 7\nP3_CRSY 8\n");
    EXPECT_EQ(expect_error<KeyError>(
                  [&]
                  {
                      read_sgmt_old(partial);
                  },
                  "cannot read '" + partial + "': P2_CRSX is missing"),
              "--Reading-- " + partial + "\nP1_ILNO, P1_XLNO, P1_CRSX, P1_CRSY = 1 2 3 4\n");
    // With no entries at all, the first one looked up, P1_ILNO, is the one named.
    const std::string empty = (dir / "empty.sgmt").string();
    write_bytes(empty, "");
    expect_error<KeyError>(
        [&]
        {
            read_sgmt_old(empty);
        },
        "cannot read '" + empty + "': P1_ILNO is missing");
}
