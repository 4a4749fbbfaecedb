// The application's constants, in one place.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik::utils::envars
{

/// Largest array piece, in bytes, that the project store keeps in one chunk row. It stays far
/// below SQLite's own value limit (1,000,000,000 bytes) so that a piece plus the array codec's
/// header always fits. Tests and benchmarks may lower it.
extern std::atomic<std::int64_t> SQLITE_LIMIT_LENGTH;

/// SQLite's own limit on one stored value, in bytes (1,000,000,000). One row of an array above
/// SQLITE_LIMIT_LENGTH is stored as a chunk of its own up to this size, codec header included.
/// Tests may lower it.
extern std::atomic<std::int64_t> SQLITE_MAX_LENGTH;

/// The span between a block's last-modified and last-saved stamps when the block is marked as
/// changed (saved = modified − span) or as saved (saved = modified + span).
inline constexpr std::chrono::microseconds LMT_LST_DELTA{std::chrono::seconds(1)};

/// Names of the x, y and depth columns and properties, in this order.
extern const std::vector<std::string> COORDINATE_PROPERTY_NAMES;

/// Names given to the value columns of an imported file that names too few of them.
extern const std::vector<std::string> DEFAULT_PROPERTY_NAMES;

/// Appended to a file dialog's own filters: begins with Qt's filter separator.
extern const std::string FILTER_ALL_FILES;

/// The kinds of data object, as their `geometry_type` texts.
extern const std::vector<std::string> GEOMETRY_TYPES;

/// Object name of a survey's outline line.
extern const std::string SURVEY_BOX_LINE;
/// Object name of a survey's outline labels.
extern const std::string SURVEY_BOX_LABEL;

} // namespace tavik::utils::envars
