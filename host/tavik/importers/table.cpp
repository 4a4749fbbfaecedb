#include "tavik/importers/table.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/core/textfile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <string_view>
#include <utility>

namespace tavik::importers::table
{

namespace
{

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits `line` into cells as RFC 4180 says: cells separated by `sep` (runs of blanks and tabs
// when empty); a cell that begins with '"' is quoted, holds delimiters and line ends, and a
// doubled quote stands for one quote; blanks around a cell are dropped. Returns false, with
// `cells` incomplete, when the line ends inside a quoted cell (the cell goes on on the next
// line). Throws ValueError naming the line for text after a closing quote or a quote inside an
// unquoted cell (each message begins with `where`).
bool split_cells(std::string_view line, const std::string& sep, const std::string& where,
                 std::vector<std::string>& cells)
{
    cells.clear();
    const bool blanks = sep.empty();
    std::size_t i = 0;
    const std::size_t n = line.size();
    const auto skip_blanks = [&]
    {
        while (i < n && is_blank(line[i]))
        {
            ++i;
        }
    };
    const auto at_sep = [&]
    {
        return blanks ? i < n && is_blank(line[i]) : line.substr(i, sep.size()) == sep;
    };
    skip_blanks();
    for (;;)
    {
        std::string cell;
        if (i < n && line[i] == '"')
        {
            ++i;
            for (;;)
            {
                if (i == n)
                {
                    cells.push_back(std::move(cell));
                    return false;
                }
                if (line[i] == '"')
                {
                    if (i + 1 < n && line[i + 1] == '"')
                    {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line[i++];
            }
            const std::size_t after = i;
            skip_blanks();
            if (blanks && i > after)
            {
                // The blanks were the delimiter.
                i = after;
            }
            if (i < n && !at_sep())
            {
                throw ValueError(where + ": text after the closing quote of a cell");
            }
        }
        else
        {
            const std::size_t begin = i;
            while (i < n && !at_sep())
            {
                if (line[i] == '"')
                {
                    throw ValueError(where +
                                     ": a quote inside a cell that does not begin with one");
                }
                ++i;
            }
            cell = std::string(strip(line.substr(begin, i - begin)));
        }
        cells.push_back(std::move(cell));
        if (i >= n)
        {
            return true;
        }
        i += blanks ? 0 : sep.size();
        skip_blanks();
        if (blanks && i >= n)
        {
            return true;
        }
    }
}

bool is_number(const std::string& cell)
{
    try
    {
        parse_double(cell);
        return true;
    }
    catch (const ValueError&)
    {
        return false;
    }
}

// Names checked in one pass: a name given twice is found through a hash set, so that tables of
// a great many columns cost no more than their width.
std::vector<std::string> check_names(std::vector<std::string> cells, const std::string& where)
{
    std::unordered_set<std::string_view> seen;
    seen.reserve(cells.size());
    for (std::string& c : cells)
    {
        c = std::string(strip(c));
    }
    for (const std::string& name : cells)
    {
        if (name.empty())
        {
            throw ValueError(where + ": a column has no name");
        }
        if (!seen.insert(name).second)
        {
            throw ValueError(where + ": the column name '" + name + "' is given twice");
        }
    }
    return cells;
}

// Names of the columns of a table without a header line: X, Y, Z, then Prop1, Prop2, ...
std::vector<std::string> default_names(std::size_t width)
{
    std::vector<std::string> names;
    for (std::size_t c = 0; c < width; ++c)
    {
        names.push_back(c < 3 ? std::string(1, static_cast<char>('X' + c))
                              : "Prop" + std::to_string(c - 2));
    }
    return names;
}

// Reads the rows of `lines`: `names` set means every row is numbers; unset (CSV), the first row
// holds the names unless every cell of it is a number. With `sniff` a first row of which no
// cell is a number is a header and skipped.
Table read_rows(const std::string& path, const std::string& comment, const std::string& sep,
                std::optional<std::vector<std::string>> names, bool sniff)
{
    TextLines lines(path);
    std::string raw;
    std::vector<double> values;
    std::int64_t rows = 0;
    bool first = true;
    std::vector<std::string> cells;
    std::string record;
    while (lines.next(raw))
    {
        const std::string_view s = strip(raw);
        if (s.empty() || (!comment.empty() && s.substr(0, comment.size()) == comment))
        {
            continue;
        }
        const LineContext ctx{lines.path(), lines.number()};
        // A quoted cell may go on over line ends: the record is the lines up to its end.
        record.assign(s);
        while (!split_cells(record, sep, ctx.where(), cells))
        {
            if (!lines.next(raw))
            {
                throw ValueError(ctx.where() + ": a quoted cell is not closed");
            }
            record += '\n';
            record += raw;
        }
        if (!names)
        {
            first = false;
            if (std::all_of(cells.begin(), cells.end(), is_number))
            {
                names = default_names(cells.size());
            }
            else
            {
                names = check_names(cells, ctx.where());
                continue;
            }
        }
        if (first && sniff && std::none_of(cells.begin(), cells.end(), is_number))
        {
            first = false;
            continue;
        }
        first = false;
        if (cells.size() != names->size())
        {
            throw ValueError(ctx.where() + ": " + std::to_string(cells.size()) +
                             " values, expected " + std::to_string(names->size()));
        }
        for (const std::string& c : cells)
        {
            values.push_back(ctx.real(c));
        }
        ++rows;
    }
    if (rows == 0)
    {
        throw ValueError("cannot read '" + path + "': no rows of numbers");
    }
    const auto width = static_cast<std::int64_t>(names->size());
    return Table{std::move(*names), NdArray::from_values(values, {rows, width})};
}

} // namespace

std::string delimiter_of(const std::string& delimiter)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 7> k_words{{
        {"comma", ","},
        {"semicolon", ";"},
        {"tab", "\t"},
        {"pipe", "|"},
        {"colon", ":"},
        {"space", ""},
        {"whitespace", ""},
    }};
    for (const auto& [word, sep] : k_words)
    {
        if (delimiter == word)
        {
            return std::string(sep);
        }
    }
    if (delimiter == " " || delimiter == "\t")
    {
        return "";
    }
    if (delimiter.size() == 1)
    {
        return delimiter;
    }
    throw ValueError("unknown delimiter '" + delimiter +
                     "': give one character or comma, semicolon, tab, pipe, colon, space or "
                     "whitespace");
}

Table read_delimited(const std::string& path, const std::string& comment,
                     const std::string& delimiter, const std::string& column_names)
{
    const std::string sep = delimiter_of(delimiter);
    const std::string where = "column names '" + column_names + "'";
    std::vector<std::string> cells;
    if (!split_cells(column_names, ",", where, cells))
    {
        throw ValueError(where + ": a quoted name is not closed");
    }
    std::vector<std::string> names = check_names(std::move(cells), where);
    return read_rows(path, comment, sep, std::move(names), true);
}

Table read_csv(const std::string& path)
{
    return read_rows(path, "#", ",", std::nullopt, false);
}

} // namespace tavik::importers::table
