#include "tavik/goline/impt/polyparse.h"

#include "tavik/core/error.h"
#include "tavik/core/textfile.h"
#include "tavik/utils/envars.h"

#include <limits>
#include <optional>
#include <unordered_map>

namespace tavik::goline::impt::polyparse
{
namespace
{

struct SegmentRow
{
    std::int64_t line; ///< line number in the file, for messages
    std::int64_t from;
    std::int64_t to;
};

// A vertex number given on two VRTX lines of one object names neither.
constexpr std::int64_t k_ambiguous = -1;

// What the lines gave so far. Value errors are kept, not thrown, so that a later line's missing
// property name is reported first, and segment errors before vertex errors, whatever their
// order in the file: the whole file is read before numbers are judged.
//
// A file may hold several PLine objects, each numbering its vertexes anew: a SEG line names
// vertexes by the numbers the VRTX lines of its own object give, so segments are resolved per
// object, once the object has ended.
struct Collected
{
    std::vector<std::string> names;
    std::vector<float> values;
    std::optional<std::int64_t> columns;
    std::int64_t columns_line = 0;
    std::vector<std::int64_t> connect;
    std::vector<std::int32_t> segments; ///< resolved pairs, rows of the whole file from 0
    std::optional<ValueError> vertex_error;
    std::optional<ValueError> segment_error;
    /// A SEG number that names no vertex of its object: judged last, once the vertexes are good.
    std::optional<ValueError> number_error;
    /// The open object: its vertex numbers (to rows of the file) and its SEG lines.
    std::unordered_map<std::int64_t, std::int64_t> object_rows;
    std::vector<SegmentRow> object_segments;
};

bool begins(std::string_view line, std::string_view keyword)
{
    return line.substr(0, keyword.size()) == keyword;
}

// Remembers which row of the file the vertex number of a VRTX line names. A line whose number
// is missing or no integer gives no number: only a SEG that names it fails.
void number_vertex(const std::vector<std::string_view>& words, Collected& c)
{
    if (words.size() < 2)
    {
        return;
    }
    std::int64_t number = 0;
    try
    {
        number = parse_int(words[1]);
    }
    catch (const ValueError&)
    {
        return;
    }
    const auto row = static_cast<std::int64_t>(c.connect.size()) - 1;
    const auto [it, inserted] = c.object_rows.emplace(number, row);
    if (!inserted)
    {
        it->second = k_ambiguous;
    }
}

void take_vertex(const LineContext& at, const std::vector<std::string_view>& words, Collected& c)
{
    c.connect.push_back(1);
    number_vertex(words, c);
    if (c.vertex_error)
    {
        return;
    }
    const auto count =
        static_cast<std::int64_t>(words.size()) - std::min<std::int64_t>(2, std::ssize(words));
    if (!c.columns)
    {
        c.columns = count;
        c.columns_line = at.number;
    }
    if (count != *c.columns)
    {
        c.vertex_error =
            ValueError(at.where() + ": VRTX has " + std::to_string(count) + " values, line " +
                       std::to_string(c.columns_line) + " has " + std::to_string(*c.columns));
        return;
    }
    try
    {
        for (std::size_t i = 2; i < words.size(); ++i)
        {
            c.values.push_back(static_cast<float>(at.real(words[i])));
        }
    }
    catch (const ValueError& e)
    {
        c.vertex_error = e;
    }
}

void take_segment(const LineContext& at, const std::vector<std::string_view>& words, Collected& c)
{
    if (c.segment_error)
    {
        return;
    }
    try
    {
        if (words.size() < 3)
        {
            throw ValueError(at.where() + ": SEG needs 2 vertex numbers, has " +
                             std::to_string(words.size() - 1));
        }
        c.object_segments.push_back({at.number, at.integer(words[1]), at.integer(words[2])});
    }
    catch (const ValueError& e)
    {
        c.segment_error = e;
    }
}

// Turns the SEG lines of the object that just ended into rows of the file, and forgets the
// object's numbers.
void end_object(const std::string& fufn, Collected& c)
{
    for (const SegmentRow& r : c.object_segments)
    {
        if (c.number_error)
        {
            break;
        }
        for (const std::int64_t number : {r.from, r.to})
        {
            const auto it = c.object_rows.find(number);
            const std::string where = "cannot read '" + fufn + "': line " + std::to_string(r.line) +
                                      ": SEG vertex " + std::to_string(number);
            if (it == c.object_rows.end())
            {
                c.number_error = ValueError(where + " is no VRTX number of its PLine object");
                break;
            }
            if (it->second == k_ambiguous)
            {
                c.number_error = ValueError(where + " is given by two VRTX lines of its object");
                break;
            }
            if (it->second > std::numeric_limits<std::int32_t>::max())
            {
                c.number_error = ValueError(where + " is beyond the rows a segment can index");
                break;
            }
            c.segments.push_back(static_cast<std::int32_t>(it->second));
        }
    }
    c.object_rows.clear();
    c.object_segments.clear();
}

// "GOCAD PLine" opens an object; a group's header ("GOCAD HeterogeneousGroup") does not.
bool opens_pline(std::string_view line)
{
    const auto words = split_words(line);
    return words.size() >= 2 && words[0] == "GOCAD" && words[1] == "PLine";
}

Collected collect(const std::string& fufn)
{
    Collected c;
    TextLines lines(fufn);
    std::string line;
    while (lines.next(line))
    {
        const LineContext at{fufn, lines.number()};
        if (begins(line, "GOCAD") && opens_pline(line))
        {
            // Each object is a part of its own: the last vertex before it joins nothing.
            end_object(fufn, c);
            if (!c.connect.empty())
            {
                c.connect.back() = 0;
            }
        }
        else if (begins(line, "PROPERTY_CLASS_HEADER"))
        {
            c.names.emplace_back(at.word(split_words(line), 1, "PROPERTY_CLASS_HEADER"));
        }
        else if (begins(line, "VRTX"))
        {
            take_vertex(at, split_words(line), c);
        }
        else if (begins(line, "ILINE"))
        {
            // An ILINE opens a new part: the vertex before it joins nothing.
            if (!c.connect.empty())
            {
                c.connect.back() = 0;
            }
        }
        else if (begins(line, "SEG"))
        {
            take_segment(at, split_words(line), c);
        }
    }
    end_object(fufn, c);
    return c;
}

NdArray segment_array(const std::vector<std::int32_t>& rows)
{
    if (rows.empty())
    {
        return NdArray::zeros(DType::int32, {0});
    }
    return NdArray::from_values(rows, {std::ssize(rows) / 2, 2});
}

} // namespace

PLineParts polyparse(const std::string& fufn)
{
    Collected c = collect(fufn);
    if (c.segment_error)
    {
        throw *c.segment_error;
    }
    if (c.vertex_error)
    {
        throw *c.vertex_error;
    }
    if (c.connect.empty())
    {
        throw IndexError("cannot read '" + fufn + "': the file has no VRTX line");
    }
    if (c.number_error)
    {
        throw *c.number_error;
    }
    const auto nvertex = std::ssize(c.connect);
    PLineParts out;
    out.connect = NdArray::from_values(c.connect);
    out.segment = segment_array(c.segments);
    out.arrayVertexes = NdArray::from_values(c.values, {nvertex, *c.columns});

    const std::int64_t ncol = *c.columns;
    if (std::ssize(c.names) < ncol)
    {
        const auto& defaults = utils::envars::DEFAULT_PROPERTY_NAMES;
        const auto take = std::min<std::int64_t>(ncol, std::ssize(defaults));
        out.prop_names.assign(defaults.begin(), defaults.begin() + take);
    }
    else
    {
        out.prop_names = std::move(c.names);
    }
    return out;
}

} // namespace tavik::goline::impt::polyparse
