#include "tavik/utils/propcalc.h"

#include "tavik/core/error.h"
#include "tavik/core/memlimit.h"
#include "tavik/core/numtext.h"
#include "tavik/utils/propcalc/propcalc_p.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace tavik::utils::propcalc
{

using namespace detail;

namespace
{

using std::int64_t;

// Elements per evaluation block: small enough that a statement's intermediate values stay in
// the first-level cache, large enough that each operator runs as one vectorised loop.
constexpr int64_t k_block = 1024;

/// What a name stands for: a single value, or an array (a property's own storage, or an array
/// of the script's: float64, or int64 for a value of integer arithmetic). A value of the
/// script's own whose values no later statement reads is not held: `array` is then empty, and
/// the shape and kind remain for checking the statements that name it.
struct Slot
{
    bool scalar = false;
    /// Whole numbers: a single value that integer arithmetic made (`ivalue` holds it exactly),
    /// or an int32 or int64 array.
    bool integer = false;
    double value = 0;
    int64_t ivalue = 0;
    NdArray array;
    Shape shape;
};

bool integer_dtype(DType t)
{
    return t == DType::int32 || t == DType::int64;
}

template <class T>
struct Operand
{
    const T* p = nullptr;
    T s = 0;
    bool scalar = false;
};

/// A statement with its names resolved and its shape known (none: a single value).
struct Bound
{
    const Statement* st = nullptr;
    std::vector<Slot> slots;
    std::optional<Shape> shape;
    int64_t n = 1;
    /// Every value is a whole number and every operation keeps it one: the statement can run
    /// in int64 arithmetic, exactly.
    bool integer = false;
};

/// Where a block's evaluation failed: the element (within the block) and why.
struct BlockFailure
{
    int64_t element = -1;
    std::string what;
    int pos = 0;
    bool zero_division = false;
};

// The loops over a block run in the widest vector instructions the processor has (chosen when the
// library is loaded). Each does one operation per element, which rounds the same in every width,
// so no value depends on the processor.
#define TAVIK_BLOCK_LOOP __attribute__((target_clones("avx512f", "avx2", "default")))

template <class F>
TAVIK_BLOCK_LOOP auto unary(Operand<double> a, double* out, int64_t n, F f)
{
    if (a.scalar)
    {
        return Operand<double>{nullptr, f(a.s), true};
    }
    for (int64_t i = 0; i < n; ++i)
    {
        out[i] = f(a.p[i]);
    }
    return Operand<double>{out, 0, false};
}

template <class T, class F>
TAVIK_BLOCK_LOOP Operand<T> binary(Operand<T> a, Operand<T> b, T* out, int64_t n, F f)
{
    if (a.scalar && b.scalar)
    {
        return {nullptr, f(a.s, b.s), true};
    }
    if (a.scalar)
    {
        const T s = a.s;
        const T* q = b.p;
        for (int64_t i = 0; i < n; ++i)
        {
            out[i] = f(s, q[i]);
        }
    }
    else if (b.scalar)
    {
        const T s = b.s;
        const T* p = a.p;
        for (int64_t i = 0; i < n; ++i)
        {
            out[i] = f(p[i], s);
        }
    }
    else
    {
        const T* p = a.p;
        const T* q = b.p;
        for (int64_t i = 0; i < n; ++i)
        {
            out[i] = f(p[i], q[i]);
        }
    }
    return {out, 0, false};
}

double py_mod(double a, double b)
{
    double r = std::fmod(a, b);
    if (r != 0 && ((r < 0) != (b < 0)))
    {
        r += b;
    }
    return r;
}

template <class T, class U>
TAVIK_BLOCK_LOOP void load(const NdArray& a, int64_t begin, int64_t len, U* out)
{
    const T* src = a.values<const T>().data() + begin;
    for (int64_t i = 0; i < len; ++i)
    {
        out[i] = static_cast<U>(src[i]);
    }
}

/// Runs a statement's program over one block of elements, in float64 (T = double) or, for a
/// statement of integer arithmetic, in int64 with every overflow caught. One per thread.
template <class T>
class Machine
{
public:
    explicit Machine(int depth)
        : buf_(static_cast<std::size_t>(std::max(depth, 1)) * k_block)
        , stack_(static_cast<std::size_t>(std::max(depth, 1)))
    {
    }

    /// The block's values; `failure()` says whether an element failed (integer arithmetic
    /// only), in which case the values are not to be used. With `dest`, the last operation
    /// writes its values there rather than into a buffer of its own (each operation reads an
    /// element before it writes that element, so `dest` may be an input too).
    Operand<T> run(const Bound& b, int64_t begin, int64_t n, T* dest = nullptr)
    {
        failure_ = {};
        std::size_t d = 0;
        const Instr* last = &b.st->code.back();
        for (const Instr& in : b.st->code)
        {
            T* const slot = buf_.data() + static_cast<std::ptrdiff_t>(d) * k_block;
            auto out = [&](std::ptrdiff_t back)
            {
                return dest != nullptr && &in == last ? dest : slot - back * k_block;
            };
            switch (in.op)
            {
            case Op::number:
                stack_[d++] = {nullptr, number(in), true};
                break;
            case Op::name:
                stack_[d++] = name(b.slots[static_cast<std::size_t>(in.arg)], begin, n, slot);
                break;
            case Op::neg:
            case Op::not_:
                stack_[d - 1] = negate(in, stack_[d - 1], out(1), n);
                break;
            case Op::call:
            {
                const auto arity = functions()[static_cast<std::size_t>(in.arg)].arity;
                d = call(in, d, n, out(arity));
                break;
            }
            default:
                stack_[d - 2] = apply(in, stack_[d - 2], stack_[d - 1], out(2), n);
                --d;
            }
            if (failure_.element >= 0)
            {
                return {};
            }
        }
        return stack_[0];
    }

    const BlockFailure& failure() const noexcept
    {
        return failure_;
    }

private:
    static constexpr bool k_int = std::is_same_v<T, int64_t>;

    static T number(const Instr& in)
    {
        if constexpr (k_int)
        {
            return in.inumber;
        }
        else
        {
            return in.number;
        }
    }

    static Operand<T> name(const Slot& s, int64_t begin, int64_t n, T* out)
    {
        if (s.scalar)
        {
            if constexpr (k_int)
            {
                return {nullptr, s.ivalue, true};
            }
            else
            {
                return {nullptr, s.value, true};
            }
        }
        switch (s.array.dtype())
        {
        case DType::float64:
            if constexpr (k_int)
            {
                break; // an integer statement reads no float array
            }
            else
            {
                return {s.array.values<const double>().data() + begin, 0, false};
            }
        case DType::float32:
            if constexpr (!k_int)
            {
                load<float>(s.array, begin, n, out);
            }
            break;
        case DType::int32:
            load<std::int32_t>(s.array, begin, n, out);
            break;
        case DType::int64:
            if constexpr (k_int)
            {
                return {s.array.values<const int64_t>().data() + begin, 0, false};
            }
            else
            {
                load<int64_t>(s.array, begin, n, out);
            }
            break;
        case DType::text:
            break; // refused when the statement was bound
        }
        return {out, 0, false};
    }

    /// Marks the first element of `n` for which `bad(i)` holds as failed.
    template <class Bad>
    void fail_first(int64_t n, const Instr& in, const char* what, bool zero_division, Bad bad)
    {
        for (int64_t i = 0; i < n; ++i)
        {
            if (bad(i))
            {
                failure_ = {i, what, in.pos, zero_division};
                return;
            }
        }
    }

    /// Integer results with their overflow: `f(x, y, out)` returns true when `out` overflowed.
    template <class F>
    Operand<T> checked(const Instr& in, Operand<T> a, Operand<T> b, T* out, int64_t n, F f)
    {
        bool any = false;
        auto wrap = [&](T x, T y)
        {
            T r = 0;
            any |= f(x, y, r);
            return r;
        };
        const Operand<T> r = binary(a, b, out, n, wrap);
        if (any)
        {
            fail_first(n, in, "integer overflow", false,
                       [&](int64_t i)
                       {
                           T ignored = 0;
                           return f(a.scalar ? a.s : a.p[i], b.scalar ? b.s : b.p[i], ignored);
                       });
        }
        return r;
    }

    Operand<T> negate(const Instr& in, Operand<T> a, T* out, int64_t n)
    {
        if (in.op == Op::not_)
        {
            return binary(a, Operand<T>{nullptr, 0, true}, out, n,
                          [](T x, T)
                          {
                              return x == 0 ? T(1) : T(0);
                          });
        }
        if constexpr (k_int)
        {
            return checked(in, Operand<T>{nullptr, 0, true}, a, out, n,
                           [](T zero, T x, T& r)
                           {
                               return __builtin_sub_overflow(zero, x, &r);
                           });
        }
        else
        {
            return unary(a, out, n,
                         [](double x)
                         {
                             return -x;
                         });
        }
    }

    Operand<T> apply(const Instr& in, Operand<T> a, Operand<T> b, T* out, int64_t n)
    {
        auto as_t = [](bool c)
        {
            return c ? T(1) : T(0);
        };
        switch (in.op)
        {
        case Op::add:
            if constexpr (k_int)
            {
                return checked(in, a, b, out, n,
                               [](T x, T y, T& r)
                               {
                                   return __builtin_add_overflow(x, y, &r);
                               });
            }
            return binary(a, b, out, n,
                          [](T x, T y)
                          {
                              return x + y;
                          });
        case Op::sub:
            if constexpr (k_int)
            {
                return checked(in, a, b, out, n,
                               [](T x, T y, T& r)
                               {
                                   return __builtin_sub_overflow(x, y, &r);
                               });
            }
            return binary(a, b, out, n,
                          [](T x, T y)
                          {
                              return x - y;
                          });
        case Op::mul:
            if constexpr (k_int)
            {
                return checked(in, a, b, out, n,
                               [](T x, T y, T& r)
                               {
                                   return __builtin_mul_overflow(x, y, &r);
                               });
            }
            return binary(a, b, out, n,
                          [](T x, T y)
                          {
                              return x * y;
                          });
        case Op::div:
            if constexpr (!k_int)
            {
                return binary(a, b, out, n,
                              [](double x, double y)
                              {
                                  return x / y;
                              });
            }
            break; // never in an integer statement
        case Op::mod:
            if constexpr (k_int)
            {
                return int_mod(in, a, b, out, n);
            }
            else
            {
                return binary(a, b, out, n, py_mod);
            }
        case Op::pow:
            if constexpr (!k_int)
            {
                return binary(a, b, out, n,
                              [](double x, double y)
                              {
                                  return std::pow(x, y);
                              });
            }
            break; // never in an integer statement
        case Op::lt:
            return binary(a, b, out, n,
                          [&](T x, T y)
                          {
                              return as_t(x < y);
                          });
        case Op::le:
            return binary(a, b, out, n,
                          [&](T x, T y)
                          {
                              return as_t(x <= y);
                          });
        case Op::gt:
            return binary(a, b, out, n,
                          [&](T x, T y)
                          {
                              return as_t(x > y);
                          });
        case Op::ge:
            return binary(a, b, out, n,
                          [&](T x, T y)
                          {
                              return as_t(x >= y);
                          });
        case Op::eq:
            return binary(a, b, out, n,
                          [&](T x, T y)
                          {
                              return as_t(x == y);
                          });
        case Op::ne:
            return binary(a, b, out, n,
                          [&](T x, T y)
                          {
                              return as_t(x != y);
                          });
        case Op::and_:
            return binary(a, b, out, n,
                          [&](T x, T y)
                          {
                              return as_t(x != 0 && y != 0);
                          });
        default: // Op::or_
            return binary(a, b, out, n,
                          [&](T x, T y)
                          {
                              return as_t(x != 0 || y != 0);
                          });
        }
        return {};
    }

    /// The remainder with the divisor's sign, as numpy gives it; a zero divisor fails.
    Operand<T> int_mod(const Instr& in, Operand<T> a, Operand<T> b, T* out, int64_t n)
    {
        bool zero = false;
        const Operand<T> r = binary(a, b, out, n,
                                    [&](T x, T y)
                                    {
                                        if (y == 0)
                                        {
                                            zero = true;
                                            return T(0);
                                        }
                                        // -2^63 % -1 is undefined in C++; its remainder is 0.
                                        T m = y == -1 ? 0 : x % y;
                                        if (m != 0 && ((m < 0) != (y < 0)))
                                        {
                                            m += y;
                                        }
                                        return m;
                                    });
        if (zero)
        {
            fail_first(n, in, "integer modulo by zero", true,
                       [&](int64_t i)
                       {
                           return (b.scalar ? b.s : b.p[i]) == 0;
                       });
        }
        return r;
    }

    std::size_t call(const Instr& in, std::size_t d, int64_t n, T* out)
    {
        const Function& f = functions()[static_cast<std::size_t>(in.arg)];
        const std::size_t first = d - static_cast<std::size_t>(f.arity);
        const Operand<T>* a = &stack_[first];
        if constexpr (k_int)
        {
            stack_[first] = int_call(in, f, a, out, n);
            return first + 1;
        }
        else
        {
            const bool all_scalar = std::all_of(a, a + f.arity,
                                                [](const Operand<T>& o)
                                                {
                                                    return o.scalar;
                                                });
            if (f.arity == 1 && !all_scalar)
            {
                if (const VectorFn vf = vector_function(f.name))
                {
                    vf(a[0].p, out, n);
                    stack_[first] = {out, 0, false};
                    return first + 1;
                }
            }
            auto at = [](const Operand<T>& o, int64_t i)
            {
                return o.scalar ? o.s : o.p[i];
            };
            const int64_t count = all_scalar ? 1 : n;
            for (int64_t i = 0; i < count; ++i)
            {
                out[i] = f.arity == 1   ? f.f1(at(a[0], i))
                         : f.arity == 2 ? f.f2(at(a[0], i), at(a[1], i))
                                        : f.f3(at(a[0], i), at(a[1], i), at(a[2], i));
            }
            stack_[first] =
                all_scalar ? Operand<T>{nullptr, out[0], true} : Operand<T>{out, 0, false};
            return first + 1;
        }
    }

    Operand<T> int_call(const Instr& in, const Function& f, const Operand<T>* a, T* out, int64_t n)
    {
        const auto lo = [](T x, T y)
        {
            return std::min(x, y);
        };
        const auto hi = [](T x, T y)
        {
            return std::max(x, y);
        };
        switch (f.int_fn)
        {
        case IntFn::abs:
            return checked(in, a[0], Operand<T>{nullptr, 0, true}, out, n,
                           [](T x, T, T& r)
                           {
                               return x < 0 ? __builtin_sub_overflow(T(0), x, &r) : (r = x, false);
                           });
        case IntFn::sign:
            return binary(a[0], Operand<T>{nullptr, 0, true}, out, n,
                          [](T x, T)
                          {
                              return T(x > 0) - T(x < 0);
                          });
        case IntFn::min:
            return binary(a[0], a[1], out, n, lo);
        case IntFn::max:
            return binary(a[0], a[1], out, n, hi);
        case IntFn::clip:
        {
            const Operand<T> m = binary(a[0], a[1], out, n, hi);
            return binary(m, a[2], out, n, lo);
        }
        case IntFn::where:
        {
            if (a[0].scalar)
            {
                return a[0].s != 0 ? copy_out(a[1], out, n) : copy_out(a[2], out, n);
            }
            for (int64_t i = 0; i < n; ++i)
            {
                out[i] = a[0].p[i] != 0 ? (a[1].scalar ? a[1].s : a[1].p[i])
                                        : (a[2].scalar ? a[2].s : a[2].p[i]);
            }
            return {out, 0, false};
        }
        default: // identity: floor, ceil, trunc and round of a whole number
            return a[0];
        }
    }

    static Operand<T> copy_out(Operand<T> a, T* out, int64_t n)
    {
        if (a.scalar)
        {
            return a;
        }
        std::copy(a.p, a.p + n, out);
        return {out, 0, false};
    }

    std::vector<T> buf_;
    std::vector<Operand<T>> stack_;
    BlockFailure failure_;
};

/// Runs `body(begin, end, machine)` over the blocks of [0, n), in parallel when asked.
template <class M, class Body>
void for_blocks(int64_t n, int depth, int nthreads, const Body& body)
{
    const int64_t blocks = (n + k_block - 1) / k_block;
    auto run_range = [&](int64_t first, int64_t last)
    {
        M m(depth);
        for (int64_t b = first; b < last; ++b)
        {
            const int64_t begin = b * k_block;
            body(begin, std::min(n, begin + k_block), m);
        }
    };
    if (nthreads <= 1 || blocks < 2)
    {
        run_range(0, blocks);
        return;
    }
    tbb::task_arena arena(nthreads);
    arena.execute(
        [&]
        {
            tbb::parallel_for(tbb::blocked_range<int64_t>(0, blocks, 16),
                              [&](const tbb::blocked_range<int64_t>& r)
                              {
                                  run_range(r.begin(), r.end());
                              });
        });
}

/// The first failing element of a run over blocks, whichever thread found it; blocks after it
/// need not run.
class FirstFailure
{
public:
    void record(int64_t element, std::string message, bool zero_division)
    {
        const std::lock_guard lock(mutex_);
        if (element < first_.load())
        {
            first_.store(element);
            message_ = std::move(message);
            zero_division_ = zero_division;
        }
    }
    bool before(int64_t element) const noexcept
    {
        return first_.load(std::memory_order_relaxed) < element;
    }
    void raise() const
    {
        if (first_.load() == std::numeric_limits<int64_t>::max())
        {
            return;
        }
        if (zero_division_)
        {
            throw ZeroDivisionError(message_);
        }
        throw ValueError(message_);
    }

private:
    std::atomic<int64_t> first_{std::numeric_limits<int64_t>::max()};
    std::mutex mutex_;
    std::string message_;
    bool zero_division_ = false;
};

std::string failure_text(const BlockFailure& f, int64_t element)
{
    return "property calculator: " + f.what + " at element " + std::to_string(element) +
           " at position " + std::to_string(f.pos);
}

/// Resolves the names of `st` (properties first, then the script's own values), works out the
/// shape of its right-hand side and whether it is integer arithmetic.
Bound bind_statement(const Statement& st, PropMap& prop, std::string_view key,
                     const std::map<std::string, Slot>& locals)
{
    Bound b;
    b.st = &st;
    b.integer = true;
    for (const NameRef& name : st.names)
    {
        if (const auto it = prop.find(name.text); it != prop.end())
        {
            Slot s;
            s.array = it->second.array(key);
            if (s.array.dtype() == DType::text)
            {
                throw TypeError("property calculator: property '" + name.text +
                                "' holds text, at position " + std::to_string(name.pos));
            }
            s.integer = integer_dtype(s.array.dtype());
            s.shape = s.array.shape();
            b.integer = b.integer && s.integer;
            b.slots.push_back(std::move(s));
        }
        else if (const auto local = locals.find(name.text); local != locals.end())
        {
            b.integer = b.integer && local->second.integer;
            b.slots.push_back(local->second);
        }
        else
        {
            fail_at("unknown name '" + name.text + "'", name.pos);
        }
    }
    std::vector<std::optional<Shape>> stack;
    auto merge = [&](std::size_t from, int pos)
    {
        std::optional<Shape> out;
        for (std::size_t i = from; i < stack.size(); ++i)
        {
            if (stack[i] && out && *stack[i] != *out)
            {
                fail_at("arrays of shapes " + shape_text(*out) + " and " + shape_text(*stack[i]) +
                            " do not fit",
                        pos);
            }
            if (stack[i])
            {
                out = stack[i];
            }
        }
        stack.resize(from);
        stack.push_back(out);
    };
    for (const Instr& in : st.code)
    {
        switch (in.op)
        {
        case Op::number:
            b.integer = b.integer && in.integer;
            stack.emplace_back();
            break;
        case Op::name:
        {
            const Slot& s = b.slots[static_cast<std::size_t>(in.arg)];
            stack.push_back(s.scalar ? std::nullopt : std::optional<Shape>(s.shape));
            break;
        }
        case Op::neg:
        case Op::not_:
            break;
        case Op::call:
        {
            const Function& f = functions()[static_cast<std::size_t>(in.arg)];
            b.integer = b.integer && f.int_fn != IntFn::none;
            merge(stack.size() - static_cast<std::size_t>(f.arity), in.pos);
            break;
        }
        default:
            b.integer = b.integer && in.op != Op::div && in.op != Op::pow;
            merge(stack.size() - 2, in.pos);
        }
    }
    b.shape = stack.front();
    b.n = 1;
    if (b.shape)
    {
        for (const int64_t extent : *b.shape)
        {
            b.n = checked_mul(b.n, extent);
        }
    }
    return b;
}

bool fits(DType dtype, double v)
{
    switch (dtype)
    {
    case DType::int32:
        return v > -2147483649.0 && v < 2147483648.0; // false for NaN
    case DType::int64:
        return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
    case DType::float32:
        return !std::isfinite(v) || std::fabs(v) <= static_cast<double>(FLT_MAX);
    default:
        return true;
    }
}

bool fits(DType dtype, int64_t v)
{
    return dtype != DType::int32 || (v >= INT32_MIN && v <= INT32_MAX);
}

std::string value_text(double v)
{
    return format_double(v);
}
std::string value_text(int64_t v)
{
    return std::to_string(v);
}

/// Whether every one of `n` float64 values fits `dtype` (float64 or an integer type; narrow()
/// checks float32 as it converts), as fits() says: two values at a time (SSE2, which every
/// x86-64 processor has), since this pass runs over every value assigned.
bool all_fit(DType dtype, const double* in, int64_t n)
{
    if (dtype == DType::float64 || dtype == DType::float32)
    {
        return true;
    }
    const __m128d lo = _mm_set1_pd(dtype == DType::int32 ? -2147483649.0 : -9223372036854775808.0);
    const __m128d hi = _mm_set1_pd(dtype == DType::int32 ? 2147483648.0 : 9223372036854775808.0);
    __m128d bad = _mm_setzero_pd();
    int64_t i = 0;
    for (; i + 2 <= n; i += 2)
    {
        const __m128d v = _mm_loadu_pd(in + i);
        // NaN fails both comparisons, and so does not fit.
        const __m128d low_ok = dtype == DType::int32 ? _mm_cmpgt_pd(v, lo) : _mm_cmpge_pd(v, lo);
        bad = _mm_or_pd(bad, _mm_andnot_pd(_mm_and_pd(low_ok, _mm_cmplt_pd(v, hi)),
                                           _mm_castsi128_pd(_mm_set1_epi32(-1))));
    }
    bool ok = _mm_movemask_pd(bad) == 0;
    for (; i < n; ++i)
    {
        ok = ok && fits(dtype, in[i]);
    }
    return ok;
}

bool all_fit(DType dtype, const int64_t* in, int64_t n)
{
    int64_t bad = 0;
    for (int64_t i = 0; i < n; ++i)
    {
        bad += static_cast<int64_t>(!fits(dtype, in[i]));
    }
    return bad == 0;
}

/// The end of narrow(): values from `from` on one at a time, then the first of all `n` that
/// does not fit (-1: none; `ok`: none before `from`).
int64_t narrow_rest(const double* in, float* out, int64_t from, int64_t n, bool ok)
{
    for (int64_t i = from; i < n; ++i)
    {
        const bool fit = fits(DType::float32, in[i]);
        ok = ok && fit;
        out[i] = fit ? static_cast<float>(in[i]) : 0.0F;
    }
    for (int64_t i = 0; i < n && !ok; ++i)
    {
        if (!fits(DType::float32, in[i]))
        {
            return i;
        }
    }
    return -1;
}

/// Rounds `n` float64 values to float32 in one pass; returns the first that does not fit (a
/// finite value beyond float32's range; -1: all fit). One that does not fit is written as 0,
/// never converted. In the widest vector instructions the processor has, AVX-512 or AVX2 (one
/// value at a time without): the rounding is the same in every width.
__attribute__((target("default"))) int64_t narrow(const double* in, float* out, int64_t n)
{
    return narrow_rest(in, out, 0, n, true);
}

__attribute__((target("avx2"))) int64_t narrow(const double* in, float* out, int64_t n)
{
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d flt_max = _mm256_set1_pd(static_cast<double>(FLT_MAX));
    const __m256d dbl_max = _mm256_set1_pd(DBL_MAX);
    __m256d beyond = _mm256_setzero_pd();
    int64_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d v = _mm256_loadu_pd(in + i);
        const __m256d a = _mm256_andnot_pd(sign, v);
        const __m256d bad = _mm256_and_pd(_mm256_cmp_pd(a, flt_max, _CMP_GT_OQ),
                                          _mm256_cmp_pd(a, dbl_max, _CMP_LE_OQ));
        beyond = _mm256_or_pd(beyond, bad);
        _mm_storeu_ps(out + i, _mm256_cvtpd_ps(_mm256_andnot_pd(bad, v)));
    }
    const bool ok = _mm256_movemask_pd(beyond) == 0;
    return narrow_rest(in, out, i, n, ok);
}

__attribute__((target("avx512f"))) int64_t narrow(const double* in, float* out, int64_t n)
{
    const __m512d flt_max = _mm512_set1_pd(static_cast<double>(FLT_MAX));
    const __m512d dbl_max = _mm512_set1_pd(DBL_MAX);
    __mmask8 beyond = 0;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m512d v = _mm512_loadu_pd(in + i);
        const __m512d a = _mm512_castsi512_pd(
            _mm512_and_epi64(_mm512_castpd_si512(v), _mm512_set1_epi64(INT64_MAX)));
        const __mmask8 bad =
            _mm512_cmp_pd_mask(a, flt_max, _CMP_GT_OQ) & _mm512_cmp_pd_mask(a, dbl_max, _CMP_LE_OQ);
        beyond |= bad;
        _mm256_storeu_ps(out + i, _mm512_mask_cvtpd_ps(_mm256_setzero_ps(), ~bad, v));
    }
    const bool ok = beyond == 0;
    return narrow_rest(in, out, i, n, ok);
}

} // namespace

std::int64_t detail::narrow_values(const double* in, float* out, std::int64_t n)
{
    return narrow(in, out, n);
}

namespace
{

/// Converts `n` values into `out`; returns the first that does not fit `Out` (-1: all fit, and
/// all are written). When one does not fit, the values of `out` are undefined.
template <class Out, class T>
int64_t put(const T* in, Out* out, int64_t n)
{
    if constexpr (std::is_same_v<Out, float> && std::is_same_v<T, double>)
    {
        return narrow(in, out, n);
    }
    constexpr DType kind = dtype_of<Out>();
    if (!all_fit(kind, in, n))
    {
        for (int64_t i = 0; i < n; ++i)
        {
            if (!fits(kind, in[i]))
            {
                return i;
            }
        }
    }
    if (static_cast<const void*>(in) != static_cast<const void*>(out))
    {
        for (int64_t i = 0; i < n; ++i)
        {
            out[i] = static_cast<Out>(in[i]);
        }
    }
    return -1;
}

std::string not_fit_text(const std::string& value, int64_t element, DType dtype,
                         const std::string& target, int target_pos)
{
    return "property calculator: value " + value + " at element " + std::to_string(element) +
           " does not fit the " + dtype_name(dtype) + " property '" + target + "' at position " +
           std::to_string(target_pos);
}

/// A thread's scratch space for run_fused().
struct FusedScratch
{
    explicit FusedScratch(int depth)
        : values(fused_scratch_size(depth))
    {
    }
    std::vector<double> values;
};

/// evaluate_into() of a fusable statement over float32 and float64 values into a float32 or
/// float64 array, with the same values and failures; false (nothing done) when `b` is not one.
bool evaluate_fused(const Bound& b, NdArray& out, const std::string& target, int target_pos,
                    int nthreads, bool check_only)
{
    const DType dtype = out.dtype();
    if ((dtype != DType::float32 && dtype != DType::float64) || !fusable(*b.st))
    {
        return false;
    }
    std::vector<FusedInput> inputs;
    for (const Slot& s : b.slots)
    {
        if (s.scalar)
        {
            inputs.push_back({nullptr, nullptr, s.value});
        }
        else if (s.array.dtype() == DType::float32)
        {
            inputs.push_back({s.array.values<const float>().data(), nullptr, 0});
        }
        else if (s.array.dtype() == DType::float64)
        {
            inputs.push_back({nullptr, s.array.values<const double>().data(), 0});
        }
        else
        {
            return false;
        }
    }
    FusedTarget to;
    to.check32 = dtype == DType::float32;
    if (!check_only)
    {
        if (dtype == DType::float32)
        {
            to.f32 = out.values<float>().data();
        }
        else
        {
            to.f64 = out.values<double>().data();
        }
    }
    FirstFailure failure;
    auto block = [&](int64_t begin, int64_t end, FusedScratch& scratch)
    {
        if (failure.before(begin))
        {
            return;
        }
        double value = 0;
        const int64_t at =
            run_fused(*b.st, inputs.data(), begin, end, to, scratch.values.data(), value);
        if (at >= 0)
        {
            failure.record(at, not_fit_text(value_text(value), at, dtype, target, target_pos),
                           false);
        }
    };
    for_blocks<FusedScratch>(b.n, b.st->depth, nthreads, block);
    failure.raise();
    return true;
}

/// Evaluates `b` into `out` (its shape; any numeric type) with machine type T. Values that do
/// not fit `out`'s type, integer overflow and an integer modulo by zero throw, naming the first
/// element that fails; the elements of `out` are then undefined. `target` names the property
/// for the message. With `check_only`, `out` is not written: the run only finds whether the
/// statement fails (the same evaluation then writes the same values).
template <class T>
void evaluate_into(const Bound& b, NdArray& out, const std::string& target, int target_pos,
                   int nthreads, bool check_only = false)
{
    if constexpr (std::is_same_v<T, double>)
    {
        if (evaluate_fused(b, out, target, target_pos, nthreads, check_only))
        {
            return;
        }
    }
    const DType dtype = out.dtype();
    // Values of the machine's own type go straight into `out`.
    T* const direct = dtype == dtype_of<T>() && !check_only ? out.values<T>().data() : nullptr;
    FirstFailure failure;
    auto block = [&](int64_t begin, int64_t end, Machine<T>& m)
    {
        if (failure.before(begin))
        {
            return;
        }
        const int64_t len = end - begin;
        Operand<T> r = m.run(b, begin, len, direct == nullptr ? nullptr : direct + begin);
        if (m.failure().element >= 0)
        {
            const int64_t at = begin + m.failure().element;
            failure.record(at, failure_text(m.failure(), at), m.failure().zero_division);
            return;
        }
        std::vector<T> broadcast;
        if (r.scalar)
        {
            broadcast.assign(static_cast<std::size_t>(len), r.s);
            r.p = broadcast.data();
        }
        alignas(64) std::array<std::byte, k_block * sizeof(double)> scratch;
        const auto write = [&]<class Out>(Out* dst)
        {
            Out* to = check_only ? reinterpret_cast<Out*>(scratch.data()) : dst + begin;
            const int64_t bad = put(r.p, to, len);
            if (bad >= 0)
            {
                failure.record(
                    begin + bad,
                    not_fit_text(value_text(r.p[bad]), begin + bad, dtype, target, target_pos),
                    false);
            }
        };
        switch (dtype)
        {
        case DType::float64:
            write(out.values<double>().data());
            break;
        case DType::float32:
            write(out.values<float>().data());
            break;
        case DType::int32:
            write(out.values<std::int32_t>().data());
            break;
        case DType::int64:
            write(out.values<int64_t>().data());
            break;
        case DType::text:
            break;
        }
    };
    for_blocks<Machine<T>>(b.n, b.st->depth, nthreads, block);
    failure.raise();
}

/// The value of a statement without a shape, as a slot.
Slot single_value(const Bound& b)
{
    Slot s;
    s.scalar = true;
    if (b.integer)
    {
        NdArray one = NdArray::uninitialized(DType::int64, {1});
        evaluate_into<int64_t>(b, one, "", 0, 1);
        s.integer = true;
        s.ivalue = one.values<const int64_t>()[0];
        s.value = static_cast<double>(s.ivalue);
    }
    else
    {
        Machine<double> m(b.st->depth);
        s.value = m.run(b, 0, 1).s;
    }
    return s;
}

/// A statement that runs in integer arithmetic for a target of type `dtype` (an integer
/// property or a value of the script's own).
bool runs_integer(const Bound& b, DType dtype)
{
    return b.integer && integer_dtype(dtype);
}

/// Whether no value of `b` can be a finite value beyond float32's range: from its inputs' types
/// alone where that settles it, else from the values its arrays hold (one read of each).
bool stays_in_float32(const Bound& b, int nthreads)
{
    std::vector<Span> names;
    for (const Slot& s : b.slots)
    {
        names.push_back(s.scalar ? value_span(s.value) : type_span(s.array.dtype()));
    }
    std::optional<Span> span = statement_span(*b.st, names);
    if (!span || fits_float32(*span))
    {
        return span.has_value();
    }
    for (std::size_t i = 0; i < b.slots.size(); ++i)
    {
        const Slot& s = b.slots[i];
        if (s.scalar)
        {
            continue;
        }
        // A name written twice is read once.
        const auto same =
            std::find_if(b.slots.begin(), b.slots.begin() + static_cast<std::ptrdiff_t>(i),
                         [&](const Slot& t)
                         {
                             return !t.scalar && t.array.data() == s.array.data();
                         });
        names[i] = same == b.slots.begin() + static_cast<std::ptrdiff_t>(i)
                       ? array_span(s.array, nthreads)
                       : names[static_cast<std::size_t>(same - b.slots.begin())];
    }
    span = statement_span(*b.st, names);
    return fits_float32(*span);
}

/// Builds the new values of `entry`'s array under `key` from `b` and puts them in the entry:
/// in a new array, so that whoever holds the old one (a worker writing an export, the viewer)
/// keeps every old value. The old storage is written in place only when nothing else shares it
/// and no value can fail (float64).
void assign_property(const Bound& b, PropEntry& entry, std::string_view key, int nthreads,
                     int64_t in_place_bytes)
{
    const NameRef& target = *b.st->target;
    const NdArray& current = entry.array(key);
    const DType dtype = current.dtype();
    if (dtype == DType::text)
    {
        throw TypeError("property calculator: property '" + target.text +
                        "' holds text, at position " + std::to_string(target.pos));
    }
    if (b.shape && *b.shape != current.shape())
    {
        fail_at("the value of shape " + shape_text(*b.shape) + " does not fit property '" +
                    target.text + "' of shape " + shape_text(current.shape()),
                target.pos);
    }
    // A statement without a shape gives one value for every element: worked out once, then
    // spread.
    const std::optional<Slot> single =
        b.shape ? std::nullopt : std::optional<Slot>(single_value(b));
    // The statement's own references to the target (A = A * 2) are no other user. A float64
    // array that nobody else holds is written in place: no value can fail half-way. For a type
    // whose values can fail (float32, integers), the new values go into a new array, which costs
    // less than the two passes writing in place takes (a first to find that every value fits,
    // so that a failing statement still writes nothing); only an array too large to have twice
    // (beyond `in_place_bytes`, by default a quarter of the machine's memory) that nobody else
    // holds takes the two passes.
    const auto own = std::count_if(b.slots.begin(), b.slots.end(),
                                   [&](const Slot& s)
                                   {
                                       return !s.scalar && s.array.data() == current.data();
                                   });
    const bool unshared = current.storage_users() == 1 + own;
    const std::string what = "property calculator: new values of '" + target.text + "'";
    const int64_t bytes = array_bytes({current.size()}, current.itemsize(), what);
    Statement one;
    Bound spread;
    if (single)
    {
        one.code.push_back({Op::number, 0, single->value, 0, single->integer, single->ivalue});
        one.depth = 1;
        spread.st = &one;
        spread.shape = current.shape();
        spread.n = current.size();
        spread.integer = single->integer;
    }
    const Bound& whole = single ? spread : b;
    // A float32 array that nobody else holds is written in place, as a float64 one is, when no
    // value of the statement can fall beyond float32's range, so that nothing can fail half-way:
    // writing over present pages costs a fraction of a new array's fresh ones.
    const bool proven = unshared && dtype == DType::float32 && stays_in_float32(whole, nthreads);
    const bool in_place = unshared && (dtype == DType::float64 || bytes > in_place_bytes || proven);
    NdArray out = current;
    if (!in_place)
    {
        check_fits_memory(bytes, what);
        out = NdArray::uninitialized_for_parallel_fill(dtype, current.shape());
    }
    const bool check_first = in_place && dtype != DType::float64 && !proven;
    for (const bool check : {true, false})
    {
        if (check && !check_first)
        {
            continue;
        }
        if (runs_integer(whole, dtype))
        {
            evaluate_into<int64_t>(whole, out, target.text, target.pos, nthreads, check);
        }
        else
        {
            // Each block reads its inputs before it writes, so a statement that reads its own
            // target in place ("A = A * 2") is safe.
            evaluate_into<double>(whole, out, target.text, target.pos, nthreads, check);
        }
    }
    if (in_place)
    {
        touch_stamps(entry.arrayLMT, entry.arrayLST, true);
    }
    else
    {
        entry.set_array(key, std::move(out));
    }
}

/// The value of a statement for a name of the script's own; with `make` false, only its shape
/// and kind (no later statement reads its values).
Slot local_value(const Bound& b, int nthreads, bool make)
{
    if (!make)
    {
        Slot s;
        s.scalar = !b.shape;
        s.integer = b.integer;
        s.shape = b.shape.value_or(Shape{});
        return s;
    }
    if (!b.shape)
    {
        return single_value(b);
    }
    Slot s;
    s.integer = b.integer;
    s.shape = *b.shape;
    s.array = NdArray::uninitialized_for_parallel_fill(b.integer ? DType::int64 : DType::float64,
                                                       *b.shape);
    if (b.integer)
    {
        evaluate_into<int64_t>(b, s.array, b.st->target->text, b.st->target->pos, nthreads);
    }
    else
    {
        evaluate_into<double>(b, s.array, b.st->target->text, b.st->target->pos, nthreads);
    }
    return s;
}

/// Which statements make their values, and which of the script's own values each statement
/// reads for the last time.
struct Plan
{
    /// Statement i is evaluated: it assigns a property, or a value of the script's own that a
    /// later evaluated statement reads. The others are checked, as a bare expression is.
    std::vector<bool> makes;
    /// The names of the script's own values that statement i reads for the last time: they
    /// are let go once it has run.
    std::vector<std::vector<std::string>> last_reads;
};

/// Works back from the last statement: a value of the script's own is needed from where it is
/// made to the last evaluated statement that reads it before the name is assigned again.
Plan plan_statements(const std::vector<Statement>& statements, const PropMap& prop)
{
    Plan plan;
    plan.makes.assign(statements.size(), false);
    plan.last_reads.resize(statements.size());
    std::set<std::string> needed;
    for (std::size_t i = statements.size(); i-- > 0;)
    {
        const Statement& st = statements[i];
        if (!st.target)
        {
            continue;
        }
        const bool makes = prop.contains(st.target->text) || needed.erase(st.target->text) > 0;
        plan.makes[i] = makes;
        for (const NameRef& name : st.names)
        {
            if (makes && !prop.contains(name.text) && needed.insert(name.text).second)
            {
                plan.last_reads[i].push_back(name.text);
            }
        }
    }
    return plan;
}

} // namespace

std::vector<std::string> function_names()
{
    std::vector<std::string> out;
    for (const Function& f : functions())
    {
        std::string args = f.arity == 1 ? "x" : f.arity == 2 ? "x, y" : "x, y, z";
        out.push_back(std::string(f.name) + "(" + args + ")");
    }
    return out;
}

std::vector<std::string> run(PropMap& prop, std::string_view array_key, std::string_view script,
                             int nthreads, const Limits& limits)
{
    if (nthreads < 1)
    {
        throw ValueError("Invalid number of threads.");
    }
    const std::vector<Statement> statements = parse(script, limits);
    const int64_t value_limit =
        limits.max_value_bytes < 0 ? memory_byte_limit() / 2 : limits.max_value_bytes;
    const int64_t in_place_bytes =
        limits.in_place_bytes < 0 ? memory_byte_limit() / 2 : limits.in_place_bytes;
    const Plan plan = plan_statements(statements, prop);
    // The script's own values: those a later statement reads are held, and bounded together
    // before anything is allocated.
    std::map<std::string, Slot> locals;
    int64_t held_bytes = 0;
    auto let_go = [&](Slot& s)
    {
        held_bytes -= s.array.nbytes();
        s.array = NdArray();
    };
    std::vector<std::string> script_values;
    for (std::size_t i = 0; i < statements.size(); ++i)
    {
        const Statement& st = statements[i];
        const Bound b = bind_statement(st, prop, array_key, locals);
        if (!st.target)
        {
            continue;
        }
        if (prop.contains(st.target->text))
        {
            assign_property(b, prop[st.target->text], array_key, nthreads, in_place_bytes);
        }
        else
        {
            const bool make = plan.makes[i] && b.shape;
            const int64_t bytes =
                make ? array_bytes({b.n}, 8, "property calculator: value '" + st.target->text + "'")
                     : 0;
            // A statement that reads the name it assigns holds the old value while it makes
            // the new.
            if (held_bytes + bytes > value_limit)
            {
                fail_at("the script's own values would take " + std::to_string(held_bytes + bytes) +
                            " bytes with '" + st.target->text + "', more than the limit of " +
                            std::to_string(value_limit) + " bytes",
                        st.target->pos);
            }
            Slot value = local_value(b, nthreads, plan.makes[i]);
            if (const auto old = locals.find(st.target->text); old != locals.end())
            {
                let_go(old->second);
            }
            held_bytes += value.array.nbytes();
            locals[st.target->text] = std::move(value);
            if (std::find(script_values.begin(), script_values.end(), st.target->text) ==
                script_values.end())
            {
                script_values.push_back(st.target->text);
            }
        }
        for (const std::string& name : plan.last_reads[i])
        {
            if (name != st.target->text)
            {
                let_go(locals.at(name));
            }
        }
    }
    return script_values;
}

} // namespace tavik::utils::propcalc
