#include "tavik/importers/gocad.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/core/textfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tavik::importers::gocad
{

namespace
{

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view k_map_hint = "column number, name; default ";

bool is_xyz(const std::string& name)
{
    return name == "X" || name == "Y" || name == "Z";
}

// Words of a header line where a quoted group ("a b") is one word, its blanks stripped:
// property and class names may hold blanks.
std::vector<std::string> quoted_words(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t')
        {
            ++i;
            continue;
        }
        if (line[i] == '"')
        {
            const std::size_t e = line.find('"', i + 1);
            const std::size_t stop = e == std::string_view::npos ? line.size() : e;
            words.emplace_back(strip(line.substr(i + 1, stop - i - 1)));
            i = stop + 1;
            continue;
        }
        std::size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t')
        {
            ++e;
        }
        words.emplace_back(line.substr(i, e - i));
        i = e;
    }
    return words;
}

// The key and value of a HEADER entry ("name: top", "name:top"); none without a colon.
std::optional<std::pair<std::string, std::string>> header_entry(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
    {
        return std::nullopt;
    }
    return std::pair{std::string(strip(line.substr(0, colon))),
                     std::string(strip(line.substr(colon + 1)))};
}

// Reads a file's lines, stripped, passing over empty lines, '#' comments and the insides of
// brace blocks (HEADER and PROPERTY_CLASS_HEADER); HEADER names go to `on_name`.
class GocadLines
{
public:
    explicit GocadLines(const std::string& path)
        : lines_(path)
    {
    }

    template <class OnName>
    bool next(std::string_view& out, OnName&& on_name)
    {
        while (lines_.next(raw_))
        {
            const std::string_view s = strip(raw_);
            if (s.empty() || s.front() == '#')
            {
                continue;
            }
            if (in_block_)
            {
                const bool closes = s.find('}') != std::string_view::npos;
                const auto entry = header_entry(s.substr(0, s.find('}')));
                if (in_header_ && entry && entry->first == "name")
                {
                    on_name(entry->second);
                }
                in_block_ = !closes;
                continue;
            }
            const std::size_t open = s.find('{');
            if (open != std::string_view::npos)
            {
                in_header_ = s.substr(0, 6) == "HEADER";
                const std::size_t close = s.find('}', open);
                std::string_view inside =
                    s.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                       : close - open - 1);
                const auto entry = header_entry(inside);
                if (in_header_ && entry && entry->first == "name")
                {
                    on_name(entry->second);
                }
                in_block_ = close == std::string_view::npos;
                continue;
            }
            out = s;
            return true;
        }
        return false;
    }
    LineContext context() const
    {
        return LineContext{lines_.path(), lines_.number()};
    }

private:
    TextLines lines_;
    std::string raw_;
    bool in_block_ = false;
    bool in_header_ = false;
};

// One object while it is read.
struct ObjectBuilder
{
    VertexObject object;
    std::vector<std::string> prop_names;
    std::vector<std::int64_t> esizes;
    std::vector<double> no_data;
    // Vertex number to row, with the line that gave it, for messages.
    std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> rows;
    std::vector<double> values;
    std::vector<std::int64_t> triangles;
    std::vector<std::int64_t> segments;
    std::int64_t width = 0;
    std::int64_t n_rows = 0;
    // Per value column: the word index it is read from, and the no-data value of properties.
    std::vector<std::size_t> word_index;
    std::vector<double> column_no_data;
    bool columns_fixed = false;
};

class VertexReader
{
public:
    VertexReader(const std::string& path, const ColumnMap& map)
        : path_(path)
        , map_(map)
        , lines_(path)
    {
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
                           [this](const std::string& name)
                           {
                               on_name(name);
                           }))
        {
            const std::vector<std::string_view> words = split_words(line);
            dispatch(line, words);
        }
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
        if (current_ && current_->object.name.empty())
        {
            current_->object.name = name;
        }
    }

    void dispatch(std::string_view line, const std::vector<std::string_view>& words)
    {
        const std::string_view key = words[0];
        const LineContext ctx = lines_.context();
        if (key == "GOCAD")
        {
            finish();
            seen_object_ = true;
            current_.emplace();
            current_->object.type = std::string(ctx.word(words, 1, key));
            current_->object.first_line = ctx.number;
            return;
        }
        if (!current_)
        {
            return;
        }
        ObjectBuilder& b = *current_;
        if (key == "ZPOSITIVE")
        {
            b.object.zpositive_depth = ctx.word(words, 1, key) == "Depth";
        }
        else if (key == "PROPERTIES")
        {
            b.prop_names = quoted_words(line);
            b.prop_names.erase(b.prop_names.begin());
        }
        else if (key == "ESIZES")
        {
            b.esizes.clear();
            for (std::size_t i = 1; i < words.size(); ++i)
            {
                b.esizes.push_back(ctx.integer(words[i]));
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

    void add_header_columns(const LineContext& ctx)
    {
        ObjectBuilder& b = *current_;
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
                if (std::find(b.object.columns.begin(), b.object.columns.end(), name) !=
                    b.object.columns.end())
                {
                    name += "_" + std::to_string(p + 1);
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

    void add_atom(const LineContext& ctx, const std::vector<std::string_view>& words)
    {
        const std::int64_t id = ctx.integer(ctx.word(words, 1, words[0]));
        const std::int64_t ref = ctx.integer(ctx.word(words, 2, words[0]));
        remember(ctx, id, row_of(ctx, ref));
    }

    void remember(const LineContext& ctx, std::int64_t id, std::int64_t row)
    {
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
    const ColumnMap& map_;
    GocadLines lines_;
    bool header_props_ = true;
    bool seen_object_ = false;
    std::optional<ObjectBuilder> current_;
    std::vector<VertexObject> done_;
};

std::array<double, 3> three_reals(const LineContext& ctx, const std::vector<std::string_view>& w)
{
    return {ctx.real(ctx.word(w, 1, w[0])), ctx.real(ctx.word(w, 2, w[0])),
            ctx.real(ctx.word(w, 3, w[0]))};
}

VoxetProperty& property_numbered(Voxet& v, const LineContext& ctx,
                                 const std::vector<std::string_view>& w)
{
    const std::int64_t n = ctx.integer(ctx.word(w, 1, w[0]));
    for (VoxetProperty& p : v.properties)
    {
        if (p.number == n)
        {
            return p;
        }
    }
    if (n < 1 || n > 100000)
    {
        throw ValueError(ctx.where() + ": property number " + format_int(n) + " out of range");
    }
    v.properties.emplace_back();
    v.properties.back().number = static_cast<int>(n);
    return v.properties.back();
}

// The rest of a key line after its first `skip` words, quotes removed: a file or property name.
std::string rest_name(std::string_view line, std::size_t skip, const LineContext& ctx)
{
    std::vector<std::string> words = quoted_words(line);
    if (words.size() <= skip)
    {
        throw IndexError(ctx.where() + ": " + words[0] + " has no name");
    }
    std::string out = words[skip];
    for (std::size_t i = skip + 1; i < words.size(); ++i)
    {
        out += " " + words[i];
    }
    return out;
}

std::string beside(const std::string& header, const std::string& file)
{
    const std::filesystem::path p(file);
    if (p.is_absolute())
    {
        return file;
    }
    return (std::filesystem::path(header).parent_path() / p).string();
}

void voxet_property_key(Voxet& v, std::string_view key, std::string_view line,
                        const std::vector<std::string_view>& w, const LineContext& ctx)
{
    if (key == "PROPERTY")
    {
        property_numbered(v, ctx, w).name = rest_name(line, 2, ctx);
        return;
    }
    VoxetProperty& p = property_numbered(v, ctx, w);
    if (key == "PROP_FILE")
    {
        p.file = rest_name(line, 2, ctx);
        p.path = beside(v.path, p.file);
    }
    else if (key == "PROP_ESIZE")
    {
        p.esize = static_cast<int>(std::clamp<std::int64_t>(ctx.integer(ctx.word(w, 2, key)), -1,
                                                            std::numeric_limits<int>::max()));
    }
    else if (key == "PROP_STORAGE_TYPE")
    {
        p.storage = std::string(ctx.word(w, 2, key));
    }
    else if (key == "PROP_SIGNED")
    {
        p.is_signed = ctx.integer(ctx.word(w, 2, key)) != 0;
    }
    else if (key == "PROP_ETYPE")
    {
        p.etype = std::string(ctx.word(w, 2, key));
    }
    else if (key == "PROP_FORMAT")
    {
        p.format = std::string(ctx.word(w, 2, key));
    }
    else if (key == "PROP_OFFSET")
    {
        p.offset = ctx.integer(ctx.word(w, 2, key));
        if (p.offset < 0)
        {
            throw ValueError(ctx.where() + ": PROP_OFFSET is negative");
        }
    }
    else if (key == "PROP_NO_DATA_VALUE")
    {
        p.has_no_data = true;
        p.no_data = ctx.real(ctx.word(w, 2, key));
    }
}

void voxet_key(Voxet& v, std::string_view line, const std::vector<std::string_view>& w,
               const LineContext& ctx)
{
    const std::string_view key = w[0];
    if (key == "ZPOSITIVE")
    {
        v.zpositive_depth = ctx.word(w, 1, key) == "Depth";
    }
    else if (key == "AXIS_O" || key == "AXIS_U" || key == "AXIS_V" || key == "AXIS_W" ||
             key == "AXIS_MIN" || key == "AXIS_MAX")
    {
        const std::array<double, 3> r = three_reals(ctx, w);
        std::array<double, 3>& dst = key == "AXIS_O"     ? v.O
                                     : key == "AXIS_U"   ? v.U
                                     : key == "AXIS_V"   ? v.V
                                     : key == "AXIS_W"   ? v.W
                                     : key == "AXIS_MIN" ? v.min
                                                         : v.max;
        dst = r;
    }
    else if (key == "AXIS_N")
    {
        for (std::size_t i = 0; i < 3; ++i)
        {
            v.N[i] = ctx.integer(ctx.word(w, i + 1, key));
            if (v.N[i] < 1)
            {
                throw ValueError(ctx.where() + ": AXIS_N must be positive");
            }
        }
    }
    else if (key == "ASCII_DATA_FILE")
    {
        v.ascii_data_path = beside(v.path, rest_name(line, 1, ctx));
    }
    else if (key == "PROPERTY" || key.substr(0, 5) == "PROP_")
    {
        voxet_property_key(v, key, line, w, ctx);
    }
}

std::int64_t voxet_count(const Voxet& v)
{
    return checked_mul(checked_mul(v.N[0], v.N[1]), v.N[2]);
}

std::int64_t file_size(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
    {
        throw OSError("cannot open '" + path + "': " + ec.message());
    }
    return static_cast<std::int64_t>(size);
}

// One big-endian value of `esize` bytes, as the storage says.
double decode_value(const unsigned char* b, int esize, bool is_float, bool is_signed)
{
    std::uint64_t u = 0;
    for (int i = 0; i < esize; ++i)
    {
        u = (u << 8) | b[i];
    }
    if (is_float)
    {
        if (esize == 4)
        {
            return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(u)));
        }
        return std::bit_cast<double>(u);
    }
    if (!is_signed)
    {
        return static_cast<double>(u);
    }
    const int shift = 64 - 8 * esize;
    return static_cast<double>(static_cast<std::int64_t>(u << shift) >> shift);
}

NdArray read_binary_property(const Voxet& v, const VoxetProperty& p)
{
    const std::string what = "cannot read voxet property '" + p.name + "' from '" + p.path + "'";
    if (p.storage == "RGBA")
    {
        throw ValueError(what + ": it holds RGBA colours, not values");
    }
    if (p.format != "RAW")
    {
        throw ValueError(what + ": PROP_FORMAT " + p.format + " is not RAW");
    }
    if (p.etype != "IEEE")
    {
        throw ValueError(what + ": PROP_ETYPE " + p.etype + " is not IEEE");
    }
    if (p.esize != 1 && p.esize != 2 && p.esize != 4 && p.esize != 8)
    {
        throw ValueError(what + ": PROP_ESIZE " + std::to_string(p.esize) +
                         " is not 1, 2, 4 or 8 bytes");
    }
    const bool is_float = (p.esize == 4 || p.esize == 8) &&
                          (p.storage.empty() || p.storage == "Float" || p.storage == "Double");
    const std::int64_t count = voxet_count(v);
    const std::int64_t need = checked_add(p.offset, checked_mul(count, p.esize));
    const std::int64_t has = file_size(p.path);
    if (has < need)
    {
        throw ValueError(what + ": file has " + format_int(has) + " bytes, expected " +
                         format_int(need));
    }
    std::ifstream in(p.path, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(need - p.offset));
    in.seekg(p.offset);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    {
        throw OSError(what + ": read failed");
    }
    NdArray out = NdArray::uninitialized(DType::float32, {v.N[0], v.N[1], v.N[2]});
    const auto dst = out.values<float>();
    const std::int64_t n0 = v.N[0], n1 = v.N[1], n2 = v.N[2];
    std::int64_t f = 0;
    for (std::int64_t k = 0; k < n2; ++k)
    {
        for (std::int64_t j = 0; j < n1; ++j)
        {
            for (std::int64_t i = 0; i < n0; ++i, ++f)
            {
                const double d = decode_value(&bytes[static_cast<std::size_t>(f * p.esize)],
                                              p.esize, is_float, p.is_signed);
                const bool missing = p.has_no_data && d == p.no_data;
                dst[static_cast<std::size_t>((i * n1 + j) * n2 + k)] =
                    missing ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(d);
            }
        }
    }
    return out;
}

// Every property from the ASCII data file: rows "I J K v1 v2 ..." in property order; '*' and
// '#' begin comments. Cells no row gives stay NaN.
std::vector<NdArray> read_ascii_properties(const Voxet& v)
{
    std::vector<NdArray> out;
    for (std::size_t p = 0; p < v.properties.size(); ++p)
    {
        NdArray a = NdArray::uninitialized(DType::float32, {v.N[0], v.N[1], v.N[2]});
        std::fill(a.values<float>().begin(), a.values<float>().end(),
                  std::numeric_limits<float>::quiet_NaN());
        out.push_back(std::move(a));
    }
    TextLines lines(v.ascii_data_path);
    std::string raw;
    while (lines.next(raw))
    {
        const std::string_view s = strip(raw);
        if (s.empty() || s.front() == '*' || s.front() == '#')
        {
            continue;
        }
        const LineContext ctx{lines.path(), lines.number()};
        const std::vector<std::string_view> w = split_words(s);
        std::array<std::int64_t, 3> ijk{};
        for (std::size_t a = 0; a < 3; ++a)
        {
            ijk[a] = ctx.integer(ctx.word(w, a, "row"));
            if (ijk[a] < 0 || ijk[a] >= v.N[a])
            {
                throw ValueError(ctx.where() + ": index " + format_int(ijk[a]) +
                                 " outside the grid of " + format_int(v.N[a]));
            }
        }
        const std::int64_t cell = (ijk[0] * v.N[1] + ijk[1]) * v.N[2] + ijk[2];
        for (std::size_t p = 0; p < v.properties.size(); ++p)
        {
            const double d = ctx.real(ctx.word(w, 3 + p, "row"));
            const VoxetProperty& prop = v.properties[p];
            const bool missing = prop.has_no_data && d == prop.no_data;
            out[p].values<float>()[static_cast<std::size_t>(cell)] =
                missing ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(d);
        }
    }
    return out;
}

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
    std::size_t start = 0;
    while (start <= rest.size())
    {
        const std::size_t end = std::min(rest.find(';', start), rest.size());
        const std::string_view pair = strip(rest.substr(start, end - start));
        start = end + 1;
        if (pair.empty())
        {
            continue;
        }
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
        if (col < 3 || col > 100000)
        {
            throw ValueError(where + ": columns of values begin at 3 (1 is the keyword, 2 "
                                     "the vertex number)");
        }
        std::string name(strip(pair.substr(comma + 1)));
        for (const auto& p : map)
        {
            if (p.second == name)
            {
                throw ValueError(where + ": the name " + name + " is given twice");
            }
        }
        map.emplace_back(static_cast<int>(col), std::move(name));
    }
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

Voxet read_voxet(const std::string& path)
{
    Voxet v;
    v.path = path;
    GocadLines lines(path);
    std::string_view line;
    bool seen = false;
    bool done = false;
    while (!done && lines.next(line,
                               [&](const std::string& name)
                               {
                                   if (v.name.empty())
                                   {
                                       v.name = name;
                                   }
                               }))
    {
        const std::vector<std::string_view> w = split_words(line);
        const LineContext ctx = lines.context();
        if (w[0] == "GOCAD")
        {
            if (seen || ctx.word(w, 1, w[0]) != "Voxet")
            {
                throw ValueError(ctx.where() + ": a GOCAD " + std::string(ctx.word(w, 1, w[0])) +
                                 " object, not a Voxet");
            }
            seen = true;
        }
        else if (seen && w[0] == "END")
        {
            done = true;
        }
        else if (seen)
        {
            voxet_key(v, line, w, ctx);
        }
    }
    const std::string what = "cannot read '" + path + "': ";
    if (!seen)
    {
        throw ValueError(what + "no 'GOCAD Voxet' line");
    }
    if (v.N[0] < 1)
    {
        throw ValueError(what + "no AXIS_N");
    }
    for (const VoxetProperty& p : v.properties)
    {
        if (p.path.empty() && v.ascii_data_path.empty())
        {
            throw ValueError(what + "property " + std::to_string(p.number) + " (" + p.name +
                             ") has no PROP_FILE");
        }
    }
    return v;
}

std::vector<NdArray> read_voxet_values(const Voxet& voxet, const std::vector<std::string>& names)
{
    std::vector<std::size_t> wanted;
    for (const std::string& name : names)
    {
        const auto it = std::find_if(voxet.properties.begin(), voxet.properties.end(),
                                     [&](const VoxetProperty& p)
                                     {
                                         return p.name == name;
                                     });
        if (it == voxet.properties.end())
        {
            throw KeyError("voxet '" + voxet.path + "' has no property '" + name + "'");
        }
        wanted.push_back(static_cast<std::size_t>(it - voxet.properties.begin()));
    }
    if (names.empty())
    {
        for (std::size_t i = 0; i < voxet.properties.size(); ++i)
        {
            wanted.push_back(i);
        }
    }
    std::vector<NdArray> out;
    const bool ascii =
        !voxet.ascii_data_path.empty() && std::any_of(wanted.begin(), wanted.end(),
                                                      [&](std::size_t i)
                                                      {
                                                          return voxet.properties[i].path.empty();
                                                      });
    const std::vector<NdArray> all = ascii ? read_ascii_properties(voxet) : std::vector<NdArray>{};
    for (const std::size_t i : wanted)
    {
        const VoxetProperty& p = voxet.properties[i];
        out.push_back(p.path.empty() ? all[i] : read_binary_property(voxet, p));
    }
    return out;
}

} // namespace tavik::importers::gocad
