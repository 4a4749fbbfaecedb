/*
 * Computes angles as atan2 of cross norm and dot product, eight at a time or one by one. Both
 * entry points decide by the processor at run time and then keep to one method for the whole
 * input. A short last group also goes through atan2_lanes rather than the scalar function, so a
 * pair's result does not depend on its place in a batch.
 */
#include "tavik/utils/vector.h"

#include <algorithm>
#include <cmath>

// glibc's vector maths library (2.35 on) on x86-64: eight atan2 at once in 512-bit registers.
#if defined(TAVIK_HAVE_MVEC) && defined(__x86_64__) && defined(__GLIBC__) &&                       \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
#define TAVIK_VECTOR_ATAN2 1
#include <immintrin.h>
// The target attribute allows the 512-bit types here although the rest of the file may be built
// for older processors; callers must therefore test have_512_bit_vectors first.
extern "C" __attribute__((target("avx512f"))) __m512d _ZGVeN8vv_atan2(__m512d y, __m512d x);
#endif

namespace tavik::utils::vector
{

namespace
{

#ifdef TAVIK_VECTOR_ATAN2
bool have_512_bit_vectors() noexcept
{
    static const bool have = __builtin_cpu_supports("avx512f");
    return have;
}

__attribute__((target("avx512f"))) void atan2_lanes(const double* y, const double* x, double* out,
                                                    int n) noexcept
{
    // Unused lanes get atan2(0, 1), a plain value that takes no slow path.
    const auto used = static_cast<__mmask8>((1u << static_cast<unsigned>(n)) - 1u);
    // For n = 3 the mask is 0b00000111. Lanes outside it are neither read nor written, so the
    // arrays need only n elements.
    const __m512d yy = _mm512_mask_loadu_pd(_mm512_setzero_pd(), used, y);
    const __m512d xx = _mm512_mask_loadu_pd(_mm512_set1_pd(1.0), used, x);
    _mm512_mask_storeu_pd(out, used, _ZGVeN8vv_atan2(yy, xx));
}
#endif

} // namespace

void angles_from_cross_dot(const double* cross_norms, const double* dots, double* angles,
                           int n) noexcept
{
    n = std::clamp(n, 0, k_angle_lanes);
#ifdef TAVIK_VECTOR_ATAN2
    if (have_512_bit_vectors())
    {
        atan2_lanes(cross_norms, dots, angles, n);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
    {
        angles[i] = std::atan2(cross_norms[i], dots[i]);
    }
}

void angles_from_cross_dot_n(const double* cross_norms, const double* dots, double* angles,
                             std::size_t n) noexcept
{
#ifdef TAVIK_VECTOR_ATAN2
    if (have_512_bit_vectors())
    {
        for (std::size_t i = 0; i < n; i += k_angle_lanes)
        {
            // The last group takes what is left: 20 pairs go as 8, 8 and 4.
            atan2_lanes(cross_norms + i, dots + i, angles + i,
                        static_cast<int>(std::min<std::size_t>(k_angle_lanes, n - i)));
        }
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i)
    {
        angles[i] = std::atan2(cross_norms[i], dots[i]);
    }
}

} // namespace tavik::utils::vector
