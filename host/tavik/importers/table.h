// The host's readers of point tables in text: delimited text with a comment mark, a delimiter
// and column names given by the user, and CSV with its column names on its first line.
#pragma once

#include "tavik/core/ndarray.h"

#include <string>
#include <vector>

namespace tavik::importers::table
{

/// A table read from text: its column names and its float64 values (rows × columns).
struct Table
{
    std::vector<std::string> columns;
    NdArray values;
};

/// The separator a delimiter text stands for: the words "comma", "semicolon", "tab", "pipe",
/// "colon", "space" and "whitespace" (runs of blanks and tabs, returned as the empty text), or a
/// single character as itself. Throws ValueError for anything else.
std::string delimiter_of(const std::string& delimiter);

/// Reads the text table `path`: lines beginning with `comment` (none when empty) and empty
/// lines are skipped; each other line splits at the delimiter into as many numbers as
/// `column_names` ("X,Y,Z") names. Cells and names are quoted as RFC 4180 says: a cell that
/// begins with '"' may hold delimiters and line ends, a doubled quote in it is one quote, and
/// the quotes are not part of the value. A first line of which no cell is a number is taken as
/// a header and skipped. Text after a closing quote, a quote inside an unquoted cell and a quote
/// never closed are ValueErrors naming file and line. Throws OSError when the file cannot be read,
/// ValueError for bad names or delimiter, and ValueError naming file and line for a row of another
/// width or a cell that is no number, or a file without rows.
Table read_delimited(const std::string& path, const std::string& comment,
                     const std::string& delimiter, const std::string& column_names);

/// Reads the CSV file `path` (RFC 4180 quoting, as read_delimited): lines beginning with '#'
/// and empty lines are skipped; the first other line holds the column names, the rest the
/// numbers, separated by commas. A first line of which every cell is a number is data, and the
/// columns are then named X, Y, Z, Prop1, Prop2, ... Throws as read_delimited does, and
/// ValueError naming file and line for a column name that is empty or given twice.
Table read_csv(const std::string& path);

} // namespace tavik::importers::table
