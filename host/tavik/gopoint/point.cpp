#include "tavik/gopoint/point.h"

#include "tavik/core/error.h"
#include "tavik/utils/projvault.h"

#include <algorithm>

namespace tavik::gopoint::point
{

using api::dataobject::check_xyz;

Point::Point(std::string name_)
    : DataObject(std::move(name_))
{
    vertexes.xyz.array = NdArray::zeros(DType::float64, {0, 3});
    set_atom_style();
}

void Point::set_vertexes(NdArray xyz, bool save)
{
    check_xyz(xyz, "vertexes of " + name);
    vertexes.xyz.set(std::move(xyz), save);
}

void Point::set_pg3d_lines(NdArray pos)
{
    set_vertexes(std::move(pos));
}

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
            out[static_cast<std::size_t>(r)] = all[static_cast<std::size_t>(r * columns + c)];
        }
        add_property(names[static_cast<std::size_t>(c)], std::move(column), save);
    }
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
    atom_style = style ? std::move(*style) : utils::plotting::ATOM_STYLE;
}

AtomMarker Point::prepare_atom_style() const
{
    std::vector<double> face;
    for (std::size_t i = 0; i < 3; ++i)
    {
        face.push_back(i < atom_style.face_color.size() ? atom_style.face_color[i] / 255.0 : 0.0);
    }
    face.push_back(atom_style.opacity / 255.0);
    return {atom_style.symbol, atom_style.size, face, atom_style.edge_width};
}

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
    NdArray xyz = vault().load_vtx(name);
    if (xyz.dtype() == DType::text || xyz.ndim() != 2 || xyz.shape()[1] != 3)
    {
        refuse_load("point_vertexes", "the vertexes are " + xyz.dtype_name() + " " +
                                          shape_text(xyz.shape()) +
                                          ", not numbers of shape (N, 3)");
    }
    set_vertexes(std::move(xyz), save);
}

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

} // namespace tavik::gopoint::point
