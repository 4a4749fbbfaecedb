// The property calculator: a small closed language of statements over the properties of one data
// object. A property name stands for that property's whole array; assigning to it writes new
// values into the same array. The language reaches nothing but the given properties: no files,
// no processes, no memory of its own.
//
// Statements are separated by ";" or new lines. Each is either `target = expression` or a bare
// expression (checked, then ignored). Expressions take numbers ("2", "1.5e3"), names, the
// operators + - * / % ^ ** (power), comparisons < <= > >= == != (1 or 0), logic && || !, round
// brackets, and the functions of `function_names()`. A name is a whole token of letters, digits
// and "_" not starting with a digit; a name with other characters is written in backquotes
// (`two way time`). A name that is no property is a value of the script's own once assigned.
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
    /// Depth of nested brackets, calls and operators.
    int max_depth = 64;
    /// Number of statements.
    std::size_t max_statements = 256;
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
/// refuses finite values beyond its range). A property that is assigned keeps its array (same
/// storage, shape and element type) and is stamped as changed, so that the next project save
/// writes it. Properties are never added, removed or renamed.
///
/// Throws ValueError with the position (1-based character) or the unknown name for a text that
/// does not parse, names nothing known, or breaks a limit or a rule above; TypeError for a text
/// property used in arithmetic. Statements before the failing one keep their effect; the
/// failing one writes nothing.
void run(PropMap& prop, std::string_view array_key, std::string_view script, int nthreads = 1,
         const Limits& limits = {});

} // namespace tavik::utils::propcalc
