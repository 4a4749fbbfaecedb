// Projects through the application's own functions: edits made through the tree's slots, saved
// with save_tree and read back with open_store and load_into_tree, as a reopened project is.
#include "tavik/app/project.h"
#include "tavik/api/dataobject.h"
#include "tavik/core/error.h"
#include "tavik/gopoint/point.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"
#include "test_support.h"
#include "widgets/qt_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tavik;
using gopoint::point::Point;
using gui::objtree::ObjectTree;
using tavik::test::TempDir;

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
            const auto rows = store->connect
                                  ->execute("SELECT DISTINCT object_name FROM " + table)
                                  ->fetchall();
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
