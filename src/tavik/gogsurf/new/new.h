// Gridding into a gsurf: every per-vertex property of a tsurf or a point set, interpolated onto
// a regular grid of inline and crossline numbers, becomes a property of a new gridded surface.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik::api::dataobject
{
class DataObject;
}
namespace tavik::gopoint::point
{
class Point;
}
namespace tavik::gosurvey::survey
{
class Survey;
}
namespace tavik::gogsurf::surface
{
class Gsurface;
}

namespace tavik::gogsurf::new_::new_
{

using gogsurf::surface::Gsurface;
using gosurvey::survey::Survey;

/// A new gsurf named `gsurf_name` from the vertexes of `tsurf` (a tsurf, a point set or a
/// line): the object gets `survey` first (and keeps it), its vertexes' line numbers are the
/// positions, and each property (in the object's order) is interpolated by `method`
/// ("nearest", "linear" or "cubic") at the nodes of the grid of `dict_sidx_ln`: IL_AMNT
/// evenly spaced inline numbers from IL_FRST to IL_LAST by XL_AMNT crossline numbers from
/// XL_FRST to XL_LAST, both ends included. Each grid is float64 (IL_AMNT, XL_AMNT), row i
/// the i-th inline; with "linear" and "cubic" nodes outside the vertexes' convex hull are 0.
/// The depth property (COORDINATE_PROPERTY_NAMES[2]) is also the gsurf's depth grid. The gsurf
/// then gets its current property, the survey, `dict_sidx_ln`, its corners and its range.
///
/// Throws TypeError for an object without vertexes; ValueError for a grid count below 1 or a
/// grid too large for memory (before anything is allocated), for an unknown method and for
/// vertex positions that cannot be triangulated (both at the first property); the object's
/// own errors (no survey) pass through. No gsurf is returned on failure.
std::shared_ptr<Gsurface> trigrid(api::dataobject::DataObject& tsurf,
                                  std::shared_ptr<Survey> survey, const DictSidx& dict_sidx_ln,
                                  const std::string& gsurf_name,
                                  const std::string& method = "linear");

/// trigrid of a point set with the method "linear".
std::shared_ptr<Gsurface> from_point(gopoint::point::Point& point, std::shared_ptr<Survey> survey,
                                     const DictSidx& dict_sidx_ln, const std::string& gsurf_name);

/// `amount` evenly spaced values from `first` to `last`, both included (`first` alone for 1).
std::vector<double> evenly_spaced(double first, double last, std::int64_t amount);

/// Throws ValueError unless a grid of `il_amnt` × `xl_amnt` float64 nodes for each of
/// `n_grids` properties is possible: both counts at least 1, no overflow, and the grids
/// together within `byte_limit` (by default half the machine's physical memory).
void check_grid_size(std::int64_t il_amnt, std::int64_t xl_amnt, std::int64_t n_grids,
                     std::int64_t byte_limit = -1);

} // namespace tavik::gogsurf::new_::new_
