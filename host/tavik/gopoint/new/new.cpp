/*
 * Makes new point sets that share no array with their source. The array factory does the checking
 * and copying, and the others lead to it: the range subset clips a full copy of its source, while
 * typed and random coordinates go through points_at(), which adds the coordinate names. Checks on
 * the arguments of the array factory and of the random one come before the object is made.
 */
#include "tavik/gopoint/new/new.h"

#include "tavik/core/error.h"
#include "tavik/gopoint/point.h"
#include "tavik/utils/envars.h"

#include <cmath>
#include <random>

namespace tavik::gopoint::new_::new_
{

std::shared_ptr<point::Point> from_data_array(const NdArray& xyz,
                                              const std::optional<std::vector<std::string>>& names,
                                              const std::string& object_name)
{
    check_coords(xyz, object_name);
    if (names && names->size() != 3)
    {
        throw ValueError("a new point set takes 3 property names, not " +
                         std::to_string(names->size()));
    }
    auto dob = std::make_shared<point::Point>(object_name);
    // The new set never shares the caller's array.
    NdArray own = xyz.astype_copy(DType::float64);
    // Runs before the vertexes are stored, because `own` is moved from below. The properties are
    // the three columns of the same converted array.
    if (names)
    {
        dob->init_property(*names, own);
    }
    dob->set_vertexes(std::move(own));
    return dob;
}

// Passing no names leaves the set without properties and without a current property chosen here.
std::shared_ptr<point::Point> from_data_array(const NdArray& xyz, const std::string& object_name)
{
    return from_data_array(xyz, std::nullopt, object_name);
}

// Copies the whole source first and then clips the copy, so vertexes and properties are cut by the
// same flags and `src` is never changed.
std::shared_ptr<point::Point> subset_from_prop_range(const point::Point& src,
                                                     const std::string& prop_name, double vmin,
                                                     double vmax)
{
    auto dob = from_data_array(src.vertexes.xyz.array, src.name + "_subset");
    for (const auto& [name, entry] : src.prop)
    {
        // Keeps the entry's other fields but replaces its array with a copy, which the clip below
        // can then cut down.
        PropEntry own = entry;
        own.set_array("array1d", entry.array("array1d").copy());
        dob->prop[name] = std::move(own);
    }
    // Carried over by name; clipping drops rows, not properties, so the name still refers to the
    // same one.
    dob->current_property = src.current_property;
    dob->atom_style = src.atom_style;
    dob->set_survey(src.survey);
    dob->clip_by_prop_range(prop_name, vmin, vmax); // checks lengths before it changes anything
    return dob;
}

std::shared_ptr<point::Point> points_at(const std::string& object_name, const NdArray& xyz)
{
    // Exactly three names are taken, as from_data_array() accepts no other number.
    std::vector<std::string> names(utils::envars::COORDINATE_PROPERTY_NAMES.begin(),
                                   utils::envars::COORDINATE_PROPERTY_NAMES.begin() + 3);
    return from_data_array(xyz, names, object_name);
}

std::shared_ptr<point::Point> from_random_numbers(const std::string& object_name,
                                                  std::int64_t count, double xmin, double xmax,
                                                  double ymin, double ymax, double zmin,
                                                  double zmax, std::uint64_t seed)
{
    // A count of 0 is allowed and gives an empty set.
    if (count < 0)
    {
        throw ValueError("cannot make " + std::to_string(count) + " random points");
    }
    const double lo[3] = {xmin, ymin, zmin};
    const double hi[3] = {xmax, ymax, zmax};
    for (int c = 0; c < 3; ++c)
    {
        // Equal limits pass, so a box may be flat along an axis. The finite test also stops NaN,
        // which the comparison alone would let through.
        if (!std::isfinite(lo[c]) || !std::isfinite(hi[c]) || lo[c] > hi[c])
        {
            throw ValueError("random points need finite ranges with minimum <= maximum");
        }
    }
    // The generator is local and seeded on each call, so a call neither depends on earlier ones
    // nor disturbs them.
    std::mt19937_64 rng(seed);
    NdArray xyz = NdArray::uninitialized(DType::float64, {count, 3});
    const auto v = xyz.values<double>();
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        // Values are drawn point by point in x, y, z order: value 7 is the y of point 2. Changing
        // this order would change the points a given seed produces.
        const int c = static_cast<int>(i % 3);
        v[i] = std::uniform_real_distribution<double>(lo[c], hi[c])(rng);
    }
    return points_at(object_name, xyz);
}

} // namespace tavik::gopoint::new_::new_
