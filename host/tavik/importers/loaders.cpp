#include "tavik/importers/loaders.h"

#include "tavik/api/dataobject.h"
#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/core/textfile.h"
#include "tavik/gocube/cube.h"
#include "tavik/goline/impt/polyparse.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/importers/gocad.h"
#include "tavik/importers/table.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/logger.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace tavik::importers::loaders
{

namespace
{

using gocad::VertexObject;
using utils::logger::logger;

// A project keeps z as depth, positive downwards: the z values of a file that says ZPOSITIVE
// Elevation are negated, and the import says so once in the log. A file that says Depth, or
// nothing, is read as written.
double z_sign(const std::string& fn, bool elevation)
{
    if (!elevation)
    {
        return 1;
    }
    logger.info("Import of '{}': ZPOSITIVE Elevation, z values negated to depths", fn);
    return -1;
}

double z_sign(const std::string& fn, const std::string& zpositive)
{
    return z_sign(fn, zpositive == "Elevation");
}

// Negates column `column` of rows [begin, end) of the float64 table `values`.
void negate_column(NdArray& values, std::int64_t column, std::int64_t begin, std::int64_t end)
{
    const std::int64_t width = values.shape()[1];
    const auto v = values.values<double>();
    for (std::int64_t r = begin; r < end; ++r)
    {
        double& z = v[static_cast<std::size_t>(r * width + column)];
        z = -z;
    }
}

// The objects of a vertex file joined into one: the union of their columns (NaN where an
// object has no such column), their rows one after the other, triangles and segments moved to
// the joined rows.
struct Joined
{
    std::vector<std::string> columns;
    NdArray values;
    NdArray triangles;
};

Joined join_objects(const std::string& fn, const std::vector<VertexObject>& objects,
                    const std::string& type)
{
    Joined j;
    std::int64_t rows = 0;
    // Column name to its place among the joined columns: one lookup per column.
    std::unordered_map<std::string, std::int64_t> place;
    for (const VertexObject& o : objects)
    {
        if (o.type != type)
        {
            throw ValueError("cannot read '" + fn + "': line " + format_int(o.first_line) +
                             ": a GOCAD " + o.type + " object, not a " + type);
        }
        for (const std::string& c : o.columns)
        {
            if (place.try_emplace(c, static_cast<std::int64_t>(j.columns.size())).second)
            {
                j.columns.push_back(c);
            }
        }
        rows = checked_add(rows, o.values.rows());
    }
    const auto width = static_cast<std::int64_t>(j.columns.size());
    j.values = NdArray::uninitialized(DType::float64, {rows, width});
    auto dst = j.values.values<double>();
    std::fill(dst.begin(), dst.end(), std::numeric_limits<double>::quiet_NaN());
    std::vector<std::int64_t> tri;
    std::int64_t base = 0;
    for (const VertexObject& o : objects)
    {
        const auto src = o.values.values<const double>();
        const std::int64_t w = o.values.shape()[1];
        for (std::int64_t c = 0; c < w; ++c)
        {
            const std::int64_t at = place.at(o.columns[static_cast<std::size_t>(c)]);
            for (std::int64_t r = 0; r < o.values.rows(); ++r)
            {
                dst[static_cast<std::size_t>((base + r) * width + at)] =
                    src[static_cast<std::size_t>(r * w + c)];
            }
        }
        for (const std::int64_t v : o.triangles.values<const std::int64_t>())
        {
            tri.push_back(base + v);
        }
        base += o.values.rows();
    }
    j.triangles = NdArray::from_values(tri, {static_cast<std::int64_t>(tri.size() / 3), 3});
    // z is the third column of every object (the reader puts X, Y and Z first).
    const bool any_elevation = std::any_of(objects.begin(), objects.end(),
                                           [](const VertexObject& o)
                                           {
                                               return o.zpositive == "Elevation";
                                           });
    if (z_sign(fn, any_elevation) < 0)
    {
        std::int64_t first = 0;
        for (const VertexObject& o : objects)
        {
            if (o.zpositive == "Elevation")
            {
                negate_column(j.values, 2, first, first + o.values.rows());
            }
            first += o.values.rows();
        }
    }
    return j;
}

// Columns `cols` of the float64 table `values` side by side.
NdArray take_columns(const NdArray& values, const std::vector<std::int64_t>& cols)
{
    const std::int64_t rows = values.rows();
    const std::int64_t width = values.shape()[1];
    const auto n = static_cast<std::int64_t>(cols.size());
    NdArray out = NdArray::uninitialized(DType::float64, {rows, n});
    const auto src = values.values<const double>();
    const auto dst = out.values<double>();
    for (std::int64_t r = 0; r < rows; ++r)
    {
        for (std::int64_t c = 0; c < n; ++c)
        {
            dst[static_cast<std::size_t>(r * n + c)] =
                src[static_cast<std::size_t>(r * width + cols[static_cast<std::size_t>(c)])];
        }
    }
    return out;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c)
                   {
                       return static_cast<char>(std::toupper(c));
                   });
    return s;
}

// Positions of X, Y and Z among `columns` (in any letter case); without all three names, the
// first three columns.
std::vector<std::int64_t> xyz_columns(const std::vector<std::string>& columns,
                                      const std::string& what)
{
    std::vector<std::int64_t> out;
    for (const char* want : {"X", "Y", "Z"})
    {
        const auto it = std::find_if(columns.begin(), columns.end(),
                                     [&](const std::string& c)
                                     {
                                         return upper(c) == want;
                                     });
        if (it != columns.end())
        {
            out.push_back(it - columns.begin());
        }
    }
    if (out.size() == 3)
    {
        return out;
    }
    if (columns.size() < 3)
    {
        throw ValueError(what + " has " + std::to_string(columns.size()) +
                         " columns; a point needs three (X, Y, Z)");
    }
    return {0, 1, 2};
}

std::vector<std::int64_t> all_columns(std::int64_t n)
{
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < n; ++i)
    {
        out.push_back(i);
    }
    return out;
}

std::shared_ptr<gopoint::point::Point> point_from(const std::string& name,
                                                  const std::vector<std::string>& columns,
                                                  const NdArray& values, const std::string& what)
{
    auto dob = std::make_shared<gopoint::point::Point>(name);
    dob->set_atom_style();
    dob->set_vertexes(take_columns(values, xyz_columns(columns, what)));
    dob->init_property(columns, values);
    return dob;
}

double length(const std::array<double, 3>& a)
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

const char* const k_axis_names[] = {"AXIS_U", "AXIS_V", "AXIS_W"};

// The voxet axis that is vertical: the one without horizontal part, while the others have no
// vertical part. An axis of no length (a grid of one layer) is taken as the vertical one when no
// other is. Any other axis is tilted, and refused.
int vertical_axis(const gocad::Voxet& v, const std::string& what)
{
    const std::array<std::array<double, 3>, 3> axes{v.U, v.V, v.W};
    int vertical = -1;
    int empty = -1;
    for (int a = 0; a < 3; ++a)
    {
        const auto& d = axes[static_cast<std::size_t>(a)];
        const double len = length(d);
        if (!std::isfinite(len))
        {
            throw ValueError(what + ": " + k_axis_names[a] + " is not a finite vector");
        }
        if (len == 0)
        {
            empty = a;
            continue;
        }
        const double tol = 1e-6 * len;
        if (std::hypot(d[0], d[1]) <= tol)
        {
            if (vertical >= 0)
            {
                throw ValueError(what + ": " + k_axis_names[vertical] + " and " + k_axis_names[a] +
                                 " are both vertical");
            }
            vertical = a;
        }
        else if (std::abs(d[2]) > tol)
        {
            throw ValueError(what + ": its axis " + k_axis_names[a] +
                             " is tilted (neither vertical nor horizontal)");
        }
    }
    if (vertical < 0)
    {
        vertical = empty;
    }
    if (vertical < 0)
    {
        throw ValueError(what + ": none of its axes is vertical");
    }
    return vertical;
}

// "<first> <step>" of a header entry that tavik's own export writes, when the voxet has it.
std::optional<std::pair<double, double>> header_numbers(const gocad::Voxet& v, const char* key)
{
    for (const auto& [k, value] : v.header)
    {
        if (k != key)
        {
            continue;
        }
        const std::vector<std::string_view> w = split_words(value);
        try
        {
            if (w.size() == 2)
            {
                const double first = parse_double(w[0]);
                const double step = parse_double(w[1]);
                if (std::isfinite(first) && std::isfinite(step) && step != 0)
                {
                    return std::pair{first, step};
                }
            }
        }
        catch (const ValueError&)
        {
        }
    }
    return std::nullopt;
}

// The cube's index and corners from the voxet's grid, and the layout that puts its values in
// (inline, crossline, depth) order: the two horizontal axes in their order are the inline and
// crossline axes, the vertical one the depth axis, turned over when it points up. `zsign` is
// -1 for a voxet whose z values are elevations.
gocad::VoxetLayout place_cube(gocube::cube::Cube& cube, const gocad::Voxet& v, double zsign)
{
    const std::string what = "cannot import voxet '" + v.path + "'";
    const int vert = vertical_axis(v, what);
    gocad::VoxetLayout layout;
    int next = 0;
    for (int a = 0; a < 3; ++a)
    {
        if (a != vert)
        {
            layout.axes[static_cast<std::size_t>(next++)] = a;
        }
    }
    layout.axes[2] = vert;
    // Axes named IL and XL (as tavik's exports name them, whatever their order) say which is
    // the inline axis.
    for (const std::vector<std::string>& names : v.axis_names)
    {
        const auto name = [&](int a)
        {
            return a < std::ssize(names) ? names[static_cast<std::size_t>(a)] : std::string();
        };
        if (name(layout.axes[0]) == "XL" && name(layout.axes[1]) == "IL")
        {
            std::swap(layout.axes[0], layout.axes[1]);
        }
    }
    const std::array<std::array<double, 3>, 3> axes{v.U, v.V, v.W};
    // A point of the grid from its coordinates along u, v and w, z as depth.
    auto at = [&](const std::array<double, 3>& t)
    {
        std::array<double, 3> p{};
        for (std::size_t k = 0; k < 3; ++k)
        {
            p[k] = v.O[k] + t[0] * axes[0][k] + t[1] * axes[1][k] + t[2] * axes[2][k];
        }
        p[2] *= zsign;
        return p;
    };
    const auto va = static_cast<std::size_t>(vert);
    const std::array<double, 3> lo = v.min;
    std::array<double, 3> top = lo;
    top[va] = v.max[va];
    double z0 = at(lo)[2];
    double z1 = at(top)[2];
    layout.flip_last = z1 < z0;
    if (layout.flip_last)
    {
        std::swap(z0, z1);
    }
    const auto ia = static_cast<std::size_t>(layout.axes[0]);
    const auto xa = static_cast<std::size_t>(layout.axes[1]);
    const std::int64_t ni = v.N[ia], nx = v.N[xa], nd = v.N[va];
    const auto il_numbers = header_numbers(v, "tavik_inlines").value_or(std::pair{1.0, 1.0});
    const auto xl_numbers = header_numbers(v, "tavik_crosslines").value_or(std::pair{1.0, 1.0});
    DictVidx& x = cube.dict_vidx;
    x.IL_FRST = il_numbers.first;
    x.IL_AMNT = static_cast<double>(ni);
    x.IL_NCRT = il_numbers.second;
    x.IL_LAST = x.IL_FRST + x.IL_NCRT * static_cast<double>(ni - 1);
    x.XL_FRST = xl_numbers.first;
    x.XL_AMNT = static_cast<double>(nx);
    x.XL_NCRT = xl_numbers.second;
    x.XL_LAST = x.XL_FRST + x.XL_NCRT * static_cast<double>(nx - 1);
    x.DP_FRST = z0;
    x.DP_AMNT = static_cast<double>(nd);
    x.DP_NCRT = nd > 1 && z1 > z0 ? (z1 - z0) / static_cast<double>(nd - 1) : 1.0;
    x.DP_LAST = z0 + x.DP_NCRT * static_cast<double>(nd - 1);
    std::array<double, 3> il_end = lo;
    il_end[ia] = v.max[ia];
    std::array<double, 3> xl_end = lo;
    xl_end[xa] = v.max[xa];
    const auto o = at(lo), il = at(il_end), xl = at(xl_end);
    DictVxyz& c = cube.dict_vxyz;
    c = DictVxyz{o[0],  o[1],  x.DP_FRST, il[0], il[1], x.DP_FRST,
                 xl[0], xl[1], x.DP_FRST, o[0],  o[1],  x.DP_LAST};
    return layout;
}

// Per PLine object of `fn`, in file order, whether it says ZPOSITIVE Elevation and how many
// VRTX lines it has, lines recognised as the PLine reader recognises them (VRTX lines before
// any object count towards a first object of their own). A GOCAD object of another kind with
// vertexes (a TSurf, a VSet) is no line: the file is refused, naming the object's kind and
// line, as the readers of the other kinds refuse a PLine. A header without vertexes (a group's)
// is passed over.
std::vector<std::pair<bool, std::int64_t>> pline_objects(const std::string& fn)
{
    std::vector<std::pair<bool, std::int64_t>> objects{{false, 0}};
    // The open object of another kind: its kind and the line of its GOCAD header.
    std::optional<std::pair<std::string, std::int64_t>> other;
    TextLines lines(fn);
    std::string line;
    while (lines.next(line))
    {
        const auto refuse_other = [&]
        {
            return ValueError("cannot read '" + fn + "': line " + format_int(other->second) +
                              ": a GOCAD " + other->first + " object, not a PLine");
        };
        if (line.starts_with("VRTX"))
        {
            if (other)
            {
                throw refuse_other();
            }
            ++objects.back().second;
            continue;
        }
        const std::vector<std::string_view> words = split_words(line);
        if (words.empty())
        {
            continue;
        }
        if (other && (words[0] == "VRTX" || words[0] == "PVRTX" || words[0] == "ATOM" ||
                      words[0] == "PATOM"))
        {
            throw refuse_other();
        }
        if (words.size() >= 2 && words[0] == "GOCAD" && line.starts_with("GOCAD"))
        {
            other.reset();
            if (words[1] == "PLine")
            {
                objects.emplace_back(false, 0);
            }
            else
            {
                other.emplace(std::string(words[1]), lines.number());
            }
        }
        else if (words.size() >= 2 && words[0] == "ZPOSITIVE")
        {
            objects.back().first = words[1] == "Elevation";
        }
    }
    return objects;
}

// The rows and connection flags of a line that draws exactly the file's segments. The flags
// join a vertex to the next one only; a segment from the last vertex of a part back to its
// first (a closed part) is drawn by a copy of the first vertex after the last, as a closed line
// drawn by hand is, and any other segment that joins no neighbours by a part of its own two
// vertexes. A file without SEG lines keeps its parts as they are.
struct LineRows
{
    std::vector<std::int64_t> rows;
    std::vector<double> flags;
};

LineRows line_rows(const NdArray& connect, const NdArray& segment)
{
    const std::int64_t n = connect.size();
    LineRows out;
    if (segment.ndim() != 2 || segment.rows() == 0)
    {
        for (std::int64_t i = 0; i < n; ++i)
        {
            out.rows.push_back(i);
            out.flags.push_back(connect.value_at(i) != 0 ? 1.0 : 0.0);
        }
        return out;
    }
    // The parts: a part ends at a vertex whose flag is 0.
    std::vector<std::int64_t> part(static_cast<std::size_t>(n));
    std::vector<std::int64_t> part_first{0};
    for (std::int64_t i = 0; i < n; ++i)
    {
        part[static_cast<std::size_t>(i)] = static_cast<std::int64_t>(part_first.size()) - 1;
        if (connect.value_at(i) == 0 && i + 1 < n)
        {
            part_first.push_back(i + 1);
        }
    }
    const auto n_parts = static_cast<std::int64_t>(part_first.size());
    auto part_last = [&](std::int64_t p)
    {
        return p + 1 < n_parts ? part_first[static_cast<std::size_t>(p + 1)] - 1 : n - 1;
    };
    std::vector<char> joins_next(static_cast<std::size_t>(n), 0);
    std::vector<char> closed(static_cast<std::size_t>(n_parts), 0);
    std::vector<std::pair<std::int64_t, std::int64_t>> others;
    const auto seg = segment.astype(DType::int64);
    const auto pairs = seg.values<const std::int64_t>();
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    for (std::int64_t s = 0; s < seg.rows(); ++s)
    {
        std::int64_t a = pairs[static_cast<std::size_t>(2 * s)];
        std::int64_t b = pairs[static_cast<std::size_t>(2 * s + 1)];
        if (a > b)
        {
            std::swap(a, b);
        }
        const auto pa = part[static_cast<std::size_t>(a)];
        if (b == a + 1 && part[static_cast<std::size_t>(b)] == pa)
        {
            joins_next[static_cast<std::size_t>(a)] = 1;
        }
        else if (a != b && part[static_cast<std::size_t>(b)] == pa &&
                 a == part_first[static_cast<std::size_t>(pa)] && b == part_last(pa))
        {
            closed[static_cast<std::size_t>(pa)] = 1;
        }
        else
        {
            seen.emplace_back(a, b);
        }
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    for (std::int64_t p = 0; p < n_parts; ++p)
    {
        const std::int64_t first = part_first[static_cast<std::size_t>(p)];
        const std::int64_t last = part_last(p);
        for (std::int64_t i = first; i <= last; ++i)
        {
            out.rows.push_back(i);
            out.flags.push_back(i < last && joins_next[static_cast<std::size_t>(i)] ? 1.0 : 0.0);
        }
        if (closed[static_cast<std::size_t>(p)])
        {
            out.flags.back() = 1.0;
            out.rows.push_back(first);
            out.flags.push_back(0.0);
        }
    }
    for (const auto& [a, b] : seen)
    {
        out.rows.insert(out.rows.end(), {a, b});
        out.flags.insert(out.flags.end(), {1.0, 0.0});
    }
    return out;
}

// Rows `rows` of the float64 table `values`, in that order.
NdArray take_rows(const NdArray& values, const std::vector<std::int64_t>& rows)
{
    const std::int64_t width = values.shape()[1];
    NdArray out =
        NdArray::uninitialized(DType::float64, {static_cast<std::int64_t>(rows.size()), width});
    const auto src = values.values<const double>();
    const auto dst = out.values<double>();
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        std::copy_n(src.begin() + rows[r] * width, width,
                    dst.begin() + static_cast<std::int64_t>(r) * width);
    }
    return out;
}

// The property names of a PLine's value columns: the file's class names when they name every
// column apart; names given twice (a group whose members each name their z column) would make
// two columns one property, and then the columns take the default names, as they do when the
// file names too few.
std::vector<std::string> pline_names(const std::vector<std::string>& names, std::int64_t width)
{
    std::vector<std::string> out(names.begin(),
                                 names.begin() + std::min<std::int64_t>(std::ssize(names), width));
    std::vector<std::string> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    const bool repeated = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    if (repeated)
    {
        const auto& defaults = utils::envars::DEFAULT_PROPERTY_NAMES;
        out.assign(defaults.begin(),
                   defaults.begin() + std::min<std::int64_t>(std::ssize(defaults), width));
    }
    out.resize(static_cast<std::size_t>(width));
    return out;
}

// "a, b" as its names, blanks stripped, empty parts dropped.
std::vector<std::string> split_names(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size())
    {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view part = strip(std::string_view(text).substr(start, end - start));
        if (!part.empty())
        {
            out.emplace_back(part);
        }
        start = end + 1;
    }
    return out;
}

} // namespace

std::string name_or_stem(const std::string& object_name, const std::string& fn)
{
    const std::string_view n = strip(object_name);
    std::string name = n.empty() ? std::string(file_stem(fn)) : std::string(n);
    api::dataobject::check_new_object_name(name, "cannot import '" + fn + "' as '" + name + "'");
    return name;
}

std::shared_ptr<gopoint::point::Point>
import_vset(const std::string& fn, const std::string& columns, const std::string& object_name)
{
    const std::string name = name_or_stem(object_name, fn);
    const auto objects = gocad::read_vertex_objects(fn, gocad::parse_column_map(columns));
    const Joined j = join_objects(fn, objects, "VSet");
    return point_from(name, j.columns, j.values, "'" + fn + "'");
}

std::shared_ptr<gotsurf::surface::Tsurface>
import_tsurf(const std::string& fn, const std::string& columns, const std::string& object_name)
{
    const std::string name = name_or_stem(object_name, fn);
    const auto objects = gocad::read_vertex_objects(fn, gocad::parse_column_map(columns));
    const Joined j = join_objects(fn, objects, "TSurf");
    if (j.triangles.rows() == 0)
    {
        throw ValueError("cannot read '" + fn + "': no TRGL line");
    }
    auto dob = std::make_shared<gotsurf::surface::Tsurface>(name);
    dob->set_surf_style();
    dob->set_vertexes(take_columns(j.values, {0, 1, 2}));
    dob->set_triangles(j.triangles);
    for (std::size_t c = 0; c < j.columns.size(); ++c)
    {
        dob->add_property(
            j.columns[c],
            take_columns(j.values, {static_cast<std::int64_t>(c)}).reshape({j.values.rows()}));
    }
    dob->current_property = "Z";
    return dob;
}

std::shared_ptr<gocube::cube::Cube>
import_voxet(const std::string& fn, const std::string& prop_names, const std::string& object_name)
{
    const std::string name = name_or_stem(object_name, fn);
    const gocad::Voxet v = gocad::read_voxet(fn);
    if (v.properties.empty())
    {
        throw ValueError("cannot import voxet '" + fn + "': it has no property");
    }
    std::vector<std::string> names = split_names(prop_names);
    if (names.size() == 1 && names[0] == "DEFAULT")
    {
        names.clear();
    }
    auto cube = std::make_shared<gocube::cube::Cube>(name);
    const double zsign = z_sign(fn, v.zpositive);
    const gocad::VoxetLayout layout = place_cube(*cube, v, zsign);
    std::vector<NdArray> arrays = gocad::read_voxet_values(v, names, layout);
    for (std::size_t i = 0; i < arrays.size(); ++i)
    {
        const std::string& pname = names.empty() ? v.properties[i].name : names[i];
        cube->add_property(pname, std::move(arrays[i]));
    }
    cube->set_current_property();
    cube->calc_prop_percentile();
    cube->init_colormap();
    cube->set_section_number();
    cube->init_xyz_range();
    return cube;
}

std::shared_ptr<goline::line::Line> import_pline(const std::string& fn, const std::string& columns,
                                                 const std::string& object_name)
{
    const std::string name = name_or_stem(object_name, fn);
    const gocad::ColumnMap map = gocad::parse_column_map(columns);
    // Read first: a file of another kind is refused before it is read as a line.
    const auto objects = pline_objects(fn);
    goline::impt::polyparse::PLineParts parts = goline::impt::polyparse::polyparse(fn);
    NdArray values = parts.arrayVertexes.astype_copy(DType::float64);
    const std::int64_t width = values.shape()[1];
    std::vector<std::int64_t> xyz;
    for (const char* c : {"X", "Y", "Z"})
    {
        const auto it = std::find_if(map.begin(), map.end(),
                                     [&](const auto& p)
                                     {
                                         return p.second == c;
                                     });
        const std::int64_t col = it->first - 3;
        if (col >= width)
        {
            throw ValueError("cannot read '" + fn + "': the column map puts " + c + " in column " +
                             std::to_string(it->first) +
                             ", but its VRTX lines "
                             "hold " +
                             std::to_string(width) + " values");
        }
        xyz.push_back(col);
    }
    const bool any_elevation = std::any_of(objects.begin(), objects.end(),
                                           [](const auto& o)
                                           {
                                               return o.first;
                                           });
    if (z_sign(fn, any_elevation) < 0)
    {
        std::int64_t first = 0;
        for (const auto& [elevation, count] : objects)
        {
            const std::int64_t end = std::min(values.rows(), first + count);
            if (elevation)
            {
                negate_column(values, xyz[2], first, end);
            }
            first = end;
        }
    }
    const LineRows lr = line_rows(parts.connect, parts.segment);
    const NdArray rows = take_rows(values, lr.rows);
    auto dob = std::make_shared<goline::line::Line>(name);
    dob->set_atom_style();
    dob->set_vertexes(take_columns(rows, xyz));
    dob->init_property(pline_names(parts.prop_names, width),
                       take_columns(rows, all_columns(width)));
    dob->set_connect(NdArray::from_values(lr.flags));
    dob->set_segment(dob->make_segment());
    return dob;
}

std::shared_ptr<gopoint::point::Point>
import_delimited(const std::string& fn, const std::string& comment, const std::string& delimiter,
                 const std::string& column_names, const std::string& object_name)
{
    const std::string name = name_or_stem(object_name, fn);
    const table::Table t = table::read_delimited(fn, comment, delimiter, column_names);
    return point_from(name, t.columns, t.values, "column names '" + column_names + "'");
}

std::shared_ptr<gopoint::point::Point> import_csv(const std::string& fn,
                                                  const std::string& object_name)
{
    const std::string name = name_or_stem(object_name, fn);
    const table::Table t = table::read_csv(fn);
    return point_from(name, t.columns, t.values, "'" + fn + "'");
}

} // namespace tavik::importers::loaders
