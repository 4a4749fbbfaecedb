// The host's gridded surface: a depth grid over an inline/crossline index with gridded properties
// and a surface style, saved to and loaded from a project store.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/api/survey_lines.h"
#include "tavik/core/blocks.h"
#include "tavik/core/records.h"
#include "tavik/utils/plotting.h"

#include <array>
#include <limits>
#include <optional>
#include <string>

namespace tavik::gogsurf::surface
{

using api::dataobject::ProjVault;

/// A gridded surface of geometry type "Gsurface". Its properties and its depth grid are
/// (inline count, crossline count) arrays; properties sit under "array2d".
class Gsurface : public api::dataobject::DataObject
{
public:
    /// An empty surface: a zero index, an empty depth grid (0, 0), the default style.
    explicit Gsurface(std::string name = {});

    std::string geometry_type() const override
    {
        return "Gsurface";
    }

    /// The inline/crossline index of the grid.
    DictSidx dict_sidx;
    /// The depth grid `array`, absolute depths.
    Gridz gridz;
    utils::plotting::SurfStyle surf_style;
    /// Map x, y of the grid's four corner nodes, float64 (4, 2): (first inline, first
    /// crossline), (last inline, first crossline), (last inline, last crossline), (first
    /// inline, last crossline). Empty (0, 2) until `init_corners` runs with a survey.
    NdArray corners;
    /// x min, x max, y min, y max, z min, z max of the surface; NaN where unknown.
    std::array<double, 6> xyz_range;

    /// Replaces the depth grid (two axes, numeric) and stamps the change as `save` says.
    /// Throws ValueError for another shape.
    void set_gridz(NdArray array, bool save = true);
    /// Turns the depth grid over (each depth to its negative); stamps the change.
    void flip_gridz();
    /// Moves the surface by `z` in depth. A gridded surface sits on its survey's grid, so it
    /// cannot move in map view: throws ValueError for a nonzero x or y (nothing changes then).
    void translate_xyz(double x = 0, double y = 0, double z = 0);
    /// Inline and crossline numbers of the grid nodes, float64 (IL_AMNT × XL_AMNT, 2), inline
    /// by inline (row-major like the grids): column 0 inline, column 1 crossline.
    NdArray calc_line_numbers() const;
    void set_dict_sidx(const DictSidx& dict_sidx);
    /// Keeps the current property when it is still a property; else takes the depth property
    /// (COORDINATE_PROPERTY_NAMES[2]) when present, else the first property, else none.
    void set_current_property();
    /// Computes `corners` from `dict_sidx` in the survey; without a survey they become empty.
    /// (A template only so that this module need not load the survey's.)
    template <class SurveyT = gosurvey::survey::Survey>
    void init_corners()
    {
        const std::shared_ptr<SurveyT>& s = survey;
        corners = s ? api::survey_lines::line_numbers_to_xy(s, corner_line_numbers(), name)
                    : NdArray::zeros(DType::float64, {0, 2});
    }
    /// Computes `xyz_range`: x and y from `corners`, z from the finite values of the depth grid.
    void set_xyz_range();
    /// Sets the style; without one, a copy of SURF_STYLE.
    void set_surf_style(std::optional<utils::plotting::SurfStyle> surf_style = std::nullopt);

    /// Tables: geometry type, surface style, current property, index, depth grid and the three
    /// property tables. A save writes geometry type, current property, index, depth grid,
    /// surface style and properties; a load restores index and depth grid (refused when the
    /// grid does not have the index's counts), properties (refused when one is not one value
    /// per node), surface style and current property.
    const api::dataobject::StoredKind& stored_kind() const override;
    /// Restores the index and the depth grid from `v`, refusing a grid that does not have the
    /// index's counts.
    void load_grid(ProjVault& v, bool save);

    void for_each_block(const std::function<void(Block&)>& visit) override;
    /// One value per grid node: (IL_AMNT, XL_AMNT).
    std::optional<Shape> stored_property_shape() const override;

private:
    /// (4, 2) inline, crossline numbers of the corner nodes, in the order of `corners`.
    NdArray corner_line_numbers() const;
};

} // namespace tavik::gogsurf::surface
