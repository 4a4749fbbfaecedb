#include "tavik/importers/loaders.h"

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

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace tavik::importers::loaders
{

namespace
{

using gocad::VertexObject;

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
    for (const VertexObject& o : objects)
    {
        if (o.type != type)
        {
            throw ValueError("cannot read '" + fn + "': line " + format_int(o.first_line) +
                             ": a GOCAD " + o.type + " object, not a " + type);
        }
        for (const std::string& c : o.columns)
        {
            if (std::find(j.columns.begin(), j.columns.end(), c) == j.columns.end())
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
            const auto at = std::find(j.columns.begin(), j.columns.end(),
                                      o.columns[static_cast<std::size_t>(c)]) -
                            j.columns.begin();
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

// The cube's index and corners from the voxet's grid; `flip` is set when the third axis points
// up, so that the depth numbers increase along the cube's third axis.
void place_cube(gocube::cube::Cube& cube, const gocad::Voxet& v, bool& flip)
{
    std::array<double, 3> lo{}, hi{};
    for (std::size_t a = 0; a < 3; ++a)
    {
        lo[a] = v.min[a];
        hi[a] = v.max[a];
    }
    auto at = [&](double u, double w2, double w3)
    {
        std::array<double, 3> p{};
        for (std::size_t k = 0; k < 3; ++k)
        {
            p[k] = v.O[k] + u * v.U[k] + w2 * v.V[k] + w3 * v.W[k];
        }
        return p;
    };
    if (std::abs(v.W[0]) + std::abs(v.W[1]) > 1e-9 * std::max(1.0, length(v.W)))
    {
        throw ValueError("cannot import voxet '" + v.path + "': its third axis is not vertical");
    }
    double z0 = at(0, 0, lo[2])[2];
    double z1 = at(0, 0, hi[2])[2];
    flip = z1 < z0;
    if (flip)
    {
        std::swap(z0, z1);
    }
    const std::int64_t nd = v.N[2];
    DictVidx& x = cube.dict_vidx;
    x.IL_FRST = 1;
    x.IL_AMNT = static_cast<double>(v.N[0]);
    x.IL_LAST = x.IL_AMNT;
    x.IL_NCRT = 1;
    x.XL_FRST = 1;
    x.XL_AMNT = static_cast<double>(v.N[1]);
    x.XL_LAST = x.XL_AMNT;
    x.XL_NCRT = 1;
    x.DP_FRST = z0;
    x.DP_AMNT = static_cast<double>(nd);
    x.DP_NCRT = nd > 1 && z1 > z0 ? (z1 - z0) / static_cast<double>(nd - 1) : 1.0;
    x.DP_LAST = z0 + x.DP_NCRT * static_cast<double>(nd - 1);
    const auto o = at(lo[0], lo[1], 0), il = at(hi[0], lo[1], 0), xl = at(lo[0], hi[1], 0);
    DictVxyz& c = cube.dict_vxyz;
    c = DictVxyz{o[0],  o[1],  x.DP_FRST, il[0], il[1], x.DP_FRST,
                 xl[0], xl[1], x.DP_FRST, o[0],  o[1],  x.DP_LAST};
}

NdArray flip_depth(const NdArray& a)
{
    NdArray out = a.copy();
    const std::int64_t n2 = a.shape()[2];
    auto dst = out.values<float>();
    for (std::int64_t base = 0; base < a.size(); base += n2)
    {
        std::reverse(dst.begin() + base, dst.begin() + base + n2);
    }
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
    return n.empty() ? std::string(file_stem(fn)) : std::string(n);
}

std::shared_ptr<gopoint::point::Point>
import_vset(const std::string& fn, const std::string& columns, const std::string& object_name)
{
    const auto objects = gocad::read_vertex_objects(fn, gocad::parse_column_map(columns));
    const Joined j = join_objects(fn, objects, "VSet");
    return point_from(name_or_stem(object_name, fn), j.columns, j.values, "'" + fn + "'");
}

std::shared_ptr<gotsurf::surface::Tsurface>
import_tsurf(const std::string& fn, const std::string& columns, const std::string& object_name)
{
    const auto objects = gocad::read_vertex_objects(fn, gocad::parse_column_map(columns));
    const Joined j = join_objects(fn, objects, "TSurf");
    if (j.triangles.rows() == 0)
    {
        throw ValueError("cannot read '" + fn + "': no TRGL line");
    }
    auto dob = std::make_shared<gotsurf::surface::Tsurface>(name_or_stem(object_name, fn));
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
    auto cube = std::make_shared<gocube::cube::Cube>(name_or_stem(object_name, fn));
    bool flip = false;
    place_cube(*cube, v, flip);
    std::vector<NdArray> arrays = gocad::read_voxet_values(v, names);
    for (std::size_t i = 0; i < arrays.size(); ++i)
    {
        const std::string& pname = names.empty() ? v.properties[i].name : names[i];
        cube->add_property(pname, flip ? flip_depth(arrays[i]) : std::move(arrays[i]));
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
    const gocad::ColumnMap map = gocad::parse_column_map(columns);
    goline::impt::polyparse::PLineParts parts = goline::impt::polyparse::polyparse(fn);
    const NdArray values = parts.arrayVertexes.astype(DType::float64);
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
    auto dob = std::make_shared<goline::line::Line>(name_or_stem(object_name, fn));
    dob->set_atom_style();
    dob->set_vertexes(take_columns(values, xyz));
    std::vector<std::string> names = parts.prop_names;
    names.resize(static_cast<std::size_t>(width));
    dob->init_property(names, take_columns(values, all_columns(width)));
    dob->set_connect(parts.connect.astype(DType::float64));
    if (parts.segment.ndim() == 2 && parts.segment.rows() > 0)
    {
        dob->set_segment(parts.segment);
    }
    else
    {
        dob->set_segment(dob->make_segment());
    }
    return dob;
}

std::shared_ptr<gopoint::point::Point>
import_delimited(const std::string& fn, const std::string& comment, const std::string& delimiter,
                 const std::string& column_names, const std::string& object_name)
{
    const table::Table t = table::read_delimited(fn, comment, delimiter, column_names);
    return point_from(name_or_stem(object_name, fn), t.columns, t.values,
                      "column names '" + column_names + "'");
}

std::shared_ptr<gopoint::point::Point> import_csv(const std::string& fn,
                                                  const std::string& object_name)
{
    const table::Table t = table::read_csv(fn);
    return point_from(name_or_stem(object_name, fn), t.columns, t.values, "'" + fn + "'");
}

} // namespace tavik::importers::loaders
