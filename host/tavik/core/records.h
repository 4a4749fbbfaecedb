// The geometry records shared by cubes, gridded surfaces and surveys. Field names are the
// record keys; line numbers and counts of a cube are kept as reals (the project file stores
// them so), those of a gridded surface and a survey as integers.
#pragma once

#include <cstdint>

namespace tavik
{

/// Volume index of a cube: first, last, increment and count of inline, crossline and depth.
struct DictVidx
{
    double IL_FRST = 0, IL_LAST = 0, IL_NCRT = 0, IL_AMNT = 0;
    double XL_FRST = 0, XL_LAST = 0, XL_NCRT = 0, XL_AMNT = 0;
    double DP_FRST = 0, DP_LAST = 0, DP_NCRT = 0, DP_AMNT = 0;
    /// True when the index was made of whole numbers (a new cube's index from its form): its
    /// values show as "100". An index read back from the project store holds reals and shows as
    /// "100.0". Not part of equality: 100 and 100.0 are the same number.
    bool whole = false;

    bool operator==(const DictVidx& o) const
    {
        return IL_FRST == o.IL_FRST && IL_LAST == o.IL_LAST && IL_NCRT == o.IL_NCRT &&
               IL_AMNT == o.IL_AMNT && XL_FRST == o.XL_FRST && XL_LAST == o.XL_LAST &&
               XL_NCRT == o.XL_NCRT && XL_AMNT == o.XL_AMNT && DP_FRST == o.DP_FRST &&
               DP_LAST == o.DP_LAST && DP_NCRT == o.DP_NCRT && DP_AMNT == o.DP_AMNT;
    }
};

/// Inline and crossline index of a gridded surface.
struct DictSidx
{
    std::int64_t IL_FRST = 0, IL_LAST = 0, IL_NCRT = 0, IL_AMNT = 0;
    std::int64_t XL_FRST = 0, XL_LAST = 0, XL_NCRT = 0, XL_AMNT = 0;
    bool operator==(const DictSidx&) const = default;
};

/// Corners of a cube: the origin (first inline, first crossline, top) and the far ends of the
/// inline, crossline and depth axes. The fourth map corner is IL + XL - OR.
struct DictVxyz
{
    double AXIS_ORX = 0, AXIS_ORY = 0, AXIS_ORZ = 0;
    double AXIS_ILX = 0, AXIS_ILY = 0, AXIS_ILZ = 0;
    double AXIS_XLX = 0, AXIS_XLY = 0, AXIS_XLZ = 0;
    double AXIS_DPX = 0, AXIS_DPY = 0, AXIS_DPZ = 0;
    bool operator==(const DictVxyz&) const = default;
};

/// Survey geometry from three corners: the origin P1, the far end of the first inline P2 and
/// the far end of the first crossline P3, each with line numbers and map coordinates.
struct DictSgmt
{
    std::int64_t P1_ILNO = 0, P1_XLNO = 0;
    double P1_CRSX = 0, P1_CRSY = 0;
    std::int64_t P2_ILNO = 0, P2_XLNO = 0;
    double P2_CRSX = 0, P2_CRSY = 0;
    std::int64_t P3_ILNO = 0, P3_XLNO = 0;
    double P3_CRSX = 0, P3_CRSY = 0;
    bool operator==(const DictSgmt&) const = default;
};

} // namespace tavik
