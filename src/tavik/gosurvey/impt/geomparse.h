// Readers of the two survey-geometry text formats, sgmt and VESKDB, into the three-corner survey
// geometry: P1 the origin, P2 the far end of the first inline, P3 the far end of the first
// crossline, each with its line numbers and map coordinates.
//
// Both formats are one key and its value per line, words separated by blanks or tabs; keys are
// matched exactly and other lines are skipped, but no line may be empty. A later line of a key
// wins. Each reader first prints "--Reading--" and the path through the console print.
#pragma once

#include "tavik/core/records.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavik::gosurvey::impt::geomparse
{

/// The survey geometry entries a file gave: each field is named by its record key and is empty
/// when no line of the file set it.
struct SgmtEntries
{
    std::optional<std::int64_t> P1_ILNO, P1_XLNO;
    std::optional<double> P1_CRSX, P1_CRSY;
    std::optional<std::int64_t> P2_ILNO, P2_XLNO;
    std::optional<double> P2_CRSX, P2_CRSY;
    std::optional<std::int64_t> P3_ILNO, P3_XLNO;
    std::optional<double> P3_CRSX, P3_CRSY;

    /// The file the entries were read from (empty when made otherwise), for messages; not part
    /// of equality.
    std::string path;

    bool operator==(const SgmtEntries& o) const;

    /// The complete record. Throws KeyError naming the first missing key in record order
    /// (P1_ILNO, P1_XLNO, P1_CRSX, P1_CRSY, then P2 and P3), ValueError "P2_CRSX is not a
    /// number (nan)" (or "is not a finite number (inf)") for the first coordinate that is none,
    /// and ValueError "IL is parallel to XL." for corners whose inline and crossline run along
    /// one direction on the map; the messages begin "cannot read '<path>': " when the entries
    /// were read from a file.
    DictSgmt complete() const;
};

/// Reads the sgmt file `fn`, whose keys are the twelve record keys (line numbers as integers,
/// coordinates as reals). Returns exactly the entries the file sets.
/// Throws OSError when the file cannot be opened, IndexError for an empty line or a key without
/// value, ValueError for a value not of its key's type; each names the line.
SgmtEntries read_sgmt(const std::string& fn);

/// Reads the VESKDB file `fn`: origin (X_ORIGIN, Y_ORIGIN), ends of the first inline
/// (X/Y_FIRST_INLINE_END) and crossline (X/Y_FIRST_CROSSLINE_END), and the least and greatest
/// inline and crossline numbers, which place the corners: P1 and P2 on the least inline, P1 and
/// P3 on the least crossline, P2 on the greatest crossline, P3 on the greatest inline. Returns
/// the entries the file sets; throws as `read_sgmt`.
SgmtEntries read_veskdb(const std::string& fn);

/// The older sgmt reader: reads as `read_sgmt`, prints each corner's caption and values
/// ("P1_ILNO, P1_XLNO, P1_CRSX, P1_CRSY =" ...) and returns the complete record. Throws KeyError
/// naming the first missing key of the first incomplete corner (and the file), after printing
/// the corners before it.
DictSgmt read_sgmt_old(const std::string& fn);

} // namespace tavik::gosurvey::impt::geomparse
