// Small vector geometry that surface algorithms share.
#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cmath>

namespace tavik::utils::vector
{

/// The angle between `a` and `b` in radians, from 0 (same direction) to pi (opposite). Taken
/// as atan2(|a x b|, a . b), which stays accurate for nearly parallel vectors, where the
/// arc cosine of the dot product loses every digit. A zero vector gives 0; a not-a-number
/// component gives not-a-number. Inline, since mesh algorithms call it once per face corner.
inline double angle_between(const Eigen::Vector3d& a, const Eigen::Vector3d& b) noexcept
{
    return std::atan2(a.cross(b).norm(), a.dot(b));
}

} // namespace tavik::utils::vector
