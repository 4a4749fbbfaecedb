/*
 * Turns the normals that a surface's 3-D visual draws into the properties Normalx, Normaly and
 * Normalz, and makes new surfaces by gridding or from point sets. The two gridslope workers
 * resolve their names text first, then hand the surfaces one by one to a per-surface method, which
 * reads the normals from the visual, checks their number against the surface and stores them
 * through a shared helper. The making workers check the typed names, build the object and pass it
 * on through sigDataObjectLoaded. Input is checked before the busy bar starts, so a rejected name
 * leaves the bar alone.
 */
#include "tavik/utils/sprigs.h"

#include "tavik/api/meshvisual.h"
#include "tavik/core/error.h"
#include "tavik/gogsurf/new/new.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/new/new.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/utils/facetangles.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs/sprigs_p.h"
#include "tavik/widgets/formkit.h"

#include <array>

namespace tavik::utils::sprigs
{

using detail::lookup;

namespace
{

// The position is the column of the normals array: 0 is x, 1 is y, 2 is z. Reordering the names
// would store components under the wrong name.
constexpr std::array<const char*, 3> k_normal_names{"Normalx", "Normaly", "Normalz"};

// The normals of the mesh of the surface's first 3-D visual: float64 (N, 3).
NdArray first_visual_normals(const DataObject& surf)
{
    // The normals come from the drawn mesh and not from the surface's own data, so a surface
    // without a 3-D visual has none to give. The test also guards the begin() below, which must
    // not be dereferenced on an empty container.
    if (surf.vs3d.empty())
    {
        throw ValueError("cannot compute the normals of '" + surf.name +
                         "': it is shown in no 3-D viewer");
    }
    const auto* visual =
        dynamic_cast<const api::meshvisual::MeshVisual*>(surf.vs3d.begin()->second.get());
    // The cast gives null for a visual of another kind as well as for an empty pointer, so both
    // end in this error.
    if (visual == nullptr)
    {
        throw TypeError("cannot compute the normals of '" + surf.name +
                        "': its 3-D visual draws no mesh");
    }
    return facetangles::get_vertex_normals(*visual->mesh().mesh_data());
}

// Column c of the (N, 3) normals, shaped `shape`.
NdArray normal_column(const NdArray& normals, std::int64_t c, const Shape& shape)
{
    const std::int64_t n = normals.rows();
    // Left unfilled because the loop below writes each of the n values.
    NdArray out = NdArray::uninitialized(DType::float64, {n});
    const auto src = normals.values<double>();
    auto dst = out.values<double>();
    for (std::int64_t k = 0; k < n; ++k)
    {
        // The rows lie one after another, three values each, so column c is every third value from
        // c on. With c = 1 and n = 4 the elements 1, 4, 7 and 10 are read.
        dst[static_cast<std::size_t>(k)] = src[static_cast<std::size_t>(k * 3 + c)];
    }
    // The shape must hold exactly n values; the two calc_one methods see to that before they get
    // here.
    return out.reshape(shape);
}

// Stores the three components as separate properties, each shaped `shape`, and tells the tree of
// each. The caller must have matched the number of normals to the shape.
void add_normals(ObjectTree& tree, DataObject& surf, const NdArray& normals, const Shape& shape)
{
    for (std::int64_t c = 0; c < 3; ++c)
    {
        const char* name = k_normal_names[static_cast<std::size_t>(c)];
        // Must come before add_property: afterwards the property would be there in every case and
        // the warning would say nothing.
        detail::warn_if_replaced(surf, name);
        surf.add_property(name, normal_column(normals, c, shape));
        // The object gets the property first, so that the tree is told of one that already exists.
        tree.add_object_property(surf, name);
    }
    logger::logger.info("Made properties Normalx, Normaly, Normalz of '{}': {} vertexes", surf.name,
                        normals.rows());
}

} // namespace

void Dava::tsurf_gridslope_worker(const std::string& tsurf_names)
{
    // The whole text is resolved before the first surface is touched, so one unknown name in "a,
    // b" leaves both unchanged.
    const auto surfs =
        detail::chosen_all<gotsurf::surface::Tsurface>(base->object_data, tsurf_names, "Tsurfaces");
    const detail::BusyBar busy(*this);
    for (const auto& surf : surfs)
    {
        // Looks the surface up again by its own name, which therefore has to be its key in the
        // registry. An error here ends the loop; surfaces done before keep their new properties.
        calc_one_tsurf(surf->name);
    }
}

void Dava::calc_one_tsurf(const std::string& surf_name)
{
    const auto surf = lookup<gotsurf::surface::Tsurface>(base->object_data, surf_name);
    const NdArray normals = first_visual_normals(*surf);
    // One value per vertex or none: a visual drawing other vertexes than the tsurf's would give
    // properties that belong to no vertex.
    if (normals.rows() != surf->n_vertexes())
    {
        throw ValueError("cannot add normals to tsurf '" + surf_name + "': its visual draws " +
                         std::to_string(normals.rows()) + " vertexes, the tsurf has " +
                         std::to_string(surf->n_vertexes()));
    }
    // A single dimension: one value per vertex.
    add_normals(*base, *surf, normals, {normals.rows()});
}

void Dava::gsurf_gridslope_worker(const std::string& gsurf_names)
{
    const auto surfs =
        detail::chosen_all<gogsurf::surface::Gsurface>(base->object_data, gsurf_names, "Gsurface");
    const detail::BusyBar busy(*this);
    for (const auto& surf : surfs)
    {
        calc_one_gsurf(surf->name);
    }
}

// As calc_one_tsurf, but the properties take the two-dimensional shape of the depth grid, so that
// each node has its normal at its own grid position.
void Dava::calc_one_gsurf(const std::string& surf_name)
{
    const auto surf = lookup<gogsurf::surface::Gsurface>(base->object_data, surf_name);
    const NdArray normals = first_visual_normals(*surf);
    const Shape shape = surf->gridz.array.array.shape();
    // The number of dimensions is tested first, so shape[1] is read only when it exists. A 3 x 4
    // grid needs exactly 12 normals.
    if (shape.size() != 2 || normals.rows() != shape[0] * shape[1])
    {
        throw ValueError("cannot add normals to gsurf '" + surf_name + "': its visual draws " +
                         std::to_string(normals.rows()) +
                         " vertexes, its depth grid has the shape " + shape_text(shape));
    }
    add_normals(*base, *surf, normals, shape);
}

void Dava::gsurf_new_trigrid_worker(const std::string& tsurf_name, const std::string& gsurf_name,
                                    const DictSidx& dict_sidx, const std::string& method)
{
    // Looked up as a plain DataObject, so the source's kind is not restricted here.
    const auto source = detail::chosen<DataObject>(base->object_data, tsurf_name, "Input");
    // Checked before the gridding, so that a taken name costs no computation.
    widgets::formkit::check_free_name(base->object_data, gsurf_name, "Output Gsurface");
    const auto survey = base->survey;
    // Gridding gives the source the survey first: without one the source would lose its own.
    if (!survey)
    {
        throw ValueError("cannot grid '" + tsurf_name + "': the project has no survey");
    }
    const detail::BusyBar busy(*this);
    auto gsurf = gogsurf::new_::new_::trigrid(*source, survey, dict_sidx, gsurf_name, method);
    Q_EMIT base->sigDataObjectLoaded(gsurf);
    // The node counts are those asked for in dict_sidx, not read back from the new surface.
    logger::logger.info("Made gsurface '{}' from '{}' ({}): {} x {} nodes", gsurf_name, tsurf_name,
                        method, dict_sidx.IL_AMNT, dict_sidx.XL_AMNT);
}

// Here the source must be a point set: another kind of object ends in a TypeError from the lookup,
// before the output name is looked at.
void Dava::tsurf_new_from_point_worker(const std::string& point_name, const std::string& tsurf_name)
{
    const auto point =
        detail::chosen<gopoint::point::Point>(base->object_data, point_name, "Input Point");
    widgets::formkit::check_free_name(base->object_data, tsurf_name, "Output Tsurface");
    const detail::BusyBar busy(*this);
    auto tsurf = gotsurf::new_::new_::from_points(*point, tsurf_name);
    Q_EMIT base->sigDataObjectLoaded(tsurf);
    logger::logger.info("Made tsurface '{}' from point set '{}': {} vertexes", tsurf_name,
                        point_name, tsurf->n_vertexes());
}

} // namespace tavik::utils::sprigs
