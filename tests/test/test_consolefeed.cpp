// The log handler into a text box: messages alone, as plain text paragraphs, appended on the GUI
// thread whatever thread logs, and dropped once the box is gone.
#include "test_support.h"
#include "widgets/qt_app.h"

#include "tavik/test/consolefeed.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <thread>

namespace
{

using namespace tavik::test::consolefeed;

// Sends log records through a ConsoleWindowLogHandler into a text box and checks which paragraphs
// arrive. The fixture builds the box, then the handler on it, then a logger on the handler.
// Records wait in the Qt event queue, so tests call processEvents() before they compare
// paragraphs. The last test runs the module as a program instead.
QStringList paragraphs(const QTextBrowser& box)
{
    QStringList all;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
    {
        all << block.text();
    }
    return all;
}

class ConsoleFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed.
        tavik::test::qt_app();
        box = std::make_unique<QTextBrowser>();
        handler = std::make_shared<ConsoleWindowLogHandler>(box.get());
        logger = std::make_unique<spdlog::logger>("probe", handler);
        // spdlog loggers start at info level, which would discard the debug record of the first
        // test.
        logger->set_level(spdlog::level::trace);
    }

    std::unique_ptr<QTextBrowser> box;
    std::shared_ptr<ConsoleWindowLogHandler> handler;
    std::unique_ptr<spdlog::logger> logger;
};

TEST_F(ConsoleFeedTest, EveryRecordBecomesOnePlainParagraphOnTheGuiThread)
{
    logger->debug("depth {} m", 1200);
    logger->error("<b>bold?</b>");
    std::thread worker(
        [this]
        {
            logger->info("from a worker");
        });
    // Joining here fixes the order: the worker's record is queued before the checks begin.
    worker.join();
    EXPECT_TRUE(box->toPlainText().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(paragraphs(*box), (QStringList{"depth 1200 m", "<b>bold?</b>", "from a worker"}));
}

TEST_F(ConsoleFeedTest, RecordsForAGoneBoxAreDropped)
{
    logger->error("in flight");
    // The record above is still queued when the box goes, so its delivery finds no target.
    box.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(handler->textBox.isNull());
    logger->error("after");
    QCoreApplication::processEvents();
}

TEST_F(ConsoleFeedTest, SomeProcessLogsBothLinesThroughTheModuleLogger)
{
    module_logger().sinks().push_back(handler);
    someProcess(std::chrono::milliseconds(0));
    someProcess(std::chrono::milliseconds(0));
    // The module logger outlives this test, so the fixture's handler must come off it again.
    module_logger().sinks().pop_back();
    QCoreApplication::processEvents();
    EXPECT_EQ(paragraphs(*box), (QStringList{"line1", "line2", "line1", "line2"}));
    EXPECT_EQ(module_logger().name(), "tavik.test.consolefeed");
}

TEST(ConsoleFeedProgram, WindowRunsAsAProgram)
{
    tavik::test::expect_demonstration_shows("tavik.test.consolefeed", "");
}

} // namespace
