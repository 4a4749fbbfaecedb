/*
 * Keeps a triangle mesh in stamped blocks, ties it to a project store and triangulates its
 * vertexes on demand. New coordinates and triangles pass a shape check before a block takes them,
 * whether they come from a caller or from the store. Loading depends on order, because triangles
 * are checked against the vertexes already in place. The triangulation is cached beside the
 * coordinate block it was made from, and replacing or restamping that block makes it stale.
 */
#include "tavik/gotsurf/surface.h"

#include "tavik/core/error.h"
#include "tavik/utils/projvault.h"

namespace tavik::gotsurf::surface
{

namespace
{

// Triangles are integers of shape (M, 3): three vertex rows each.
bool holds_triangles(const NdArray& ijk)
{
    // Only signed 32 and 64 bit indexes pass. M is free, so an empty (0, 3) array is accepted.
    const bool integer = ijk.dtype() == DType::int32 || ijk.dtype() == DType::int64;
    return integer && ijk.ndim() == 2 && ijk.shape()[1] == 3;
}

} // namespace

Tsurface::Tsurface(std::string name_)
    : DataObject(std::move(name_))
{
    // Assigned directly rather than through the setters, so creating an empty surface stamps no
    // change.
    vertexes.xyz.array = NdArray::zeros(DType::float64, {0, 3});
    triangles.ijk.array = NdArray::zeros(DType::int32, {0, 3});
    set_surf_style();
}

void Tsurface::set_vertexes(NdArray xyz, bool save)
{
    // Checked before the move, so a refused array leaves the old coordinates in place.
    api::dataobject::check_xyz(xyz, "vertexes of " + name);
    vertexes.xyz.set(std::move(xyz), save);
}

void Tsurface::set_triangles(NdArray ijk, bool save)
{
    if (!holds_triangles(ijk))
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

const api::dataobject::StoredKind& Tsurface::stored_kind() const
{
    namespace steps = api::dataobject::steps;
    // Built once, on the first call, and shared by every surface; the steps therefore take the
    // object as a parameter and capture nothing.
    static const api::dataobject::StoredKind kind = []
    {
        api::dataobject::StoredKind k;
        k.tables = {&ProjVault::ct_geometry_type, &ProjVault::ct_surf_style,
                    &ProjVault::ct_current_property, &ProjVault::ct_point_vertexes,
                    &ProjVault::ct_tsurf_connection};
        const auto& props = steps::property_tables();
        k.tables.insert(k.tables.end(), props.begin(), props.end());
        k.save = {steps::save_geom,
                  steps::save_cprop,
                  steps::save<Tsurface>(
                      [](Tsurface& t, ProjVault& v, bool to_project, bool to_object)
                      {
                          v.save_vtx(t.name, t.vertexes, to_project, to_object);
                      }),
                  steps::save<Tsurface>(
                      [](Tsurface& t, ProjVault& v, bool to_project, bool to_object)
                      {
                          v.save_tcon(t.name, t.triangles, to_project, to_object);
                      }),
                  steps::save<Tsurface>(
                      [](Tsurface& t, ProjVault& v, bool, bool)
                      {
                          // The style is a plain value and not a block, so neither flag is passed
                          // on.
                          v.save_ssty(t.name, t.surf_style);
                      }),
                  steps::save_props};
        // Vertexes must come before triangles, since load_triangles compares each corner with the
        // current row count.
        k.load = {steps::load<Tsurface>(
                      [](Tsurface& t, ProjVault& v, bool save)
                      {
                          t.load_vertexes(v, save);
                      }),
                  steps::load<Tsurface>(
                      [](Tsurface& t, ProjVault& v, bool save)
                      {
                          t.load_triangles(v, save);
                      }),
                  steps::load_props,
                  steps::load<Tsurface>(
                      [](Tsurface& t, ProjVault& v, bool)
                      {
                          t.surf_style = v.load_ssty(t.name);
                      }),
                  steps::load_cprop};
        return k;
    }();
    return kind;
}

void Tsurface::load_vertexes(ProjVault& v, bool save)
{
    set_vertexes(load_stored_vertexes(v), save);
}

void Tsurface::load_triangles(ProjVault& v, bool save)
{
    NdArray ijk = v.load_tcon(name);
    if (!holds_triangles(ijk))
    {
        refuse_load("tsurf_connection", "the triangles are " + ijk.dtype_name() + " " +
                                            shape_text(ijk.shape()) +
                                            ", not integers of shape (M, 3)");
    }
    // A corner beyond the vertexes would be read out of bounds by every drawing and normal.
    const std::int64_t n = vertexes.xyz.array.rows();
    // Widened so that one loop reads both index types; the array stored below keeps its own type.
    const NdArray corners = ijk.astype(DType::int64);
    const auto c = corners.values<std::int64_t>();
    for (std::size_t k = 0; k < c.size(); ++k)
    {
        // Valid corners run from 0 to n - 1. With 4 vertexes, a 4 at k = 7 is refused as part of
        // triangle 7 / 3 = 2.
        if (c[k] < 0 || c[k] >= n)
        {
            refuse_load("tsurf_connection", "triangle " + std::to_string(k / 3) + " names vertex " +
                                                std::to_string(c[k]) + ", not one of the " +
                                                std::to_string(n) + " vertexes");
        }
    }
    set_triangles(std::move(ijk), save);
}

std::optional<Shape> Tsurface::stored_property_shape() const
{
    return Shape{vertexes.xyz.array.rows()};
}

void Tsurface::for_each_block(const std::function<void(Block&)>& visit)
{
    vertexes.for_each(visit);
    visit(triangles.ijk);
}

std::shared_ptr<const utils::delaunay2d::Delaunay2d> Tsurface::delaunay() const
{
    // Held through the build, so simultaneous first callers wait and share one result.
    std::lock_guard lock(delaunay_mutex_);
    const Block& xyz = vertexes.xyz;
    // An edit in place keeps the address and the shape, so only the LMT stamp reveals it.
    if (!delaunay_ || xyz.array.data() != delaunay_xyz_.array.data() ||
        xyz.array.shape() != delaunay_xyz_.array.shape() || xyz.LMT != delaunay_xyz_.LMT)
    {
        api::dataobject::check_xyz(xyz.array, "vertexes of " + name);
        const NdArray v = xyz.array.astype(DType::float64);
        const auto in = v.values<double>();
        NdArray xy = NdArray::uninitialized(DType::float64, {v.rows(), 2});
        auto out = xy.values<double>();
        // Drops z from each row: for i = 1, in[3] and in[4] go to out[2] and out[3], and in[5] is
        // skipped.
        for (std::size_t i = 0; i < out.size() / 2; ++i)
        {
            out[2 * i] = in[3 * i];
            out[2 * i + 1] = in[3 * i + 1];
        }
        // If this throws, neither cached member has changed, so the next call finds the same
        // mismatch and tries again.
        delaunay_ = std::make_shared<const utils::delaunay2d::Delaunay2d>(xy);
        delaunay_xyz_ = xyz;
    }
    return delaunay_;
}

void Tsurface::translate_xyz(double x, double y, double z)
{
    // Going through set_vertexes stamps the change, so the next delaunay() call triangulates
    // again; the stored triangles stay as they are.
    set_vertexes(api::dataobject::moved_xyz(vertexes.xyz.array, x, y, z, false));
}

void Tsurface::flip_depth()
{
    set_vertexes(api::dataobject::moved_xyz(vertexes.xyz.array, 0, 0, 0, true));
}

} // namespace tavik::gotsurf::surface
