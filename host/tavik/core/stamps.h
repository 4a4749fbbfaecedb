// Change stamps: local wall-clock time with microseconds, the form the project store compares
// to decide whether a block changed since it was last saved.
#pragma once

#include <chrono>
#include <string>

namespace tavik
{

/// A point in time with microsecond resolution.
using Stamp = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

/// The current time. Every call in the process returns a later stamp than the one before,
/// also when the wall clock is set back.
Stamp now();

/// Local time as "YYYY-MM-DD HH:MM:SS.ffffff".
std::string stamp_text(Stamp stamp);

} // namespace tavik
