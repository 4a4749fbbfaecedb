// The calculator's functions over whole blocks of values, 8 at a time with AVX-512 and 4 with
// AVX2 (chosen when the module is first used). exp calls SLEEF's 1-ulp variants, which keep exp
// within 1 ulp of the exact result at about the speed of the C library's; the other transcendental
// functions call the C library's vector variants (glibc's libmvec, within 4 ulp), the fastest
// packaged ones by far for sin (SLEEF's 1-ulp sine takes 2.5 times as long). The exact ones
// (sqrt, abs, floor, ceil, trunc) are loops the compiler turns into vector instructions, which
// round exactly as the scalar functions do. A processor without AVX2 gets the scalar functions.
#include "tavik/utils/propcalc/propcalc_p.h"

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstring>

namespace tavik::utils::propcalc::detail
{

namespace
{

// The vector ABI's names of libmvec's variants: _ZGVdN4v_sin takes and returns 4 doubles in a
// ymm register (AVX2), _ZGVeN8v_sin 8 in a zmm register (AVX-512).
#define TAVIK_MVEC_FUNCTIONS(X)                                                                    \
    X(log) X(log10) X(log2) X(sin) X(cos) X(tan) X(asin) X(acos) X(atan) X(sinh) X(cosh) X(tanh)

#pragma GCC push_options
#pragma GCC target("avx2,fma")

extern "C"
{
#define TAVIK_DECLARE_AVX2(f) __m256d _ZGVdN4v_##f(__m256d);
    TAVIK_MVEC_FUNCTIONS(TAVIK_DECLARE_AVX2)
#undef TAVIK_DECLARE_AVX2
    // sleef.h declares these only for a file built for the instruction set as a whole.
    __m256d Sleef_expd4_u10avx2(__m256d);
}

template <__m256d (*F)(__m256d)>
void avx2_loop(const double* x, double* out, std::int64_t n)
{
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        _mm256_storeu_pd(out + i, F(_mm256_loadu_pd(x + i)));
    }
    if (i < n)
    {
        // The tail goes through the same variant, so a value's result never depends on where it
        // falls in a block.
        alignas(32) std::array<double, 4> t{};
        std::memcpy(t.data(), x + i, static_cast<std::size_t>(n - i) * sizeof(double));
        _mm256_store_pd(t.data(), F(_mm256_load_pd(t.data())));
        std::memcpy(out + i, t.data(), static_cast<std::size_t>(n - i) * sizeof(double));
    }
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx2,fma")

extern "C"
{
#define TAVIK_DECLARE_AVX512(f) __m512d _ZGVeN8v_##f(__m512d);
    TAVIK_MVEC_FUNCTIONS(TAVIK_DECLARE_AVX512)
#undef TAVIK_DECLARE_AVX512
    __m512d Sleef_expd8_u10avx512f(__m512d);
}

template <__m512d (*F)(__m512d)>
void avx512_loop(const double* x, double* out, std::int64_t n)
{
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        _mm512_storeu_pd(out + i, F(_mm512_loadu_pd(x + i)));
    }
    if (i < n)
    {
        alignas(64) std::array<double, 8> t{};
        std::memcpy(t.data(), x + i, static_cast<std::size_t>(n - i) * sizeof(double));
        _mm512_store_pd(t.data(), F(_mm512_load_pd(t.data())));
        std::memcpy(out + i, t.data(), static_cast<std::size_t>(n - i) * sizeof(double));
    }
}

#pragma GCC pop_options

// Exact functions: the same bits as the scalar library, in vector instructions where the
// processor has them (this file is built without errno for these, which the language never
// shows).
#define TAVIK_EXACT_LOOP(fname, expr)                                                              \
    __attribute__((target_clones("avx512f", "avx2", "default"))) void fname(                       \
        const double* x, double* out, std::int64_t n)                                              \
    {                                                                                              \
        for (std::int64_t i = 0; i < n; ++i)                                                       \
        {                                                                                          \
            const double v = x[i];                                                                 \
            out[i] = (expr);                                                                       \
        }                                                                                          \
    }

TAVIK_EXACT_LOOP(sqrt_loop, std::sqrt(v))
TAVIK_EXACT_LOOP(abs_loop, std::fabs(v))
TAVIK_EXACT_LOOP(floor_loop, std::floor(v))
TAVIK_EXACT_LOOP(ceil_loop, std::ceil(v))
TAVIK_EXACT_LOOP(trunc_loop, std::trunc(v))
#undef TAVIK_EXACT_LOOP

struct Entry
{
    std::string_view name;
    VectorFn fn;
};

std::vector<Entry> make_table()
{
    std::vector<Entry> t{{"sqrt", sqrt_loop},
                         {"abs", abs_loop},
                         {"floor", floor_loop},
                         {"ceil", ceil_loop},
                         {"trunc", trunc_loop}};
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
    {
        t.push_back({"exp", avx512_loop<Sleef_expd8_u10avx512f>});
#define TAVIK_ENTRY_AVX512(f) t.push_back({#f, avx512_loop<_ZGVeN8v_##f>});
        TAVIK_MVEC_FUNCTIONS(TAVIK_ENTRY_AVX512)
#undef TAVIK_ENTRY_AVX512
    }
    else if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    {
        t.push_back({"exp", avx2_loop<Sleef_expd4_u10avx2>});
#define TAVIK_ENTRY_AVX2(f) t.push_back({#f, avx2_loop<_ZGVdN4v_##f>});
        TAVIK_MVEC_FUNCTIONS(TAVIK_ENTRY_AVX2)
#undef TAVIK_ENTRY_AVX2
    }
    return t;
}

} // namespace

VectorFn vector_function(std::string_view name)
{
    static const std::vector<Entry> table = make_table();
    for (const Entry& e : table)
    {
        if (e.name == name)
        {
            return e.fn;
        }
    }
    return nullptr;
}

} // namespace tavik::utils::propcalc::detail
