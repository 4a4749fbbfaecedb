// The host's factory of new cubes over a volume index.
#pragma once

#include "tavik/core/records.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavik::gocube::cube
{
class Cube;
}
namespace tavik::gosurvey::survey
{
class Survey;
}

namespace tavik::gocube::new_::new_
{

/// A new cube `cube_name` over `dict_vidx` with one float32 property `prop_name` filled as
/// `prop_method` says: "zeros", "random" (uniform in [0, 1)) or "isum" (the sum of the sample's
/// inline, crossline and depth positions, counted from 0). Its corners come from the survey's
/// geometry (map x, y of the line numbers), or, without a survey, from the line numbers
/// themselves (x the crossline, y the inline number); the cube gets its range, middle sections,
/// colour map and current property. Makes no visual and touches no widget: it may run on any
/// thread. Throws ValueError for a count below 1 or not whole, an unknown method, or a cube
/// larger than half the machine's memory, each before anything is allocated.
std::shared_ptr<cube::Cube> new_cube_volbuild(const DictVidx& dict_vidx,
                                              std::shared_ptr<gosurvey::survey::Survey> survey,
                                              const std::string& cube_name,
                                              const std::string& prop_name,
                                              const std::string& prop_method);

/// Throws ValueError unless a float32 cube of `il` × `xl` × `dp` samples is possible: counts of
/// at least 1, no overflow, within `byte_limit` bytes (by default half the physical memory).
void check_cube_size(std::int64_t il, std::int64_t xl, std::int64_t dp,
                     std::int64_t byte_limit = -1);

} // namespace tavik::gocube::new_::new_
