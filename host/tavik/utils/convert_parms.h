// The grid of a binary cube, from its parameter record, as the cube's corners and as its volume
// index in a survey's line numbers.
#pragma once

#include "tavik/core/dict_parm.h"
#include "tavik/core/records.h"

namespace tavik::utils::convert_parms
{

/// The cube's corners: the origin (TRACE_START, PANEL_START, SAMPLE_START), the last panel of
/// the first trace (AXIS_IL), the last trace of the first panel (AXIS_XL), both at the first
/// sample, and the last sample under the origin (AXIS_DP). Throws KeyError naming a key the
/// record lacks.
DictVxyz get_vxyz_from_parm(const DictParm& dict_parm);

/// The volume index of the cube in the line numbers of the survey geometry `dict_sgmt`: the
/// inline and crossline numbers of the origin, of one panel step and of one trace step from it
/// give first number and increment; the counts are NPANEL and NTRACE; depth runs from
/// SAMPLE_START by SAMPLE_INC over NSAMPLE samples. Numbers are rounded to 6 decimals, which
/// drops the noise of the coordinate arithmetic. Throws KeyError for a missing record key and
/// ValueError when the survey's corners do not make a grid.
DictVidx get_vidx_from_parm(const DictParm& dict_parm, const DictSgmt& dict_sgmt);

} // namespace tavik::utils::convert_parms
