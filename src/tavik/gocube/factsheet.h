// The cube information tables: a cube's volume index, its corner coordinates with the lengths of
// its axes, its survey's geometry and its binary cube parameters, each laid out as a small titled
// table and handed to the host's table builder.
//
// Cells hold the record's values as the record holds them: whole numbers stay whole numbers and
// reals stay reals (a volume index read back from the project store shows 100.0, a new cube's
// 100). The records are only read.
#pragma once

#include "tavik/core/dict_parm.h"
#include "tavik/core/records.h"
#include "tavik/widgets/list2table.h"

#include <memory>

namespace tavik::gocube::factsheet
{

using widgets::list2table::TableWindow;

/// "Cube physical index": Axis, First, Last, Increment, Amount for "iline", "xline" and
/// "depth". The cells are whole numbers when the index is (`dict_vidx.whole`), else reals.
std::unique_ptr<TableWindow> dict_vidx_table(const DictVidx& dict_vidx);

/// "Cube corner coordinate": Axis, X, Y, Z, Length for "origin" (length 0.0), "iline", "xline",
/// "diagonal" (the fourth map corner IL + XL − OR at the origin's z) and "depth". The iline,
/// xline and diagonal lengths are map distances from the origin; the depth length is the signed
/// difference AXIS_DPZ − AXIS_ORZ.
std::unique_ptr<TableWindow> dict_vxyz_table(const DictVxyz& dict_vxyz);

/// "Survey geometry": Corner, ILNO, XLNO, X, Y for "Point A" (P1, the origin), "Point B" (P2,
/// the far end of the first inline) and "Point C" (P3, the far end of the first crossline).
std::unique_ptr<TableWindow> dict_sgmt_table(const DictSgmt& dict_sgmt);

/// "RUX binary cube parameters": Name, Axis, Step, Unit, DeltaX, DeltaY for "PANEL" (iline),
/// "TRACE" (xline) and "SAMPLE" (depth, whose DeltaX and DeltaY are the whole number 0).
/// Throws KeyError naming the first key of the table that the record does not hold.
std::unique_ptr<TableWindow> dict_parm_table(const DictParm& dict_parm);

} // namespace tavik::gocube::factsheet
