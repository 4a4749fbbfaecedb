// Small vector geometry that surface algorithms share.
#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>

namespace tavik::utils::vector
{

/// How many angles `angles_from_cross_dot` takes at once at most.
constexpr int k_angle_lanes = 8;

/// The angles of `n` (0 to k_angle_lanes) pairs of vectors from the lengths of their cross
/// products `cross_norms` and their dot products `dots`: atan2(cross_norm, dot) in radians, from
/// 0 to pi, to within a few units in the last place. Each angle depends on its own pair only,
/// never on the others taken with it, so that one pair gives the same bits alone or in a batch.
/// Uses glibc's vector maths library where the processor has 512-bit vectors (about ten times
/// as fast as the scalar atan2), else the scalar atan2.
void angles_from_cross_dot(const double* cross_norms, const double* dots, double* angles,
                           int n) noexcept;

/// The same for any number `n` of pairs, taken k_angle_lanes at a time: each angle is the one
/// `angles_from_cross_dot` and `angle_between` give for its pair.
void angles_from_cross_dot_n(const double* cross_norms, const double* dots, double* angles,
                             std::size_t n) noexcept;

/// The parts of angle_between before the arc tangent: |a x b| and a . b. Adding +0 turns a dot
/// product of -0 into +0, so that a zero vector gives the angle 0, never pi.
inline void cross_dot(const Eigen::Vector3d& a, const Eigen::Vector3d& b, double& cross_norm,
                      double& dot) noexcept
{
    cross_norm = a.cross(b).norm();
    dot = a.dot(b) + 0.0;
}

/// The angle between `a` and `b` in radians, from 0 (same direction) to pi (opposite), to
/// within a few units in the last place. Taken as atan2(|a x b|, a . b), which stays accurate
/// for nearly parallel vectors, where the arc cosine of the dot product loses every digit. A
/// zero vector gives 0; a not-a-number component gives not-a-number. Equal to what
/// `angles_from_cross_dot` gives for the same pair in any batch.
inline double angle_between(const Eigen::Vector3d& a, const Eigen::Vector3d& b) noexcept
{
    double cross_norm = 0;
    double dot = 0;
    cross_dot(a, b, cross_norm, dot);
    double angle = 0;
    angles_from_cross_dot(&cross_norm, &dot, &angle, 1);
    return angle;
}

} // namespace tavik::utils::vector
