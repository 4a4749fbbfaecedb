// A process killed half-way through a project save must leave the file as it was last
// committed.
#include "projvault_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::test;

namespace
{

PropMap property(std::int64_t rows, float start)
{
    PropMap prop;
    prop["amplitude"].array1d = float_grid(rows, 1, start).reshape({rows});
    prop["amplitude"].colorClip = {start, start + 1};
    return prop;
}

// Saves a large property over the committed one and a new object, tells the parent it is
// done, and waits to be killed. Never returns.
[[noreturn]] void save_and_wait(const std::string& path, int done_fd)
{
    try
    {
        const ChunkLimit limit(1 << 20);
        ProjVault store(path);
        PropMap big = property(16 << 20, 7.0F); // 64 MiB: far beyond SQLite's page cache
        store.save_props("cube", big, "array1d", true, false);
        store.save_geom("new", "Point");
        const char done = 1;
        if (write(done_fd, &done, 1) == 1)
        {
            pause();
        }
    }
    catch (...)
    {
    }
    _exit(3);
}

} // namespace

TEST_F(ProjVaultTest, KilledSaveLeavesTheLastCommittedStateIntact)
{
    const ChunkLimit limit(1 << 20);
    const PropMap committed = property(1 << 20, 0.0F); // 4 MiB in four chunks
    {
        store_.create_tables();
        PropMap prop = committed;
        store_.save_geom("cube", "Cube");
        store_.save_props("cube", prop, "array1d", true, false);
        store_.connect->commit();
        store_.connect->close();
    }

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(fds[0]);
        save_and_wait(path_, fds[1]);
    }
    close(fds[1]);
    char done = 0;
    const bool saved = read(fds[0], &done, 1) == 1;
    close(fds[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(saved) << "the child failed before it was killed";
    ASSERT_TRUE(WIFSIGNALED(status));
    // The uncommitted pages reached the file: opening it has to roll them back.
    ASSERT_TRUE(std::filesystem::exists(path_ + "-journal"));

    ProjVault reopened(path_);
    const auto check = reopened.connect->execute("PRAGMA integrity_check")->fetchall();
    EXPECT_EQ(dbapi::as_text(check.at(0).at(0), "check"), "ok");
    EXPECT_EQ(reopened.load_geom_all(),
              (std::vector<std::pair<std::string, std::string>>{{"cube", "Cube"}}));
    const auto packs = reopened.load_props("cube");
    ASSERT_EQ(packs.size(), 1U);
    EXPECT_TRUE(packs[0].array == *committed.at("amplitude").array1d);
    EXPECT_EQ(packs[0].clip, (std::array<double, 2>{0, 1}));
}
