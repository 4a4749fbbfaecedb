// The host's seismic cube: properties on an inline/crossline/depth grid with the grid's index,
// corners and shown section numbers, saved to and loaded from a project store.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/core/blocks.h"
#include "tavik/core/dict_parm.h"
#include "tavik/core/records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tavik::gocube::cube
{

using api::dataobject::ProjVault;

/// A cube of geometry type "Cube". Its properties are (inline, crossline, depth) arrays under
/// "array3d".
class Cube : public api::dataobject::DataObject
{
public:
    explicit Cube(std::string name = {});

    std::string geometry_type() const override
    {
        return "Cube";
    }

    /// First, last, increment and count of the inline, crossline and depth numbers.
    DictVidx dict_vidx;
    /// The origin and the far ends of the three axes.
    DictVxyz dict_vxyz;
    /// The inline, crossline and depth numbers of the sections shown.
    SectionNumber section_number;
    /// The parameter record of the binary cube file the cube was loaded from; none otherwise.
    std::optional<DictParm> dict_parm;
    /// Map and depth extent of the cube (x min, x max, y min, y max, z min, z max), set by
    /// `init_xyz_range`.
    std::array<double, 6> xyz_range{};

    /// Sets every property's colour clip to the 1st and 99th percentiles of its finite values
    /// (from an even sample of at most a million values), so that a few extreme samples do not
    /// wash out the display.
    void calc_prop_percentile();
    /// Sets `xyz_range` from the corners `dict_vxyz`.
    void init_xyz_range();
    /// Shows the middle inline, crossline and depth section of `dict_vidx`.
    void set_section_number();
    /// Gives every property a two-tick gradient from blue at its clip minimum to red at its
    /// clip maximum (one tick when they are equal).
    void init_colormap();
    /// Makes the first property current when no property, or one that is gone, is current.
    void set_current_property();

    // Sections (defined in cube_sections.cpp).

    /// Moves the shown section of type `type` ("iline", "xline" or "depth") to `number` and
    /// redraws the cube's visuals. A number between two lines of the axis's grid snaps to the
    /// line before it (toward the first number). Returns the number now shown, which is also
    /// `section_number`'s entry of that type. Throws ValueError for another type, for a number
    /// that is not finite or lies outside the axis (first to last number), and for an axis with
    /// no line or an increment of 0; nothing changes then.
    double move_section(const std::string& type, double number);

    // The older interface, kept for callers written against it (the builders from an index or a
    // cube file are in tavik.gocube.cube_old).

    /// The value array: the current property's (inline, crossline, depth) array, or the first
    /// property's when none is current (a view, no copy). Throws ValueError when the cube has
    /// no property.
    NdArray array3d() const;

    /// Tables: geometry type, current property, index, corners, section numbers and the three
    /// property tables. A save writes geometry type, current property, index, corners, section
    /// numbers and properties; a load restores index, corners, section numbers, properties and
    /// current property, refusing (ValueError naming file, table and cube) a count that is not
    /// whole and at least 0 (NULL among them) and a property that does not have the index's
    /// shape.
    const api::dataobject::StoredKind& stored_kind() const override;
    /// The volume index's counts (inline, crossline, depth); none while they are no whole
    /// counts.
    std::optional<Shape> stored_property_shape() const override;

private:
    void check_counts() const;
};

} // namespace tavik::gocube::cube
