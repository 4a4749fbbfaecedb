// The property calculator: a small closed language of statements over the properties of one data
// object. A property name stands for that property's whole array; assigning to it gives the
// property new values. The language reaches nothing but the given properties and values of its
// own, within the limits below: no files, no processes.
//
// Statements are separated by ";" or new lines. Each is either `target = expression` or a bare
// expression (checked, then ignored). Expressions take numbers ("2", "1.5e3"), names, the
// operators + - * / % ^ ** (power), comparisons < <= > >= == != (1 or 0), logic && || !, round
// brackets, and the functions of `function_names()`. A name is a whole token of letters, digits
// and "_" not starting with a digit; a name with other characters is written in backquotes
// (`two way time`). A name that is no property is a value of the script's own once assigned.
//
// Arithmetic is float64, except where every value of a statement is a whole number (int32 and
// int64 properties, numbers written with digits alone, whole values of the script's own) and
// every operation keeps it one (+ - * %, unary - and !, comparisons, && ||, abs, sign, min, max,
// clip, where, floor, ceil, trunc, round): such a statement for an integer property or a value
// of the script's own runs in int64 and keeps every value exact; an overflow is an error there.
// A float32 property read is widened exactly; one assigned gets each value of the float64
// statement rounded once, so that its values are bitwise those of the statement in float64.
//
// Functions: sqrt, abs, floor, ceil, trunc and round give exactly the C library's results. exp,
// log, log10, log2, sin, cos, tan, asin, acos, atan, sinh, cosh and tanh run on the C library's
// vector variants (glibc's libmvec) where the processor has AVX2, which glibc tests to stay
// within 4 ulp of the exact result (they come within 3 ulp of the scalar functions); elsewhere
// they are the scalar functions. A value's result never depends on the thread count.
#pragma once

#include "tavik/core/blocks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::utils::propcalc
{

/// Bounds on what a script may ask, so that no text can exhaust the machine.
struct Limits
{
    /// Characters of the whole text.
    std::size_t max_length = 10000;
    /// Depth of nesting: brackets, function calls, unary operators and powers, each inside
    /// the one before.
    int max_depth = 64;
    /// Number of statements.
    std::size_t max_statements = 256;
    /// Bytes that the script's own values held at one time may take together, the one being
    /// made included (-1: half of memory_byte_limit(), a quarter of the machine's memory).
    std::int64_t max_value_bytes = -1;
    /// A float32 or integer property of more bytes than this that nothing else holds gets its
    /// new values in place, after a pass that finds every value fits, rather than in a new
    /// array (-1: a quarter of the machine's memory).
    std::int64_t in_place_bytes = -1;
};

/// The functions the language knows, with their number of arguments, in name order:
/// "abs(x)", "atan2(y, x)", ...
std::vector<std::string> function_names();

/// Runs `script` over `prop`, whose entries hold their arrays under `array_key` ("array1d",
/// "array2d" or "array3d"), with up to `nthreads` threads (1 runs on the calling thread).
///
/// Every statement is checked whole before it writes: its right-hand side must be a single
/// value or have exactly the shape of the target, and every value must fit the target's element
/// type (an integer array refuses NaN, infinities and values outside its range; a float32 array
/// refuses finite values beyond its range). A property that is assigned keeps its shape and
/// element type and is stamped as changed, so that the next project save writes it. Its new
/// values go into a new array that then takes the old one's place: whoever holds the old array
/// (a worker writing an export) keeps it whole and unchanged. Only an array that nothing else
/// shares is written in place: a float64 one always, a float32 one when the ranges of the
/// statement's inputs show that none of its values can fall beyond float32's range, so that a
/// statement that fails still writes nothing. Properties are never added, removed or renamed.
///
/// A value of the script's own is held only from the statement that makes it to the last
/// statement that reads it, and is made only when a later statement reads it: one that nothing
/// reads (nor any property assigned from it) is checked as a bare expression is, and never
/// evaluated. The values held at one time, the one being made included, are bounded by
/// `Limits::max_value_bytes`, checked before anything is allocated.
///
/// Returns the names assigned that are no property (values of the script's own, of which
/// nothing is stored), in the order first assigned.
///
/// Throws ValueError with the position (1-based character) or the unknown name for a text that
/// does not parse, names nothing known, breaks a limit or a rule above, or overflows integer
/// arithmetic (ZeroDivisionError for an integer modulo by zero); TypeError for a text property
/// used in arithmetic. Statements before the failing one keep their effect; the failing one
/// writes nothing.
std::vector<std::string> run(PropMap& prop, std::string_view array_key, std::string_view script,
                             int nthreads = 1, const Limits& limits = {});

} // namespace tavik::utils::propcalc
