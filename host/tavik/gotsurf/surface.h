// The host's triangulated surface: vertexes joined by triangles, with per-vertex properties and a
// surface style, saved to and loaded from a project store.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/api/survey_lines.h"
#include "tavik/core/blocks.h"
#include "tavik/utils/delaunay2d.h"
#include "tavik/utils/plotting.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavik::gotsurf::surface
{

using api::dataobject::ProjVault;

/// A triangulated surface of geometry type "Tsurface".
class Tsurface : public api::dataobject::DataObject
{
public:
    /// An empty surface: no vertexes (0, 3), no triangles (0, 3), the default style.
    explicit Tsurface(std::string name = {});

    std::string geometry_type() const override
    {
        return "Tsurface";
    }

    /// The vertex coordinates `xyz`.
    Vertexes vertexes;
    /// The triangles `ijk`: (M, 3) vertex indexes.
    Triangles triangles;
    utils::plotting::SurfStyle surf_style;

    std::int64_t n_vertexes() const noexcept
    {
        return vertexes.xyz.array.rows();
    }
    /// Replaces the coordinates ((N, 3), numeric) and stamps the change as `save` says.
    void set_vertexes(NdArray xyz, bool save = true);
    /// Replaces the triangles ((M, 3), integer) and stamps the change as `save` says. Throws
    /// ValueError for another shape or type.
    void set_triangles(NdArray ijk, bool save = true);
    /// Moves every vertex by (x, y, z); stamps the change.
    void translate_xyz(double x = 0, double y = 0, double z = 0);
    /// Turns every depth over (z to −z); stamps the change.
    void flip_depth();
    /// Inline and crossline numbers of the vertexes in the object's survey: float64 (N, 2),
    /// column 0 inline, column 1 crossline, not rounded, in vertex order. Throws ValueError when
    /// there is no survey. (A template only so that this module need not load the survey's.)
    template <class SurveyT = gosurvey::survey::Survey>
    NdArray calc_line_numbers() const
    {
        const std::shared_ptr<SurveyT>& s = survey;
        return api::survey_lines::xyz_to_line_numbers(s, vertexes.xyz.array, name);
    }
    /// Sets the style; without one, a copy of SURF_STYLE.
    void set_surf_style(std::optional<utils::plotting::SurfStyle> surf_style = std::nullopt);

    /// Tables: geometry type, surface style, current property, vertexes, triangles and the
    /// three property tables. A save writes geometry type, current property, vertexes,
    /// triangles, surface style and properties; a load restores vertexes, triangles,
    /// properties, surface style and current property.
    const api::dataobject::StoredKind& stored_kind() const override;
    /// Restores the coordinates from `v`, refusing anything but numbers of shape (N, 3).
    void load_vertexes(ProjVault& v, bool save);
    /// Restores the triangles from `v` after the vertexes, refusing anything but integers of
    /// shape (M, 3) that name rows of the vertexes.
    void load_triangles(ProjVault& v, bool save);

    void for_each_block(const std::function<void(Block&)>& visit) override;
    /// One value per vertex.
    std::optional<Shape> stored_property_shape() const override;

    /// The Delaunay triangulation of the vertexes in map coordinates (x, y of `xyz`); its
    /// indexes are rows of `xyz`, and of vertexes at one map position the first stands for all.
    /// Made on first use and again once `xyz` was replaced or stamped changed. Throws
    /// ValueError "cannot triangulate: ..." when the vertexes span no area.
    std::shared_ptr<const utils::delaunay2d::Delaunay2d> delaunay() const;

private:
    mutable std::mutex delaunay_mutex_;
    mutable std::shared_ptr<const utils::delaunay2d::Delaunay2d> delaunay_;
    /// The `xyz` block the triangulation was made from, to tell when it is out of date.
    mutable Block delaunay_xyz_;
};

} // namespace tavik::gotsurf::surface
