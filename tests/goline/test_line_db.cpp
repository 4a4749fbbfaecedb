/*
 * Checks how a line is written to a store and read back, with the log texts and row counts as
 * evidence. A project save writes the single-row records each time but the array blocks only if
 * their stamps say they changed, and afterwards those blocks count as saved. A load reads vertexes
 * and properties first, then the styles and the connection flags, and keeps the handle it was
 * given. Segments are not restored, so they have to be made again from the flags.
 */
#include "tavik/goline/line.h"

#include "host/dob_fixture.h"
#include "tavik/utils/envars.h"

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using tavik::goline::line::Line;
using tavik::test::StoreTest;
using tavik::utils::logger::CaptureSink;
namespace plotting = tavik::utils::plotting;
using Texts = std::vector<std::string>;

class LineStoreTest : public StoreTest
{
protected:
    // A new line of three vertexes with the property "V"; every block counts as changed.
    static std::unique_ptr<Line> new_line(const std::string& name = "a")
    {
        auto line = std::make_unique<Line>(name);
        line->set_vertexes(NdArray::from_values<double>({0, 0, 5, 10, 0, 6, 10, 10, 7}, {3, 3}));
        line->add_property("V", NdArray::from_values<double>({1, 2, 3}));
        line->current_property = "V";
        // The flags must be stored before the next line, since make_segment reads them from the
        // line and throws without them.
        line->set_connect(line->make_connect());
        line->set_segment(line->make_segment());
        return line;
    }

    // Gives the log of a project save in order. The prefix "S" yields "Saving vertex array" and
    // "Skip s" yields "Skip saving vertex array"; only the three array blocks vary, as the other
    // records are written either way.
    static Texts save_texts(const char* prefix)
    {
        const std::string p = prefix;
        return {"Start save object: a",      "Saving atom style",
                "Saving geometry type",      "Saving current property",
                p + "aving vertex array",    "Saving property: V",
                "Saving property clip",      "Saving property color gradient",
                p + "aving property array",  "Saving line style",
                p + "aving line connection", "Done save object: a"};
    }
};

TEST_F(LineStoreTest, ProjectSavesWriteEveryRecordAndChangedBlocksOnly)
{
    auto vault = open("p.db");
    auto line = new_line();
    CaptureSink sink;
    line->save_to_sqlite(vault);
    EXPECT_EQ(sink.texts(), save_texts("S"));
    sink.clear();
    // Nothing changed since the first save, so the three blocks are skipped. The counts below stay
    // at one because saving again replaces rows instead of adding them.
    line->save_to_sqlite(vault);
    EXPECT_EQ(sink.texts(), save_texts("Skip s"));
    for (const char* table : {"atom_style", "geometry_type", "current_property", "point_vertexes",
                              "properties", "property_arrays", "line_style", "line_connection"})
    {
        EXPECT_EQ(count(*vault, table, "a"), 1) << table;
    }
}

TEST_F(LineStoreTest, LoadRestoresWhatWasSavedInItsOrder)
{
    auto vault = open("p.db");
    auto saved = new_line();
    saved->line_style->closed = true;
    saved->line_style->colorRGB = {0, 255, 0};
    saved->line_style->color = {10, 20, 30};
    saved->line_style->opacity = 128;
    saved->line_style->width = 3;
    saved->make_connect(); // closed: a fourth vertex
    // The last vertex now equals the first, so this call appends nothing and just returns the four
    // flags.
    saved->set_connect(saved->make_connect());
    saved->save_to_sqlite(vault);

    Line line("a");
    CaptureSink sink;
    line.load_from_sqlite(vault);
    EXPECT_EQ(sink.texts(),
              (Texts{"Start load a", "Loading vertexes", "Loading property: V",
                     "Loading atom style", "Loading current property", "Loading line style",
                     "Loading line connection", "Complete load a"}));
    EXPECT_EQ(line.vertexes.xyz.array, saved->vertexes.xyz.array);
    EXPECT_EQ(line.n_vertexes(), 4);
    EXPECT_EQ(line.vertexes.connect->array, NdArray::from_values<double>({1, 1, 1, 1}));
    EXPECT_EQ(line.prop.at("V").array("array1d"), NdArray::from_values<double>({1, 2, 3, 1}));
    EXPECT_EQ(line.current_property, "V");
    EXPECT_FALSE(line.vertexes.segment.has_value());
    EXPECT_EQ(line.line_style->width, 3);
    // The opacity comes back as a fourth colour component: {10, 20, 30} with opacity 128 loads as
    // {10, 20, 30, 128}.
    EXPECT_EQ(line.line_style->color, (std::vector<double>{10, 20, 30, 128}));
    EXPECT_EQ(line.line_style->opacity, 128);
    // Kept in memory only: they come back as the defaults.
    EXPECT_EQ(line.line_style->closed, plotting::LINE_STYLE.closed);
    EXPECT_EQ(line.line_style->colorRGB, plotting::LINE_STYLE.colorRGB);
    EXPECT_EQ(line.projvault(), vault);
}

TEST_F(LineStoreTest, TheHandleGivenToASaveIsNotKeptButALoadKeepsIt)
{
    auto p = open("p.db");
    auto q = open("q.db");
    auto line = new_line();
    line->set_database(q);
    // The handle passed in wins for this one save, while q stays the line's own.
    line->save_to_sqlite(p);
    EXPECT_EQ(line->projvault(), q);
    EXPECT_EQ(count(*p, "point_vertexes", "a"), 1);
    EXPECT_EQ(count(*q, "point_vertexes", "a"), 0);
    // Loading replaces q with p, and the later save without an argument relies on that.
    line->load_from_sqlite(p);
    EXPECT_EQ(line->projvault(), p);
    line->save_to_sqlite(); // now to p
    EXPECT_EQ(count(*q, "geometry_type", "a"), 0);
}

TEST_F(LineStoreTest, TheSaveFlagOfALoadDecidesWhatTheNextProjectSaveWrites)
{
    auto vault = open("p.db");
    new_line()->save_to_sqlite(vault);
    for (const bool save : {false, true})
    {
        SCOPED_TRACE(save);
        Line line("a");
        // With save set to true the loaded blocks count as changed and are written again by the
        // next project save; with false they count as saved and are skipped.
        line.load_from_sqlite(vault, save);
        // Created after the load so that it holds only the texts of the save.
        CaptureSink sink;
        line.save_to_sqlite();
        EXPECT_EQ(sink.texts(), save_texts(save ? "S" : "Skip s"));
    }
}

TEST_F(LineStoreTest, SavesWithoutFlagsWriteOnlyTheSingleRowRecords)
{
    auto vault = open("p.db");
    auto line = new_line();
    CaptureSink sink;
    // With both flags false the array blocks are neither written nor reported as skipped. The
    // property still gets its row in "properties", but without its array.
    line->save_to_sqlite(vault, false, false);
    EXPECT_EQ(
        sink.texts(),
        (Texts{"Start save object: a", "Saving atom style", "Saving geometry type",
               "Saving current property", "Saving property: V", "Saving property clip",
               "Saving property color gradient", "Saving line style", "Done save object: a"}));
    EXPECT_EQ(count(*vault, "point_vertexes", "a"), 0);
    EXPECT_EQ(count(*vault, "line_connection", "a"), 0);
    EXPECT_EQ(count(*vault, "properties", "a"), 1);
}

TEST_F(LineStoreTest, ASingleObjectFileGetsTheLineTablesAndEveryBlock)
{
    auto file = open("one.db", false);
    auto line = new_line();
    // create_sqlite_tables takes no handle and works on the line's own, so the handle has to be
    // set first.
    line->set_database(file);
    line->create_sqlite_tables();
    line->save_to_sqlite(file, false, true);
    // This mode writes the blocks whatever their stamps say, and a second pass still leaves one
    // row per block.
    line->save_to_sqlite(file, false, true);
    const Stamp lst = line->vertexes.xyz.LST;
    EXPECT_TRUE(line->vertexes.xyz.changed()); // a single-object save leaves the stamps alone
    EXPECT_EQ(line->vertexes.xyz.LST, lst);
    EXPECT_EQ(count(*file, "line_connection", "a"), 1);

    // Creating the tables again leaves them and their rows.
    line->create_sqlite_tables();
    EXPECT_EQ(count(*file, "line_style", "a"), 1);
    EXPECT_EQ(count(*file, "line_connection", "a"), 1);
}

TEST_F(LineStoreTest, ClosingALineLoadedAsSavedStoresMatchingVertexesAndFlags)
{
    auto vault = open("p.db");
    new_line()->save_to_sqlite(vault);

    Line line("a");
    // Loaded as saved, so the blocks would be skipped unless closing stamps them again. If only
    // the flags were written, the store would hold four flags beside three vertexes.
    line.load_from_sqlite(vault, false);
    line.line_style->closed = true;
    line.set_connect(line.make_connect());
    line.save_to_sqlite();

    Line back("a");
    back.load_from_sqlite(vault);
    EXPECT_EQ(back.n_vertexes(), 4);
    EXPECT_EQ(back.vertexes.connect->array.size(), 4);
    EXPECT_EQ(back.prop.at("V").array("array1d").size(), 4);
}

TEST_F(LineStoreTest, FailuresReachTheCaller)
{
    auto line = new_line();
    {
        CaptureSink sink;
        EXPECT_THROW(line->save_to_sqlite(), ValueError); // no handle
        // The start message is logged before the handle is looked up, so it appears even though
        // nothing is saved.
        EXPECT_EQ(sink.texts(), Texts{"Start save object: a"});
    }
    auto vault = open("p.db");
    Line none("a");
    none.set_vertexes(NdArray::zeros(DType::float64, {2, 3}));
    // A project save needs connection flags, and this line was never given any. The save without
    // flags leaves the connection out, so it succeeds on the same line.
    EXPECT_ERROR(none.save_to_sqlite(vault), KeyError, "connect");
    EXPECT_NO_THROW(none.save_to_sqlite(vault, false, false));

    // A file without the line's style row stops the load after the earlier records.
    vault->remove_lsty("a");
    Line back("a");
    CaptureSink sink;
    EXPECT_THROW(back.load_from_sqlite(vault), Error);
    // Vertexes are loaded before the style, and the throw does not undo them, so the object is
    // left partly filled.
    EXPECT_EQ(back.n_vertexes(), 2);
    EXPECT_EQ(sink.texts().back(), "Loading line style");
}

} // namespace
