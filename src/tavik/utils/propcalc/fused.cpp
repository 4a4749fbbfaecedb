// Statements of numbers, float32 and float64 arrays, + - * / and unary minus, run 128 values at
// a time from the inputs to the target: the values in between stay in the first-level cache, a
// float32 input is widened where an operation reads it, and the inputs are read ahead of use, so
// that the inputs and the target stream through memory once, where the operator-at-a-time
// machine's longer blocks take turns between reading, working and writing. A statement of one
// input and numbers (f * 2 + 1) keeps 32 values in vector registers through all its operations.
// Each operation is the machine's own float64 operation (this file is built without contracting
// a multiply and an add into one), so the values are bitwise the machine's.
#include "tavik/utils/propcalc/propcalc_p.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace tavik::utils::propcalc::detail
{

namespace
{

using std::int64_t;

// Values per step: 1 KiB of float64 per value on the stack, which stays in the first-level cache;
// longer steps let the reads wait on memory between them, shorter ones cost more in dispatch.
constexpr int64_t k_lane = 128;

// Lanes that the inputs are read ahead of their use (and the target made ready for writing).
constexpr int64_t k_ahead = 8;

/// Asks for the cache lines that the lane k_ahead lanes after the one at `p` reads.
template <class T>
[[gnu::always_inline]] inline void prefetch(const T* p, bool write = false)
{
    const char* from = reinterpret_cast<const char*>(p + k_ahead * k_lane);
    for (std::size_t k = 0; k < k_lane * sizeof(T); k += 64)
    {
        __builtin_prefetch(from + k, write ? 1 : 0, 3);
    }
}

/// An operand: float64 values (`p`), float32 values widened as they are read (`q`), or one value.
struct Value
{
    const double* p = nullptr;
    const float* q = nullptr;
    double s = 0;
    bool scalar = false;
};

/// Calls `body` with a reader of `v`'s i-th value as float64.
template <class Body>
[[gnu::always_inline]] inline void with_reader(Value v, Body body)
{
    if (v.scalar)
    {
        body(
            [s = v.s](int64_t)
            {
                return s;
            });
    }
    else if (v.q != nullptr)
    {
        body(
            [q = v.q](int64_t i)
            {
                return static_cast<double>(q[i]);
            });
    }
    else
    {
        body(
            [p = v.p](int64_t i)
            {
                return p[i];
            });
    }
}

/// `out[i] = f(a[i], b[i])` in loops of N values where N is known (a whole lane), else of
/// `count`.
template <int64_t N, class F>
[[gnu::always_inline]] inline Value combine(Value a, Value b, double* out, int64_t count, F f)
{
    if (a.scalar && b.scalar)
    {
        return {nullptr, nullptr, f(a.s, b.s), true};
    }
    const int64_t n = N > 0 ? N : count;
    with_reader(a,
                [&](auto x)
                {
                    with_reader(b,
                                [&](auto y)
                                {
                                    for (int64_t i = 0; i < n; ++i)
                                    {
                                        out[i] = f(x(i), y(i));
                                    }
                                });
                });
    return {out, nullptr, 0, false};
}

template <int64_t N>
[[gnu::always_inline]] inline Value arithmetic(Op op, Value a, Value b, double* out, int64_t n)
{
    switch (op)
    {
    case Op::add:
        return combine<N>(a, b, out, n,
                          [](double x, double y)
                          {
                              return x + y;
                          });
    case Op::sub:
        return combine<N>(a, b, out, n,
                          [](double x, double y)
                          {
                              return x - y;
                          });
    case Op::mul:
        return combine<N>(a, b, out, n,
                          [](double x, double y)
                          {
                              return x * y;
                          });
    default: // Op::div
        return combine<N>(a, b, out, n,
                          [](double x, double y)
                          {
                              return x / y;
                          });
    }
}

/// Evaluates `st` over N elements from `at` (`count` where N is 0, at most k_lane); the result
/// may be one of the inputs or a number. A float32 input is widened where an operation reads it,
/// not copied first.
template <int64_t N>
[[gnu::always_inline]] inline Value lane(const Statement& st, const FusedInput* inputs, int64_t at,
                                         int64_t count, double* scratch, Value* stack)
{
    std::size_t d = 0;
    for (const Instr& in : st.code)
    {
        double* const slot = scratch + static_cast<std::ptrdiff_t>(d) * k_lane;
        switch (in.op)
        {
        case Op::number:
            stack[d++] = {nullptr, nullptr, in.number, true};
            break;
        case Op::name:
        {
            const FusedInput& x = inputs[in.arg];
            if (x.f32 != nullptr)
            {
                prefetch(x.f32 + at);
                stack[d++] = {nullptr, x.f32 + at, 0, false};
            }
            else if (x.f64 != nullptr)
            {
                prefetch(x.f64 + at);
                stack[d++] = {x.f64 + at, nullptr, 0, false};
            }
            else
            {
                stack[d++] = {nullptr, nullptr, x.value, true};
            }
            break;
        }
        case Op::neg:
            stack[d - 1] =
                combine<N>(stack[d - 1], Value{nullptr, nullptr, 0, true}, slot - k_lane, count,
                           [](double x, double)
                           {
                               return -x;
                           });
            break;
        default:
            stack[d - 2] =
                arithmetic<N>(in.op, stack[d - 2], stack[d - 1], slot - 2 * k_lane, count);
            --d;
        }
    }
    return stack[0];
}

/// One operation of a chain: `x op s`, `s op x` where `left`, or -x.
struct Step
{
    Op op = Op::neg;
    double s = 0;
    bool left = false;
};

bool is_arithmetic(Op op)
{
    return op == Op::add || op == Op::sub || op == Op::mul || op == Op::div;
}

/// Reads `st` as one input followed by operations with numbers (f * 2 + 1, 1 - 2 * f, -f / 3):
/// the input's index, or -1 for a statement of another form.
int as_chain(const Statement& st, std::vector<Step>& steps)
{
    const std::vector<Instr>& c = st.code;
    std::size_t i = 0;
    int input = -1;
    if (c.size() >= 3 && c[0].op == Op::number && c[1].op == Op::name && is_arithmetic(c[2].op))
    {
        input = c[1].arg;
        steps.push_back({c[2].op, c[0].number, true});
        i = 3;
    }
    else if (!c.empty() && c[0].op == Op::name)
    {
        input = c[0].arg;
        i = 1;
    }
    while (input >= 0 && i < c.size())
    {
        if (c[i].op == Op::neg)
        {
            steps.push_back({Op::neg, 0, false});
            ++i;
        }
        else if (i + 1 < c.size() && c[i].op == Op::number && is_arithmetic(c[i + 1].op))
        {
            steps.push_back({c[i + 1].op, c[i].number, false});
            i += 2;
        }
        else
        {
            input = -1;
        }
    }
    return input;
}

// Eight float64 values, and eight float32 ones: whole vector registers where the processor has
// AVX-512, two where it has AVX2.
using Doubles = double __attribute__((vector_size(64)));
using Floats = float __attribute__((vector_size(32)));

/// Applies `s` to each value of `v`.
template <class V>
[[gnu::always_inline]] inline V apply_step(const Step& s, V v)
{
    const double k = s.s;
    switch (s.op)
    {
    case Op::add:
        return v + k;
    case Op::sub:
        return s.left ? k - v : v - k;
    case Op::mul:
        return v * k;
    case Op::div:
        return s.left ? k / v : v / k;
    default: // Op::neg
        return -v;
    }
}

/// Eight values of `x` from `at` as float64.
[[gnu::always_inline]] inline Doubles load8(const float* x)
{
    Floats f;
    std::memcpy(&f, x, sizeof f);
    return __builtin_convertvector(f, Doubles);
}

[[gnu::always_inline]] inline Doubles load8(const double* x)
{
    Doubles d;
    std::memcpy(&d, x, sizeof d);
    return d;
}

/// A chain over `n` values of `x` into `out`, 32 values in registers through every operation at
/// a time.
template <class Src>
[[gnu::always_inline]] inline void chain_lane(const Src* x, const std::vector<Step>& steps,
                                              double* out, int64_t n)
{
    prefetch(x);
    constexpr int k_group = 4;
    int64_t i = 0;
    for (; i + 8 * k_group <= n; i += 8 * k_group)
    {
        Doubles v[k_group];
        for (int g = 0; g < k_group; ++g)
        {
            v[g] = load8(x + i + 8 * g);
        }
        for (const Step& s : steps)
        {
            for (int g = 0; g < k_group; ++g)
            {
                v[g] = apply_step(s, v[g]);
            }
        }
        std::memcpy(out + i, v, sizeof v);
    }
    for (; i < n; ++i)
    {
        double v = static_cast<double>(x[i]);
        for (const Step& s : steps)
        {
            v = apply_step(s, v);
        }
        out[i] = v;
    }
}

} // namespace

bool fusable(const Statement& st)
{
    for (const Instr& in : st.code)
    {
        switch (in.op)
        {
        case Op::number:
        case Op::name:
        case Op::neg:
        case Op::add:
        case Op::sub:
        case Op::mul:
        case Op::div:
            break;
        default:
            return false;
        }
    }
    return !st.code.empty();
}

std::size_t fused_scratch_size(int depth)
{
    return static_cast<std::size_t>(depth + 1) * static_cast<std::size_t>(k_lane);
}

__attribute__((target_clones("avx512f", "avx2", "default"))) int64_t
run_fused(const Statement& st, const FusedInput* inputs, int64_t begin, int64_t end,
          FusedTarget target, double* scratch, double& bad_value)
{
    std::vector<Value> stack(static_cast<std::size_t>(st.depth + 1));
    std::array<float, k_lane> rounded;
    std::vector<Step> steps;
    const int chain = as_chain(st, steps);
    const FusedInput* const only = chain >= 0 ? &inputs[chain] : nullptr;
    for (int64_t at = begin; at < end; at += k_lane)
    {
        const int64_t n = std::min(k_lane, end - at);
        Value r;
        if (only != nullptr && only->f32 != nullptr)
        {
            chain_lane(only->f32 + at, steps, scratch, n);
            r = {scratch, nullptr, 0, false};
        }
        else if (only != nullptr && only->f64 != nullptr)
        {
            chain_lane(only->f64 + at, steps, scratch, n);
            r = {scratch, nullptr, 0, false};
        }
        else
        {
            r = n == k_lane ? lane<k_lane>(st, inputs, at, n, scratch, stack.data())
                            : lane<0>(st, inputs, at, n, scratch, stack.data());
        }
        if (r.scalar || r.q != nullptr)
        {
            r = combine<0>(r, Value{nullptr, nullptr, 0, true}, scratch, n,
                           [](double x, double)
                           {
                               return x;
                           });
            if (r.scalar)
            {
                std::fill(scratch, scratch + n, r.s);
                r = {scratch, nullptr, 0, false};
            }
        }
        const double* const p = r.p;
        if (target.check32)
        {
            // The rounding with its check, into the target or, for a check alone, a lane's room.
            float* const to = target.f32 != nullptr ? target.f32 + at : rounded.data();
            if (target.f32 != nullptr)
            {
                prefetch(to, true);
            }
            const int64_t bad = narrow_values(p, to, n);
            if (bad >= 0)
            {
                bad_value = p[bad];
                return at + bad;
            }
        }
        else if (target.f64 != nullptr)
        {
            std::copy(p, p + n, target.f64 + at);
        }
    }
    return -1;
}

} // namespace tavik::utils::propcalc::detail
