#include "tavik/importers/table.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/core/textfile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tavik::importers::table
{

namespace
{

std::vector<std::string_view> split_cells(std::string_view line, const std::string& sep)
{
    if (sep.empty())
    {
        return split_words(line);
    }
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = line.find(sep, start);
        cells.push_back(
            strip(line.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
        {
            return cells;
        }
        start = end + sep.size();
    }
}

bool is_number(std::string_view cell)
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

std::vector<std::string> check_names(std::vector<std::string_view> cells, const std::string& where)
{
    std::vector<std::string> names;
    for (const std::string_view c : cells)
    {
        const std::string name(strip(c));
        if (name.empty())
        {
            throw ValueError(where + ": a column has no name");
        }
        if (std::find(names.begin(), names.end(), name) != names.end())
        {
            throw ValueError(where + ": the column name '" + name + "' is given twice");
        }
        names.push_back(name);
    }
    return names;
}

// Reads the rows of `lines`: `names` set means every row is numbers; unset, the first row is
// the header (CSV) or, when `sniff` is true and no cell of it is a number, a header to skip.
Table read_rows(const std::string& path, const std::string& comment, const std::string& sep,
                std::optional<std::vector<std::string>> names, bool sniff)
{
    TextLines lines(path);
    std::string raw;
    std::vector<double> values;
    std::int64_t rows = 0;
    bool first = true;
    while (lines.next(raw))
    {
        const std::string_view s = strip(raw);
        if (s.empty() || (!comment.empty() && s.substr(0, comment.size()) == comment))
        {
            continue;
        }
        const LineContext ctx{lines.path(), lines.number()};
        const std::vector<std::string_view> cells = split_cells(s, sep);
        if (!names)
        {
            names = check_names(cells, ctx.where());
            first = false;
            continue;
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
        for (const std::string_view c : cells)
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
    std::vector<std::string> names =
        check_names(split_cells(column_names, ","), "column names '" + column_names + "'");
    return read_rows(path, comment, sep, std::move(names), true);
}

Table read_csv(const std::string& path)
{
    return read_rows(path, "#", ",", std::nullopt, false);
}

} // namespace tavik::importers::table
