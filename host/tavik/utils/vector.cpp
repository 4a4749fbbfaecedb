#include "tavik/utils/vector.h"

#include <Eigen/Geometry>

#include <cmath>

namespace tavik::utils::vector
{

double angle_between(const Eigen::Vector3d& a, const Eigen::Vector3d& b) noexcept
{
    return std::atan2(a.cross(b).norm(), a.dot(b));
}

} // namespace tavik::utils::vector
