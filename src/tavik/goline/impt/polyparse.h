// Read Gocad PLine file: the property names, vertexes, connection flags and segments from which
// a line object is made.
#pragma once

#include "tavik/core/ndarray.h"

#include <string>
#include <vector>

namespace tavik::goline::impt::polyparse
{

/// What a PLine file holds, in the form a line object is built from.
struct PLineParts
{
    /// Names of the PROPERTY_CLASS_HEADER lines in file order; when there are fewer than the
    /// vertex rows have values (C), the first C default property names instead.
    std::vector<std::string> prop_names;
    /// float32, N × C: the values after the vertex number of each VRTX line (x, y, z, ...).
    NdArray arrayVertexes;
    /// int64, N: 1 joins a vertex to the next, 0 ends a part (the vertex before an ILINE line
    /// or before the next PLine object of the file).
    NdArray connect;
    /// int32, M × 2: the rows of arrayVertexes (from 0) whose VRTX lines carry the vertex
    /// numbers a SEG line gives, looked up in the SEG line's own PLine object (a file may hold
    /// several, each numbering its vertexes anew); shape (0,) when the file has no SEG line.
    NdArray segment;
};

/// Reads the PLine file `fufn`. Lines are recognised by how they begin, exactly as read
/// ("VRTX", "ILINE", "SEG", "PROPERTY_CLASS_HEADER", and "GOCAD PLine", which opens an
/// object); all other lines are skipped. Prints nothing. Throws OSError when the file cannot be
/// opened or is no regular file; IndexError for a PROPERTY_CLASS_HEADER line without a name or
/// a file without VRTX lines; ValueError, naming the line, for text that is not UTF-8, a value
/// that is no number, VRTX lines with differing value counts, a SEG line without two whole
/// numbers, or a SEG number that no VRTX line of its object gives (or two give).
PLineParts polyparse(const std::string& fufn);

} // namespace tavik::goline::impt::polyparse
