// The host's gridded surface: a depth grid over an inline/crossline index with gridded properties
// and a surface style, saved to and loaded from a project store.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/core/blocks.h"
#include "tavik/core/records.h"
#include "tavik/utils/plotting.h"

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

    /// Replaces the depth grid (two axes, numeric) and stamps the change as `save` says.
    /// Throws ValueError for another shape.
    void set_gridz(NdArray array, bool save = true);
    void set_dict_sidx(const DictSidx& dict_sidx);
    /// Sets the style; without one, a copy of SURF_STYLE.
    void set_surf_style(std::optional<utils::plotting::SurfStyle> surf_style = std::nullopt);

    /// Geometry type, surface style, current property, index, depth grid and the three
    /// property tables.
    void create_sqlite_tables() override;
    /// Writes geometry type, current property, index, depth grid, surface style and
    /// properties between "Start save object: {}" and "Done save object: {}".
    void save_to_sqlite(std::shared_ptr<ProjVault> projvault = nullptr, bool to_project = true,
                        bool to_object = false) override;
    /// Restores index, depth grid, properties, surface style and current property between
    /// "Start load {}" and "Complete load {}".
    void load_from_sqlite(std::shared_ptr<ProjVault> projvault = nullptr,
                          bool save = true) override;

    void mark_changed() override;
};

} // namespace tavik::gogsurf::surface
