// A survey-geometry text file made into a ready survey in one call: read, named, given its
// corners and initialized.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tavik::gosurvey::survey
{
class Survey;
}

namespace tavik::gosurvey::impt::geomingest
{

/// Load survey from sgmt file.
/// Reads `fufn` with `read_sgmt` and returns a new, initialized survey named `object_name`, or
/// when none is given the file's name without its extension (/data/north.sgmt -> north,
/// /data/north.old.sgmt -> north.old, /data/.sgmt -> .sgmt). The reader runs first, so a file
/// that cannot be read makes no survey. Throws what the reader throws, KeyError naming the first
/// corner key the file lacks, ValueError "cannot read '<file>': P2_CRSX is not a number (nan)"
/// (or "is not a finite number (inf)") for a corner coordinate that is none, and ValueError
/// "IL is parallel to XL." for corners whose inline and crossline steps are parallel.
std::shared_ptr<survey::Survey> load_survey_sgmt(const std::string& fufn,
                                                 std::optional<std::string> object_name = {});

/// Load survey from VeskDB file.
/// As `load_survey_sgmt`, reading `fufn` with `read_veskdb`.
std::shared_ptr<survey::Survey> load_survey_veskdb(const std::string& fufn,
                                                   std::optional<std::string> object_name = {});

} // namespace tavik::gosurvey::impt::geomingest
