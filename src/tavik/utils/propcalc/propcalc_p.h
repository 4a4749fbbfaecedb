// Private to the property calculator: tokens, the compiled form of a statement and the parser.
#pragma once

#include "tavik/utils/propcalc.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::utils::propcalc::detail
{

/// One step of a statement's stack program.
enum class Op : std::uint8_t
{
    number,
    name,
    neg,
    not_,
    add,
    sub,
    mul,
    div,
    mod,
    pow,
    lt,
    le,
    gt,
    ge,
    eq,
    ne,
    and_,
    or_,
    call,
};

struct Instr
{
    Op op = Op::number;
    /// Index into `Statement::names` (Op::name) or into the function table (Op::call).
    int arg = 0;
    double number = 0;
    /// 1-based character position in the script, for messages.
    int pos = 0;
    /// A number written with digits alone that fits int64, and its exact value.
    bool integer = false;
    std::int64_t inumber = 0;
};

/// A name as written, with where it stands.
struct NameRef
{
    std::string text;
    int pos = 0;
};

/// One statement: an optional target and the program of its right-hand side (postfix).
struct Statement
{
    std::optional<NameRef> target;
    std::vector<NameRef> names;
    std::vector<Instr> code;
    /// Greatest stack depth the program reaches.
    int depth = 0;
};

/// What a function is on whole numbers, where integer arithmetic keeps it exact.
enum class IntFn : std::uint8_t
{
    none, ///< a real function: its arguments are taken as float64
    identity,
    abs,
    sign,
    min,
    max,
    clip,
    where,
};

/// A function over `n` float64 values at a time, `out[i] = f(x[i])`.
using VectorFn = void (*)(const double* x, double* out, std::int64_t n);

/// One function of the language.
struct Function
{
    const char* name;
    int arity;
    double (*f1)(double);
    double (*f2)(double, double);
    double (*f3)(double, double, double);
    IntFn int_fn = IntFn::none;
};

/// The vectorised form of the one-argument function `name` on this processor (the C library's
/// vector variants where it has one, else a loop the compiler vectorises), or null when the
/// function has none and runs value by value.
VectorFn vector_function(std::string_view name);

/// The fixed function table, in name order.
const std::vector<Function>& functions();

/// Parses `script` into statements. Throws ValueError with the position for text that does not
/// parse and for a broken limit.
std::vector<Statement> parse(std::string_view script, const Limits& limits);

/// Where values can lie: the finite ones within [lo, hi] (there are none when `finite` is
/// false), and infinities or NaN among them when `special` is true. A bound, not the least one.
struct Span
{
    bool finite = false;
    double lo = 0;
    double hi = 0;
    bool special = false;
};

/// The span of one value.
Span value_span(double v);

/// The span of every value of an element type (float64: every finite value, and more).
Span type_span(DType dtype);

/// The span of an array's values, read on up to `nthreads` threads.
Span array_span(const NdArray& a, int nthreads);

/// The span of a statement's float64 values, given the span of each of its names (in the
/// order of `Statement::names`); none where an operation's span is not worked out (pow, sinh,
/// cosh, tan, hypot).
std::optional<Span> statement_span(const Statement& st, const std::vector<Span>& names);

/// Whether no value of `s` is a finite value beyond float32's range (which a float32 property
/// refuses).
bool fits_float32(const Span& s);

/// An input of a fused statement (see run_fused): a float32 or a float64 array's values, or
/// else one value.
struct FusedInput
{
    const float* f32 = nullptr;
    const double* f64 = nullptr;
    double value = 0;
};

/// Where a fused statement's values go: a float32 or a float64 array, or nowhere (a check).
/// With `check32` (a float32 target), a finite value beyond float32's range stops the run.
struct FusedTarget
{
    float* f32 = nullptr;
    double* f64 = nullptr;
    bool check32 = false;
};

/// Rounds `n` float64 values to float32 in one pass, in the widest vector instructions the
/// processor has; returns the first that does not fit (a finite value beyond float32's range,
/// written as 0, never converted), or -1.
std::int64_t narrow_values(const double* in, float* out, std::int64_t n);

/// Whether `st` runs fused: numbers, names, + - * / and unary minus alone.
bool fusable(const Statement& st);

/// The float64 values of scratch space that run_fused() takes for a statement of stack depth
/// `depth`.
std::size_t fused_scratch_size(int depth);

/// Runs a fusable statement over the elements [begin, end) (`inputs` in the order of
/// `Statement::names`, every array indexed from element 0) into `target`, with the values of
/// the machine's float64 operations, in the widest vector instructions the processor has.
/// Returns the first element whose value does not fit (its value in `bad_value`; the elements
/// of the target from its group of 32 on are not written), or -1.
std::int64_t run_fused(const Statement& st, const FusedInput* inputs, std::int64_t begin,
                       std::int64_t end, FusedTarget target, double* scratch, double& bad_value);

/// "property calculator: {what} at position {pos}".
[[noreturn]] void fail_at(const std::string& what, int pos);

} // namespace tavik::utils::propcalc::detail
