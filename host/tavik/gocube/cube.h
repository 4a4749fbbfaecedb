// The host's seismic cube: properties on an inline/crossline/depth grid with the grid's index,
// corners and shown section numbers, saved to and loaded from a project store.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/core/blocks.h"
#include "tavik/core/cube_section.h"
#include "tavik/core/dict_parm.h"
#include "tavik/core/records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavik::gocube::cube
{

using api::dataobject::ProjVault;

/// The pieces of a cut of a cube over a volume index: each property's array over the requested
/// ranges (inline, crossline, depth), in the order of the cube's properties, and the corners and
/// parameter record of the cut.
struct CubeCut
{
    tsl::ordered_map<std::string, NdArray> props;
    DictVxyz dict_vxyz;
    DictParm dict_parm;
};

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

    /// Moves the cube's corners by (x, y, z); its samples stay as they are.
    void translate_xyz(double x = 0, double y = 0, double z = 0);
    /// Turns the depths of the cube's corners over (z to −z).
    void flip_depth();
    /// Sets every property's colour clip to the 1st and 99th percentiles of its finite values
    /// (from an even sample of at most a million values), so that a few extreme samples do not
    /// wash out the display.
    void calc_prop_percentile();
    /// The clip `calc_prop_percentile` gives `array`: its 1st and 99th percentiles of the finite
    /// values of an even sample; none for a text or empty array or a sample without a finite
    /// value. Runs on the calling thread's task arena.
    static std::optional<std::array<double, 2>> percentile_clip(const NdArray& array);
    /// Sets `xyz_range` from the corners `dict_vxyz`.
    void init_xyz_range();
    /// Shows the middle inline, crossline and depth section of `dict_vidx`.
    void set_section_number();
    /// Gives every property a two-tick gradient from blue at its clip minimum to red at its
    /// clip maximum (one tick when they are equal).
    void init_colormap();
    /// Makes the first property current when no property, or one that is gone, is current.
    void set_current_property();

    /// Arbitrary-line sections added by `add_aline_section`, in order.
    std::vector<CubeSection> aline_sections;

    /// The cube cut over `vidx`: every requested inline, crossline and depth number must lie on
    /// the cube's grid (first plus a whole number of increments, within the cube) and the counts
    /// must be at least 1; otherwise ValueError, before anything is copied. The arrays are new
    /// (IL_AMNT, XL_AMNT, DP_AMNT) arrays of each property's element type; the parameter record
    /// starts at the cut's origin and its map steps span as many source traces and panels as the
    /// cut's increments do.
    CubeCut extract_subset(const DictVidx& vidx) const;
    /// Keeps `section` (an arbitrary-line section) with the cube.
    void add_aline_section(const CubeSection& section);

    // Writers: each checks the cube and the property before it creates anything, writes into a
    // temporary file beside the target and replaces the target only once everything is written.
    // Defined in module tavik.gocube.cube_export.

    /// SEG-Y (revision 1, IEEE floats): one trace per inline and crossline, inline number,
    /// crossline number and map position (centimetre scalar) in every trace header, the depth
    /// increment as sample interval in thousandths, the first depth as delay recording time
    /// (bytes 109-110 with the time scalar of bytes 215-216: scalar 1 for a whole number that
    /// fits 16 bits, else a divisor or multiplier of 10 to 10,000 where one states it exactly;
    /// ValueError otherwise). Throws KeyError for a property the cube does
    /// not hold, ValueError for a cube whose array does not match its index or whose numbers do
    /// not fit SEG-Y's fields, OSError when the file cannot be written.
    void write_segy(const std::string& file_name, const std::string& prop_name) const;
    /// GOCAD Voxet: the header `file_name` and one raw big-endian float32 property file per name
    /// beside it ("<header stem>_<property>@@"): u the inline axis (fastest in the files), v the
    /// crossline axis, w the depth axis, a coordinate system of ZPOSITIVE Depth, the line numbers
    /// in the header. All files replace their targets together once all are complete. Throws as
    /// `write_segy`, and ValueError for an empty list, an empty name, a name given twice or one
    /// holding '/', '"' or a control character, before anything is written.
    void write_voxet(const std::string& file_name,
                     const std::vector<std::string>& prop_names) const;
    /// The binary cube file pair: the parameter file `file_name` and its ".seis" data file (the
    /// name with its extension replaced), from the cube's parameter record (or one made from its
    /// index and corners) with the property's values. Throws as `write_segy`.
    void write_rux_parms(const std::string& file_name, const std::string& prop_name) const;
    /// JavaSeis datasets cannot be written here: throws NotImplementedError saying so.
    void write_javaseis(const std::string& dir_name, const std::string& prop_name) const;

    // Sections (defined in cube/sections.cpp).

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
