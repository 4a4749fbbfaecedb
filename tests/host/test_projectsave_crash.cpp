// A project save killed at any moment leaves the project as it was last committed: every object
// loads, whole and from one save, and an object removed by a save is gone exactly when that
// save's other changes are in. The saves run in a child process that the test kills after a
// random delay, a bounded number of times: saves into the open project, and "save as" over an
// existing project.
#include "tavik/api/projectsave.h"
#include "tavik/app/project.h"

#include "host/dob_fixture.h"
#include "utils/projvault_fixture.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gopoint/point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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

// Every array holds the generation number of the save that wrote it. Odd generations have no
// "gs": each of their saves removes it from the file, and the next one makes it again.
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
    if (static_cast<std::int64_t>(g) % 2 == 0)
    {
        objects["gs"] = gsurf;
    }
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

enum class SaveKind
{
    into_open_project,
    save_as,
};

// Saves generation after generation, reporting each committed one on `fd`. Never returns.
[[noreturn]] void save_forever(const std::string& path, int fd, double first, SaveKind kind)
{
    try
    {
        auto vault =
            kind == SaveKind::into_open_project ? std::make_shared<ProjVault>(path) : nullptr;
        for (double g = first;; ++g)
        {
            if (kind == SaveKind::into_open_project)
            {
                save_project(generation(g), nullptr, vault);
            }
            else
            {
                tavik::app::project::write_project(path,
                                                   [g](const std::shared_ptr<ProjVault>& into)
                                                   {
                                                       save_project(generation(g), nullptr, into);
                                                   });
            }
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
protected:
    // Kills saves of `kind` into "crash.db" at random moments and checks the file after each.
    void kill_saves(SaveKind kind)
    {
        // Many small chunk rows, so that a kill falls inside an object's rows often.
        const tavik::test::ChunkLimit limit(16 * 1024);
        const std::string path = (dir_ / "crash.db").string();
        {
            auto vault = open("crash.db", false);
            vault->stamp_application_id();
            save_project(generation(0), nullptr, vault);
            vault->connect->close();
        }
        std::mt19937 random(20261217);
        // A "save as" writes a whole new file and syncs it and its folder: it takes longer.
        std::uniform_int_distribution<int> delay_us(0, kind == SaveKind::save_as ? 400000 : 60000);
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
                save_forever(path, fds[1], committed + 1, kind);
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
            ASSERT_NO_FATAL_FAILURE(committed = check_file(committed, kills));
        }
        EXPECT_GE(kills, 10);
        std::cout << kills << " kills, " << committed << " saves committed\n";
        // A "save as" killed half-way leaves its temporary beside the project; the next one
        // removes it, so at most the last killed writer's is left.
        int temporaries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        {
            temporaries += entry.path().filename().string().rfind(".crash.db.tmp-", 0) == 0;
        }
        EXPECT_LE(temporaries, 2);
    }

    // The file holds the last reported commit, or one more that was not reported yet, whole.
    // Returns the generation it holds.
    double check_file(double committed, int kill_number)
    {
        auto vault = open("crash.db", false);
        const auto check = vault->connect->execute("PRAGMA integrity_check")->fetchall();
        EXPECT_EQ(utils::dbapi::as_text(check.at(0).at(0), "check"), "ok")
            << "kill " << kill_number;
        Point point("pts");
        EXPECT_NO_THROW(load_from_file(point, vault)) << "kill " << kill_number;
        const double stored = only_value(point.vertexes.xyz.array);
        EXPECT_TRUE(stored == committed || stored == committed + 1)
            << "kill " << kill_number << ": stored " << stored << ", committed " << committed;
        EXPECT_EQ(only_value(point.prop.at("amp").array("array1d")), stored)
            << "kill " << kill_number;
        const auto kinds = vault->load_geom_all();
        const bool has_gs = std::any_of(kinds.begin(), kinds.end(),
                                        [](const auto& k)
                                        {
                                            return k.first == "gs";
                                        });
        const bool even = static_cast<std::int64_t>(stored) % 2 == 0;
        EXPECT_EQ(has_gs, even) << "kill " << kill_number << ": generation " << stored;
        if (even)
        {
            Gsurface gsurf("gs");
            EXPECT_NO_THROW(load_from_file(gsurf, vault)) << "kill " << kill_number;
            EXPECT_EQ(only_value(gsurf.gridz.array.array), stored) << "kill " << kill_number;
        }
        else
        {
            const auto rows =
                vault->connect->execute("SELECT count(*) FROM gsurf_gridz")->fetchone();
            EXPECT_EQ(utils::dbapi::as_int(rows->at(0), "rows"), 0) << "kill " << kill_number;
        }
        vault->connect->close();
        return stored;
    }
};

} // namespace

TEST_F(ProjectSaveCrashTest, AKilledSaveAlwaysLeavesTheLastCommittedStateLoadable)
{
    kill_saves(SaveKind::into_open_project);
}

TEST_F(ProjectSaveCrashTest, AKilledSaveAsLeavesTheTargetWholeAndLoadable)
{
    kill_saves(SaveKind::save_as);
}
