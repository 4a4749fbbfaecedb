// The cube information tables and the table builder that shows them.
#include "widgets/qt_app.h"

#include "tavik/core/error.h"
#include "tavik/gocube/factsheet.h"
#include "tavik/widgets/list2table.h"

#include <QHeaderView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <variant>

namespace
{

using namespace tavik;
using namespace tavik::gocube::factsheet;
using widgets::list2table::Cell;
using widgets::list2table::cell_text;
using widgets::list2table::list2table;
using widgets::list2table::Row;

// A QApplication has to exist before the first QWidget is built, and each table here is a widget.
// SetUp runs ahead of every test body, so a new test gets the application just by using TEST_F
// with this fixture.
class FactsheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }
};

Cell i(std::int64_t v)
{
    return v;
}
// The parameter type decides the kind of cell before the Cell is made. r(100) therefore turns its
// integer literal into a double and shows as "100.0", while i(100) shows as "100".
Cell r(double v)
{
    return v;
}
Cell t(const char* v)
{
    return std::string(v);
}

/// The shown text of every cell, row by row.
std::vector<std::vector<std::string>> shown(const TableWindow& table)
{
    std::vector<std::vector<std::string>> out;
    for (int row = 0; row < table.table()->rowCount(); ++row)
    {
        std::vector<std::string> line;
        for (int col = 0; col < table.table()->columnCount(); ++col)
        {
            // QTableWidget::item returns null for a cell that was never set, so this read relies
            // on the builder having filled every cell of every row, including the ones that show a
            // zero.
            line.push_back(table.table()->item(row, col)->text().toStdString());
        }
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> headers(const TableWindow& table)
{
    std::vector<std::string> out;
    for (int col = 0; col < table.table()->columnCount(); ++col)
    {
        // horizontalHeaderItem is likewise null for a column without a heading item, so a table
        // must set one heading per column before it comes here.
        out.push_back(table.table()->horizontalHeaderItem(col)->text().toStdString());
    }
    return out;
}

TEST_F(FactsheetTest, CellsKeepWholeNumbersRealsAndTextsApart)
{
    EXPECT_EQ(cell_text(i(100)), "100");
    EXPECT_EQ(cell_text(i(-7)), "-7");
    EXPECT_EQ(cell_text(r(100.0)), "100.0");
    EXPECT_EQ(cell_text(r(-3.0)), "-3.0");
    EXPECT_EQ(cell_text(r(12.5)), "12.5");
    // The sum is not the double nearest to 0.3, and the text has to show that: all 17 digits are
    // needed to read the same double back.
    EXPECT_EQ(cell_text(r(0.1 + 0.2)), "0.30000000000000004");
    // Large and small reals change to exponent form: 1e16 does, 6000000.125 does not, and at the
    // small end 0.001 stays positional while 0.00001 becomes 1e-05.
    EXPECT_EQ(cell_text(r(1e16)), "1e+16");
    // Map coordinates are written in full.
    EXPECT_EQ(cell_text(r(500000.0)), "500000.0");
    EXPECT_EQ(cell_text(r(6000000.125)), "6000000.125");
    EXPECT_EQ(cell_text(r(0.001)), "0.001");
    EXPECT_EQ(cell_text(r(1e-05)), "1e-05");
    EXPECT_EQ(cell_text(t("METERS")), "METERS");
    auto table = list2table({{t("a"), i(1), r(1)}}, {"Name", "Whole", "Real"}, "Some table");
    EXPECT_EQ(table->windowTitle(), "Some table");
    EXPECT_EQ(headers(*table), (std::vector<std::string>{"Name", "Whole", "Real"}));
    EXPECT_EQ(shown(*table), (std::vector<std::vector<std::string>>{{"a", "1", "1.0"}}));
    // Two cells under three headings must be refused, not padded with an empty cell.
    EXPECT_THROW(list2table({{t("a"), i(1)}}, {"Name", "Whole", "Real"}, "Short row"), ValueError);
}

TEST_F(FactsheetTest, VolumeIndexShowsWholeNumbersOrRealsAsTheIndexHoldsThem)
{
    // Each axis takes four numbers in the order first, last, increment, amount, and they agree
    // with each other: (300 - 100) / 2 + 1 = 101 inlines and 4000 / 4 + 1 = 1001 depths.
    DictVidx vidx{100, 300, 2, 101, 1000, 1999, 1, 1000, 0, 4000, 4, 1001};
    vidx.whole = true;
    auto whole = dict_vidx_table(vidx);
    EXPECT_EQ(whole->windowTitle(), "Cube physical index");
    EXPECT_EQ(headers(*whole),
              (std::vector<std::string>{"Axis", "First", "Last", "Increment", "Amount"}));
    EXPECT_EQ(whole->rows(), (std::vector<Row>{{t("iline"), i(100), i(300), i(2), i(101)},
                                               {t("xline"), i(1000), i(1999), i(1), i(1000)},
                                               {t("depth"), i(0), i(4000), i(4), i(1001)}}));
    // Only the flag changes. The stored numbers stay the same, so any difference in the second
    // table comes from the choice of cell kind, and even the count 101 turns into 101.0.
    vidx.whole = false;
    auto reals = dict_vidx_table(vidx);
    EXPECT_EQ(reals->rows()[0], (Row{t("iline"), r(100), r(300), r(2), r(101)}));
    EXPECT_EQ(shown(*reals)[0],
              (std::vector<std::string>{"iline", "100.0", "300.0", "2.0", "101.0"}));
}

TEST_F(FactsheetTest, CornerTableAddsTheDiagonalAndTheAxisLengths)
{
    // A survey rotated by 90 degrees: the inline axis runs north, the crossline axis east.
    const DictVxyz vxyz{10, 20, 0, 10, 23, 0, 14, 20, 0, 10, 20, 50};
    // The index holds origin, iline end, xline end and depth end, three coordinates each. The
    // fourth corner is derived as iline + xline - origin, here (10 + 14 - 10, 23 + 20 - 20) = (14,
    // 23), which closes a 3-4-5 triangle.
    auto table = dict_vxyz_table(vxyz);
    EXPECT_EQ(table->windowTitle(), "Cube corner coordinate");
    EXPECT_EQ(headers(*table), (std::vector<std::string>{"Axis", "X", "Y", "Z", "Length"}));
    EXPECT_EQ(table->rows(), (std::vector<Row>{{t("origin"), r(10), r(20), r(0), r(0)},
                                               {t("iline"), r(10), r(23), r(0), r(3)},
                                               {t("xline"), r(14), r(20), r(0), r(4)},
                                               {t("diagonal"), r(14), r(23), r(0), r(5)},
                                               {t("depth"), r(10), r(20), r(50), r(50)}}));
    // The diagonal stays at the origin's z, z never enters a map length, and a depth end above
    // the origin gives a negative depth length.
    const DictVxyz tilted{0, 0, 100, 3, 4, 7, 0, 1, -9, 0, 0, 60};
    const auto rows = dict_vxyz_table(tilted)->rows();
    // sqrt(3² + 4²) = 5, although the iline end also lies 93 below the origin in z.
    EXPECT_EQ(rows[1][4], r(5));
    EXPECT_EQ(rows[3], (Row{t("diagonal"), r(3), r(5), r(100), r(std::sqrt(34.0))}));
    // 60 - 100: the depth length is a signed difference, not a distance.
    EXPECT_EQ(rows[4][4], r(-40));
}

TEST_F(FactsheetTest, SurveyTableNamesTheThreeCorners)
{
    const DictSgmt sgmt{1000,      2000,      435000.5, 6470000.25, 1000,     2400,
                        439899.75, 6472121.0, 1800,     2000,       433585.5, 6478484.5};
    // Every corner takes inline number, crossline number, X and Y. From A to B only the crossline
    // changes, from A to C only the inline. Line numbers must come out as whole cells and
    // coordinates as reals.
    auto table = dict_sgmt_table(sgmt);
    EXPECT_EQ(table->windowTitle(), "Survey geometry");
    EXPECT_EQ(headers(*table), (std::vector<std::string>{"Corner", "ILNO", "XLNO", "X", "Y"}));
    EXPECT_EQ(table->rows(),
              (std::vector<Row>{{t("Point A"), i(1000), i(2000), r(435000.5), r(6470000.25)},
                                {t("Point B"), i(1000), i(2400), r(439899.75), r(6472121.0)},
                                {t("Point C"), i(1800), i(2000), r(433585.5), r(6478484.5)}}));
    EXPECT_EQ(shown(*table)[1],
              (std::vector<std::string>{"Point B", "1000", "2400", "439899.75", "6472121.0"}));
}

TEST_F(FactsheetTest, ParameterTableShowsStepsUnitsAndMapSteps)
{
    DictParm parm;
    parm.NTRACE = 400;
    parm.PANEL_INC = 25.0;
    parm.TRACE_INC = 12.5;
    parm.SAMPLE_INC = 4.0;
    parm.PANEL_UNIT = "METERS";
    parm.TRACE_UNIT = "METERS";
    parm.SAMPLE_UNIT = "MSECS";
    // The map steps match the increments for a survey turned by 45 degrees: 25 / √2 = 17.67… for a
    // panel and 12.5 / √2 = 8.83… for a trace. The table has to pass them on with every digit.
    parm.PNDX = -17.677669529663689;
    parm.PNDY = 17.677669529663689;
    parm.TRDX = 8.838834764831844;
    parm.TRDY = 8.838834764831844;
    auto table = dict_parm_table(parm);
    EXPECT_EQ(table->windowTitle(), "RUX binary cube parameters");
    EXPECT_EQ(headers(*table),
              (std::vector<std::string>{"Name", "Axis", "Step", "Unit", "DeltaX", "DeltaY"}));
    // The SAMPLE row has no map step. Its two zeros are whole-number cells, so they show as "0"
    // and not as "0.0" like a real step would.
    EXPECT_EQ(table->rows(),
              (std::vector<Row>{{t("PANEL"), t("iline"), r(25), t("METERS"), r(-17.677669529663689),
                                 r(17.677669529663689)},
                                {t("TRACE"), t("xline"), r(12.5), t("METERS"), r(8.838834764831844),
                                 r(8.838834764831844)},
                                {t("SAMPLE"), t("depth"), r(4), t("MSECS"), i(0), i(0)}}));
    EXPECT_EQ(shown(*table)[2],
              (std::vector<std::string>{"SAMPLE", "depth", "4.0", "MSECS", "0", "0"}));

    // The other units stay set, so SAMPLE_UNIT is the one field that can cause the error.
    parm.SAMPLE_UNIT.reset();
    try
    {
        dict_parm_table(parm);
        FAIL() << "a record without SAMPLE_UNIT made a table";
    }
    catch (const KeyError& e)
    {
        // The message must name the absent field, so that the user learns which entry the record
        // lacks. The rest of the wording is left free.
        EXPECT_NE(std::string(e.what()).find("SAMPLE_UNIT"), std::string::npos) << e.what();
    }
}

} // namespace
