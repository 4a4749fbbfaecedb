/*
 * Checks the conversion between numbers and text, and the time stamps. Numbers must survive a
 * round trip under a decimal-comma locale, malformed text must throw, and reals too large or too
 * small for a double must become infinity or zero with their sign kept. The stamp test draws
 * stamps from several threads at once and requires all of them to differ.
 */
#include "tavik/core/numtext.h"
#include "tavik/core/error.h"

#include "locale_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace tavik;

TEST(NumTextTest, RealsRoundTripWhateverTheLocale)
{
    // A decimal-comma locale must not change what is written or read.
    test::TempDir scratch;
    test::CommaLocale comma(scratch.path());
    if (!comma.c_comma())
    {
        GTEST_SKIP() << "no decimal-comma locale: de_DE.UTF-8 is neither installed nor buildable "
                        "with localedef";
    }
    // The list includes 0.1, which has no exact binary form, and 5e-324, the smallest positive
    // double; equality is exact, without a tolerance.
    for (const double v : {0.1, 12.0, -3.25, 1e300, 5e-324, 123456.789})
    {
        EXPECT_EQ(parse_double(format_double(v)), v);
    }
    EXPECT_EQ(format_double(12.5), "12.5");
    EXPECT_EQ(format_fixed(12.5, 3), "12.500");
}

TEST(NumTextTest, ParsingAcceptsBlanksAndSignsAndRejectsJunk)
{
    EXPECT_EQ(parse_double("  +2.5e1 \n"), 25.0);
    EXPECT_TRUE(std::isnan(parse_double("nan")));
    EXPECT_EQ(parse_int(" -17 "), -17);
    EXPECT_EQ(parse_int("+3"), 3);
    struct Bad
    {
        const char* text;
        bool real;
    };
    // The comma is refused as a decimal sign, trailing text is not ignored, and the 20 nines
    // overflow a 64-bit integer, which must throw rather than wrap.
    for (const Bad& b : {Bad{"", true}, Bad{"1,5", true}, Bad{"2.5x", true}, Bad{"+-1", true},
                         Bad{"1.0", false}, Bad{"", false}, Bad{"99999999999999999999", false}})
    {
        if (b.real)
        {
            EXPECT_THROW(parse_double(b.text), ValueError) << b.text;
        }
        else
        {
            EXPECT_THROW(parse_int(b.text), ValueError) << b.text;
        }
    }
    try
    {
        parse_double("abc");
        FAIL();
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "could not convert string to float: 'abc'");
    }
}

TEST(NumTextTest, RealsBeyondTheRangeOfADoubleReadAsInfinityOrZero)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // Digits and exponent count together: 0.001e312 is 1e309 and overflows, while 100000e-330 is
    // 1e-325 and falls to zero. The last two exponents do not fit in an integer themselves.
    for (const Case& c :
         {Case{"1e400", HUGE_VAL}, Case{"-1e400", -HUGE_VAL}, Case{"1e-400", 0.0},
          Case{"-1e-400", -0.0}, Case{"+0.00001e-320", 0.0}, Case{"100000e-330", 0.0},
          Case{"0.001e312", HUGE_VAL}, Case{"1e-99999999999999999999999", 0.0},
          Case{"1e+99999999999999999999999", HUGE_VAL}})
    {
        const double v = parse_double(c.text);
        EXPECT_EQ(v, c.value) << c.text;
        // Since -0.0 == 0.0 holds, only the sign bit tells the two zeros apart.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
    }
}

#include "tavik/core/stamps.h"

#include <thread>

TEST(StampTest, StampsStrictlyIncreaseAcrossThreadsAndPrintAsLocalTime)
{
    // Each thread fills its own vector and the outer one never changes size, so the references
    // stay valid and no lock is needed.
    std::vector<std::vector<tavik::Stamp>> seen(4);
    std::vector<std::thread> threads;
    for (auto& v : seen)
    {
        threads.emplace_back(
            [&v]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    v.push_back(tavik::now());
                }
            });
    }
    for (auto& t : threads)
    {
        t.join();
    }
    std::vector<tavik::Stamp> all;
    for (const auto& v : seen)
    {
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        // is_sorted accepts equal neighbours, so this second check makes the order strict.
        EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end());
        all.insert(all.end(), v.begin(), v.end());
    }
    // Sorting brings equal stamps from different threads next to each other, where adjacent_find
    // sees them.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    const std::string text = tavik::stamp_text(tavik::now());
    EXPECT_EQ(text.size(), 26U) << text; // YYYY-MM-DD HH:MM:SS.ffffff
}
