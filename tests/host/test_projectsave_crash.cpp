// A project save killed at any moment leaves the project as it was last committed: every object
// loads, whole and from one save. The save runs in a child process that the test kills after a
// random delay, a bounded number of times.
#include "tavik/api/projectsave.h"

#include "host/dob_fixture.h"
#include "utils/projvault_fixture.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gopoint/point.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using namespace tavik;
using tavik::api::dataobject::load_from_file;
using tavik::api::projectsave::ObjectRegistry;
using tavik::api::projectsave::save_project;
using tavik::gogsurf::surface::Gsurface;
using tavik::gopoint::point::Point;
using tavik::utils::projvault::ProjVault;

NdArray filled(Shape shape, double value)
{
    NdArray a = NdArray::zeros(DType::float64, std::move(shape));
    for (double& v : a.values<double>())
    {
        v = value;
    }
    return a;
}

// Every array of both objects holds the generation number of the save that wrote it.
ObjectRegistry generation(double g)
{
    auto point = std::make_shared<Point>("pts");
    point->set_vertexes(filled({40000, 3}, g));
    point->add_property("amp", filled({40000}, g));
    auto gsurf = std::make_shared<Gsurface>("gs");
    gsurf->set_dict_sidx({1, 100, 1, 100, 1, 200, 1, 200});
    gsurf->set_gridz(filled({100, 200}, g));
    ObjectRegistry objects;
    objects["pts"] = point;
    objects["gs"] = gsurf;
    return objects;
}

// The one value every element of `a` holds; NaN when they differ.
double only_value(const NdArray& a)
{
    const NdArray d = a.astype(DType::float64);
    const auto v = d.values<const double>();
    for (const double x : v)
    {
        if (x != v[0])
        {
            return std::nan("");
        }
    }
    return v.empty() ? std::nan("") : v[0];
}

// Saves generation after generation, reporting each committed one on `fd`. Never returns.
[[noreturn]] void save_forever(const std::string& path, int fd, double first)
{
    try
    {
        auto vault = std::make_shared<ProjVault>(path);
        for (double g = first;; ++g)
        {
            save_project(generation(g), nullptr, vault);
            if (write(fd, &g, sizeof g) != static_cast<ssize_t>(sizeof g))
            {
                break;
            }
        }
    }
    catch (...)
    {
    }
    _exit(3);
}

class ProjectSaveCrashTest : public tavik::test::StoreTest
{
};

} // namespace

TEST_F(ProjectSaveCrashTest, AKilledSaveAlwaysLeavesTheLastCommittedStateLoadable)
{
    // Many small chunk rows, so that a kill falls inside an object's rows often.
    const tavik::test::ChunkLimit limit(16 * 1024);
    const std::string path = (dir_ / "crash.db").string();
    {
        auto vault = open("crash.db", false);
        save_project(generation(0), nullptr, vault);
        vault->connect->close();
    }
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delay_us(0, 60000);
    double committed = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int kills = 0;
    for (; kills < 60 && std::chrono::steady_clock::now() < until; ++kills)
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(fds[0]);
            save_forever(path, fds[1], committed + 1);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
        double g = 0;
        while (read(fds[0], &g, sizeof g) == static_cast<ssize_t>(sizeof g))
        {
            committed = g;
        }
        close(fds[0]);

        // The file holds the last reported commit, or one more that was not reported yet.
        auto vault = open("crash.db", false);
        const auto check = vault->connect->execute("PRAGMA integrity_check")->fetchall();
        ASSERT_EQ(utils::dbapi::as_text(check.at(0).at(0), "check"), "ok") << "kill " << kills;
        Point point("pts");
        Gsurface gsurf("gs");
        ASSERT_NO_THROW(load_from_file(point, vault)) << "kill " << kills;
        ASSERT_NO_THROW(load_from_file(gsurf, vault)) << "kill " << kills;
        const double stored = only_value(point.vertexes.xyz.array);
        EXPECT_TRUE(stored == committed || stored == committed + 1)
            << "kill " << kills << ": stored " << stored << ", committed " << committed;
        EXPECT_EQ(only_value(point.prop.at("amp").array("array1d")), stored) << "kill " << kills;
        EXPECT_EQ(only_value(gsurf.gridz.array.array), stored) << "kill " << kills;
        committed = stored;
        vault->connect->close();
    }
    EXPECT_GE(kills, 10);
    std::cout << kills << " kills, " << committed << " saves committed\n";
}
