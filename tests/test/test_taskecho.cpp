// The stream-redirection experiment: the stream object, the print helpers, the restoring of the
// standard streams, and the whole run as a program.
#include "test_support.h"

#include "tavik/test/taskecho.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace
{

using namespace tavik::test::taskecho;
using tavik::test::CapturedStdout;

// Checks that text written to an XStream comes out as the messageWritten signal, and that the
// standard streams can be redirected into such objects and put back. stdout_() and stderr_() swap
// the buffers of std::cout and std::cerr for the whole process, so a test that calls them must
// call reset() before it ends. The print helpers are checked against a captured string, and the
// last test runs the whole experiment as a program.
TEST(XStreamTest, WriteEmitsUnlessSignalsAreBlockedAndHasNoDescriptor)
{
    XStream stream;
    QSignalSpy spy(&stream, &XStream::messageWritten);
    stream.write("5");
    stream.blockSignals(true);
    stream.write("lost");
    stream.blockSignals(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "5");
    EXPECT_EQ(stream.fileno_(), -1);
    stream.flush();
}

TEST(XStreamTest, StandardStreamsAreInstalledOnceAndRestoredWhenDropped)
{
    // Kept from before the redirection, so that the test can show reset() puts back these very
    // buffers.
    std::streambuf* const out = std::cout.rdbuf();
    std::streambuf* const err = std::cerr.rdbuf();
    EXPECT_EQ(stderr_fileno(), 2);
    XStream& first = XStream::stdout_();
    XStream& errors = XStream::stderr_();
    EXPECT_NE(std::cout.rdbuf(), out);
    // A second call returns the same object instead of redirecting again.
    EXPECT_EQ(&XStream::stdout_(), &first);
    EXPECT_EQ(stderr_fileno(), -1);

    QSignalSpy spy(&errors, &XStream::messageWritten);
    std::cerr << "to the signal";
    // The text arrives during the write itself, without a flush or a turn of the event loop.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "to the signal");

    // Checks that use first, errors or the spy come before this call, which ends the redirection.
    XStream::reset();
    EXPECT_EQ(std::cout.rdbuf(), out);
    EXPECT_EQ(std::cerr.rdbuf(), err);
    EXPECT_EQ(stderr_fileno(), 2);
}

TEST(XStreamTest, PrintHelpersWriteWhereTheyShould)
{
    std::streambuf* const startup = startup_stdout();
    CapturedStdout captured;
    // The first part ends in a space and the parts are joined by another, hence the two spaces
    // before the 2 in the expected text.
    print_line({"Before redirect: sys.stderr.fileno() = ", "2"});
    // Adds nothing to standard output, as the comparison below shows.
    print2("nothing");
    test(3);
    EXPECT_EQ(captured.out.str(), "Before redirect: sys.stderr.fileno() =  2\nThis is thread 3\n");
    // print1 goes back to the startup standard output, whatever standard output was.
    print1("");
    // std::cout has left the capture although captured is still alive; its destructor sets the
    // earlier buffer again.
    EXPECT_EQ(std::cout.rdbuf(), startup);
    EXPECT_EQ(captured.out.str(), "Before redirect: sys.stderr.fileno() =  2\nThis is thread 3\n");
    EXPECT_EQ(processes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(nthread, 5);
}

TEST(TaskEchoProgram, RunPrintsVersionsBothRedirectLinesAndTenJobs)
{
    // The false leaves standard error out, so the line count covers standard output alone.
    const tavik::test::CommandResult run = tavik::test::run_command(
        std::string(TAVIK_BIN_DIR) + "/tavik-run tavik.test.taskecho", false);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
    {
        got.push_back(line);
    }
    // 3 lines of platform and versions, 2 redirect lines and 10 jobs make 15.
    ASSERT_EQ(got.size(), 15U) << run.output;
    // The platform and the two versions depend on the machine: only their form is fixed.
    EXPECT_TRUE(got[0].starts_with("Linux-") && got[0].find("-with-glibc") != std::string::npos)
        << got[0];
    EXPECT_TRUE(got[1].starts_with("C++ ") && got[1].size() > 4) << got[1];
    EXPECT_TRUE(got[2].starts_with("TBB ") && got[2].size() > 4) << got[2];
    EXPECT_EQ(got[3], "Before redirect: sys.stderr.fileno() =  2");
    EXPECT_EQ(got[4], "After redirect: sys.stderr.fileno() =  -1");
    std::vector<std::string> jobs(got.begin() + 5, got.end());
    // The jobs may finish in any order. Sorting as text matches the numeric order only because the
    // numbers 0 to 9 have one digit each.
    std::sort(jobs.begin(), jobs.end());
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(jobs[static_cast<std::size_t>(i)], "This is thread " + std::to_string(i));
    }
}

} // namespace
