#include "tavik/goline/impt/polyparse.h"

#include "tavik/core/error.h"
#include "tavik/core/textfile.h"
#include "tavik/utils/envars.h"

#include <limits>
#include <optional>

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

// What the lines gave so far. Value errors are kept, not thrown, so that a later line's missing
// property name is reported first, and segment errors before vertex errors, whatever their
// order in the file: the whole file is read before numbers are judged.
struct Collected
{
    std::vector<std::string> names;
    std::vector<float> values;
    std::optional<std::int64_t> columns;
    std::int64_t columns_line = 0;
    std::vector<std::int64_t> connect;
    std::vector<SegmentRow> segments;
    std::optional<ValueError> vertex_error;
    std::optional<ValueError> segment_error;
};

bool begins(std::string_view line, std::string_view keyword)
{
    return line.substr(0, keyword.size()) == keyword;
}

void take_vertex(const LineContext& at, const std::vector<std::string_view>& words, Collected& c)
{
    c.connect.push_back(1);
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
        c.segments.push_back({at.number, at.integer(words[1]), at.integer(words[2])});
    }
    catch (const ValueError& e)
    {
        c.segment_error = e;
    }
}

Collected collect(const std::string& fufn)
{
    Collected c;
    TextLines lines(fufn);
    std::string line;
    while (lines.next(line))
    {
        const LineContext at{fufn, lines.number()};
        if (begins(line, "PROPERTY_CLASS_HEADER"))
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
    return c;
}

NdArray segment_array(const std::string& fufn, const std::vector<SegmentRow>& rows,
                      std::int64_t nvertex)
{
    if (rows.empty())
    {
        return NdArray::zeros(DType::int32, {0});
    }
    NdArray out = NdArray::uninitialized(DType::int32, {std::ssize(rows), 2});
    auto v = out.values<std::int32_t>();
    std::size_t i = 0;
    for (const SegmentRow& r : rows)
    {
        for (const std::int64_t number : {r.from, r.to})
        {
            // A segment must join two vertexes of the file; anything else would index outside
            // the vertex rows wherever the line is drawn or saved.
            if (number < 1 || number > nvertex ||
                number - 1 > std::numeric_limits<std::int32_t>::max())
            {
                throw ValueError("cannot read '" + fufn + "': line " + std::to_string(r.line) +
                                 ": segment vertex " + std::to_string(number) + " is outside 1.." +
                                 std::to_string(nvertex));
            }
            v[i++] = static_cast<std::int32_t>(number - 1);
        }
    }
    return out;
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
    const auto nvertex = std::ssize(c.connect);
    PLineParts out;
    out.connect = NdArray::from_values(c.connect);
    out.segment = segment_array(fufn, c.segments, nvertex);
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
