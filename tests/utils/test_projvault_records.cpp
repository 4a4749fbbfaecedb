// The project store's geometry records and the removal of objects.
#include "projvault_fixture.h"

#include "tavik/core/error.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavik;
using namespace tavik::test;

// ---- Records ----

TEST_F(ProjectTest, GeometryTypeIsUpsertedAndListed)
{
    // Names are told apart by case, so three saves leave two rows: the second save of "a" replaces
    // "Line" with "Point", and "A" gets a row of its own.
    EXPECT_TRUE(store_.load_geom_all().empty());
    store_.save_geom("a", "Line");
    store_.save_geom("a", "Point");
    store_.save_geom("A", "Funny kind");
    EXPECT_EQ(store_.load_geom("a"), "Point");
    EXPECT_EQ(store_.load_geom("A"), "Funny kind");
    // The pairs are compared in order. "a" before "A" is the order in which the names were first
    // saved; sorting by bytes would put "A" (65) before "a" (97).
    EXPECT_EQ(store_.load_geom_all(), (std::vector<std::pair<std::string, std::string>>{
                                          {"a", "Point"}, {"A", "Funny kind"}}));
    // With the sink emptied, the one line expected below can only come from the failing load,
    // which therefore logs before it finds that "b" has no row.
    sink_.clear();
    EXPECT_THROW(store_.load_geom("b"), TypeError);
    EXPECT_EQ(log(), std::vector<std::string>{"Loading geometry type"});
}

// Each record is saved twice under one name, first with default values and then with real ones.
// One row per table and the second values on loading show together that the second save replaced
// the first.
TEST_F(ProjectTest, RecordsRoundTripAndUpsertReplacesTheRow)
{
    // The numbers of a group agree as a range: 10 to 20 in steps of 2 gives (20 - 10) / 2 + 1 = 6,
    // and 100 to 400 in steps of 3 gives 101. The groups differ from one another, so exchanged
    // columns show up in the comparison.
    const DictSidx sidx{10, 20, 2, 6, 100, 400, 3, 101};
    const DictVidx vidx{1, 99, 2, 50, 10, 30, 1, 21, 0, 2000, 4, 501};
    DictVxyz vxyz;
    vxyz.AXIS_ORX = 1, vxyz.AXIS_ORY = 2, vxyz.AXIS_ORZ = 3;
    vxyz.AXIS_DPX = 4, vxyz.AXIS_DPY = 5, vxyz.AXIS_DPZ = 6;
    vxyz.AXIS_XLX = 7, vxyz.AXIS_XLY = 8, vxyz.AXIS_XLZ = 9;
    vxyz.AXIS_ILX = 10, vxyz.AXIS_ILY = 11, vxyz.AXIS_ILZ = 12;
    // The fractions 0.25, 1512.5 and 800.75 are exact in binary, so the loaded record can be
    // compared with == and needs no tolerance.
    const DictSgmt sgmt{100, -3, 512, 0.25, 200, -3, 1512.5, 0.25, 100, 97, 512, 800.75};
    const SectionNumber secno{120, 45, 300};
    store_.save_sidx("g", DictSidx{});
    store_.save_sidx("g", sidx);
    store_.save_vidx("c", DictVidx{});
    store_.save_vidx("c", vidx);
    store_.save_vxyz("c", DictVxyz{});
    store_.save_vxyz("c", vxyz);
    store_.save_secno("c", SectionNumber{});
    store_.save_secno("c", secno);
    store_.save_sgmt("s", DictSgmt{});
    store_.save_sgmt("s", sgmt);
    for (const char* table :
         {"gsurf_index", "cube_vidx", "cube_vxyz", "cube_secno", "survey_geometry"})
    {
        EXPECT_EQ(count(table), 1) << table;
    }
    EXPECT_EQ(store_.load_sidx("g"), sidx);
    EXPECT_EQ(store_.load_vidx("c"), vidx);
    EXPECT_EQ(store_.load_vxyz("c"), vxyz);
    EXPECT_EQ(store_.load_secno("c"), secno);
    EXPECT_EQ(store_.load_sgmt("s"), sgmt);

    // The corners go in the order origin, depth, crossline, inline axis end.
    const auto corner = rows("SELECT dpx, ilx FROM cube_vxyz").at(0);
    // A save and a load that shared the same wrong column order would still round trip. Reading
    // the columns by SQL pins the layout of the table itself: AXIS_DPX, 4, is in dpx and AXIS_ILX,
    // 10, in ilx.
    EXPECT_EQ(dbapi::as_real(corner[0], "dpx"), 4.0);
    EXPECT_EQ(dbapi::as_real(corner[1], "ilx"), 10.0);
    // Cube numbers are reals, surface and survey line numbers integers.
    EXPECT_EQ(dbapi::as_text(rows("SELECT typeof(ilamnt) FROM cube_vidx").at(0).at(0), "t"),
              "real");
    EXPECT_EQ(dbapi::as_text(rows("SELECT typeof(ilamnt) FROM gsurf_index").at(0).at(0), "t"),
              "integer");
    // Two types are joined into one text, so a single query covers a real column and an integer
    // column of the same row: "real" followed by "integer".
    EXPECT_EQ(dbapi::as_text(rows("SELECT typeof(crsxP1) || typeof(ilnoP1) FROM "
                                  "survey_geometry")
                                 .at(0)
                                 .at(0),
                             "t"),
              "realinteger");
}

// Runs one sequence for five kinds of record: save "x", load "x", then load "y", which was never
// saved and has to throw TypeError.
TEST_F(ProjectTest, RecordsLogOneLineAndFailWithoutARow)
{
    struct Case
    {
        // The records have different types, so each call is wrapped in a function without
        // arguments or result. The loaded values are dropped, because here the log and the error
        // are what counts.
        std::function<void()> save, load, load_missing;
        // Three lines are expected for three calls: the load that throws has written its line
        // before it fails.
        std::vector<std::string> log;
    };
    const std::vector<Case> cases{
        {[&]
         {
             store_.save_sidx("x", {});
         },
         [&]
         {
             store_.load_sidx("x");
         },
         [&]
         {
             store_.load_sidx("y");
         },
         {"Saving gsurface index", "Loading gsurface index", "Loading gsurface index"}},
        {[&]
         {
             store_.save_vidx("x", {});
         },
         [&]
         {
             store_.load_vidx("x");
         },
         [&]
         {
             store_.load_vidx("y");
         },
         {"Saving volume index", "Loading volume index", "Loading volume index"}},
        {[&]
         {
             store_.save_vxyz("x", {});
         },
         [&]
         {
             store_.load_vxyz("x");
         },
         [&]
         {
             store_.load_vxyz("y");
         },
         {"Saving volume xyz", "Loading volume xyz", "Loading volume xyz"}},
        {[&]
         {
             store_.save_secno("x", {});
         },
         [&]
         {
             store_.load_secno("x");
         },
         [&]
         {
             store_.load_secno("y");
         },
         {"Saving volume section number", "Loading volume section number",
          "Loading volume section number"}},
        {[&]
         {
             store_.save_sgmt("x", {});
         },
         [&]
         {
             store_.load_sgmt("x");
         },
         [&]
         {
             store_.load_sgmt("y");
         },
         {"Saving survey geometry", "Loading survey geometry", "Loading survey geometry"}},
    };
    for (const Case& c : cases)
    {
        // The cases share one sink; without clearing it, the lines of the kinds before would be
        // compared as well.
        sink_.clear();
        c.save();
        c.load();
        EXPECT_THROW(c.load_missing(), TypeError);
        EXPECT_EQ(log(), c.log);
    }
}

// The tables do not exist in this fixture, as the expected message shows. A save that answered
// every failed insert with an update would hide the real cause, so only a constraint violation may
// lead to the update.
TEST_F(ProjVaultTest, InsertFailingForAnotherReasonIsNotTurnedIntoAnUpdate)
{
    try
    {
        store_.save_sgmt("s", {});
        ADD_FAILURE();
    }
    catch (const IntegrityError&)
    {
        // Handlers are tried in order. This one stands before the one for DatabaseError, so that a
        // constraint violation is not mistaken for the expected failure.
        ADD_FAILURE() << "taken for a constraint violation";
    }
    catch (const DatabaseError& e)
    {
        EXPECT_NE(std::string(e.what()).find("no such table: survey_geometry"), std::string::npos);
    }
    // One line also means that the failed save was not started a second time.
    EXPECT_EQ(log(), std::vector<std::string>{"Saving survey geometry"});
}

TEST_F(ProjectTest, StoredRealInAnIntegerRecordFieldIsATypeError)
{
    // SQLite keeps 1.5 as a real even in a column with integer affinity, since converting it would
    // lose the fraction. Such a row can therefore exist, and the load has to refuse it, not cut it
    // to 1.
    rows("INSERT INTO gsurf_index VALUES ('g', 1.5, 2, 3, 4, 5, 6, 7, 8)");
    try
    {
        store_.load_sidx("g");
        ADD_FAILURE();
    }
    catch (const TypeError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "gsurf_index of 'g' ilfrst is a real, expected an integer");
    }
}

// ---- Removal ----

namespace
{

// Every table that holds rows by object name, with a row for the name.
void fill_every_table(ProjVault& store, const std::string& name)
{
    // Rows go in through the connection and not through the save methods, so one name can have
    // rows in the tables of every kind at once, which no single object would need.
    auto& c = *store.connect;
    const NdArray piece = float_grid(1, 3);
    for (const char* t :
         {"point_vertexes", "text_labels", "gsurf_gridz", "line_connection", "tsurf_connection"})
    {
        // Two chunk rows per name, numbered 1 and 2, make sure that a removal takes more than the
        // first row. The table name is joined into the text because SQL cannot bind a name as a
        // parameter; the values are bound.
        c.execute(std::string("INSERT INTO ") + t + " VALUES (?, 1, ?)", {name, piece});
        c.execute(std::string("INSERT INTO ") + t + " VALUES (?, 2, ?)", {name, piece});
    }
    c.execute("INSERT INTO property_arrays VALUES (?, 'p', 1, ?)", {name, piece});
    c.execute("INSERT INTO properties VALUES (?, 'p', 0, 1, 'm')", {name});
    c.execute("INSERT INTO color_gradient_ticks VALUES (?, 'p', 0, 1, 2, 3, 4)", {name});
    c.execute("INSERT INTO current_property VALUES (?, 'p')", {name});
    c.execute("INSERT INTO geometry_type VALUES (?, 'x')", {name});
    // The ones are filler. An INSERT without a column list needs exactly one value per column, so
    // a column added to one of these tables needs another value here.
    c.execute("INSERT INTO atom_style VALUES (?, 'o', 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO line_style VALUES (?, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO text_style VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO surf_style VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO gsurf_index VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO cube_vidx VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO cube_vxyz VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
    c.execute("INSERT INTO cube_secno VALUES (?, 1, 1, 1)", {name});
    c.execute("INSERT INTO survey_geometry VALUES (?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {name});
}

// Has to name the same tables as fill_every_table. A table left out here would get no trigger, no
// count and no clearing between the kinds.
const std::vector<std::string> k_object_tables{
    "geometry_type", "property_arrays",  "properties", "color_gradient_ticks", "current_property",
    "atom_style",    "point_vertexes",   "line_style", "line_connection",      "text_labels",
    "text_style",    "tsurf_connection", "surf_style", "gsurf_gridz",          "gsurf_index",
    "cube_vidx",     "cube_vxyz",        "cube_secno", "survey_geometry",
};

} // namespace

// Removes "a" once per kind and checks which tables lose its rows and in which order. "ab" stands
// beside it as a name that a match by prefix would wrongly take along.
TEST_F(ProjectTest, RemoveDobClearsTheTablesOfTheKindInOrder)
{
    // Each delete that removes a row leaves its table's name in a log table.
    rows("CREATE TABLE deleted (name TEXT)");
    for (const std::string& t : k_object_tables)
    {
        // The trigger fires once for each deleted row. NOT EXISTS keeps a table with two rows for
        // "a", such as point_vertexes, from being noted twice, so the log holds the order of first
        // deletions.
        rows("CREATE TRIGGER del_" + t + " AFTER DELETE ON " + t + " WHEN OLD.object_name = 'a' " +
             "BEGIN INSERT INTO deleted SELECT '" + t + "' WHERE NOT EXISTS (SELECT 1 FROM " +
             "deleted WHERE name = '" + t + "'); END");
    }
    // Both the order and the set are exact: a table that is not listed for a kind has to keep its
    // rows, as the property tables do for "Label".
    const std::vector<std::pair<std::string, std::vector<std::string>>> kinds{
        {"Point",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "atom_style", "point_vertexes"}},
        {"Line",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "atom_style", "point_vertexes", "line_style", "line_connection"}},
        {"Tsurface",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "point_vertexes", "tsurf_connection", "surf_style"}},
        {"Gsurface",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "gsurf_gridz", "surf_style", "gsurf_index"}},
        {"Cube",
         {"geometry_type", "property_arrays", "properties", "color_gradient_ticks",
          "current_property", "cube_vidx", "cube_vxyz"}},
        {"Label", {"geometry_type", "point_vertexes", "text_labels", "text_style"}},
        {"Survey", {"geometry_type", "survey_geometry"}},
    };
    for (const auto& [kind, cleared] : kinds)
    {
        SCOPED_TRACE(kind);
        for (const std::string& t : k_object_tables)
        {
            rows("DELETE FROM " + t);
        }
        // Has to come after the loop above, because clearing the tables deletes leftover rows of
        // "a" and so fires the triggers too.
        rows("DELETE FROM deleted");
        fill_every_table(store_, "a");
        fill_every_table(store_, "ab");
        sink_.clear();
        store_.remove_dob("a", kind);
        EXPECT_EQ(log(), std::vector<std::string>{"Removing from DB: a"});
        std::vector<std::string> order;
        // Row ids grow with each insert, so sorting by them gives the tables in the order in which
        // they were first cleared.
        for (const auto& r : rows("SELECT name FROM deleted ORDER BY rowid"))
        {
            order.push_back(dbapi::as_text(r[0], "name"));
        }
        EXPECT_EQ(order, cleared);
        for (const std::string& t : k_object_tables)
        {
            const bool gone = std::find(cleared.begin(), cleared.end(), t) != cleared.end();
            // The untouched name "ab" supplies the expected count: 2 in the chunk tables and 1
            // elsewhere. The check for more than 0 keeps a table that was never filled from
            // passing unnoticed.
            const std::int64_t filled = count(t + " WHERE object_name = 'ab'");
            EXPECT_GT(filled, 0) << t;
            EXPECT_EQ(count(t + " WHERE object_name = 'a'"), gone ? 0 : filled) << t;
        }
        // Removing it again deletes nothing and fails nowhere.
        store_.remove_dob("a", kind);
    }
}

// The row in geometry_type goes before the kind is looked at, and it stays deleted although the
// call then throws. The tables that depend on the kind are not touched, so both chunk rows of
// point_vertexes remain.
TEST_F(ProjectTest, UnknownKindRemovesOnlyTheKindRow)
{
    for (const std::string kind : {"point", ""})
    {
        fill_every_table(store_, "a");
        sink_.clear();
        try
        {
            store_.remove_dob("a", kind);
            ADD_FAILURE();
        }
        catch (const ValueError& e)
        {
            EXPECT_EQ(std::string(e.what()), "Unknown geometry type");
        }
        EXPECT_EQ(log(), std::vector<std::string>{"Removing from DB: a"});
        EXPECT_EQ(count("geometry_type"), 0);
        EXPECT_EQ(count("point_vertexes"), 2);
        EXPECT_EQ(count("properties"), 1);
        // Leaves the tables empty for the next round, which fills them under the same name and
        // would otherwise meet the rows of this one.
        for (const std::string& t : k_object_tables)
        {
            rows("DELETE FROM " + t);
        }
    }
}
