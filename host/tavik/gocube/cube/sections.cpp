// Moving the inline, crossline and depth sections that a cube shows.
#include "tavik/gocube/cube.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"

#include <cmath>

namespace tavik::gocube::cube
{

namespace
{

struct SectionAxis
{
    double first;
    double increment;
    double amount;
    double* shown;
};

SectionAxis section_axis(Cube& cube, const std::string& type)
{
    const DictVidx& v = cube.dict_vidx;
    SectionNumber& s = cube.section_number;
    if (type == "iline")
    {
        return {v.IL_FRST, v.IL_NCRT, v.IL_AMNT, &s.iline};
    }
    if (type == "xline")
    {
        return {v.XL_FRST, v.XL_NCRT, v.XL_AMNT, &s.xline};
    }
    if (type == "depth")
    {
        return {v.DP_FRST, v.DP_NCRT, v.DP_AMNT, &s.depth};
    }
    throw ValueError("Unknown section type: " + type);
}

} // namespace

double Cube::move_section(const std::string& type, double number)
{
    const SectionAxis axis = section_axis(*this, type);
    const std::string what =
        "cannot move the " + type + " section of cube '" + name + "' to " + format_double(number);
    const double lines = std::floor(axis.amount);
    if (!(lines >= 1) || axis.increment == 0 || !std::isfinite(axis.increment) ||
        !std::isfinite(axis.first))
    {
        throw ValueError(what + ": the cube's " + type + " axis has no grid (first " +
                         format_double(axis.first) + ", increment " +
                         format_double(axis.increment) + ", count " + format_double(axis.amount) +
                         ")");
    }
    if (!std::isfinite(number))
    {
        throw ValueError(what + ": not a number on the grid");
    }
    // A number a rounding error short of a grid line counts as on that line, so that numbers
    // that went through a real division (a slider position times the increment) do not drop
    // one line.
    constexpr double k_tolerance = 1e-9;
    const double index = (number - axis.first) / axis.increment;
    if (index < -k_tolerance || index > lines - 1 + k_tolerance)
    {
        const double last = axis.first + axis.increment * (lines - 1);
        throw ValueError(what + ": outside the " + type + " numbers " + format_double(axis.first) +
                         " to " + format_double(last));
    }
    const double snapped = std::fmin(std::fmax(std::floor(index + k_tolerance), 0.0), lines - 1);
    *axis.shown = axis.first + axis.increment * snapped;
    for (const auto& [viewer, visual] : vs2d)
    {
        visual->handy_update();
    }
    for (const auto& [viewer, visual] : vs3d)
    {
        visual->handy_update();
    }
    return *axis.shown;
}

} // namespace tavik::gocube::cube
