// The whole-project save: one commit, whole objects only, and change stamps that count as saved
// only once the commit reached the file.
#include "tavik/api/projectsave.h"

#include "host/dob_fixture.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using tavik::api::dataobject::load_from_file;
using tavik::api::projectsave::ObjectRegistry;
using tavik::api::projectsave::save_project;
using tavik::gogsurf::surface::Gsurface;
using tavik::goline::line::Line;
using tavik::gopoint::point::Point;
using tavik::gosurvey::survey::Survey;
using tavik::test::grid;
using tavik::utils::logger::CaptureSink;
using tavik::utils::projvault::ProjVault;
namespace dbapi = tavik::utils::dbapi;

class ProjectSaveTest : public tavik::test::StoreTest
{
protected:
    ProjectSaveTest()
    {
        auto point = std::make_shared<Point>("pts");
        point->set_vertexes(grid(4, 3, 0.5));
        point->init_property({"X", "Y", "Z"}, grid(4, 3, 0.5));
        auto gsurf = std::make_shared<Gsurface>("gs");
        gsurf->set_dict_sidx({10, 12, 1, 3, 20, 23, 1, 4});
        gsurf->set_gridz(grid(3, 4, 100));
        gsurf->add_property("Z", grid(3, 4, 100));
        objects_["pts"] = point;
        objects_["gs"] = gsurf;
        survey_ = std::make_shared<Survey>("north");
        survey_->set_geometry({1, 1, 0.0, 0.0, 1, 2, 50.0, 0.0, 2, 1, 0.0, 25.0});
    }

    /// A store whose connection waits only briefly for another program's lock.
    std::shared_ptr<ProjVault> open_impatient(const std::string& file)
    {
        dbapi::Connection::Options options;
        options.busy_timeout_ms = 50;
        auto vault = std::make_shared<ProjVault>();
        vault->set_connect(dbapi::Connection::open(dir_ / file, options));
        return vault;
    }

    Point& point()
    {
        return dynamic_cast<Point&>(*objects_.at("pts"));
    }

    ObjectRegistry objects_;
    std::shared_ptr<Survey> survey_;
};

TEST_F(ProjectSaveTest, EveryObjectAndTheSurveyReachTheFileInOneCommit)
{
    auto vault = open("p.db", false);
    save_project(objects_, survey_, vault);
    EXPECT_FALSE(vault->connect->in_transaction());

    auto other = open("p.db", false); // a second connection sees only what was committed
    Point back("pts");
    load_from_file(back, other);
    EXPECT_EQ(back.vertexes.xyz.array, point().vertexes.xyz.array);
    Gsurface gs("gs");
    load_from_file(gs, other);
    EXPECT_EQ(gs.gridz.array.array, grid(3, 4, 100));
    EXPECT_EQ(other->load_sgmt("north"), survey_->geometry());

    // Saved again into the same file, nothing changed is written again.
    CaptureSink sink;
    save_project(objects_, survey_, vault);
    const auto texts = sink.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skip saving vertex array"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skip saving gsurface gridz"), 1);
}

TEST_F(ProjectSaveTest, SaveAsIntoAnotherFileWritesEveryBlock)
{
    save_project(objects_, survey_, open("a.db", false));
    CaptureSink sink;
    save_project(objects_, survey_, open("b.db", false));
    const auto texts = sink.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Saving vertex array"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Saving gsurface gridz"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skip saving property array"), 0);
}

// Another program reading the project holds it past the busy timeout: the commit fails after
// every block was written into the transaction. Counted as saved, the next save would skip the
// arrays and leave a project whose objects cannot be loaded.
TEST_F(ProjectSaveTest, AFailedCommitLeavesEveryBlockCountedAsUnsaved)
{
    auto vault = open_impatient("p.db");
    vault->create_tables();
    auto reader = dbapi::Connection::open(dir_ / "p.db");
    reader->execute("BEGIN");
    auto held = reader->execute("SELECT * FROM geometry_type");

    try
    {
        save_project(objects_, survey_, vault);
        FAIL() << "the commit succeeded while another program held the file";
    }
    catch (const DatabaseError& e)
    {
        const std::string text = e.what();
        EXPECT_NE(text.find("database is locked"), std::string::npos) << text;
        EXPECT_NE(text.find("'" + (dir_ / "p.db").string() + "'"), std::string::npos) << text;
        EXPECT_NE(text.find("another program"), std::string::npos) << text;
    }
    EXPECT_FALSE(vault->connect->in_transaction());
    EXPECT_TRUE(point().vertexes.xyz.changed());
    EXPECT_TRUE(point().stamps_file().empty());
    held.reset();
    reader->rollback();

    save_project(objects_, survey_, vault);
    Point back("pts");
    load_from_file(back, open("p.db", false));
    EXPECT_EQ(back.vertexes.xyz.array, point().vertexes.xyz.array);
}

// A line without its connection flags fails after its vertexes went in: the commit must not
// store half a line, while the other objects are saved.
TEST_F(ProjectSaveTest, AnObjectThatFailsPartWayIsLeftOutWhole)
{
    auto line = std::make_shared<Line>("ln");
    line->set_vertexes(grid(3, 3, 1));
    objects_["ln"] = line;
    auto vault = open("p.db", false);
    CaptureSink sink;
    EXPECT_THROW(save_project(objects_, survey_, vault), KeyError);
    EXPECT_EQ(sink.texts().back(), "Cannot save object: ln: connect");

    auto other = open("p.db", false);
    EXPECT_EQ(count(*other, "point_vertexes", "ln"), 0);
    EXPECT_EQ(count(*other, "geometry_type", "ln"), 0);
    EXPECT_EQ(count(*other, "point_vertexes", "pts"), 1);
    EXPECT_TRUE(line->vertexes.xyz.changed());
    EXPECT_FALSE(point().vertexes.xyz.changed());
}

// A removed or renamed object leaves the file in the save that stores the tree without it; when
// another object's save fails, what the tree no longer holds stays, since it may be the failed
// object under its old name.
TEST_F(ProjectSaveTest, ObjectsGoneFromTheTreeLeaveTheFileWhenTheSaveSucceeds)
{
    auto vault = open("p.db", false);
    save_project(objects_, survey_, vault);
    objects_.erase("gs");
    auto line = std::make_shared<Line>("ln"); // no connection flags: its save fails
    line->set_vertexes(grid(3, 3, 1));
    objects_["ln"] = line;
    EXPECT_THROW(save_project(objects_, survey_, vault), KeyError);
    EXPECT_EQ(count(*vault, "gsurf_gridz", "gs"), 1);
    objects_.erase("ln");
    save_project(objects_, nullptr, vault);
    for (const char* table : {"gsurf_gridz", "geometry_type", "properties", "gsurf_index"})
    {
        EXPECT_EQ(count(*vault, table, "gs"), 0) << table;
    }
    EXPECT_EQ(count(*vault, "survey_geometry", "north"), 0);
    EXPECT_EQ(count(*vault, "point_vertexes", "pts"), 1);
}

} // namespace
