// Where a statement's values can lie, worked out from where its inputs' values lie, so that a
// float32 property can be written in place when no value can fall outside float32's range. The
// bounds are sound, never tight: every operation's result over an input range is bounded by its
// results at the range's ends (correctly rounded + - * / sqrt floor ... are monotone, so the
// bounds hold for the rounded float64 values the calculator computes), and functions whose
// results are small whatever their argument (log, sin, comparisons) get a fixed wide bound.
// Anything not worked out here (pow, sinh, tan, ...) gives no bound at all.
#include "tavik/utils/propcalc/propcalc_p.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include <immintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace tavik::utils::propcalc::detail
{

namespace
{

using std::int64_t;

constexpr double k_inf = std::numeric_limits<double>::infinity();

/// The finite values among `candidates` (results at a range's ends) as a span. An infinite one
/// (an overflow) leaves the side unbounded; a NaN one (an end that was unbounded already) leaves
/// both.
Span hull(std::initializer_list<double> candidates, bool special)
{
    Span s{true, k_inf, -k_inf, special};
    for (const double v : candidates)
    {
        if (std::isnan(v))
        {
            return {true, -k_inf, k_inf, true};
        }
        s.lo = std::min(s.lo, v);
        s.hi = std::max(s.hi, v);
        s.special = s.special || std::isinf(v);
    }
    return s;
}

Span fixed(double lo, double hi, bool special)
{
    return {true, lo, hi, special};
}

/// The span of values that are each one of several operands' values.
Span either(std::initializer_list<Span> spans)
{
    Span s{false, k_inf, -k_inf, false};
    for (const Span& a : spans)
    {
        if (a.finite)
        {
            s.finite = true;
            s.lo = std::min(s.lo, a.lo);
            s.hi = std::max(s.hi, a.hi);
        }
        s.special = s.special || a.special;
    }
    return s;
}

/// + - * / and % of two spans. An infinite or NaN operand gives an infinite or NaN result,
/// except x / ±inf, which is zero.
std::optional<Span> arithmetic(Op op, const Span& a, const Span& b)
{
    const bool special = a.special || b.special;
    if (op == Op::mod)
    {
        // The remainder takes the divisor's sign and is smaller than it; a remainder by an
        // infinity is the dividend or an infinity.
        const double m = std::max(std::fabs(b.lo), std::fabs(b.hi));
        Span s = b.finite ? fixed(-m, m, true) : Span{false, 0, 0, true};
        return b.special ? either({s, a}) : s;
    }
    if (!a.finite || !b.finite)
    {
        const bool zero = op == Op::div && b.special && a.finite;
        return Span{zero, 0, 0, true};
    }
    switch (op)
    {
    case Op::add:
        return hull({a.lo + b.lo, a.hi + b.hi}, special);
    case Op::sub:
        return hull({a.lo - b.hi, a.hi - b.lo}, special);
    case Op::mul:
        return hull({a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi}, special);
    case Op::div:
    {
        if (b.lo <= 0 && b.hi >= 0)
        {
            return fixed(-k_inf, k_inf, true);
        }
        Span s = hull({a.lo / b.lo, a.lo / b.hi, a.hi / b.lo, a.hi / b.hi}, special);
        if (b.special)
        {
            s = either({s, fixed(0, 0, true)});
        }
        return s;
    }
    default:
        return std::nullopt;
    }
}

/// The span of a function's values; none for a function not worked out here.
std::optional<Span> call(std::string_view name, const Span* a)
{
    // Functions whose results stay small whatever their arguments; the bounds leave room for
    // the vector variants' few ulps.
    if (name == "log" || name == "log10" || name == "log2")
    {
        return fixed(-1100, 1100, true);
    }
    if (name == "sin" || name == "cos" || name == "tanh" || name == "atan" || name == "asin" ||
        name == "acos" || name == "atan2")
    {
        return fixed(-4, 4, true);
    }
    if (name == "isnan" || name == "isfinite")
    {
        return fixed(0, 1, false);
    }
    if (name == "sign")
    {
        return fixed(-1, 1, a[0].special);
    }
    if (name == "min" || name == "max" || name == "where")
    {
        return name == "where" ? either({a[1], a[2]}) : either({a[0], a[1]});
    }
    if (name == "clip")
    {
        return either({a[0], a[1], a[2]});
    }
    const Span& x = a[0];
    if (name == "abs")
    {
        const double far = std::max(std::fabs(x.lo), std::fabs(x.hi));
        const double near = x.lo <= 0 && x.hi >= 0 ? 0 : std::min(std::fabs(x.lo), std::fabs(x.hi));
        return x.finite ? fixed(near, far, x.special) : x;
    }
    if (name == "floor" || name == "ceil" || name == "trunc" || name == "round")
    {
        return x.finite ? fixed(std::floor(x.lo), std::ceil(x.hi), x.special) : x;
    }
    if (name == "sqrt")
    {
        if (!x.finite || x.hi < 0)
        {
            return Span{false, 0, 0, true};
        }
        return fixed(std::sqrt(std::max(x.lo, 0.0)), std::sqrt(x.hi), x.special || x.lo < 0);
    }
    if (name == "exp")
    {
        // exp(-inf) is 0; exp is within an ulp of the exact value.
        const double top = x.finite ? std::exp(x.hi) * (1 + 0x1p-40) : 0;
        return hull({0, top}, x.special);
    }
    return std::nullopt;
}

/// The least and greatest finite values of `n` values, and whether any is infinite or NaN.
template <class T>
Span scalar_span(const T* p, int64_t n)
{
    Span s{false, k_inf, -k_inf, false};
    for (int64_t i = 0; i < n; ++i)
    {
        const auto v = static_cast<double>(p[i]);
        if (std::isfinite(v))
        {
            s.lo = std::min(s.lo, v);
            s.hi = std::max(s.hi, v);
        }
        s.special = s.special || !std::isfinite(v);
    }
    s.finite = s.lo <= s.hi;
    return s;
}

/// scalar_span() of float32 values, 8 at a time where the processor has AVX2: this pass reads
/// every value of a statement's inputs.
__attribute__((target("default"))) Span float32_span(const float* p, int64_t n)
{
    return scalar_span(p, n);
}

__attribute__((target("avx2"))) Span float32_span(const float* p, int64_t n)
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 flt_max = _mm256_set1_ps(FLT_MAX);
    __m256 lo = flt_max;
    __m256 hi = _mm256_set1_ps(-FLT_MAX);
    __m256 special = _mm256_setzero_ps();
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 v = _mm256_loadu_ps(p + i);
        // Not finite: beyond FLT_MAX in magnitude, or NaN (unordered).
        const __m256 bad = _mm256_cmp_ps(_mm256_and_ps(v, magnitude), flt_max, _CMP_NLE_UQ);
        special = _mm256_or_ps(special, bad);
        lo = _mm256_min_ps(lo, _mm256_blendv_ps(v, flt_max, bad));
        hi = _mm256_max_ps(hi, _mm256_blendv_ps(v, _mm256_set1_ps(-FLT_MAX), bad));
    }
    alignas(32) float l[8];
    alignas(32) float h[8];
    _mm256_store_ps(l, lo);
    _mm256_store_ps(h, hi);
    Span s = scalar_span(p + i, n - i);
    s.special = s.special || _mm256_movemask_ps(special) != 0;
    for (int k = 0; k < 8; ++k)
    {
        if (l[k] <= h[k])
        {
            s = either({s, fixed(l[k], h[k], false)});
        }
    }
    return s;
}

__attribute__((target("avx512f"))) Span float32_span(const float* p, int64_t n)
{
    const __m512 flt_max = _mm512_set1_ps(FLT_MAX);
    const __m512 low = _mm512_set1_ps(-FLT_MAX);
    __m512 lo[2] = {flt_max, flt_max};
    __m512 hi[2] = {low, low};
    __mmask16 special = 0;
    int64_t i = 0;
    for (; i + 32 <= n; i += 32)
    {
        // Two kilobytes ahead: a single stream of reads runs about a tenth faster so.
        _mm_prefetch(reinterpret_cast<const char*>(p + i + 512), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(p + i + 512 + 16), _MM_HINT_T0);
        for (int k = 0; k < 2; ++k)
        {
            const __m512 v = _mm512_loadu_ps(p + i + 16 * k);
            // Finite: no more than FLT_MAX in magnitude (false for NaN).
            const __mmask16 ok = _mm512_cmp_ps_mask(_mm512_abs_ps(v), flt_max, _CMP_LE_OQ);
            special |= static_cast<__mmask16>(~ok);
            lo[k] = _mm512_mask_min_ps(lo[k], ok, lo[k], v);
            hi[k] = _mm512_mask_max_ps(hi[k], ok, hi[k], v);
        }
    }
    Span s = scalar_span(p + i, n - i);
    s.special = s.special || special != 0;
    alignas(64) float l[32];
    alignas(64) float h[32];
    for (int k = 0; k < 2; ++k)
    {
        _mm512_store_ps(l + 16 * k, lo[k]);
        _mm512_store_ps(h + 16 * k, hi[k]);
    }
    for (int k = 0; k < 32; ++k)
    {
        if (l[k] <= h[k])
        {
            s = either({s, fixed(l[k], h[k], false)});
        }
    }
    return s;
}

template <class T>
Span typed_span(const T* p, int64_t n)
{
    if constexpr (std::is_same_v<T, float>)
    {
        return float32_span(p, n);
    }
    else
    {
        return scalar_span(p, n);
    }
}

template <class T>
Span read_span(const NdArray& a, int nthreads)
{
    const T* p = a.values<const T>().data();
    const int64_t n = a.size();
    constexpr int64_t k_piece = 1 << 16;
    if (nthreads <= 1 || n <= k_piece)
    {
        // From the end back to the start: the pass over the statement that follows starts at
        // the start, whose values this leaves in the cache.
        Span s{false, k_inf, -k_inf, false};
        for (int64_t end = n; end > 0; end -= k_piece)
        {
            const int64_t begin = std::max<int64_t>(0, end - k_piece);
            s = either({s, typed_span(p + begin, end - begin)});
        }
        return s;
    }
    tbb::task_arena arena(nthreads);
    return arena.execute(
        [&]
        {
            return tbb::parallel_reduce(
                tbb::blocked_range<int64_t>(0, n, k_piece), Span{false, k_inf, -k_inf, false},
                [&](const tbb::blocked_range<int64_t>& r, Span s)
                {
                    return either({s, typed_span(p + r.begin(), r.end() - r.begin())});
                },
                [](const Span& x, const Span& y)
                {
                    return either({x, y});
                });
        });
}

} // namespace

Span value_span(double v)
{
    return std::isfinite(v) ? fixed(v, v, false) : Span{false, 0, 0, true};
}

Span type_span(DType dtype)
{
    switch (dtype)
    {
    case DType::float32:
        return fixed(-FLT_MAX, FLT_MAX, true);
    case DType::int32:
        return fixed(INT32_MIN, INT32_MAX, false);
    case DType::int64:
        return fixed(-0x1p63, 0x1p63, false);
    default:
        return fixed(-DBL_MAX, DBL_MAX, true);
    }
}

Span array_span(const NdArray& a, int nthreads)
{
    switch (a.dtype())
    {
    case DType::float32:
        return read_span<float>(a, nthreads);
    case DType::float64:
        return read_span<double>(a, nthreads);
    case DType::int32:
        return read_span<std::int32_t>(a, nthreads);
    case DType::int64:
        return read_span<int64_t>(a, nthreads);
    default:
        return type_span(a.dtype());
    }
}

std::optional<Span> statement_span(const Statement& st, const std::vector<Span>& names)
{
    std::vector<Span> stack;
    for (const Instr& in : st.code)
    {
        switch (in.op)
        {
        case Op::number:
            stack.push_back(value_span(in.number));
            break;
        case Op::name:
            stack.push_back(names[static_cast<std::size_t>(in.arg)]);
            break;
        case Op::neg:
            stack.back() = {stack.back().finite, -stack.back().hi, -stack.back().lo,
                            stack.back().special};
            break;
        case Op::not_:
            stack.back() = fixed(0, 1, false);
            break;
        case Op::call:
        {
            const Function& f = functions()[static_cast<std::size_t>(in.arg)];
            const std::size_t first = stack.size() - static_cast<std::size_t>(f.arity);
            const std::optional<Span> s = call(f.name, &stack[first]);
            if (!s)
            {
                return std::nullopt;
            }
            stack.resize(first);
            stack.push_back(*s);
            break;
        }
        case Op::add:
        case Op::sub:
        case Op::mul:
        case Op::div:
        case Op::mod:
        case Op::pow:
        {
            const std::optional<Span> s = arithmetic(in.op, stack[stack.size() - 2], stack.back());
            if (!s)
            {
                return std::nullopt;
            }
            stack.pop_back();
            stack.back() = *s;
            break;
        }
        default: // comparisons and logic: 1 or 0
            stack.pop_back();
            stack.back() = fixed(0, 1, false);
        }
    }
    return stack.back();
}

bool fits_float32(const Span& s)
{
    // A span bounded by an overflow or a NaN fails the comparisons.
    return !s.finite || (s.lo >= -static_cast<double>(FLT_MAX) && s.hi <= FLT_MAX);
}

} // namespace tavik::utils::propcalc::detail
