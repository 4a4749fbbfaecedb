// Small vector geometry that surface algorithms share.
#pragma once

#include <Eigen/Core>

namespace tavik::utils::vector
{

/// The angle between `a` and `b` in radians, from 0 (same direction) to pi (opposite). Taken
/// as atan2(|a x b|, a . b), which stays accurate for nearly parallel vectors, where the
/// arc cosine of the dot product loses every digit. A zero vector gives 0; a not-a-number
/// component gives not-a-number.
double angle_between(const Eigen::Vector3d& a, const Eigen::Vector3d& b) noexcept;

} // namespace tavik::utils::vector
