// Projects through the application's own functions: edits made through the tree's slots, saved
// with save_tree and read back with open_store and load_into_tree, as a reopened project is.
#include "tavik/app/project.h"
#include "tavik/api/dataobject.h"
#include "tavik/api/projectsave.h"
#include "tavik/core/error.h"
#include "tavik/gopoint/point.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"
#include "readers_support.h"
#include "test_support.h"
#include "widgets/qt_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tavik;
using gopoint::point::Point;
using gui::objtree::ObjectTree;
using tavik::test::read_bytes;
using tavik::test::TempDir;
using tavik::test::write_bytes;
using utils::projvault::ProjectBusy;

namespace
{

NdArray column(std::int64_t n, double start)
{
    NdArray a = NdArray::zeros(DType::float64, {n});
    double v = start;
    for (double& x : a.values<double>())
    {
        x = v++;
    }
    return a;
}

std::shared_ptr<Point> points(const std::string& name, std::int64_t n)
{
    auto point = std::make_shared<Point>(name);
    NdArray xyz = NdArray::zeros(DType::float64, {n, 3});
    auto v = xyz.values<double>();
    for (std::int64_t i = 0; i < n * 3; ++i)
    {
        v[static_cast<std::size_t>(i)] = static_cast<double>(i);
    }
    point->set_vertexes(std::move(xyz));
    point->add_property("a", column(n, 0));
    point->add_property("b", column(n, 100));
    return point;
}

// The reopened project: object name -> (kind, vertex count, property names).
struct Stored
{
    std::string kind;
    std::int64_t vertexes = 0;
    std::vector<std::string> props;
    bool operator==(const Stored&) const = default;
};
using Contents = std::map<std::string, Stored>;

class AppProjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
        utils::sqlite_array::register_codec();
        path_ = (dir_ / "p.db").string();
    }

    // A project holding the point sets "p" (4 vertexes) and "q" (3), saved and reopened.
    void make_project()
    {
        ObjectTree tree;
        tree.add_object(points("p", 4));
        tree.add_object(points("q", 3));
        app::project::save_tree(tree, app::project::create_store(path_));
        reopen();
    }

    void reopen()
    {
        tree_ = std::make_unique<ObjectTree>();
        store_.reset();
        store_ = app::project::open_store(path_);
        app::project::load_into_tree(store_, *tree_);
    }

    void save()
    {
        app::project::save_tree(*tree_, store_);
    }

    // What a fresh program finds in the file: every object loads, and this is what it holds.
    Contents reopened()
    {
        ObjectTree tree;
        // As a second program would, while this one holds the project.
        auto store = app::project::open_store(path_, app::project::Access::read_only);
        app::project::load_into_tree(store, tree);
        Contents out;
        for (const auto& [name, dob] : tree.object_data)
        {
            Stored s{dob->geometry_type(), 0, {}};
            if (auto* point = dynamic_cast<Point*>(dob.get()))
            {
                s.vertexes = point->n_vertexes();
            }
            for (const auto& [prop, entry] : dob->prop)
            {
                s.props.push_back(prop);
            }
            std::sort(s.props.begin(), s.props.end());
            out[name] = s;
        }
        // Nothing is left of objects or properties the tree no longer holds.
        for (const auto& [name, kind] : store->load_geom_all())
        {
            EXPECT_TRUE(out.count(name) != 0) << "stray kind row of " << name;
        }
        for (const auto& [name, stored] : out)
        {
            auto names = store->stored_prop_names(name);
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, stored.props) << "stored property rows of " << name;
        }
        for (const std::string table : {"point_vertexes", "property_arrays", "atom_style"})
        {
            const auto rows =
                store->connect->execute("SELECT DISTINCT object_name FROM " + table)->fetchall();
            for (const auto& row : rows)
            {
                EXPECT_TRUE(out.count(utils::dbapi::as_text(row.at(0), "name")) != 0)
                    << "stray rows in " << table;
            }
        }
        return out;
    }

    TempDir dir_;
    std::string path_;
    std::unique_ptr<ObjectTree> tree_;
    std::shared_ptr<utils::projvault::ProjVault> store_;
};

// Leaves `path` as a program killed in the middle of a save leaves it: pages of an uncommitted
// transaction in the file and the journal that undoes them beside it ("hot").
void leave_hot_journal(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0)
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        char* error = nullptr;
        sqlite3_exec(db,
                     "PRAGMA cache_size = 2; BEGIN; CREATE TABLE filler (b BLOB); "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "500) INSERT INTO filler SELECT randomblob(4000) FROM n;",
                     nullptr, nullptr, &error);
        if (error != nullptr)
        {
            std::fprintf(stderr, "hot journal: %s\n", error);
        }
        _exit(0); // killed: no rollback, no close
    }
    waitpid(child, nullptr, 0);
}

// Every file of `folder` with a digest of its bytes.
std::map<std::string, std::size_t> folder_bytes(const std::filesystem::path& folder)
{
    std::map<std::string, std::size_t> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        out[entry.path().filename().string()] =
            entry.is_regular_file() ? std::hash<std::string>{}(read_bytes(entry.path())) : 0;
    }
    return out;
}

} // namespace

// Each sequence is made through the tree's slots on a reopened project, saved, and the file is
// read by a fresh program; every one of them once reported success and left a project that did
// not open or brought removed things back.
TEST_F(AppProjectTest, EveryEditOfTheTreeReachesTheFile)
{
    struct Case
    {
        const char* what;
        std::function<void(ObjectTree&)> edit;
        Contents expected;
    };
    const std::vector<std::string> ab{"a", "b"};
    const std::vector<Case> cases{
        {"rename an object",
         [](ObjectTree& t)
         {
             t.rename_object("p", "p2");
         },
         {{"p2", {"Point", 4, ab}}, {"q", {"Point", 3, ab}}}},
        {"remove an object",
         [](ObjectTree& t)
         {
             t.remove_object_worker("q");
         },
         {{"p", {"Point", 4, ab}}}},
        {"remove and rename properties",
         [](ObjectTree& t)
         {
             t.remove_property("p", "a");
             t.rename_property("q", "a", "c");
         },
         {{"p", {"Point", 4, {"b"}}}, {"q", {"Point", 3, {"b", "c"}}}}},
        {"remove a property, then clip the point set",
         [](ObjectTree& t)
         {
             t.remove_property("p", "b");
             std::dynamic_pointer_cast<Point>(t.object("p"))->clip_by_prop_range("a", 1, 2);
         },
         {{"p", {"Point", 2, {"a"}}}, {"q", {"Point", 3, ab}}}},
        {"remove an object, make one of the same name with fewer vertexes",
         [](ObjectTree& t)
         {
             t.remove_object_worker("p");
             auto p = std::make_shared<Point>("p");
             p->set_vertexes(NdArray::zeros(DType::float64, {2, 3}));
             t.add_object(p);
         },
         {{"p", {"Point", 2, {}}}, {"q", {"Point", 3, ab}}}},
        {"swap two names",
         [](ObjectTree& t)
         {
             t.remove_property("q", "b");
             t.rename_object("p", "tmp");
             t.rename_object("q", "p");
             t.rename_object("tmp", "q");
         },
         {{"p", {"Point", 3, {"a"}}}, {"q", {"Point", 4, ab}}}},
        {"rename, then make a new object under the old name",
         [](ObjectTree& t)
         {
             t.rename_object("q", "q2");
             t.add_object(points("q", 1));
         },
         {{"p", {"Point", 4, ab}}, {"q", {"Point", 1, ab}}, {"q2", {"Point", 3, ab}}}},
        {"remove an object, save, then give the same object back to the tree",
         [this](ObjectTree& t)
         {
             const auto p = t.object("p");
             t.remove_object_worker("p");
             save();
             t.add_object(p);
         },
         {{"p", {"Point", 4, ab}}, {"q", {"Point", 3, ab}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path_);
        make_project();
        c.edit(*tree_);
        save();
        EXPECT_EQ(reopened(), c.expected);
        // A second save of the same tree (incremental now) keeps it so.
        save();
        EXPECT_EQ(reopened(), c.expected);
    }
}

// A project saved before names were checked may hold an object named "a, b": it loads whole, and
// loading another project into the same tree takes out exactly the objects it holds.
TEST_F(AppProjectTest, AProjectHoldingANameWithACommaLoadsAndMakesWayForAnother)
{
    const std::string other = (dir_ / "other.db").string();
    {
        ObjectTree tree;
        tree.add_object(points("o", 2));
        app::project::save_tree(tree, app::project::create_store(other));
    }
    for (const std::vector<std::string>& names :
         std::vector<std::vector<std::string>>{{"a, b"}, {"a", "a, b", "b"}, {"a,b", "b , a"}})
    {
        SCOPED_TRACE(names.front());
        std::filesystem::remove(path_);
        {
            ObjectTree tree;
            for (const std::string& name : names)
            {
                tree.add_object(points(name, 1));
            }
            app::project::save_tree(tree, app::project::create_store(path_));
        }
        reopen();
        std::vector<std::string> loaded;
        for (const auto& [name, dob] : tree_->object_data)
        {
            loaded.push_back(name);
        }
        std::sort(loaded.begin(), loaded.end());
        EXPECT_EQ(loaded, names);

        store_.reset();
        ASSERT_NO_THROW(app::project::load_into_tree(app::project::open_store(other), *tree_));
        EXPECT_EQ(tree_->object_data.size(), 1U);
        EXPECT_TRUE(tree_->object_data.contains("o"));
        EXPECT_EQ(tree_->topLevelItemCount(), 1);
        EXPECT_EQ(tree_->topLevelItem(0)->childCount(), 1);
    }
}

namespace
{

// The exception `f` throws, of type E, as text; a failure when it throws nothing or another.
template <class E, class F>
std::string thrown(F&& f)
{
    try
    {
        f();
    }
    catch (const E& e)
    {
        return e.what();
    }
    catch (const std::exception& e)
    {
        ADD_FAILURE() << "another error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// An SQLite database of another program: no project table.
void write_foreign_database(const std::string& path, const char* id_pragma = nullptr)
{
    auto connection = utils::dbapi::Connection::open(path);
    connection->execute("CREATE TABLE accounts (name TEXT, amount REAL)");
    connection->execute("INSERT INTO accounts VALUES ('a', 1.5)");
    if (id_pragma != nullptr)
    {
        connection->commit();
        connection->execute("CREATE TABLE geometry_type (object_name TEXT, geometry_type TEXT)");
        connection->execute(id_pragma);
    }
    connection->commit();
    connection->close();
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// What `run` returns, or the message of what it throws, run in a child process: another program.
// With `unprivileged`, the child runs as the user nobody when the tests run as root (the
// superuser may write any file).
std::string in_another_program(const std::function<std::string()>& run, bool unprivileged = false)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child == 0)
    {
        std::string message;
        try
        {
            if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            {
                throw std::runtime_error("cannot become the user nobody");
            }
            message = run();
        }
        catch (const std::exception& e)
        {
            message = e.what();
        }
        const bool written =
            write(fds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    {
        message.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return message;
}

} // namespace

TEST_F(AppProjectTest, OpenNeverWritesAndRefusesWhatIsNotAProject)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"another program's SQLite database",
         [](const std::string& p)
         {
             write_foreign_database(p);
         },
         "it is an SQLite database without the project tables"},
        {"another program's database with a table of our name",
         [](const std::string& p)
         {
             write_foreign_database(p, "PRAGMA application_id = 42");
         },
         "application id 42"},
        {"an empty file",
         [](const std::string& p)
         {
             write_bytes(p, "");
         },
         "it is empty"},
        {"a text file",
         [](const std::string& p)
         {
             write_bytes(p, std::string(300, 'x'));
         },
         "it is not an SQLite database"},
        // Once rolled back (its journal deleted) before the answer.
        {"another program's database with the journal of a save that was cut off",
         [](const std::string& p)
         {
             write_foreign_database(p);
             leave_hot_journal(p);
             ASSERT_GT(std::filesystem::file_size(p + "-journal"), 0U);
         },
         ""},
        // Once given -wal and -shm files.
        {"another program's database in WAL mode",
         [](const std::string& p)
         {
             write_foreign_database(p);
             auto connection = utils::dbapi::Connection::open(p);
             connection->execute("PRAGMA journal_mode = WAL")->fetchall();
             connection->execute("INSERT INTO accounts VALUES ('b', 2.5)");
             connection->commit();
             connection->close();
         },
         "WAL mode"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / "foreign.db").string();
        for (const char* side : {"", "-journal", "-wal", "-shm"})
        {
            std::filesystem::remove(path + side);
        }
        c.make(path);
        const auto before = folder_bytes(dir_.path());
        const std::string message = thrown<DatabaseError>(
            [&]
            {
                app::project::open_store(path);
            });
        EXPECT_TRUE(
            contains(message, "cannot open project '" + path + "': it is not a tavik project (") &&
            contains(message, c.reason))
            << message;
        EXPECT_EQ(folder_bytes(dir_.path()), before) << "a file of the folder changed";
    }

    // A FIFO is no regular file (it once said "Is a directory"), and nothing waits on it.
    const std::string fifo = (dir_ / "fifo.db").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(thrown<OSError>(
                  [&]
                  {
                      app::project::open_store(fifo);
                  }),
              "cannot open project '" + fifo + "': it is not a regular file");
    std::filesystem::remove(fifo);

    // A project of an earlier version (no application id) opens, and opening and loading it
    // leave its bytes as they were.
    {
        auto old = std::make_shared<utils::projvault::ProjVault>(path_);
        old->create_tables();
        api::dataobject::save_to_project(*points("p", 4), old);
        old->connect->commit();
        old->connect->close();
    }
    const std::string before = read_bytes(path_);
    reopen();
    EXPECT_EQ(tree_->object_data.size(), 1U);
    tree_.reset();
    store_.reset();
    EXPECT_EQ(read_bytes(path_), before);
}

TEST_F(AppProjectTest, SaveAsNeverDestroysTheTarget)
{
    make_project();
    tree_->remove_object_worker("q");
    const auto untouched = [](const std::string& target, const auto& save)
    {
        const std::string before = read_bytes(target);
        save();
        EXPECT_EQ(read_bytes(target), before);
    };

    // Another program's database and a folder are refused and stay as they were.
    const std::string foreign = (dir_ / "foreign.db").string();
    write_foreign_database(foreign);
    untouched(foreign,
              [&]
              {
                  EXPECT_TRUE(contains(thrown<DatabaseError>(
                                           [&]
                                           {
                                               app::project::save_tree_as(*tree_, foreign);
                                           }),
                                       "the file there is not a tavik project"));
              });
    const std::filesystem::path folder = dir_ / "folder.db";
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(contains(thrown<OSError>(
                             [&]
                             {
                                 app::project::save_tree_as(*tree_, folder.string());
                             }),
                         "Is a directory"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // A project that another store holds is not taken from under it.
    const std::string other = (dir_ / "other.db").string();
    app::project::create_store(other).reset();
    auto holder = app::project::open_store(other);
    untouched(other,
              [&]
              {
                  EXPECT_TRUE(contains(thrown<OSError>(
                                           [&]
                                           {
                                               app::project::save_tree_as(*tree_, other);
                                           }),
                                       "cannot write '" + other +
                                           "': it is a project open for writing (this program, "
                                           "process " +
                                           std::to_string(getpid()) +
                                           "), so it is left as it is; choose another name"));
              });
    holder.reset();

    // A save that fails before its commit leaves the target and no temporary behind.
    untouched(other,
              [&]
              {
                  EXPECT_THROW(app::project::write_project(
                                   other,
                                   [&](const std::shared_ptr<utils::projvault::ProjVault>& into)
                                   {
                                       app::project::save_tree(*tree_, into);
                                       throw OSError("No space left on device");
                                   }),
                               OSError);
              });
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    {
        EXPECT_FALSE(contains(entry.path().filename().string(), ".tmp-")) << entry.path();
    }

    // A project is replaced, also through a symbolic link, which stays a link.
    const std::filesystem::path link = dir_ / "link.db";
    std::filesystem::create_symlink(other, link);
    store_ = app::project::save_tree_as(*tree_, link.string());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    store_.reset();
    path_ = other;
    EXPECT_EQ(reopened(), (Contents{{"p", {"Point", 4, {"a", "b"}}}}));
}

TEST_F(AppProjectTest, OneProgramWritesAProjectAtATime)
{
    make_project();
    const std::string before = read_bytes(path_);
    // A second store of this program, and another program, are told who holds it.
    EXPECT_TRUE(contains(thrown<ProjectBusy>(
                             [&]
                             {
                                 app::project::open_store(path_);
                             }),
                         "is open in another program (this program, process " +
                             std::to_string(getpid()) + "); it can be opened read-only"));
    const std::string message = in_another_program(
        [&]
        {
            app::project::open_store(path_);
            return std::string("opened");
        });
    EXPECT_TRUE(contains(message, "is open in another program (test_project, process " +
                                      std::to_string(getpid()) + ")"))
        << message;

    // Read-only, it opens whole, and a save of it is refused before anything is written.
    ObjectTree reader;
    auto read_only = app::project::open_store(path_, app::project::Access::read_only);
    app::project::load_into_tree(read_only, reader);
    EXPECT_EQ(reader.object_data.size(), 2U);
    reader.rename_object("p", "renamed");
    EXPECT_TRUE(contains(thrown<DatabaseError>(
                             [&]
                             {
                                 app::project::save_tree(reader, read_only);
                             }),
                         "it is open read-only"));
    EXPECT_EQ(read_bytes(path_), before);

    // A program that knows no lock changes the file: the holder's next save would mix its
    // blocks with the other's and is refused; the other's change stays whole.
    {
        auto unaware = std::make_shared<utils::projvault::ProjVault>(path_);
        auto p = std::dynamic_pointer_cast<Point>(tree_->object("p"));
        Point other("p");
        api::dataobject::load_from_file(other, unaware);
        other.set_vertexes(NdArray::zeros(DType::float64, {9, 3}));
        for (const char* prop : {"a", "b"})
        {
            other.add_property(prop, NdArray::zeros(DType::float64, {9}));
        }
        api::projectsave::save_project(
            {{"p", std::shared_ptr<Point>(&other, [](Point*) {})}, {"q", tree_->object("q")}},
            nullptr, unaware);
        unaware->connect->close();
    }
    tree_->create_property_value("p", "c", 1.0);
    EXPECT_TRUE(contains(thrown<DatabaseError>(
                             [&]
                             {
                                 save();
                             }),
                         "another program changed the file since it was opened or last saved"));
    EXPECT_EQ(reopened().at("p").vertexes, 9);
}

// A project the user may not write opens only read-only, saying why, and a read-only file is
// never replaced by "save as" (its folder alone would let the rename through); the files keep
// their bytes. Once SQLite's "attempt to write a readonly database" came at the first save.
TEST_F(AppProjectTest, AProjectTheUserMayNotWriteIsOpenedReadOnlyAndNotReplaced)
{
    make_project();
    tree_.reset();
    store_.reset();
    const std::string other = (dir_ / "other.db").string();
    std::filesystem::copy_file(path_, other);
    for (const std::string& file : {path_, other})
    {
        std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    }
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
    const std::string before = read_bytes(path_);
    const std::string message = in_another_program(
        [&]
        {
            std::string out;
            for (const auto& step :
                 std::vector<std::function<void()>>{
                     [&]
                     {
                         app::project::open_store(path_);
                     },
                     [&]
                     {
                         api::projectsave::save_project(
                             {}, nullptr,
                             app::project::open_store(path_, app::project::Access::read_only));
                     },
                     [&]
                     {
                         app::project::create_store(other);
                     }})
            {
                try
                {
                    step();
                    out += "done\n";
                }
                catch (const std::exception& e)
                {
                    out += std::string(e.what()) + "\n";
                }
            }
            return out;
        },
        true);
    EXPECT_EQ(message, "cannot open project '" + path_ +
                           "' for writing: the file is not writable (Permission denied); it can "
                           "be opened read-only\n"
                           "cannot save project '" +
                           path_ +
                           "': it is open read-only (the file is not writable (Permission "
                           "denied)); save it under another name\n"
                           "cannot write '" +
                           other +
                           "': the file there is not writable (Permission denied), so it is "
                           "left as it is; choose another name\n");
    EXPECT_EQ(read_bytes(path_), before);
    EXPECT_EQ(read_bytes(other), before);
}

TEST_F(AppProjectTest, ASaveOfAProjectDeletedOrMovedSaysSo)
{
    const std::filesystem::path folder = dir_ / "folder";
    std::filesystem::create_directory(folder);
    path_ = (folder / "p.db").string();
    make_project();
    tree_->rename_object("p", "p2");
    std::filesystem::rename(folder, dir_ / "moved");
    EXPECT_TRUE(contains(thrown<DatabaseError>(
                             [&]
                             {
                                 save();
                             }),
                         "cannot save project '" + path_ +
                             "': the file or its folder was deleted or moved since it was "
                             "opened"));

    // Without the application's hold, SQLite's own refusal says the same.
    std::filesystem::rename(dir_ / "moved", folder);
    tree_.reset();
    store_.reset();
    auto unguarded = std::make_shared<utils::projvault::ProjVault>(path_);
    ObjectTree tree;
    tree.add_object(points("r", 2));
    std::filesystem::remove(path_);
    const std::string message = thrown<DatabaseError>(
        [&]
        {
            api::projectsave::save_project(tree.object_data, nullptr, unguarded);
        });
    EXPECT_TRUE(contains(message, "attempt to write a readonly database") &&
                contains(message, "'" + path_ + "' or its folder was deleted or moved"))
        << message;
}

// A "save as" writes the objects and what the application saves with them (the viewer state)
// into the new file before it takes the place of the target: a failure or a kill on the way
// leaves the old target whole. Once the viewer state was written after the rename.
TEST_F(AppProjectTest, SaveAsPutsEverythingInPlaceInOneStep)
{
    make_project();
    const std::string target = (dir_ / "target.db").string();
    {
        ObjectTree old;
        old.add_object(points("old", 2));
        app::project::save_tree(old, app::project::create_store(target));
    }
    const std::string before = read_bytes(target);
    const utils::projvault::DisplayState shown{{"p", {{"viewer", {{"shown", true}}}}}};
    EXPECT_TRUE(contains(thrown<OSError>(
                             [&]
                             {
                                 app::project::save_tree_as(*tree_, target, {},
                                                            [&](utils::projvault::ProjVault& into)
                                                            {
                                                                into.save_viewer_items(shown);
                                                                into.save_viewer_status({});
                                                                throw OSError("injected");
                                                            });
                             }),
                         "injected"));
    EXPECT_EQ(read_bytes(target), before);
    in_another_program(
        [&]
        {
            app::project::save_tree_as(*tree_, target, {},
                                       [&](utils::projvault::ProjVault& into)
                                       {
                                           into.save_viewer_items(shown);
                                           into.save_viewer_status({});
                                           kill(getpid(), SIGKILL);
                                       });
            return std::string();
        });
    EXPECT_EQ(read_bytes(target), before);

    store_ = app::project::save_tree_as(*tree_, target, {},
                                        [&](utils::projvault::ProjVault& into)
                                        {
                                            into.save_viewer_items(shown);
                                            into.save_viewer_status({});
                                        });
    store_.reset();
    path_ = target;
    EXPECT_EQ(reopened().size(), 2U);
    auto reader = app::project::open_store(target, app::project::Access::read_only);
    EXPECT_EQ(app::project::load_objects(reader).viewer.value().items, shown);
}

// Another program copies a project made by as many commits (the same SQLite change counter)
// over the open one: SQLite sees no change, but the next save is refused and the copy is left as
// it is. Once the save wrote into the copy and the project no longer opened.
TEST_F(AppProjectTest, AProjectCopiedOverTheOpenOneIsNotSavedInto)
{
    make_project();
    const std::string other = (dir_ / "other.db").string();
    {
        ObjectTree tree;
        tree.add_object(points("p", 7));
        app::project::save_tree(tree, app::project::create_store(other));
    }
    std::string copied = read_bytes(other);
    const std::string ours = read_bytes(path_);
    ASSERT_GE(copied.size(), 100U);
    // The change counter and the number it is valid for.
    copied.replace(24, 4, ours.substr(24, 4));
    copied.replace(92, 4, ours.substr(92, 4));
    write_bytes(path_, copied); // in place, as cp writes
    tree_->create_property_value("p", "c", 1.0);
    EXPECT_TRUE(contains(thrown<DatabaseError>(
                             [&]
                             {
                                 save();
                             }),
                         "another program changed the file since it was opened or last saved"));
    EXPECT_EQ(read_bytes(path_), copied);
}

// A read-only open (a second program's) of a project whose save was cut off says so in plain
// words and leaves it as it is; opening it for writing repairs it. While another program saves
// over and over, every read-only load sees one whole save. Once the first failed with "attempt
// to write a readonly database" and the second with damage errors in some tries.
TEST_F(AppProjectTest, AReadOnlyOpenSeesWholeSavesOnly)
{
    make_project();
    tree_.reset();
    store_.reset();
    leave_hot_journal(path_);
    const auto before = folder_bytes(dir_.path());
    ASSERT_TRUE(before.contains("p.db-journal"));
    const std::string message = thrown<DatabaseError>(
        [&]
        {
            app::project::load_objects(
                app::project::open_store(path_, app::project::Access::read_only));
        });
    EXPECT_TRUE(contains(message, "was not closed cleanly") &&
                contains(message, "opening it for writing once repairs it"))
        << message;
    EXPECT_EQ(folder_bytes(dir_.path()), before);
    reopen();
    EXPECT_EQ(tree_->object_data.size(), 2U);
    tree_.reset();
    store_.reset();
    EXPECT_EQ(reopened().size(), 2U);

    // Each save makes both point sets `n` vertexes long.
    api::projectsave::save_project({{"p", points("p", 2)}, {"q", points("q", 2)}}, nullptr,
                                   app::project::open_store(path_));
    const pid_t writer = fork();
    if (writer == 0)
    {
        int failures = 0;
        try
        {
            auto store = app::project::open_store(path_);
            for (int i = 0; i < 60; ++i)
            {
                const std::int64_t n = 2 + i % 7 * 50;
                try
                {
                    api::projectsave::save_project({{"p", points("p", n)}, {"q", points("q", n)}},
                                                   nullptr, store);
                }
                catch (const std::exception&)
                {
                    ++failures;
                }
            }
        }
        catch (const std::exception&)
        {
            failures = 100;
        }
        _exit(failures);
    }
    int loads = 0;
    std::vector<std::string> errors;
    for (int status = 0; loads < 20 || waitpid(writer, &status, WNOHANG) == 0; ++loads)
    {
        try
        {
            const auto loaded = app::project::load_objects(
                app::project::open_store(path_, app::project::Access::read_only));
            ASSERT_EQ(loaded.objects.size(), 2U);
            const auto n = std::dynamic_pointer_cast<Point>(loaded.objects[0])->n_vertexes();
            EXPECT_EQ(std::dynamic_pointer_cast<Point>(loaded.objects[1])->n_vertexes(), n)
                << "a load saw two saves";
        }
        catch (const std::exception& e)
        {
            errors.push_back(e.what());
        }
        if (loads > 2000)
        {
            break;
        }
    }
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(errors.empty()) << errors.size() << " of " << loads
                                << " loads failed, first: " << errors.front();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer's saves failed";
}

// A save onto a full disk names the file; a damaged project names the object and the table of
// what it could not load.
TEST_F(AppProjectTest, FullDiskAndDamageSayWhere)
{
    make_project();
    // The file may not grow: SQLite fails as on a full disk.
    const auto pages = store_->connect->execute("PRAGMA page_count")->fetchone();
    store_->connect
        ->execute("PRAGMA max_page_count = " +
                  std::to_string(utils::dbapi::as_int(pages->at(0), "page_count")))
        ->fetchall();
    tree_->add_object(points("big", 20000));
    const std::string full = thrown<DatabaseError>(
        [&]
        {
            save();
        });
    EXPECT_TRUE(contains(full, "no space left on the device") && contains(full, path_)) << full;
    tree_.reset();
    store_.reset();

    struct Case
    {
        const char* damage;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases{
        {"UPDATE point_vertexes SET chunkID = 2 WHERE object_name = 'q'",
         {"'q'", "point_vertexes", "Chunk order is wrong"}},
        {"UPDATE geometry_type SET geometry_type = 'Blob' WHERE object_name = 'q'",
         {"'q'", "geometry_type", "'Blob'", "Unknown geometry type"}},
    };
    const std::string good = read_bytes(path_);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damage);
        write_bytes(path_, good);
        {
            auto raw = utils::dbapi::Connection::open(path_);
            raw->execute(c.damage);
            raw->commit();
            raw->close();
        }
        const std::string message = thrown<DatabaseError>(
            [&]
            {
                reopen();
            });
        for (const std::string& part : c.said)
        {
            EXPECT_TRUE(contains(message, part)) << message;
        }
    }
}
