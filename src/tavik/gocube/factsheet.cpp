/*
 * Turns four cube records into small tables: each builder fixes its column titles, fills one row
 * per axis or corner and moves both into list2table with a translated title. Cells match columns
 * by position alone, so a new column needs a cell at the same place in each row. A cell keeps the
 * number type it is given, which is why the volume index, stored as reals, goes through a
 * conversion first. The builders share no state and can be called in any order.
 */
#include "tavik/gocube/factsheet.h"

#include "tavik/config/base.h"
#include "tavik/core/checked.h"
#include "tavik/core/keyed.h"

#include <cmath>
#include <string>
#include <vector>

namespace tavik::gocube::factsheet
{

using config::base::_;
using widgets::list2table::Cell;
using widgets::list2table::list2table;
using widgets::list2table::Row;

namespace
{

/// A volume-index value as a cell: a whole number while the index is made of whole numbers.
Cell vidx_cell(double value, bool whole)
{
    // The flag alone is not enough: with it set, 100.0 becomes 100, but a fraction such as 12.5,
    // an infinity or a NaN stays a real. Without it 100.0 stays 100.0.
    if (whole && std::isfinite(value) && std::trunc(value) == value)
    {
        return trunc_to_int64(value);
    }
    return value;
}

// Squaring drops the signs, so the result is a distance: 3 and -4 give 5.
double map_length(double dx, double dy)
{
    return std::sqrt(std::pow(dx, 2) + std::pow(dy, 2));
}

} // namespace

std::unique_ptr<TableWindow> dict_vidx_table(const DictVidx& dict_vidx)
{
    std::vector<std::string> columns{"Axis", "First", "Last", "Increment", "Amount"};
    const DictVidx& v = dict_vidx;
    const auto row =
        [&v](const char* axis, double first, double last, double increment, double amount)
    {
        return Row{std::string(axis), vidx_cell(first, v.whole), vidx_cell(last, v.whole),
                   vidx_cell(increment, v.whole), vidx_cell(amount, v.whole)};
    };
    std::vector<Row> rows{
        row("iline", v.IL_FRST, v.IL_LAST, v.IL_NCRT, v.IL_AMNT),
        row("xline", v.XL_FRST, v.XL_LAST, v.XL_NCRT, v.XL_AMNT),
        row("depth", v.DP_FRST, v.DP_LAST, v.DP_NCRT, v.DP_AMNT),
    };
    return list2table(std::move(rows), std::move(columns), _("Cube physical index"));
}

std::unique_ptr<TableWindow> dict_vxyz_table(const DictVxyz& dict_vxyz)
{
    std::vector<std::string> columns{"Axis", "X", "Y", "Z", "Length"};
    const DictVxyz& c = dict_vxyz;
    const double iline_length = map_length(c.AXIS_ILX - c.AXIS_ORX, c.AXIS_ILY - c.AXIS_ORY);
    const double xline_length = map_length(c.AXIS_XLX - c.AXIS_ORX, c.AXIS_XLY - c.AXIS_ORY);
    // A plain difference keeps its sign: from 0 to -500 the length is -500.
    const double depth_length = c.AXIS_DPZ - c.AXIS_ORZ;
    // The two far ends are added first and the origin subtracted from their sum.
    const double diagonal_x = (c.AXIS_ILX + c.AXIS_XLX) - c.AXIS_ORX;
    const double diagonal_y = (c.AXIS_ILY + c.AXIS_XLY) - c.AXIS_ORY;
    // With the origin at (100, 200), the iline end at (400, 200) and the xline end at (100, 600),
    // the diagonal corner is (400, 600) and its length is the root of 300² + 400², which is 500.
    const double diagonal_length = map_length(diagonal_x - c.AXIS_ORX, diagonal_y - c.AXIS_ORY);
    std::vector<Row> rows{
        {std::string("origin"), c.AXIS_ORX, c.AXIS_ORY, c.AXIS_ORZ, 0.0},
        {std::string("iline"), c.AXIS_ILX, c.AXIS_ILY, c.AXIS_ILZ, iline_length},
        {std::string("xline"), c.AXIS_XLX, c.AXIS_XLY, c.AXIS_XLZ, xline_length},
        {std::string("diagonal"), diagonal_x, diagonal_y, c.AXIS_ORZ, diagonal_length},
        {std::string("depth"), c.AXIS_DPX, c.AXIS_DPY, c.AXIS_DPZ, depth_length},
    };
    return list2table(std::move(rows), std::move(columns), _("Cube corner coordinate"));
}

std::unique_ptr<TableWindow> dict_sgmt_table(const DictSgmt& dict_sgmt)
{
    std::vector<std::string> columns{"Corner", "ILNO", "XLNO", "X", "Y"};
    const DictSgmt& g = dict_sgmt;
    std::vector<Row> rows{
        {std::string("Point A"), g.P1_ILNO, g.P1_XLNO, g.P1_CRSX, g.P1_CRSY},
        {std::string("Point B"), g.P2_ILNO, g.P2_XLNO, g.P2_CRSX, g.P2_CRSY},
        {std::string("Point C"), g.P3_ILNO, g.P3_XLNO, g.P3_CRSX, g.P3_CRSY},
    };
    return list2table(std::move(rows), std::move(columns), _("Survey geometry"));
}

std::unique_ptr<TableWindow> dict_parm_table(const DictParm& dict_parm)
{
    std::vector<std::string> columns{"Name", "Axis", "Step", "Unit", "DeltaX", "DeltaY"};
    const DictParm& p = dict_parm;
    // Read row by row in the table's order, so that the first missing key is the one reported.
    Row panel{std::string("PANEL"),           std::string("iline"),
              need(p.PANEL_INC, "PANEL_INC"), need(p.PANEL_UNIT, "PANEL_UNIT"),
              need(p.PNDX, "PNDX"),           need(p.PNDY, "PNDY")};
    // Cells in braces are evaluated left to right, so the panel row's keys are all read before
    // TRACE_INC; with PNDY and TRACE_UNIT both missing, PNDY is reported.
    Row trace{std::string("TRACE"),           std::string("xline"),
              need(p.TRACE_INC, "TRACE_INC"), need(p.TRACE_UNIT, "TRACE_UNIT"),
              need(p.TRDX, "TRDX"),           need(p.TRDY, "TRDY")};
    // The zeros are int64 so that they make whole-number cells; 0.0 would make reals.
    Row sample{std::string("SAMPLE"),
               std::string("depth"),
               need(p.SAMPLE_INC, "SAMPLE_INC"),
               need(p.SAMPLE_UNIT, "SAMPLE_UNIT"),
               std::int64_t{0},
               std::int64_t{0}};
    std::vector<Row> rows{std::move(panel), std::move(trace), std::move(sample)};
    return list2table(std::move(rows), std::move(columns), _("RUX binary cube parameters"));
}

} // namespace tavik::gocube::factsheet
