#include "tavik/gotsurf/surface.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"

namespace tavik::gotsurf::surface
{

using utils::logger::logger;

Tsurface::Tsurface(std::string name_)
    : DataObject(std::move(name_))
{
    vertexes.xyz.array = NdArray::zeros(DType::float64, {0, 3});
    triangles.ijk.array = NdArray::zeros(DType::int32, {0, 3});
    set_surf_style();
}

void Tsurface::set_vertexes(NdArray xyz, bool save)
{
    api::dataobject::check_xyz(xyz, "vertexes of " + name);
    vertexes.xyz.set(std::move(xyz), save);
}

void Tsurface::set_triangles(NdArray ijk, bool save)
{
    const bool integer = ijk.dtype() == DType::int32 || ijk.dtype() == DType::int64;
    if (!integer || ijk.ndim() != 2 || ijk.shape()[1] != 3)
    {
        throw ValueError("triangles of " + name + " must be integers of shape (M, 3), not " +
                         ijk.dtype_name() + " " + shape_text(ijk.shape()));
    }
    triangles.ijk.set(std::move(ijk), save);
}

void Tsurface::set_surf_style(std::optional<utils::plotting::SurfStyle> style)
{
    surf_style = style ? *style : utils::plotting::SURF_STYLE;
}

void Tsurface::create_sqlite_tables()
{
    ProjVault& v = vault();
    v.ct_geometry_type();
    v.ct_surf_style();
    v.ct_current_property();
    v.ct_point_vertexes();
    v.ct_tsurf_connection();
    v.ct_property_arrays();
    v.ct_properties();
    v.ct_color_gradient_ticks();
}

void Tsurface::save_to_sqlite(std::shared_ptr<ProjVault> projvault, bool to_project, bool to_object)
{
    logger.info("Start save object: {}", name);
    ProjVault& v = vault_or(projvault);
    v.save_geom(name, geometry_type());
    v.save_cprop(name, current_property);
    v.save_vtx(name, vertexes, to_project, to_object);
    v.save_tcon(name, triangles, to_project, to_object);
    v.save_ssty(name, surf_style);
    v.save_props(name, prop, prop_array_key, to_project, to_object);
    logger.info("Done save object: {}", name);
}

void Tsurface::load_from_sqlite(std::shared_ptr<ProjVault> projvault, bool save)
{
    logger.info("Start load {}", name);
    if (projvault != nullptr)
    {
        set_database(std::move(projvault));
    }
    ProjVault& v = vault();
    set_vertexes(v.load_vtx(name), save);
    set_triangles(v.load_tcon(name), save);
    load_from_sqlite_props(save);
    surf_style = v.load_ssty(name);
    load_from_sqlite_cprop();
    logger.info("Complete load {}", name);
}

void Tsurface::mark_changed()
{
    DataObject::mark_changed();
    vertexes.touch_all();
    triangles.ijk.touch();
}

std::shared_ptr<const utils::delaunay2d::Delaunay2d> Tsurface::delaunay() const
{
    std::lock_guard lock(delaunay_mutex_);
    const Block& xyz = vertexes.xyz;
    if (!delaunay_ || xyz.array.data() != delaunay_xyz_.array.data() ||
        xyz.array.shape() != delaunay_xyz_.array.shape() || xyz.LMT != delaunay_xyz_.LMT)
    {
        api::dataobject::check_xyz(xyz.array, "vertexes of " + name);
        const NdArray v = xyz.array.astype(DType::float64);
        const auto in = v.values<double>();
        NdArray xy = NdArray::uninitialized(DType::float64, {v.rows(), 2});
        auto out = xy.values<double>();
        for (std::size_t i = 0; i < out.size() / 2; ++i)
        {
            out[2 * i] = in[3 * i];
            out[2 * i + 1] = in[3 * i + 1];
        }
        delaunay_ = std::make_shared<const utils::delaunay2d::Delaunay2d>(xy);
        delaunay_xyz_ = xyz;
    }
    return delaunay_;
}

namespace
{

// Moves the (N, 3) coordinates by (x, y, z), or turns their depths over, into a new float64
// array.
NdArray moved(const NdArray& xyz, double x, double y, double z, bool flip)
{
    NdArray out = xyz.astype(DType::float64);
    const auto v = out.values<double>();
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
    {
        v[i] += x;
        v[i + 1] += y;
        v[i + 2] = flip ? -v[i + 2] : v[i + 2] + z;
    }
    return out;
}

} // namespace

void Tsurface::translate_xyz(double x, double y, double z)
{
    set_vertexes(moved(vertexes.xyz.array, x, y, z, false));
}

void Tsurface::flip_depth()
{
    set_vertexes(moved(vertexes.xyz.array, 0, 0, 0, true));
}

} // namespace tavik::gotsurf::surface
