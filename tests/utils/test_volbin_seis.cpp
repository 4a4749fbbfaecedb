// The cube data file against what its path may be besides a regular file: a named pipe, a
// symbolic link, and the leftovers of a writer that was killed.
#include "tavik/utils/volbin.h"

#include "tavik/core/error.h"
#include "readers_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::utils::volbin;
using namespace tavik::test;

namespace
{

NdArray three_values()
{
    return NdArray::from_values(std::vector<float>{1.0F, -2.0F, 0.0F});
}

const std::string k_three_bytes("\x3F\x80\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x00", 12);

void write_quietly(const std::filesystem::path& fn, const NdArray& a)
{
    stdout_of(
        [&]
        {
            write_seis(fn.string(), a);
        });
}

mode_t kind_of(const std::filesystem::path& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & S_IFMT;
}

// The PID of a process that has ended and been reaped.
pid_t pid_of_ended_process()
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

} // namespace

TEST(SeisFileSafetyTest, WriterRefusesWhatIsNoRegularFileAndLeavesItInPlace)
{
    // Renaming the new data over a named pipe (or a device) would swap it for a regular file.
    test::TempDir dir;
    const std::filesystem::path fifo = dir / "pipe.seis";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path link = dir / "to_pipe.seis";
    std::filesystem::create_symlink("pipe.seis", link);
    for (const std::filesystem::path& fn : {fifo, link})
    {
        SCOPED_TRACE(fn.string());
        expect_error<OSError>(
            [&]
            {
                write_seis(fn.string(), three_values());
            },
            "cannot write '" + fn.string() + "': not a regular file");
    }
    EXPECT_EQ(kind_of(fifo), S_IFIFO);
    EXPECT_EQ(kind_of(link), S_IFLNK);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"pipe.seis", "to_pipe.seis"}));
}

TEST(SeisFileSafetyTest, SymbolicLinksKeepPointingWhereTheyDidAndTheirTargetGetsTheData)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "data");
    std::filesystem::create_directory(dir / "links");
    write_bytes(dir / "data" / "old.seis", "old");
    struct Case
    {
        std::string link;
        std::string points_to;      // as written in the link, relative to the link's folder
        std::filesystem::path gets; // the file that receives the data
    };
    const Case cases[] = {
        {"existing.seis", "../data/old.seis", dir / "data" / "old.seis"},
        // A dangling link: its target is made, the link stays.
        {"dangling.seis", "../data/new.seis", dir / "data" / "new.seis"},
        // A link to a link.
        {"twice.seis", "existing.seis", dir / "data" / "old.seis"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.link);
        const std::filesystem::path link = dir / "links" / c.link;
        std::filesystem::create_symlink(c.points_to, link);
        write_quietly(link, three_values());
        EXPECT_EQ(kind_of(link), S_IFLNK);
        EXPECT_EQ(std::filesystem::read_symlink(link), c.points_to);
        EXPECT_EQ(kind_of(c.gets), S_IFREG);
        EXPECT_EQ(read_bytes(c.gets), k_three_bytes);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data"),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(SeisFileSafetyTest, NextWriteRemovesTheTemporaryFilesOfKilledWriters)
{
    test::TempDir dir;
    const std::filesystem::path fn = dir / "vel.seis";
    const std::string dead = std::to_string(pid_of_ended_process());
    const std::string alive = std::to_string(::getppid());
    // Left by killed writers of this target and of another one in the folder: removed. A live
    // writer's and a name that only looks alike: kept.
    const std::vector<std::string> stale = {".vel.seis.tmp-" + dead + "-0-123456",
                                            ".other.seis.tmp-" + dead + "-0-1"};
    const std::vector<std::string> kept = {".vel.seis.tmp-" + alive + "-3-42",
                                           ".vel.seis.tmp-x" + dead + "-0-1", "vel.seis"};
    for (const std::string& name : stale)
    {
        write_bytes(dir / name, "half a cube");
    }
    for (const std::string& name : kept)
    {
        write_bytes(dir / name, "keep");
    }
    write_quietly(fn, three_values());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(read_bytes(fn), k_three_bytes);
}

TEST(SeisFileSafetyTest, NamedPipeAsDataFileIsRefusedWithoutWaitingForAWriter)
{
    test::TempDir dir;
    const std::filesystem::path fifo = dir / "pipe.seis";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    auto reading = std::async(std::launch::async,
                              [&]() -> std::string
                              {
                                  try
                                  {
                                      read_seis(fifo.string(), 1, 1, 3);
                                  }
                                  catch (const OSError& e)
                                  {
                                      return e.what();
                                  }
                                  return "nothing thrown";
                              });
    const bool waited = reading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
    if (waited)
    {
        // Let the blocked open go on, so that the test ends.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(fd);
    }
    const std::string message = reading.get();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(waited) << "reading a named pipe waited for a writer";
    EXPECT_EQ(message, "cannot read cube data '" + fifo.string() + "': not a regular file");
}
