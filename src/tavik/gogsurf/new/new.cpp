/*
 * Interpolates the per-vertex properties of a data object onto a regular inline/crossline grid and
 * collects the results as properties of a new gridded surface. trigrid drives the work: the object
 * takes the survey and yields line numbers, the grid size is checked, two axes are laid out, and
 * each property then passes through one shared ScatteredGrid. The size check has to precede the
 * axes, because their vectors are sized straight from the counts. from_point enters the same path
 * with the default method.
 */
#include "tavik/gogsurf/new/new.h"

#include "tavik/api/dataobject.h"
#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/memlimit.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/griddata.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tavik::gogsurf::new_::new_
{

using utils::griddata::Method;
using utils::griddata::ScatteredGrid;

namespace
{

void check_amount(const char* key, std::int64_t amount)
{
    if (amount < 1)
    {
        throw ValueError(std::string("cannot grid: ") + key + " must be at least 1, not " +
                         std::to_string(amount));
    }
}

// Gives the object the survey, then computes its vertexes' line numbers; the object's kind
// decides how.
NdArray line_numbers_in(api::dataobject::DataObject& dob, std::shared_ptr<Survey> survey)
{
    // Nothing restores the earlier survey, so the object keeps this one even when both casts below
    // fail or the gridding throws later.
    dob.set_survey(std::move(survey));
    if (const auto* tsurf = dynamic_cast<const gotsurf::surface::Tsurface*>(&dob))
    {
        return tsurf->calc_line_numbers();
    }
    if (const auto* point = dynamic_cast<const gopoint::point::Point*>(&dob))
    {
        return point->calc_line_numbers();
    }
    throw TypeError("cannot grid " + dob.name + ": a " + dob.geometry_type() + " has no vertexes");
}

} // namespace

std::vector<double> evenly_spaced(double first, double last, std::int64_t amount)
{
    // A negative amount is clamped to 0 before the cast, which would otherwise turn it into a huge
    // unsigned length.
    std::vector<double> out(static_cast<std::size_t>(std::max<std::int64_t>(amount, 0)));
    if (out.empty())
    {
        return out;
    }
    // A single value has no interval, so the step is 0 instead of a division by zero. From 100 to
    // 200 with amount 5 the step is 100 / 4 = 25, giving 100, 125, 150, 175, 200.
    const double step = amount > 1 ? (last - first) / static_cast<double>(amount - 1) : 0.0;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        out[i] = static_cast<double>(i) * step + first;
    }
    // Rounding in the step can leave the last product slightly off, so the end value is written
    // exactly. A single value stays at `first`, even where `last` differs.
    if (amount > 1)
    {
        out.back() = last;
    }
    return out;
}

void check_grid_size(std::int64_t il_amnt, std::int64_t xl_amnt, std::int64_t n_grids,
                     std::int64_t byte_limit)
{
    check_amount("IL_AMNT", il_amnt);
    check_amount("XL_AMNT", xl_amnt);
    if (byte_limit < 0)
    {
        byte_limit = memory_byte_limit();
    }
    const std::string what = "cannot grid onto " + std::to_string(il_amnt) + " x " +
                             std::to_string(xl_amnt) + " nodes: ";
    std::int64_t bytes = 0;
    // An object without properties is still checked for the size of one grid.
    const std::int64_t grids = std::max<std::int64_t>(n_grids, 1);
    // Each product feeds the next, and the chain stops at the first overflow, so a wrapped value
    // is not compared with the limit. For 100 x 200 nodes and 3 properties it goes 20000, 160000,
    // 480000 bytes.
    if (__builtin_mul_overflow(il_amnt, xl_amnt, &bytes) ||
        __builtin_mul_overflow(bytes, std::int64_t{8}, &bytes) ||
        __builtin_mul_overflow(bytes, grids, &bytes))
    {
        throw ValueError(what + "the size of the grids overflows");
    }
    if (bytes > byte_limit)
    {
        throw ValueError(what + std::to_string(grids) + " grids of float64 need " +
                         std::to_string(bytes) + " bytes, more than the limit of " +
                         std::to_string(byte_limit) + " bytes");
    }
}

std::shared_ptr<Gsurface> trigrid(api::dataobject::DataObject& tsurf,
                                  std::shared_ptr<Survey> survey, const DictSidx& dict_sidx_ln,
                                  const std::string& gsurf_name, const std::string& method)
{
    // The survey is copied here, not moved, because the new surface needs the same one after the
    // loop.
    const NdArray linos = line_numbers_in(tsurf, survey);
    const DictSidx& s = dict_sidx_ln;
    check_grid_size(s.IL_AMNT, s.XL_AMNT, static_cast<std::int64_t>(tsurf.prop.size()));
    const std::vector<double> xi =
        evenly_spaced(static_cast<double>(s.IL_FRST), static_cast<double>(s.IL_LAST), s.IL_AMNT);
    const std::vector<double> yi =
        evenly_spaced(static_cast<double>(s.XL_FRST), static_cast<double>(s.XL_LAST), s.XL_AMNT);

    auto dob = std::make_shared<Gsurface>(gsurf_name);
    // One triangulation of the line-number positions serves every property; it is made at the
    // first property, so an object without properties needs none.
    ScatteredGrid grid(linos);
    std::optional<Method> how;
    const std::string& depth_name = utils::envars::COORDINATE_PROPERTY_NAMES[2];
    for (const auto& [prop_name, entry] : tsurf.prop)
    {
        // The text is converted once and kept for the remaining properties; with no properties it
        // is not looked at.
        if (!how)
        {
            how = utils::griddata::method_from_text(method);
        }
        const NdArray& prop_array = entry.array(tsurf.prop_array_key);
        NdArray prop_grid = grid.interpolate(prop_array, xi, yi, *how);
        dob->add_property(prop_name, prop_grid);
        if (prop_name == depth_name)
        {
            dob->set_gridz(prop_grid);
        }
    }
    dob->set_current_property();
    dob->set_survey(survey);
    dob->set_dict_sidx(dict_sidx_ln);
    dob->init_corners();
    dob->set_xyz_range();
    return dob;
}

std::shared_ptr<Gsurface> from_point(gopoint::point::Point& point, std::shared_ptr<Survey> survey,
                                     const DictSidx& dict_sidx_ln, const std::string& gsurf_name)
{
    return trigrid(point, std::move(survey), dict_sidx_ln, gsurf_name);
}

} // namespace tavik::gogsurf::new_::new_
