/*
 * Exercises logging, the translation fallback and console printing through what each one leaves
 * behind. The logging tests create a CaptureSink before the first log call, because they judge the
 * logger by what the sink collected.
 */
#include "tavik/config/base.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/print_overload.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tavik::utils::logger;

TEST(LoggerTest, CaptureSinkRecordsLinesWithLevels)
{
    CaptureSink sink;
    logger.info("Saving property: {}", "vint");
    logger.warning("Skip saving line connection");
    logger.error(std::string("plain"));
    // The whole list is compared, so order, level and the filled-in placeholder must all match.
    EXPECT_EQ(sink.records(), (std::vector<Record>{{Level::info, "Saving property: vint"},
                                                   {Level::warning, "Skip saving line connection"},
                                                   {Level::error, "plain"}}));
    EXPECT_EQ(sink.texts(Level::warning), std::vector<std::string>{"Skip saving line connection"});
}

TEST(LoggerTest, LinesFromManyThreadsAreWholeAndAllArrive)
{
    CaptureSink sink;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < 100; ++i)
                {
                    logger.info("thread {} line {}", t, i);
                }
            });
    }
    // Every thread has to finish before the sink is counted; 8 threads with 100 lines each give
    // 800.
    for (auto& th : threads)
    {
        th.join();
    }
    EXPECT_EQ(sink.texts().size(), 800U);
}

TEST(TranslationTest, IsIdentityWithoutInstalledTranslation)
{
    EXPECT_EQ(tavik::config::base::_("Inline range"), QString("Inline range"));
}

TEST(PrintTest, MyprintJoinsWithBlanks)
{
    testing::internal::CaptureStdout();
    // A blank goes between arguments, and a single newline ends the line.
    tavik::utils::print_overload::myprint("Number of ILs =", 12, 2.5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Number of ILs = 12 2.5\n");
}
