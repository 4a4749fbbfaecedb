// The host's point set: vertexes with per-vertex properties and a marker style, saved to and
// loaded from a project store. The base of the polyline.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/api/survey_lines.h"
#include "tavik/core/blocks.h"
#include "tavik/utils/plotting.h"

#include <optional>
#include <string>
#include <vector>

namespace tavik::gopoint::point
{

using api::dataobject::ProjVault;

/// The marker of the vertexes as visuals take it. `face_color` is in fractions 0 to 1,
/// (r, g, b, a) with the style's opacity as alpha.
struct AtomMarker
{
    std::string symbol;
    double size = 0;
    std::vector<double> face_color;
    double edge_width = 0;
    bool operator==(const AtomMarker&) const = default;
};

/// A point set of geometry type "Point".
class Point : public api::dataobject::DataObject
{
public:
    /// An empty point set: no vertexes (shape (0, 3)), no properties, the default marker.
    explicit Point(std::string name = {});

    std::string geometry_type() const override
    {
        return "Point";
    }

    /// The vertex coordinates `xyz` and, for kinds that have them, labels, connection flags
    /// and segments.
    Vertexes vertexes;
    /// Marker drawn at the vertexes.
    utils::plotting::AtomStyle atom_style;

    /// Number of vertexes: always the row count of `vertexes.xyz`.
    std::int64_t n_vertexes() const noexcept
    {
        return vertexes.xyz.array.rows();
    }

    /// Replaces the coordinates by `xyz` ((N, 3), numeric) and stamps the change (counted as
    /// changed when `save` is true, as saved when false). Throws ValueError for another shape.
    void set_vertexes(NdArray xyz, bool save = true);
    /// The same, for callers that hand new positions of the vertexes to be shown.
    void set_pg3d_lines(NdArray pos);
    /// Replaces the properties by one per name, from the columns of `array` ((N, names), one
    /// row per vertex), each as a float64 array. The current property stays when it is among
    /// the names; otherwise it becomes "Z" when present, else the first name. Throws
    /// ValueError when the shape does not match the names.
    void init_property(const std::vector<std::string>& names, const NdArray& array,
                       bool save = true);
    /// Inline and crossline numbers of the vertexes in the object's survey: float64 (N, 2),
    /// column 0 inline, column 1 crossline, not rounded, in vertex order. Throws ValueError when
    /// there is no survey. (A template only so that this module need not load the survey's.)
    template <class SurveyT = gosurvey::survey::Survey>
    NdArray calc_line_numbers() const
    {
        const std::shared_ptr<SurveyT>& s = survey;
        return api::survey_lines::xyz_to_line_numbers(s, vertexes.xyz.array, name);
    }
    /// Sets the marker style; without one, a copy of the default ATOM_STYLE.
    void set_atom_style(std::optional<utils::plotting::AtomStyle> atom_style = std::nullopt);
    /// The marker as visuals take it: symbol, size, face colour in fractions, edge width.
    AtomMarker prepare_atom_style() const;

    // ---- Edits in place, export and cross plot ------------------------------------------

    /// Keeps only the vertexes whose value of `prop_name` lies in [vmin, vmax] (NaN values
    /// never do), with their values of every property, in vertex order; stamps the change.
    /// Throws KeyError for an unknown property and ValueError when a property has not one
    /// value per vertex (nothing changes then).
    void clip_by_prop_range(const std::string& prop_name, double vmin, double vmax);
    /// Keeps only the vertexes whose map position (x, y) lies inside `polygon`, (M, 2) x and y
    /// of its corners in order (it closes itself; a vertex on the border falls by the usual
    /// half-open crossing rule). Throws ValueError for fewer than 3 corners or another shape.
    void fenceclip(const NdArray& polygon);
    /// Keeps the vertexes where `keep` is true (one flag per vertex) with their property
    /// values; a line keeps a segment where both ends stay and stay neighbours (its connection
    /// flags and segments follow). Throws ValueError for another length or a property not of N
    /// values.
    void keep_vertexes(const std::vector<bool>& keep);
    /// Moves every vertex by (x, y, z) and the coordinate properties (COORDINATE_PROPERTY_NAMES)
    /// with them; stamps the change.
    void translate_xyz(double x = 0, double y = 0, double z = 0);
    /// Turns every depth over (z to −z), the depth property with it; stamps the change.
    void flip_depth();
    /// Makes each numeric coordinate property (COORDINATE_PROPERTY_NAMES) equal to its column
    /// of the vertexes again (also after the vertex count changed), stamped as changed.
    void sync_coordinate_properties();

    /// Writes the set to the text file `fn`: an optional header line of the column names (a name
    /// that holds the delimiter, a quote or a line end quoted as RFC 4180 says), then
    /// one line per vertex of the values of `props` (a coordinate name without a property of
    /// its own reads its vertex column), each with `formats[k]` decimals (below 0: the shortest
    /// text that reads back exactly), separated by `delimiter`. Locale-independent. The file is
    /// written beside its place and then put there in one step, so that a failure leaves any
    /// earlier file whole. Throws KeyError for an unknown name, ValueError when `formats` is
    /// not one per column, OSError when the file cannot be written.
    void write_ascii(const std::string& fn, const std::vector<std::string>& props,
                     const std::vector<int>& formats, const std::string& delimiter = " ",
                     bool headers = true) const;

    /// The 2-D plot item of a cross plot: the x and y values it draws.
    struct CrossPlotItem
    {
        NdArray x = NdArray::zeros(DType::float64, {0});
        NdArray y = NdArray::zeros(DType::float64, {0});
        /// Replaces the values drawn. Throws ValueError when x and y differ in length.
        void setData(NdArray new_x, NdArray new_y);
    };
    /// The properties cross-plotted (x, then y); none before the first cross plot.
    std::optional<std::pair<std::string, std::string>> xplot_props;
    /// The set's 2-D plot item.
    std::shared_ptr<CrossPlotItem> pg2d = std::make_shared<CrossPlotItem>();
    /// Records which properties are cross-plotted. Throws KeyError for an unknown property.
    void set_xplot_prop(const std::string& px_name, const std::string& py_name);

    /// Point-set tables: geometry type, marker style, current property, vertexes and the
    /// three property tables. A save writes marker style, geometry type, current property,
    /// vertexes and properties; a load restores vertexes, properties, marker style and current
    /// property.
    const api::dataobject::StoredKind& stored_kind() const override;
    /// The point set's stored kind, which the line extends.
    static const api::dataobject::StoredKind& point_kind();

    /// Restores the coordinates from the store (stamped by `save` as in set_vertexes).
    void load_from_sqlite_vtx(bool save = true);
    /// Restores the marker style from the store.
    void load_from_sqlite_atom();

    void for_each_block(const std::function<void(Block&)>& visit) override;
    /// One value per vertex.
    std::optional<Shape> stored_property_shape() const override;
};

} // namespace tavik::gopoint::point
