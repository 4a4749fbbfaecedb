/*
 * Runs the statements of a property script over arrays of up to 1024 float64 values at a time.
 * Each statement is bound first: its names become slots and a dry pass over its postfix code finds
 * the shape of the result, so that unknown names, text properties and clashing shapes fail before
 * anything is evaluated. A stack machine then runs the same code block by block, on several
 * threads when asked, and the result goes into a property or into a value that later statements
 * can read. Statements run strictly in order, since each may read what earlier ones assigned.
 */
#include "tavik/utils/propcalc.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/utils/propcalc_p.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace tavik::utils::propcalc
{

using namespace detail;

namespace
{

// Elements per evaluation block: small enough that a statement's intermediate values stay in
// the first-level cache, large enough that each operator runs as one vectorised loop.
constexpr std::int64_t k_block = 1024;

/// What a name stands for: a single value, or an array (a property's own storage, or a
/// float64 array of the script's).
struct Slot
{
    // Selects which of the other two fields counts: `value` when true, `array` when false.
    bool scalar = false;
    double value = 0;
    NdArray array;
};

// One entry of the machine's stack: a number that stands for every element of the block, or a
// pointer to the block's values. The pointer leads either into the machine's own buffer or
// straight into a slot's array, so nothing may be written through it.
struct Operand
{
    // Already moved to the block's first element, so it is indexed from 0; null when `scalar` is
    // set.
    const double* p = nullptr;
    double s = 0;
    bool scalar = false;
};

/// A statement with its names resolved and its shape known (none: a single value).
struct Bound
{
    // Not owned: the statement must outlive the binding.
    const Statement* st = nullptr;
    // In the order of `st->names`; the argument of a name instruction is an index into it.
    std::vector<Slot> slots;
    std::optional<Shape> shape;
    // Product of the extents: 1 for a single value, 0 for an array with an empty dimension.
    std::int64_t n = 1;
};

// Widens `len` elements from `begin` to float64, the one type the operators work on.
template <class T>
void load(const NdArray& a, std::int64_t begin, std::int64_t len, double* out)
{
    const T* src = a.values<const T>().data() + begin;
    for (std::int64_t i = 0; i < len; ++i)
    {
        out[i] = static_cast<double>(src[i]);
    }
}

// Applies `f` to one operand. A number stays a number, so constant parts of an expression cost one
// call per block and not one per element. `out` may be the operand's own buffer, as element i is
// read before it is written.
template <class F>
Operand unary(Operand a, double* out, std::int64_t n, F f)
{
    if (a.scalar)
    {
        return {nullptr, f(a.s), true};
    }
    for (std::int64_t i = 0; i < n; ++i)
    {
        out[i] = f(a.p[i]);
    }
    return {out, 0, false};
}

// Applies `f` to two operands, a number being paired with every element of the other side. The
// three loops keep the scalar test outside, which leaves each body simple enough to vectorise.
// `out` may be the buffer of either operand, since element i of both is read before element i is
// written.
template <class F>
Operand binary(Operand a, Operand b, double* out, std::int64_t n, F f)
{
    if (a.scalar && b.scalar)
    {
        return {nullptr, f(a.s, b.s), true};
    }
    if (a.scalar)
    {
        const double s = a.s;
        const double* q = b.p;
        for (std::int64_t i = 0; i < n; ++i)
        {
            out[i] = f(s, q[i]);
        }
    }
    else if (b.scalar)
    {
        const double s = b.s;
        const double* p = a.p;
        for (std::int64_t i = 0; i < n; ++i)
        {
            out[i] = f(p[i], s);
        }
    }
    else
    {
        const double* p = a.p;
        const double* q = b.p;
        for (std::int64_t i = 0; i < n; ++i)
        {
            out[i] = f(p[i], q[i]);
        }
    }
    return {out, 0, false};
}

// Remainder with the sign of the divisor, as in Python, where fmod takes the sign of the dividend:
// for -7 and 3 fmod gives -1, the signs differ, and -1 + 3 = 2; for 7 and -3 it gives 1, then 1 -
// 3 = -2. A divisor of 0 gives NaN.
double py_mod(double a, double b)
{
    double r = std::fmod(a, b);
    if (r != 0 && ((r < 0) != (b < 0)))
    {
        r += b;
    }
    return r;
}

/// Runs a statement's program over one block of elements. One per thread.
class Machine
{
public:
    // `depth` must be at least the largest number of operands the statement has on the stack at
    // once, as `run` does not check it. Each stack position gets a buffer of one block.
    explicit Machine(int depth)
        : buf_(static_cast<std::size_t>(std::max(depth, 1)) * k_block)
        , stack_(static_cast<std::size_t>(std::max(depth, 1)))
    {
    }

    // Evaluates elements [begin, begin + n), with n at most k_block. For `a * 2 + b` the stack
    // holds a and 2, the product goes into buffer 0, b takes position 1, and the sum goes into
    // buffer 0 again. The result may point into the buffers, so it holds only until the next `run`
    // on this machine, or into an input array.
    Operand run(const Bound& b, std::int64_t begin, std::int64_t n)
    {
        std::size_t d = 0;
        for (const Instr& in : b.st->code)
        {
            // Buffer of the next free position. With a full stack this is the end of `buf_`, which
            // is harmless because the operators step back from it to the buffer of their first
            // operand.
            double* out = buf_.data() + static_cast<std::ptrdiff_t>(d) * k_block;
            switch (in.op)
            {
            case Op::number:
                stack_[d++] = {nullptr, in.number, true};
                break;
            case Op::name:
                stack_[d++] = name(b.slots[static_cast<std::size_t>(in.arg)], begin, n, out);
                break;
            case Op::neg:
                stack_[d - 1] = unary(stack_[d - 1], out - k_block, n,
                                      [](double x)
                                      {
                                          return -x;
                                      });
                break;
            // NaN counts as true, because it does not equal 0: its negation is 0.
            case Op::not_:
                stack_[d - 1] = unary(stack_[d - 1], out - k_block, n,
                                      [](double x)
                                      {
                                          return x == 0 ? 1.0 : 0.0;
                                      });
                break;
            case Op::call:
                d = call(in.arg, d, n);
                break;
            default:
                // All remaining operators take two operands. The result replaces the left one, in
                // that one's buffer, and the right one is dropped.
                stack_[d - 2] = apply(in.op, stack_[d - 2], stack_[d - 1], out - 2 * k_block, n);
                --d;
            }
        }
        return stack_[0];
    }

private:
    static Operand name(const Slot& s, std::int64_t begin, std::int64_t n, double* out)
    {
        if (s.scalar)
        {
            return {nullptr, s.value, true};
        }
        switch (s.array.dtype())
        {
        // No copy: the operand is the array's own storage. A statement that is just a name
        // therefore returns a pointer into that array, which `assign_property` has to allow for.
        case DType::float64:
            return {s.array.values<const double>().data() + begin, 0, false};
        case DType::float32:
            load<float>(s.array, begin, n, out);
            break;
        case DType::int32:
            load<std::int32_t>(s.array, begin, n, out);
            break;
        case DType::int64:
            load<std::int64_t>(s.array, begin, n, out);
            break;
        case DType::text:
            break; // refused when the statement was bound
        }
        return {out, 0, false};
    }

    static Operand apply(Op op, Operand a, Operand b, double* out, std::int64_t n)
    {
        switch (op)
        {
        case Op::add:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x + y;
                          });
        case Op::sub:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x - y;
                          });
        case Op::mul:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x * y;
                          });
        // Floating-point division: a divisor of 0 gives an infinity or NaN and no error here. An
        // integer target refuses such a value later, in `check_fit`.
        case Op::div:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x / y;
                          });
        case Op::mod:
            return binary(a, b, out, n, py_mod);
        case Op::pow:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return std::pow(x, y);
                          });
        // Comparisons give 1 or 0. With a NaN on either side they all give 0, except `!=`, which
        // gives 1.
        case Op::lt:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x < y ? 1.0 : 0.0;
                          });
        case Op::le:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x <= y ? 1.0 : 0.0;
                          });
        case Op::gt:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x > y ? 1.0 : 0.0;
                          });
        case Op::ge:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x >= y ? 1.0 : 0.0;
                          });
        case Op::eq:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x == y ? 1.0 : 0.0;
                          });
        case Op::ne:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x != y ? 1.0 : 0.0;
                          });
        // Both sides are already evaluated when this runs, so there is no short circuit; it only
        // combines their truth values.
        case Op::and_:
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x != 0 && y != 0 ? 1.0 : 0.0;
                          });
        default: // Op::or_
            return binary(a, b, out, n,
                          [](double x, double y)
                          {
                              return x != 0 || y != 0 ? 1.0 : 0.0;
                          });
        }
    }

    // Calls a function on the top `arity` operands and returns the new stack size. With d = 3 and
    // two arguments, `first` is 1: the result takes position 1 and the size becomes 2.
    std::size_t call(int index, std::size_t d, std::int64_t n)
    {
        const Function& f = functions()[static_cast<std::size_t>(index)];
        const std::size_t first = d - static_cast<std::size_t>(f.arity);
        double* out = buf_.data() + static_cast<std::ptrdiff_t>(first) * k_block;
        const Operand* a = &stack_[first];
        auto at = [](const Operand& o, std::int64_t i)
        {
            return o.scalar ? o.s : o.p[i];
        };
        const bool all_scalar = std::all_of(a, a + f.arity,
                                            [](const Operand& o)
                                            {
                                                return o.scalar;
                                            });
        // With numbers alone one call is enough, and the result stays a number, as the shape
        // worked out in `bind_statement` expects.
        const std::int64_t count = all_scalar ? 1 : n;
        for (std::int64_t i = 0; i < count; ++i)
        {
            // `out` is the buffer of the first argument, so all arguments at i must be read before
            // the result at i is stored; later elements are still untouched.
            out[i] = f.arity == 1   ? f.f1(at(a[0], i))
                     : f.arity == 2 ? f.f2(at(a[0], i), at(a[1], i))
                                    : f.f3(at(a[0], i), at(a[1], i), at(a[2], i));
        }
        stack_[first] = all_scalar ? Operand{nullptr, out[0], true} : Operand{out, 0, false};
        return first + 1;
    }

    // One block of k_block values per stack position; position k writes only to the part that
    // starts at k * k_block.
    std::vector<double> buf_;
    // Only the entries below the current size in `run` have a meaning; the rest are left over from
    // earlier steps or blocks.
    std::vector<Operand> stack_;
};

/// Runs `body(begin, end, machine)` over the blocks of [0, n), in parallel when asked.
void for_blocks(std::int64_t n, int depth, int nthreads,
                const std::function<void(std::int64_t, std::int64_t, Machine&)>& body)
{
    // Rounds up, so that a short last block is counted: 2500 elements give 3 blocks, the last one
    // being [2048, 2500). No elements give no blocks, and `body` is not called.
    const std::int64_t blocks = (n + k_block - 1) / k_block;
    auto run_range = [&](std::int64_t first, std::int64_t last)
    {
        // One machine serves a whole range of blocks, so its buffers are allocated once per range
        // and are not shared between threads.
        Machine m(depth);
        for (std::int64_t b = first; b < last; ++b)
        {
            const std::int64_t begin = b * k_block;
            body(begin, std::min(n, begin + k_block), m);
        }
    };
    if (nthreads <= 1 || blocks < 2)
    {
        run_range(0, blocks);
        return;
    }
    // The arena caps the threads at `nthreads`. `body` is called concurrently for separate blocks,
    // so it may write only to its own elements.
    tbb::task_arena arena(nthreads);
    arena.execute(
        [&]
        {
            // A grain of 16 blocks stops the ranges from being split so finely that setting up
            // machines outweighs the work.
            tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, blocks, 16),
                              [&](const tbb::blocked_range<std::int64_t>& r)
                              {
                                  run_range(r.begin(), r.end());
                              });
        });
}

/// Resolves the names of `st` (properties first, then the script's own values) and works out
/// the shape of its right-hand side.
Bound bind_statement(const Statement& st, PropMap& prop, std::string_view key,
                     const std::map<std::string, Slot>& locals)
{
    Bound b;
    b.st = &st;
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
            b.slots.push_back(std::move(s));
        }
        else if (const auto local = locals.find(name.text); local != locals.end())
        {
            b.slots.push_back(local->second);
        }
        else
        {
            fail_at("unknown name '" + name.text + "'", name.pos);
        }
    }
    // The code is run on shapes alone, with the same pushes and pops as in `Machine::run`; an
    // empty entry is a single value.
    std::vector<std::optional<Shape>> stack;
    // Replaces the entries from `from` up by the one shape they share. Single values fit any
    // shape, but two arrays must match exactly: (10) with a number gives (10), while (10) with (1)
    // is refused, as dimensions are not stretched.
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
            stack.emplace_back();
            break;
        case Op::name:
        {
            const Slot& s = b.slots[static_cast<std::size_t>(in.arg)];
            stack.push_back(s.scalar ? std::nullopt : std::optional<Shape>(s.array.shape()));
            break;
        }
        case Op::neg:
        case Op::not_:
            break;
        case Op::call:
            merge(stack.size() -
                      static_cast<std::size_t>(functions()[static_cast<std::size_t>(in.arg)].arity),
                  in.pos);
            break;
        default:
            merge(stack.size() - 2, in.pos);
        }
    }
    b.shape = stack.front();
    b.n = 1;
    if (b.shape)
    {
        for (const std::int64_t extent : *b.shape)
        {
            b.n *= extent;
        }
    }
    return b;
}

// For statements without a shape only: every operand is then a number, so the result is in `s` and
// a block of one element is enough.
double single_value(const Bound& b)
{
    Machine m(b.st->depth);
    return m.run(b, 0, 1).s;
}

/// The whole right-hand side as float64 values, in row-major order.
std::vector<double> evaluate_all(const Bound& b, int nthreads)
{
    std::vector<double> out(static_cast<std::size_t>(b.n));
    // Needs a statement with a shape. At least one operand is then an array, so the result is one
    // too and `r.p` is set. Blocks cover separate parts of `out`, so the threads need no lock.
    for_blocks(b.n, b.st->depth, nthreads,
               [&](std::int64_t begin, std::int64_t end, Machine& m)
               {
                   const Operand r = m.run(b, begin, end - begin);
                   std::copy(r.p, r.p + (end - begin), out.data() + begin);
               });
    return out;
}

// Whether `v` can be stored as `dtype`. Integers are truncated toward zero, so int32 takes
// anything strictly between -2147483649 and 2147483648: -2147483648.5 becomes -2147483648. For
// int64 the lower bound is itself a float64 and is allowed, while the upper one is 2^63, one past
// the largest int64. NaN fails both tests; float32 keeps NaN and infinities.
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

// Runs over all values before any is stored, so a misfit leaves the property as it was. The error
// names the first misfit by its row-major index, counted from 0.
void check_fit(const std::vector<double>& values, DType dtype, const NameRef& target)
{
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        if (!fits(dtype, values[i]))
        {
            fail_at("value " + format_double(values[i]) + " at element " + std::to_string(i) +
                        " does not fit the " + dtype_name(dtype) + " property '" + target.text +
                        "'",
                    target.pos);
        }
    }
}

// Converts and writes the values: integers drop the fraction (2.9 gives 2, -2.9 gives -2).
// Converting a value outside an integer type's range is undefined in C++, so `check_fit` has to
// come first. The machine that `for_blocks` hands over is not used, hence the depth of 1.
template <class T>
void store(NdArray& array, const std::vector<double>& values, int nthreads)
{
    T* out = array.values<T>().data();
    for_blocks(static_cast<std::int64_t>(values.size()), 1, nthreads,
               [&](std::int64_t begin, std::int64_t end, Machine&)
               {
                   for (std::int64_t i = begin; i < end; ++i)
                   {
                       out[i] = static_cast<T>(values[static_cast<std::size_t>(i)]);
                   }
               });
}

void store_any(NdArray& array, const std::vector<double>& values, int nthreads)
{
    switch (array.dtype())
    {
    case DType::float64:
        store<double>(array, values, nthreads);
        break;
    case DType::float32:
        store<float>(array, values, nthreads);
        break;
    case DType::int32:
        store<std::int32_t>(array, values, nthreads);
        break;
    case DType::int64:
        store<std::int64_t>(array, values, nthreads);
        break;
    case DType::text:
        break;
    }
}

// Evaluates a bound statement into an existing property, which keeps its shape and element type.
// All checks come before the first write, and the change stamps come last, so a statement that is
// refused leaves both values and stamps alone.
void assign_property(const Bound& b, PropEntry& entry, std::string_view key, int nthreads)
{
    const NameRef& target = *b.st->target;
    NdArray array = entry.array(key); // shares the property's storage
    if (array.dtype() == DType::text)
    {
        throw TypeError("property calculator: property '" + target.text +
                        "' holds text, at position " + std::to_string(target.pos));
    }
    if (b.shape && *b.shape != array.shape())
    {
        fail_at("the value of shape " + shape_text(*b.shape) + " does not fit property '" +
                    target.text + "' of shape " + shape_text(array.shape()),
                target.pos);
    }
    // A single value fills the whole array. It is evaluated and checked once, so a misfit is
    // reported at element 0 whatever the size.
    if (!b.shape)
    {
        const std::vector<double> one(1, single_value(b));
        check_fit(one, array.dtype(), target);
        store_any(array, std::vector<double>(static_cast<std::size_t>(array.size()), one[0]),
                  nthreads);
    }
    else if (array.dtype() == DType::float64)
    {
        // Every value fits float64 and evaluation cannot fail half-way, so the blocks go
        // straight into the array. Each block reads its inputs before it writes, so a statement
        // that reads its own target ("A = A * 2") is safe.
        double* out = array.values<double>().data();
        for_blocks(b.n, b.st->depth, nthreads,
                   [&](std::int64_t begin, std::int64_t end, Machine& m)
                   {
                       const Operand r = m.run(b, begin, end - begin);
                       // The two are equal for a statement like `A = A`, where the result is the
                       // target's own storage; std::copy does not allow a destination inside its
                       // source range.
                       if (r.p != out + begin)
                       {
                           std::copy(r.p, r.p + (end - begin), out + begin);
                       }
                   });
    }
    else
    {
        // Other element types go through a full float64 copy, because a misfit in a late block
        // must be found before an early one is written.
        const std::vector<double> values = evaluate_all(b, nthreads);
        check_fit(values, array.dtype(), target);
        store_any(array, values, nthreads);
    }
    touch_stamps(entry.arrayLMT, entry.arrayLST, true);
}

// Makes a value of the script's own: a number when the statement has no shape, else a float64
// array, which later statements read in place without widening.
Slot local_value(const Bound& b, int nthreads)
{
    Slot s;
    if (!b.shape)
    {
        s.scalar = true;
        s.value = single_value(b);
        return s;
    }
    const std::vector<double> values = evaluate_all(b, nthreads);
    s.array = NdArray::from_values(values, *b.shape);
    return s;
}

} // namespace

// The argument names follow from the arity alone: x, then y, then z.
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

void run(PropMap& prop, std::string_view array_key, std::string_view script, int nthreads,
         const Limits& limits)
{
    if (nthreads < 1)
    {
        throw ValueError("Invalid number of threads.");
    }
    // The whole text is parsed before anything runs, so a syntax error changes no property. Errors
    // found later, in binding or storing, leave the effects of the earlier statements in place.
    const std::vector<Statement> statements = parse(script, limits);
    std::map<std::string, Slot> locals;
    for (const Statement& st : statements)
    {
        // Binding comes before the target is looked at, so `x = x + 1` reads the old x and fails
        // if there is none yet. It is also the whole check that a bare expression gets, which is
        // never evaluated.
        const Bound b = bind_statement(st, prop, array_key, locals);
        if (!st.target)
        {
            continue;
        }
        // The same precedence as in `bind_statement`: a property wins, so a value of the script's
        // own can never hide one.
        if (prop.contains(st.target->text))
        {
            assign_property(b, prop[st.target->text], array_key, nthreads);
        }
        else
        {
            locals[st.target->text] = local_value(b, nthreads);
        }
    }
}

} // namespace tavik::utils::propcalc
