/*
 * Implements the point set: vertexes, named properties with one value per vertex, marker style,
 * and the steps that store and load them. Selections by property range or polygon are turned into
 * one flag per vertex and handed to keep_vertexes(), which cuts vertexes, properties, labels and
 * line connections together. Moves of the vertexes are followed by a sync of the coordinate
 * properties, which hold copies of x, y and z. Edits and exports check their input before they
 * change the set or open a file.
 */
#include "tavik/gopoint/point.h"

#include "tavik/core/error.h"
#include "tavik/core/replacefile.h"
#include "tavik/utils/projvault.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tavik::gopoint::point
{

using api::dataobject::check_xyz;

Point::Point(std::string name_)
    : DataObject(std::move(name_))
{
    // An empty set still has three columns, so code that reads rows of x, y, z needs no special
    // case.
    vertexes.xyz.array = NdArray::zeros(DType::float64, {0, 3});
    set_atom_style();
}

void Point::set_vertexes(NdArray xyz, bool save)
{
    // Checked before it is stored, so a refused array leaves the old vertexes in place. Properties
    // are not resized here: a caller that changes the number of rows must replace them too.
    check_xyz(xyz, "vertexes of " + name);
    vertexes.xyz.set(std::move(xyz), save);
}

void Point::set_pg3d_lines(NdArray pos)
{
    set_vertexes(std::move(pos));
}

// Replaces all properties by the columns of `array`, one per name. The shape is checked before the
// old ones are cleared, so a mismatch loses nothing.
void Point::init_property(const std::vector<std::string>& names, const NdArray& array, bool save)
{
    if (array.dtype() == DType::text || array.ndim() != 2 ||
        array.shape()[1] != static_cast<std::int64_t>(names.size()))
    {
        throw ValueError("properties " + std::to_string(names.size()) +
                         " need an array of as many numeric columns, not " +
                         shape_text(array.shape()));
    }
    const NdArray values = array.astype(DType::float64);
    const auto all = values.values<const double>();
    const std::int64_t rows = array.shape()[0];
    const std::int64_t columns = array.shape()[1];
    prop.clear();
    for (std::int64_t c = 0; c < columns; ++c)
    {
        NdArray column = NdArray::uninitialized(DType::float64, {rows});
        const auto out = column.values<double>();
        for (std::int64_t r = 0; r < rows; ++r)
        {
            // Values lie row by row: with 3 columns, row 2 of column 1 is value 2 * 3 + 1 = 7.
            out[static_cast<std::size_t>(r)] = all[static_cast<std::size_t>(r * columns + c)];
        }
        add_property(names[static_cast<std::size_t>(c)], std::move(column), save);
    }
    // A current property that still exists is kept. Otherwise Z is preferred, then the first name:
    // X, Y, Z selects Z, while A, B selects A.
    if (!current_property || !prop.contains(*current_property))
    {
        if (prop.contains("Z"))
        {
            current_property = "Z";
        }
        else if (!names.empty())
        {
            current_property = names.front();
        }
    }
}

void Point::set_atom_style(std::optional<utils::plotting::AtomStyle> style)
{
    // No style given means the shared default, copied so that later edits stay with this set.
    atom_style = style ? std::move(*style) : utils::plotting::ATOM_STYLE;
}

// Turns the stored style into what a marker needs, with colour and opacity scaled from 0 to 255
// down to fractions: 51 becomes 0.2. The opacity is added as the fourth component.
AtomMarker Point::prepare_atom_style() const
{
    std::vector<double> face;
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Missing components count as 0, so the result has three colour values whatever the style
        // holds.
        face.push_back(i < atom_style.face_color.size() ? atom_style.face_color[i] / 255.0 : 0.0);
    }
    face.push_back(atom_style.opacity / 255.0);
    return {atom_style.symbol, atom_style.size, face, atom_style.edge_width};
}

// Describes how a point set is stored: the tables it uses and the steps that save and load it.
// Built on the first call and shared by all point sets, so the steps take the object as an
// argument and must not capture one.
const api::dataobject::StoredKind& Point::point_kind()
{
    namespace steps = api::dataobject::steps;
    static const api::dataobject::StoredKind kind = []
    {
        api::dataobject::StoredKind k;
        k.tables = {&ProjVault::ct_geometry_type, &ProjVault::ct_atom_style,
                    &ProjVault::ct_current_property, &ProjVault::ct_point_vertexes};
        const auto& props = steps::property_tables();
        k.tables.insert(k.tables.end(), props.begin(), props.end());
        k.save = {steps::save<Point>(
                      [](Point& p, ProjVault& v, bool, bool)
                      {
                          v.save_atom(p.name, p.atom_style);
                      }),
                  steps::save_geom, steps::save_cprop,
                  steps::save<Point>(
                      [](Point& p, ProjVault& v, bool to_project, bool to_object)
                      {
                          v.save_vtx(p.name, p.vertexes, to_project, to_object);
                      }),
                  steps::save_props};
        // Vertexes come first because the expected property shape is taken from them, and
        // properties come before the current property, which names one of them.
        k.load = {steps::load<Point>(
                      [](Point& p, ProjVault&, bool save)
                      {
                          p.load_from_sqlite_vtx(save);
                      }),
                  steps::load_props,
                  steps::load<Point>(
                      [](Point& p, ProjVault&, bool)
                      {
                          p.load_from_sqlite_atom();
                      }),
                  steps::load_cprop};
        return k;
    }();
    return kind;
}

const api::dataobject::StoredKind& Point::stored_kind() const
{
    return point_kind();
}

void Point::load_from_sqlite_vtx(bool save)
{
    set_vertexes(load_stored_vertexes(vault()), save);
}

// One value per vertex. The answer follows the vertexes held now, so it is right for stored
// properties only after the vertexes are loaded.
std::optional<Shape> Point::stored_property_shape() const
{
    return Shape{n_vertexes()};
}

void Point::load_from_sqlite_atom()
{
    atom_style = vault().load_atom(name);
}

void Point::for_each_block(const std::function<void(Block&)>& visit)
{
    vertexes.for_each(visit);
}

// ---- Edits in place, export and cross plot ----------------------------------------------------

namespace
{

/// The value of every property as float64, checked to hold one value per vertex.
NdArray per_vertex(const PropEntry& entry, const std::string& prop_name, std::int64_t n)
{
    const NdArray& a = entry.array("array1d");
    // Size and rows are both compared, so (n) and (n, 1) arrays pass while (1, n) and (n, 2)
    // arrays do not.
    if (a.dtype() == DType::text || a.size() != n || a.rows() != n)
    {
        throw ValueError("property '" + prop_name + "' has " + std::to_string(a.size()) +
                         " values for " + std::to_string(n) + " vertexes");
    }
    return a;
}

// Copies the rows flagged in `keep` to a new array, in order. `T` must be the element type of `a`,
// `keep` must have one flag per row, and `kept` must be the number of true flags, since the output
// is sized from it and written without a check.
template <class T>
NdArray take_rows(const NdArray& a, const std::vector<bool>& keep, std::int64_t kept)
{
    Shape shape = a.shape();
    shape[0] = kept;
    NdArray out = NdArray::uninitialized(a.dtype(), shape);
    // Values per row: 1 for a flat array, 3 for vertexes. The test avoids dividing by zero when
    // there are no rows.
    const std::int64_t width = a.rows() == 0 ? 0 : a.size() / a.rows();
    const auto in = a.values<const T>();
    const auto o = out.values<T>();
    std::size_t w = 0;
    for (std::size_t r = 0; r < keep.size(); ++r)
    {
        if (keep[r])
        {
            for (std::int64_t c = 0; c < width; ++c)
            {
                o[w++] = in[r * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)];
            }
        }
    }
    return out;
}

// Picks the element type at run time, so the result keeps the dtype of `a`. Text has no branch and
// ends in the TypeError below.
NdArray take_rows_any(const NdArray& a, const std::vector<bool>& keep, std::int64_t kept)
{
    switch (a.dtype())
    {
    case DType::float64:
        return take_rows<double>(a, keep, kept);
    case DType::float32:
        return take_rows<float>(a, keep, kept);
    case DType::int32:
        return take_rows<std::int32_t>(a, keep, kept);
    case DType::int64:
        return take_rows<std::int64_t>(a, keep, kept);
    case DType::text:
        break;
    }
    throw TypeError("cannot select rows of a text array");
}

// Even-odd test: counts the edges that a ray from (x, y) towards larger x crosses, and an odd
// count means inside. For the square (0, 0), (4, 0), (4, 4), (0, 4), the point (1, 2) crosses only
// the edge at x = 4 and is inside, while (5, 2) crosses none.
bool inside(double x, double y, std::span<const double> poly)
{
    bool in = false;
    const std::size_t m = poly.size() / 2;
    // `j` trails `i` and starts at the last vertex, so the closing edge is included and the
    // polygon need not repeat its first vertex.
    for (std::size_t i = 0, j = m - 1; i < m; j = i++)
    {
        const double xi = poly[2 * i];
        const double yi = poly[2 * i + 1];
        const double xj = poly[2 * j];
        const double yj = poly[2 * j + 1];
        // Taking one end as above and the other as not above counts a shared corner once and skips
        // level edges, so the division never sees equal y values. A NaN coordinate fails the
        // comparisons, so such a point is outside.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
        {
            in = !in;
        }
    }
    return in;
}

// Negative `decimals` writes the shortest text that reads back as the same number, so 1.5 stays
// 1.5; with 2 decimals it becomes 1.50. The output does not depend on the locale.
void append_number(std::string& out, double v, int decimals)
{
    // Room for the largest double in fixed form, which has 309 digits before the point. Too many
    // decimals on top of that make to_chars report an error, which is thrown below.
    char buf[400];
    const auto r =
        decimals < 0 ? std::to_chars(buf, buf + sizeof buf, v)
                     : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
    {
        throw ValueError("cannot write the number with " + std::to_string(decimals) + " decimals");
    }
    out.append(buf, r.ptr);
}

// `name` as a header cell: quoted as RFC 4180 says (quotes doubled) when it holds the delimiter,
// a quote, a line end, or blanks that a blank delimiter would split at, so that the table
// importers read the names back.
std::string header_cell(const std::string& name, const std::string& delimiter)
{
    // An empty delimiter counts as blank too, so names with spaces are then quoted.
    const bool blank_delimiter = delimiter.find_first_not_of(" \t") == std::string::npos;
    const bool quote = (!delimiter.empty() && name.find(delimiter) != std::string::npos) ||
                       name.find_first_of("\"\r\n") != std::string::npos ||
                       (blank_delimiter && name.find_first_of(" \t") != std::string::npos);
    if (!quote)
    {
        return name;
    }
    std::string out = "\"";
    for (const char c : name)
    {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + '"';
}

} // namespace

// Drops the vertexes whose flag is false, together with everything stored per vertex. The checks
// and the cuts of connections and labels come first, and members are written only after them, so a
// wrong flag count, an uneven property or a text label array throws with the set unchanged.
void Point::keep_vertexes(const std::vector<bool>& keep)
{
    const std::int64_t n = n_vertexes();
    if (static_cast<std::int64_t>(keep.size()) != n)
    {
        throw ValueError("cannot select vertexes of " + name + ": " + std::to_string(keep.size()) +
                         " flags for " + std::to_string(n) + " vertexes");
    }
    // Called only for its check; the result is not used. It also rules out text properties, which
    // could not be cut below.
    for (const auto& [prop_name, entry] : prop)
    {
        per_vertex(entry, prop_name, n);
    }
    const auto kept = static_cast<std::int64_t>(std::count(keep.begin(), keep.end(), true));
    // take_rows<double>() reads the raw values as doubles, so other number types are converted
    // first.
    const NdArray xyz = vertexes.xyz.array.dtype() == DType::float64
                            ? vertexes.xyz.array
                            : vertexes.xyz.array.astype(DType::float64);
    // A line keeps a segment where both of its ends stay, and they stay neighbours; its labels
    // follow their vertexes. The segments drawn are made again from the flags.
    std::optional<NdArray> flags;
    std::vector<std::int32_t> pairs;
    if (vertexes.connect)
    {
        const NdArray& old = vertexes.connect->array;
        std::vector<double> joined;
        joined.reserve(static_cast<std::size_t>(kept));
        for (std::int64_t i = 0; i < n; ++i)
        {
            if (!keep[static_cast<std::size_t>(i)])
            {
                continue;
            }
            // A flag means joined to the next vertex, so it survives only if that neighbour is
            // kept too. With all five vertexes joined and the middle one dropped, the new flags
            // are 1, 0, 1, 0 and the pairs (0, 1) and (2, 3): the gap is not bridged. A vertex
            // beyond the end of the old flags counts as not joined.
            const bool join = i + 1 < n && keep[static_cast<std::size_t>(i + 1)] &&
                              i < old.size() && old.value_at(i) != 0;
            if (join)
            {
                // The number of flags so far is the new index of this vertex, because dropped ones
                // add none. It must be read before the push below.
                const auto at = static_cast<std::int32_t>(joined.size());
                pairs.insert(pairs.end(), {at, at + 1});
            }
            joined.push_back(join ? 1 : 0);
        }
        // Stored in the dtype the flags had before.
        flags = NdArray::from_values(joined, {kept}).astype(old.dtype());
    }
    std::optional<NdArray> labels;
    if (vertexes.label && vertexes.label->array.ndim() >= 1 && vertexes.label->array.rows() == n)
    {
        labels = take_rows_any(vertexes.label->array, keep, kept);
    }
    // From here on the set is changed: properties first, then vertexes, flags, segments and
    // labels, all cut with the same `keep`.
    for (auto it = prop.begin(); it != prop.end(); ++it)
    {
        it.value().set_array("array1d", take_rows_any(it->second.array("array1d"), keep, kept));
    }
    set_vertexes(take_rows<double>(xyz, keep, kept));
    if (flags)
    {
        vertexes.connect->set(std::move(*flags));
        // Segments hold vertex indexes, so the old ones would point at wrong or missing vertexes
        // after the cut. They are replaced only where the set had any.
        if (vertexes.segment)
        {
            const auto m = static_cast<std::int64_t>(pairs.size() / 2);
            vertexes.segment->set(NdArray::from_values(pairs, {m, 2}));
        }
    }
    if (labels)
    {
        vertexes.label->set(std::move(*labels));
    }
}

// Keeps the vertexes whose property value lies between the limits, both included. An unknown name
// or an uneven property throws before anything changes.
void Point::clip_by_prop_range(const std::string& prop_name, double vmin, double vmax)
{
    const auto it = prop.find(prop_name);
    if (it == prop.end())
    {
        throw KeyError(prop_name);
    }
    const NdArray values = per_vertex(it->second, prop_name, n_vertexes());
    std::vector<bool> keep(static_cast<std::size_t>(values.size()));
    for (std::int64_t i = 0; i < values.size(); ++i)
    {
        const double v = values.value_at(i);
        // NaN fails both comparisons and is dropped. Limits in reverse order keep nothing.
        keep[static_cast<std::size_t>(i)] = v >= vmin && v <= vmax;
    }
    keep_vertexes(keep);
}

// Keeps the vertexes inside the polygon as seen from above: only x and y are tested, so depth
// plays no part. The polygon must be in the same map coordinates as the vertexes.
void Point::fenceclip(const NdArray& polygon)
{
    if (polygon.dtype() == DType::text || polygon.ndim() != 2 || polygon.shape()[1] != 2 ||
        polygon.rows() < 3)
    {
        throw ValueError("a polygon needs at least 3 numeric (x, y) rows, not " +
                         shape_text(polygon.shape()));
    }
    // Converted once before the loop, as inside() reads plain doubles.
    const NdArray poly = polygon.astype(DType::float64);
    const NdArray xyz = vertexes.xyz.array.astype(DType::float64);
    const auto v = xyz.values<const double>();
    std::vector<bool> keep(static_cast<std::size_t>(xyz.rows()));
    for (std::size_t i = 0; i < keep.size(); ++i)
    {
        keep[i] = inside(v[3 * i], v[3 * i + 1], poly.values<const double>());
    }
    keep_vertexes(keep);
}

// Shifts all vertexes, then refreshes the coordinate properties. The order matters, because the
// sync reads the vertexes already stored.
void Point::translate_xyz(double x, double y, double z)
{
    set_vertexes(api::dataobject::moved_xyz(vertexes.xyz.array, x, y, z));
    sync_coordinate_properties();
}

// Uses the same helper as a shift, with zero offsets and its last argument set, and refreshes the
// coordinate properties for the same reason.
void Point::flip_depth()
{
    set_vertexes(api::dataobject::moved_xyz(vertexes.xyz.array, 0, 0, 0, true));
    sync_coordinate_properties();
}

// Writes x, y and z of the vertexes over the properties that bear the coordinate names, whatever
// values those held. Call it after an edit that moves vertexes, or these copies go stale.
void Point::sync_coordinate_properties()
{
    const std::int64_t n = n_vertexes();
    const NdArray xyz = vertexes.xyz.array.astype(DType::float64);
    const auto v = xyz.values<const double>();
    const auto& names = utils::envars::COORDINATE_PROPERTY_NAMES;
    for (std::size_t c = 0; c < names.size() && c < 3; ++c)
    {
        const auto it = prop.find(names[c]);
        // A set need not have these properties: an absent one is not created, and a text one is
        // left alone.
        if (it == prop.end() || !it->second.array1d || it->second.array1d->dtype() == DType::text)
        {
            continue;
        }
        NdArray column = NdArray::uninitialized(DType::float64, {n});
        const auto out = column.values<double>();
        for (std::int64_t i = 0; i < n; ++i)
        {
            out[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(3 * i) + c];
        }
        // The property keeps its number type, so a float32 column stays float32 after a move.
        const DType dtype = it->second.array1d->dtype();
        prop[names[c]].set_array("array1d",
                                 dtype == DType::float64 ? column : column.astype(dtype));
    }
}

// Writes one text row per vertex with the chosen columns; `formats[k]` is the number of decimals
// of column k, negative for the shortest exact form. Columns are resolved and the whole text is
// built in memory before the file is opened, so an unknown name or a number that cannot be written
// throws without touching it.
void Point::write_ascii(const std::string& fn, const std::vector<std::string>& props,
                        const std::vector<int>& formats, const std::string& delimiter,
                        bool headers) const
{
    if (formats.size() != props.size())
    {
        throw ValueError("cannot write " + name + " to '" + fn +
                         "': " + std::to_string(formats.size()) + " formats for " +
                         std::to_string(props.size()) + " columns");
    }
    const std::int64_t n = n_vertexes();
    const NdArray xyz = vertexes.xyz.array.astype(DType::float64);
    std::vector<NdArray> columns;
    for (const std::string& p : props)
    {
        const auto it = prop.find(p);
        const auto& names = utils::envars::COORDINATE_PROPERTY_NAMES;
        const auto c = std::find(names.begin(), names.end(), p);
        // A property wins over the vertexes. A coordinate name without a property falls back to
        // the vertex column of that position, so x, y and z can be exported from a set that has no
        // properties.
        if (it != prop.end())
        {
            columns.push_back(per_vertex(it->second, p, n).astype(DType::float64));
        }
        else if (c != names.end() && c - names.begin() < 3)
        {
            NdArray col = NdArray::uninitialized(DType::float64, {n});
            for (std::int64_t i = 0; i < n; ++i)
            {
                col.values<double>()[static_cast<std::size_t>(i)] =
                    xyz.values<const double>()[static_cast<std::size_t>(3 * i +
                                                                        (c - names.begin()))];
            }
            columns.push_back(col);
        }
        else
        {
            throw KeyError(p);
        }
    }
    std::string text;
    if (headers)
    {
        for (std::size_t k = 0; k < props.size(); ++k)
        {
            // The delimiter goes between cells only, with none at the end of the line, as in the
            // data rows below.
            text += (k == 0 ? "" : delimiter) + header_cell(props[k], delimiter);
        }
        text += '\n';
    }
    for (std::int64_t i = 0; i < n; ++i)
    {
        for (std::size_t k = 0; k < columns.size(); ++k)
        {
            if (k != 0)
            {
                text += delimiter;
            }
            append_number(text, columns[k].values<const double>()[static_cast<std::size_t>(i)],
                          formats[k]);
        }
        text += '\n';
    }
    ReplacingFile out(fn);
    out.write(text.data(), text.size());
    // Reached only when the whole text has been written.
    out.commit();
}

// Replaces both arrays together. Sizes are compared before either is moved in, so a mismatch keeps
// the old pair and x and y stay equally long through this call.
void Point::CrossPlotItem::setData(NdArray new_x, NdArray new_y)
{
    if (new_x.size() != new_y.size())
    {
        throw ValueError("a cross plot needs as many x values as y values, not " +
                         std::to_string(new_x.size()) + " and " + std::to_string(new_y.size()));
    }
    x = std::move(new_x);
    y = std::move(new_y);
}

// Remembers the two property names for the cross plot, not their values. Both must exist at the
// time of the call; if one is missing, the earlier choice is kept.
void Point::set_xplot_prop(const std::string& px_name, const std::string& py_name)
{
    for (const std::string* p : {&px_name, &py_name})
    {
        if (!prop.contains(*p))
        {
            throw KeyError(*p);
        }
    }
    xplot_props = std::pair{px_name, py_name};
}

} // namespace tavik::gopoint::point
