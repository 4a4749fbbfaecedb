// Every writer that replaces a user's file, side by side: the project file ("new project",
// "save as"), a single-object file, the canvas picture and the exports. Each refuses the same
// things with the same words, a write that fails half-way leaves the file there as it was and
// no temporary, and a full disk is named as such.
#include "tavik/api/projectsave.h"
#include "tavik/app/project.h"
#include "tavik/core/error.h"
#include "tavik/core/ndarray.h"
#include "tavik/gocube/cube.h"
#include "tavik/gopoint/point.h"
#include "tavik/plotting/figure.h"
#include "tavik/utils/dbapi.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"
#include "test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace tavik;
using test::TempDir;
namespace fs = std::filesystem;

std::shared_ptr<gocube::cube::Cube> make_cube(std::int64_t n, float offset)
{
    auto cube = std::make_shared<gocube::cube::Cube>("c");
    DictVidx& v = cube->dict_vidx;
    v = DictVidx{1, static_cast<double>(n),           1, static_cast<double>(n),
                 1, static_cast<double>(n),           1, static_cast<double>(n),
                 0, 4.0 * static_cast<double>(n - 1), 4, static_cast<double>(n)};
    const double len = 10.0 * static_cast<double>(n - 1);
    cube->dict_vxyz = {0, 0, 0, len, 0, 0, 0, len, 0, 0, 0, v.DP_LAST};
    std::vector<float> values(static_cast<std::size_t>(n * n * n));
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        values[i] = static_cast<float>(i) + offset;
    }
    cube->add_property("amp", NdArray::from_values(values, {n, n, n}));
    return cube;
}

std::shared_ptr<gopoint::point::Point> make_point(int n)
{
    auto point = std::make_shared<gopoint::point::Point>("p");
    std::vector<double> xyz;
    for (int i = 0; i < n; ++i)
    {
        xyz.insert(xyz.end(), {1.0 * i, 2.0 * i, 3.0 * i});
    }
    point->set_vertexes(NdArray::from_values(xyz, {n, 3}));
    return point;
}

// A picture that does not compress: `side` × `side` pixels of changing colours.
QImage make_picture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    std::uint32_t x = 12345;
    for (int r = 0; r < side; ++r)
    {
        for (int c = 0; c < side; ++c)
        {
            x = x * 1664525U + 1013904223U;
            image.setPixel(c, r, x >> 8);
        }
    }
    return image;
}

struct Writer
{
    std::string name;
    // Writes `target`: a big file when `big`, else a small one.
    std::function<void(const std::string& target, bool big)> write;
};

std::vector<Writer> writers()
{
    static const auto big_cube = make_cube(24, 0);
    static const auto small_cube = make_cube(2, 1);
    static const auto big_point = make_point(20000);
    static const auto small_point = make_point(3);
    const auto cube = [](bool big)
    {
        return big ? big_cube : small_cube;
    };
    const auto point = [](bool big)
    {
        return big ? big_point : small_point;
    };
    return {
        {"project",
         [](const std::string& f, bool big)
         {
             app::project::write_project(
                 f,
                 [big](const std::shared_ptr<utils::projvault::ProjVault>& into)
                 {
                     into->connect->execute("CREATE TABLE pad (x BLOB)");
                     into->connect->execute(big ? "INSERT INTO pad VALUES (randomblob(400000))"
                                                : "INSERT INTO pad VALUES (x'00')");
                 });
         }},
        {"object file",
         [point](const std::string& f, bool big)
         {
             app::project::save_object_file(*point(big), f, "");
         }},
        {"PNG",
         [](const std::string& f, bool big)
         {
             plotting::figure::write_png(make_picture(big ? 300 : 2), QString::fromStdString(f));
         }},
        {"SEG-Y",
         [cube](const std::string& f, bool big)
         {
             cube(big)->write_segy(f, "amp");
         }},
        {"Voxet",
         [cube](const std::string& f, bool big)
         {
             cube(big)->write_voxet(f, {"amp"});
         }},
        {"binary cube",
         [cube](const std::string& f, bool big)
         {
             cube(big)->write_rux_parms(f, "amp");
         }},
        {"point text",
         [point](const std::string& f, bool big)
         {
             point(big)->write_ascii(f, {"X", "Y", "Z"}, {-1, -1, -1});
         }},
    };
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every name in `dir` with the bytes of each regular file: what a failed write must not change.
std::map<std::string, std::string> contents(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
    {
        out[e.path().filename().string()] =
            e.is_regular_file() && !e.is_symlink() ? read_file(e.path()) : "(not a file)";
    }
    return out;
}

// A process that holds `path` as a project open for writing (an exclusive flock) until the
// object goes.
class OtherProgram
{
public:
    explicit OtherProgram(const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
        {
            throw std::runtime_error("no pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0)
        {
            const int fd = ::open(path.c_str(), O_RDONLY);
            ::flock(fd, LOCK_EX);
            (void)!::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~OtherProgram()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    pid_t pid() const
    {
        return pid_;
    }

private:
    pid_t pid_ = -1;
};

std::string program_name()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class ReplacingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        utils::sqlite_array::register_codec();
    }
};

// What no writer replaces: each is refused before anything is written, in the same words, and
// the folder keeps what it held.
TEST_F(ReplacingTest, EveryWriterRefusesTheSameTargets)
{
    struct Case
    {
        std::string name;
        // Makes the target in `dir`; returns the message expected for `target`.
        std::function<std::string(const fs::path& dir, const std::string& target)> make;
    };
    std::shared_ptr<utils::projvault::ProjVault> held;
    std::unique_ptr<OtherProgram> other;
    const std::vector<Case> cases = {
        {"folder",
         [](const fs::path&, const std::string& t)
         {
             fs::create_directory(t);
             return "cannot write '" + t + "': Is a directory";
         }},
        {"named pipe",
         [](const fs::path&, const std::string& t)
         {
             EXPECT_EQ(::mkfifo(t.c_str(), 0600), 0);
             return "cannot write '" + t + "': not a regular file";
         }},
        // A device of the test's own where the system lets it make one, else a socket: a
        // writer that replaced it must never reach a device of the system.
        {"device",
         [](const fs::path&, const std::string& t)
         {
             if (::mknod(t.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0)
             {
                 const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 t.copy(address.sun_path, sizeof address.sun_path - 1);
                 EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                 ::close(s);
             }
             return "cannot write '" + t + "': not a regular file";
         }},
        {"missing folder",
         [](const fs::path& dir, const std::string&)
         {
             return "cannot write '" + (dir / "missing" / "out.dat").string() +
                    "': No such file or directory";
         }},
        {"project open here",
         [&held](const fs::path&, const std::string& t)
         {
             app::project::create_store(t).reset();
             held = app::project::open_store(t);
             return "cannot write '" + t + "': it is a project open for writing (this program, " +
                    "process " + std::to_string(::getpid()) +
                    "), so it is left as it is; choose another name";
         }},
        {"project open in another program",
         [&other](const fs::path&, const std::string& t)
         {
             app::project::create_store(t).reset();
             other = std::make_unique<OtherProgram>(t);
             return "cannot write '" + t + "': it is a project open for writing (" +
                    program_name() + ", process " + std::to_string(other->pid()) +
                    "), so it is left as it is; choose another name";
         }},
    };
    for (const Case& c : cases)
    {
        for (const Writer& writer : writers())
        {
            SCOPED_TRACE(c.name + ", " + writer.name);
            TempDir dir;
            const std::string target = (dir / "out.dat").string();
            const std::string expected = c.make(dir.path(), target);
            const std::string written =
                c.name == "missing folder" ? (dir / "missing" / "out.dat").string() : target;
            const auto before = contents(dir.path());
            EXPECT_ERROR(writer.write(written, true), OSError, expected);
            EXPECT_EQ(contents(dir.path()), before);
            held.reset();
            other.reset();
        }
    }
}

// Writes beyond `bytes` fail (EFBIG) while the object lives, as a full disk would fail them.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

TEST_F(ReplacingTest, AWriteThatFailsHalfWayKeepsTheOldFileAndLeavesNoTemporary)
{
    for (const Writer& writer : writers())
    {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string target = (dir / "out.dat").string();
        writer.write(target, false);
        const auto before = contents(dir.path());
        std::string message;
        {
            const FileSizeLimit limit(32 * 1024);
            try
            {
                writer.write(target, true);
            }
            catch (const std::exception& e)
            {
                message = e.what();
            }
        }
        EXPECT_NE(message, "") << "the write did not fail";
        EXPECT_EQ(contents(dir.path()), before) << message;
        // The message names the file and says why, not a library's error number.
        if (writer.name != "project" && writer.name != "object file")
        {
            EXPECT_NE(message.find(dir.path().string()), std::string::npos) << message;
            EXPECT_NE(message.find("File too large"), std::string::npos) << message;
        }
    }
}

// A full disk, made as a small file system of the test's own: only where the system lets a
// process mount one in a namespace of its own.
TEST_F(ReplacingTest, AnExportOntoAFullDiskSaysSoAndKeepsTheOldFile)
{
    TempDir dir;
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    const std::string target = (disk / "out.sgy").string();
    const auto small = make_cube(2, 1);
    const auto big = make_cube(24, 0);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        std::string report;
        const bool mounted = (::getuid() == 0 ? ::unshare(CLONE_NEWNS)
                                              : ::unshare(CLONE_NEWUSER | CLONE_NEWNS)) == 0 &&
                             ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") == 0;
        if (!mounted)
        {
            report = "skip: " + std::string(std::strerror(errno));
        }
        else
        {
            try
            {
                small->write_segy(target, "amp");
                const std::string before = read_file(target);
                try
                {
                    big->write_segy(target, "amp");
                    report = "written";
                }
                catch (const std::exception& e)
                {
                    report = e.what();
                }
                std::size_t names = 0;
                for ([[maybe_unused]] const auto& e : fs::directory_iterator(disk))
                {
                    ++names;
                }
                report += read_file(target) == before && names == 1 ? "\nkept" : "\nchanged";
            }
            catch (const std::exception& e)
            {
                report = std::string("failed: ") + e.what();
            }
        }
        (void)!::write(pipe_fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
    {
        report.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    ::waitpid(pid, nullptr, 0);
    if (report.starts_with("skip: "))
    {
        GTEST_SKIP() << "no file system of the test's own can be mounted: " << report;
    }
    EXPECT_EQ(report, "cannot write '" + target + "': no space left on the device\nkept");
}

pid_t pid_of_ended_process()
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A killed "save as" or export leaves its temporary (and a project's journal) beside its target;
// the next write of any file into that folder, a save of the project there included, removes
// them. What a running writer or the user keeps there stays.
TEST_F(ReplacingTest, TemporariesOfWritersThatNoLongerRunGoAtTheNextWriteIntoTheFolder)
{
    const std::string dead = std::to_string(pid_of_ended_process());
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> stale = {".big.sgy.tmp-" + dead + "-0-123456",
                                            ".old.db.tmp-" + dead + "-2-99",
                                            ".old.db.tmp-" + dead + "-2-99-journal"};
    const std::vector<std::string> kept = {
        ".big.sgy.tmp-" + alive + "-3-42", ".notes.tmp-" + dead + "-backup",
        ".notes.tmp-" + dead + "-1-2.txt", "big.sgy.tmp-" + dead + "-0-1"};
    const auto leave = [&](const fs::path& dir)
    {
        for (const std::string& name : stale)
        {
            std::ofstream(dir / name) << "half a file";
        }
        for (const std::string& name : kept)
        {
            std::ofstream(dir / name) << "keep";
        }
        // A folder and a link named like a dead writer's temporary are no temporaries.
        fs::create_directory(dir / (".dir.tmp-" + dead + "-0-1"));
        fs::create_symlink("gone", dir / (".link.tmp-" + dead + "-0-1"));
    };
    const auto left = [&](const fs::path& dir)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
        {
            const std::string name = e.path().filename().string();
            if (name.find(".tmp-") != std::string::npos)
            {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    std::vector<std::string> expected = kept;
    expected.push_back(".dir.tmp-" + dead + "-0-1");
    expected.push_back(".link.tmp-" + dead + "-0-1");
    std::sort(expected.begin(), expected.end());
    for (const Writer& writer : writers())
    {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        leave(dir.path());
        writer.write((dir / "other.dat").string(), false);
        EXPECT_EQ(left(dir.path()), expected);
    }
    // A save of the project open there.
    TempDir dir;
    const std::string project = (dir / "p.db").string();
    app::project::create_store(project).reset();
    auto store = app::project::open_store(project);
    leave(dir.path());
    api::projectsave::save_project({}, nullptr, store);
    EXPECT_EQ(left(dir.path()), expected);
}

} // namespace
