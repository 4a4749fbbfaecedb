/*
 * Reads a vertex file in one pass, line by line, and turns each object in it into arrays. A line's
 * first word picks its handler, and the handlers fill one builder that holds the open object's
 * values, row by row in a flat list, and a map from vertex number to row. Columns are settled at
 * the object's first vertex line, so header lines count only before it. Triangles and segments are
 * stored as rows, looked up at once, which means a vertex must come before any line that names it.
 * Closing an object shapes the flat lists into arrays.
 */
#include "tavik/importers/gocad.h"
#include "tavik/importers/gocad/gocad_p.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/core/textfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tavik::importers::gocad
{

namespace
{

using detail::GocadLines;
using detail::quoted_words;

// Serves both as the value of a missing sample and as the mark for "no no-data value": NaN
// compares unequal to everything, itself included, so the test `v == nd` can't succeed with it.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
// Contains a comma and a semicolon of its own, so left in place it would be split as if it were a
// pair.
constexpr std::string_view k_map_hint = "column number, name; default ";

// Case matters: "x" is not a coordinate and would become a property column.
bool is_xyz(const std::string& name)
{
    return name == "X" || name == "Y" || name == "Z";
}

// One object while it is read.
struct ObjectBuilder
{
    VertexObject object;
    std::vector<std::string> prop_names;
    std::vector<std::int64_t> esizes;
    // One entry per property, not per column: all columns of a property with a size above 1 share
    // it. It may be shorter than `prop_names`; properties past its end have no no-data value.
    std::vector<double> no_data;
    // Vertex number to row, with the line that gave it, for messages.
    std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> rows;
    // Row-major: after each complete vertex line it holds `n_rows * width` numbers, so row r
    // begins at r * width. Everything that appends a row must push exactly `width` values.
    std::vector<double> values;
    std::vector<std::int64_t> triangles;
    std::vector<std::int64_t> segments;
    std::int64_t width = 0;
    std::int64_t n_rows = 0;
    // Per value column: the word index it is read from, and the no-data value of properties.
    std::vector<std::size_t> word_index;
    std::vector<double> column_no_data;
    // The names of `object.columns`, for finding a name given twice at once.
    std::unordered_set<std::string> column_names;
    bool columns_fixed = false;
};

// Good for one `run()`, which moves the results out. An error thrown part-way leaves a
// half-written row in the builder, which does no harm as the exception ends the whole read.
class VertexReader
{
public:
    VertexReader(const std::string& path, const ColumnMap& map)
        : path_(path)
        , map_(map)
        , lines_(path)
    {
        // A map built by hand has not been through parse_column_map, and fix_columns dereferences
        // the entry it finds for each coordinate without testing it, so an incomplete map has to
        // be refused here.
        for (const char* c : {"X", "Y", "Z"})
        {
            if (std::none_of(map_.begin(), map_.end(),
                             [&](const auto& p)
                             {
                                 return p.second == c;
                             }))
            {
                throw ValueError("column map names no column " + std::string(c));
            }
        }
        // Decides by the names alone: a map that moves X, Y and Z to other columns but adds no
        // further name still takes its properties from the PROPERTIES line.
        header_props_ = std::all_of(map_.begin(), map_.end(),
                                    [](const auto& p)
                                    {
                                        return is_xyz(p.second);
                                    });
    }

    std::vector<VertexObject> run()
    {
        std::string_view line;
        while (lines_.next(line,
                           [this](const std::string& key, const std::string& value)
                           {
                               if (key == "name")
                               {
                                   on_name(value);
                               }
                           }))
        {
            const std::vector<std::string_view> words = split_words(line);
            dispatch(line, words);
        }
        // Closes the last object when the file stops without an END line; after an END it does
        // nothing.
        finish();
        if (done_.empty())
        {
            throw ValueError("cannot read '" + path_ + "': " +
                             (seen_object_ ? "no GOCAD object with vertexes"
                                           : "no GOCAD object (no line begins with 'GOCAD')"));
        }
        return std::move(done_);
    }

private:
    void on_name(const std::string& name)
    {
        // The first non-empty name stays, so a later `name` entry in the same object can't replace
        // it. Entries met while no object is open are dropped.
        if (current_ && current_->object.name.empty())
        {
            current_->object.name = name;
        }
    }

    // Needs a line with at least one word. Keys without a branch fall through and are ignored.
    void dispatch(std::string_view line, const std::vector<std::string_view>& words)
    {
        const std::string_view key = words[0];
        const LineContext ctx = lines_.context();
        if (key == "GOCAD")
        {
            // An object without END is closed by the next GOCAD line, so its vertexes are kept and
            // the new object starts with its own numbering and columns.
            finish();
            seen_object_ = true;
            current_.emplace();
            current_->object.type = std::string(ctx.word(words, 1, key));
            current_->object.first_line = ctx.number;
            return;
        }
        // Skips whatever stands before the first GOCAD line or between an END and the next one.
        if (!current_)
        {
            return;
        }
        ObjectBuilder& b = *current_;
        if (key == "ZPOSITIVE")
        {
            b.object.zpositive = std::string(ctx.word(words, 1, key));
            b.object.zpositive_depth = b.object.zpositive == "Depth";
        }
        else if (key == "PROPERTIES")
        {
            b.prop_names = quoted_words(line);
            // The first word is the keyword; dropping it makes entry p here match entry p of
            // `esizes` and `no_data`.
            b.prop_names.erase(b.prop_names.begin());
        }
        else if (key == "ESIZES")
        {
            b.esizes.clear();
            for (std::size_t i = 1; i < words.size(); ++i)
            {
                b.esizes.push_back(ctx.integer(words[i]));
                // Each entry becomes that many columns, so the upper limit bounds what a single
                // header word can make the reader build.
                if (b.esizes.back() < 1 || b.esizes.back() > 1024)
                {
                    throw ValueError(ctx.where() + ": ESIZES entry " + std::string(words[i]) +
                                     " is not a count from 1 to 1024");
                }
            }
        }
        else if (key == "NO_DATA_VALUES")
        {
            b.no_data.clear();
            for (std::size_t i = 1; i < words.size(); ++i)
            {
                b.no_data.push_back(ctx.real(words[i]));
            }
        }
        else if (key == "VRTX" || key == "PVRTX")
        {
            add_vertex(ctx, words);
        }
        else if (key == "ATOM" || key == "PATOM")
        {
            add_atom(ctx, words);
        }
        else if (key == "TRGL")
        {
            add_refs(ctx, words, 3, b.triangles);
        }
        else if (key == "SEG")
        {
            add_refs(ctx, words, 2, b.segments);
        }
        else if (key == "END")
        {
            finish();
        }
    }

    // The value columns of the current object, fixed at its first vertex line: the map's
    // coordinates, then the map's other names or the PROPERTIES with their ESIZES.
    void fix_columns(const LineContext& ctx)
    {
        ObjectBuilder& b = *current_;
        b.columns_fixed = true;
        for (const char* c : {"X", "Y", "Z"})
        {
            const auto it = std::find_if(map_.begin(), map_.end(),
                                         [&](const auto& p)
                                         {
                                             return p.second == c;
                                         });
            b.object.columns.emplace_back(c);
            b.column_names.insert(c);
            // Map columns count from 1 and `words` from 0: column 3 is words[2], the first value
            // after the vertex number.
            b.word_index.push_back(static_cast<std::size_t>(it->first - 1));
            b.column_no_data.push_back(k_nan);
        }
        if (!header_props_)
        {
            for (const auto& [col, name] : map_)
            {
                if (!is_xyz(name))
                {
                    b.object.columns.push_back(name);
                    b.word_index.push_back(static_cast<std::size_t>(col - 1));
                    b.column_no_data.push_back(k_nan);
                }
            }
        }
        else
        {
            add_header_columns(ctx);
        }
        b.width = static_cast<std::int64_t>(b.object.columns.size());
    }

    // Example: PROPERTIES Amp Vel with ESIZES 1 3 gives Amp, Vel_1, Vel_2 and Vel_3, read from
    // words[5] to words[8].
    void add_header_columns(const LineContext& ctx)
    {
        ObjectBuilder& b = *current_;
        // Tested here and not at the ESIZES line because PROPERTIES may follow it; the error thus
        // names the first vertex line. Without ESIZES each property has one column.
        if (!b.esizes.empty() && b.esizes.size() != b.prop_names.size())
        {
            throw ValueError(ctx.where() + ": ESIZES gives " + std::to_string(b.esizes.size()) +
                             " sizes for " + std::to_string(b.prop_names.size()) + " PROPERTIES");
        }
        std::size_t word = 5;
        for (std::size_t p = 0; p < b.prop_names.size(); ++p)
        {
            const std::int64_t k = b.esizes.empty() ? 1 : b.esizes[p];
            const double nd = p < b.no_data.size() ? b.no_data[p] : k_nan;
            for (std::int64_t c = 0; c < k; ++c)
            {
                std::string name = b.prop_names[p];
                if (k > 1)
                {
                    name += "_" + std::to_string(c + 1);
                }
                // A repeated name gets its property's position as a suffix: PROPERTIES A A gives A
                // and A_2.
                if (!b.column_names.insert(name).second)
                {
                    name += "_" + std::to_string(p + 1);
                    b.column_names.insert(name);
                }
                b.object.columns.push_back(name);
                b.word_index.push_back(word++);
                b.column_no_data.push_back(nd);
            }
        }
    }

    void add_vertex(const LineContext& ctx, const std::vector<std::string_view>& words)
    {
        ObjectBuilder& b = *current_;
        if (!b.columns_fixed)
        {
            fix_columns(ctx);
        }
        const std::int64_t id = ctx.integer(ctx.word(words, 1, words[0]));
        // The number is recorded before the row is written, so `n_rows` is still the index of the
        // row about to be added.
        remember(ctx, id, b.n_rows);
        const bool plain = words[0] == "VRTX";
        for (std::int64_t c = 0; c < b.width; ++c)
        {
            const std::size_t w = b.word_index[static_cast<std::size_t>(c)];
            // A VRTX line carries no property values of the PROPERTIES header.
            if (c >= 3 && plain && header_props_ && w >= words.size())
            {
                b.values.push_back(k_nan);
                continue;
            }
            const double v = ctx.real(ctx.word(words, w, words[0]));
            const double nd = b.column_no_data[static_cast<std::size_t>(c)];
            b.values.push_back(v == nd ? k_nan : v);
        }
        ++b.n_rows;
    }

    // An ATOM names an earlier vertex and adds no row. A PATOM of an object with properties
    // is a vertex of its own at the named vertex's place, with its own property values
    // ("PATOM id ref p1 p2 ...": the values stand where a PVRTX line has them, less x, y, z).
    void add_atom(const LineContext& ctx, const std::vector<std::string_view>& words)
    {
        ObjectBuilder& b = *current_;
        const std::int64_t id = ctx.integer(ctx.word(words, 1, words[0]));
        const std::int64_t ref = ctx.integer(ctx.word(words, 2, words[0]));
        // Looked up before `id` is recorded, so an atom that names itself is refused. In an object
        // without vertexes so far this throws too, so below this line the columns are fixed and
        // `width` is set.
        const std::int64_t ref_row = row_of(ctx, ref);
        if (words[0] != "PATOM" || b.width <= 3)
        {
            // Stores the row and not the number `ref`, so an atom that names another atom leads
            // straight to the vertex row.
            remember(ctx, id, ref_row);
            return;
        }
        remember(ctx, id, b.n_rows);
        const auto from = static_cast<std::size_t>(ref_row * b.width);
        for (std::size_t c = 0; c < 3; ++c)
        {
            const double coordinate = b.values[from + c];
            b.values.push_back(coordinate);
        }
        for (std::int64_t c = 3; c < b.width; ++c)
        {
            const std::size_t w = b.word_index[static_cast<std::size_t>(c)];
            if (w < 5)
            {
                // A column the map puts among the coordinates: the named vertex's value.
                const double same = b.values[from + static_cast<std::size_t>(c)];
                b.values.push_back(same);
                continue;
            }
            // A PATOM line has one word, the reference, where PVRTX has three coordinates, so
            // values stand two words earlier. In "PATOM 7 2 0.5" the first property, words[5] of a
            // PVRTX line, is words[3], 0.5.
            const double v = ctx.real(ctx.word(words, w - 2, words[0]));
            const double nd = b.column_no_data[static_cast<std::size_t>(c)];
            b.values.push_back(v == nd ? k_nan : v);
        }
        ++b.n_rows;
    }

    void remember(const LineContext& ctx, std::int64_t id, std::int64_t row)
    {
        // Vertexes and atoms share this one map, so an atom can't reuse a vertex's number either.
        // The stored line number is that of the first use.
        const auto [it, added] = current_->rows.try_emplace(id, row, ctx.number);
        if (!added)
        {
            throw ValueError(ctx.where() + ": vertex number " + format_int(id) +
                             " given twice (first on line " + format_int(it->second.second) + ")");
        }
    }

    std::int64_t row_of(const LineContext& ctx, std::int64_t id) const
    {
        const auto it = current_->rows.find(id);
        if (it == current_->rows.end())
        {
            throw ValueError(ctx.where() + ": vertex number " + format_int(id) +
                             " names no vertex given before it");
        }
        return it->second.first;
    }

    // Appends exactly `count` rows or throws, which keeps the list a whole multiple of `count` for
    // the division in finish(). Further words on the line are ignored.
    void add_refs(const LineContext& ctx, const std::vector<std::string_view>& words,
                  std::size_t count, std::vector<std::int64_t>& out) const
    {
        for (std::size_t i = 1; i <= count; ++i)
        {
            out.push_back(row_of(ctx, ctx.integer(ctx.word(words, i, words[0]))));
        }
    }

    void finish()
    {
        if (!current_)
        {
            return;
        }
        ObjectBuilder& b = *current_;
        // Without a vertex line the columns were never fixed and there is nothing to shape, so the
        // object is dropped. With vertexes but no triangles or segments, those arrays get zero
        // rows.
        if (b.n_rows > 0)
        {
            VertexObject& o = b.object;
            o.values = NdArray::from_values(b.values, {b.n_rows, b.width});
            o.triangles = NdArray::from_values(
                b.triangles, {static_cast<std::int64_t>(b.triangles.size() / 3), 3});
            o.segments = NdArray::from_values(
                b.segments, {static_cast<std::int64_t>(b.segments.size() / 2), 2});
            done_.push_back(std::move(o));
        }
        current_.reset();
    }

    std::string path_;
    // A reference, so the caller's map must outlive the reader; in read_vertex_objects it does, a
    // default argument included.
    const ColumnMap& map_;
    GocadLines lines_;
    bool header_props_ = true;
    bool seen_object_ = false;
    std::optional<ObjectBuilder> current_;
    std::vector<VertexObject> done_;
};

} // namespace

ColumnMap default_column_map()
{
    return {{3, "X"}, {4, "Y"}, {5, "Z"}};
}

ColumnMap parse_column_map(const std::string& text)
{
    std::string_view rest = strip(text);
    if (rest.substr(0, k_map_hint.size()) == k_map_hint)
    {
        rest = strip(rest.substr(k_map_hint.size()));
    }
    if (rest.empty())
    {
        return default_column_map();
    }
    ColumnMap map;
    std::unordered_set<std::string> names;
    std::size_t start = 0;
    // `<=` lets a trailing ';' yield one last empty pair, which is skipped. For "3,X;4,Y" (7
    // characters) `end` is 3, then 7, and `start` becomes 8, which ends the loop before substr
    // could be given a position past the end.
    while (start <= rest.size())
    {
        const std::size_t end = std::min(rest.find(';', start), rest.size());
        const std::string_view pair = strip(rest.substr(start, end - start));
        start = end + 1;
        if (pair.empty())
        {
            continue;
        }
        // Only the first comma separates, so a name may contain commas: "6,a,b" names column 6
        // "a,b".
        const std::size_t comma = pair.find(',');
        const std::string where = "column map '" + text + "': pair '" + std::string(pair) + "'";
        if (comma == std::string_view::npos || strip(pair.substr(comma + 1)).empty())
        {
            throw ValueError(where + " is not 'column number,name'");
        }
        std::int64_t col = 0;
        try
        {
            col = parse_int(pair.substr(0, comma));
        }
        catch (const ValueError&)
        {
            throw ValueError(where + ": the column is not a whole number");
        }
        // The upper bound also keeps the later cast to int exact.
        if (col < 3 || col > 100000)
        {
            throw ValueError(where + ": columns of values begin at 3 (1 is the keyword, 2 "
                                     "the vertex number)");
        }
        std::string name(strip(pair.substr(comma + 1)));
        // Only names must differ; two names may read the same column.
        if (!names.insert(name).second)
        {
            throw ValueError(where + ": the name " + name + " is given twice");
        }
        map.emplace_back(static_cast<int>(col), std::move(name));
    }
    // Also catches a text of nothing but separators, such as ";", which leaves the map empty.
    for (const char* c : {"X", "Y", "Z"})
    {
        if (std::none_of(map.begin(), map.end(),
                         [&](const auto& p)
                         {
                             return p.second == c;
                         }))
        {
            throw ValueError("column map '" + text + "' names no column " + c);
        }
    }
    return map;
}

std::vector<VertexObject> read_vertex_objects(const std::string& path, const ColumnMap& map)
{
    return VertexReader(path, map).run();
}

} // namespace tavik::importers::gocad
