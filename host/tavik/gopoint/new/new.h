// The host's factories of new point sets: from a coordinate array, from a property range of
// another set, from coordinates typed in a form, and from random numbers. Every new set owns
// its arrays: editing it never changes the source, nor the other way round.
#pragma once

#include "tavik/api/survey_lines.h"
#include "tavik/core/ndarray.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavik::gopoint::point
{
class Point;
}

namespace tavik::gopoint::new_::new_
{

/// A new point set named `object_name` on a float64 copy of `xyz` ((N, 3) numeric). With
/// `names` (three names), the set also gets one property per name holding its x, y and z
/// values, in that order; without, no property. Throws ValueError for another shape or another
/// number of names.
std::shared_ptr<point::Point> from_data_array(const NdArray& xyz,
                                              const std::optional<std::vector<std::string>>& names,
                                              const std::string& object_name);
/// The same without properties.
std::shared_ptr<point::Point> from_data_array(const NdArray& xyz, const std::string& object_name);

/// A new point set of the vertexes of `src` whose value of `prop_name` lies in [vmin, vmax]
/// (NaN never does), with their values of every property (own copies), named
/// "{src}_subset". Throws KeyError for an unknown property and ValueError when a property of
/// `src` has not one value per vertex, before anything is made.
std::shared_ptr<point::Point> subset_from_prop_range(const point::Point& src,
                                                     const std::string& prop_name, double vmin,
                                                     double vmax);

/// How typed coordinates are to be read: map x, y and depth, or inline, crossline and depth.
enum class CoordinateKind
{
    xyz,
    ilxlz,
};

/// Map x, y, z (float64 (N, 3)) of typed coordinates: as they are for `xyz`, through the survey
/// for `ilxlz`. Throws ValueError for another shape, or for `ilxlz` without a survey.
template <class SurveyT>
NdArray coordinates_to_xyz(const NdArray& coords, CoordinateKind kind,
                           const std::shared_ptr<SurveyT>& survey, const std::string& owner);

/// A new point set named `object_name` at the typed `coords` ((N, 3): x, y, z or inline,
/// crossline, z as `kind` says), with the coordinate properties (COORDINATE_PROPERTY_NAMES).
/// `survey` may be none for map coordinates; the set keeps it.
template <class SurveyT>
std::shared_ptr<point::Point> from_coordinate(const std::string& object_name, const NdArray& coords,
                                              CoordinateKind kind,
                                              const std::shared_ptr<SurveyT>& survey);

/// A new point set named `object_name` of `count` points drawn evenly in the box
/// [xmin, xmax] × [ymin, ymax] × [zmin, zmax] from the generator seeded with `seed`, with the
/// coordinate properties. Throws ValueError for a negative count or a box whose minimum is
/// above its maximum or not finite.
std::shared_ptr<point::Point> from_random_numbers(const std::string& object_name,
                                                  std::int64_t count, double xmin, double xmax,
                                                  double ymin, double ymax, double zmin,
                                                  double zmax, std::uint64_t seed = 0);

/// Throws ValueError unless `coords` is numeric (N, 3).
inline void check_coords(const NdArray& coords, const std::string& owner)
{
    if (coords.dtype() == DType::text || coords.ndim() != 2 || coords.shape()[1] != 3)
    {
        throw ValueError("the coordinates of " + owner + " must be a numeric (N, 3) array, not " +
                         coords.dtype_name() + " " + shape_text(coords.shape()));
    }
}

/// Float64 (N, 3): the x and y of `xy` ((N, 2)) with the z of `coords`, in a new array.
inline NdArray with_map_xy(const NdArray& coords, const NdArray& xy)
{
    NdArray out = coords.astype(DType::float64).copy();
    const auto v = out.values<double>();
    for (std::int64_t i = 0; i < out.rows(); ++i)
    {
        v[static_cast<std::size_t>(3 * i)] = xy.value_at(2 * i);
        v[static_cast<std::size_t>(3 * i + 1)] = xy.value_at(2 * i + 1);
    }
    return out;
}

template <class SurveyT>
NdArray coordinates_to_xyz(const NdArray& coords, CoordinateKind kind,
                           const std::shared_ptr<SurveyT>& survey, const std::string& owner)
{
    check_coords(coords, owner);
    const NdArray c = coords.astype(DType::float64);
    if (kind == CoordinateKind::xyz)
    {
        return c;
    }
    if (c.rows() == 0)
    {
        return c;
    }
    NdArray ln = NdArray::uninitialized(DType::float64, {c.rows(), 2});
    for (std::int64_t i = 0; i < c.rows(); ++i)
    {
        ln.values<double>()[static_cast<std::size_t>(2 * i)] = c.value_at(3 * i);
        ln.values<double>()[static_cast<std::size_t>(2 * i + 1)] = c.value_at(3 * i + 1);
    }
    return with_map_xy(c, api::survey_lines::line_numbers_to_xy(survey, ln, owner));
}

/// The non-template part of `from_coordinate`.
std::shared_ptr<point::Point> points_at(const std::string& object_name, const NdArray& xyz);

template <class SurveyT>
std::shared_ptr<point::Point> from_coordinate(const std::string& object_name, const NdArray& coords,
                                              CoordinateKind kind,
                                              const std::shared_ptr<SurveyT>& survey)
{
    auto dob = points_at(object_name, coordinates_to_xyz(coords, kind, survey, object_name));
    dob->set_survey(survey);
    return dob;
}

} // namespace tavik::gopoint::new_::new_
