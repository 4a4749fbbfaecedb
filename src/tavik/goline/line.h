// The polyline data object: a point set whose vertexes are joined in their stored order by
// per-vertex connection flags, with the segments its visuals draw, the closing of a closed line,
// a line style, 2-D and 3-D visuals, and its save and load through a project store.
#pragma once

#include "tavik/gopoint/point.h"
#include "tavik/utils/plotting.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavik::goline::line
{

using api::dataobject::ProjVault;
using api::dataobject::Visual;
using api::dataobject::VisualUpdate;
using utils::plotting::LineStyle;

/// What a line visual is built from. Positions are (N, 3), or (N, 2) for a map view; segments
/// are (M, 2) vertex index pairs. Colours are fractions 0 to 1, (r, g, b[, a]). Every field is
/// required; construct with designated initializers.
struct LineVisualArgs
{
    NdArray data;
    std::string symbol;
    double width = 0;
    std::vector<double> color;
    std::vector<double> face_color;
    double edge_width = 0;
    double marker_size = 0;
    NdArray connect;
};

/// Builds the visual of a line for a viewer; the visuals layer provides it.
using LineVisualFactory = std::shared_ptr<Visual> (*)(const LineVisualArgs& args);

/// Makes `factory` the one that builds line visuals (none: lines get no visuals). The line
/// visual module (tavik.goline.visual) registers its own when it is loaded, so that a line draws
/// through whichever viewer library is loaded without linking one.
void set_line_visual_factory(LineVisualFactory factory) noexcept;
/// The registered factory; none until a visual module is loaded.
LineVisualFactory line_visual_factory() noexcept;

/// A polyline of geometry type "Line". Its `vertexes` carry, besides `xyz`, the connection
/// flags `connect` (nonzero joins vertex i to vertex i + 1) and the segments `segment` ((M, 2)
/// vertex index pairs made from the flags; never stored). Used on the GUI thread.
class Line : public gopoint::point::Point
{
public:
    static constexpr const char* k_geometry_type = "Line";

    /// A line with no vertexes and its own copy of the default style; with `connect`, the flags
    /// are stored as by set_connect (counted as changed).
    explicit Line(std::string name = {}, std::optional<NdArray> connect = std::nullopt);

    std::string geometry_type() const override
    {
        return k_geometry_type;
    }

    /// The line style: `width`, `color` and `opacity` reach the visuals and the store; `closed`
    /// and `colorRGB` live in memory only. Shared with whoever handed it to set_line_style.
    std::shared_ptr<LineStyle> line_style;

    /// Takes `line_style` itself (not a copy; no check) or, when none, a copy of LINE_STYLE.
    /// With `update_plots`, restyles the existing visuals (update_style_vs).
    void set_line_style(std::shared_ptr<LineStyle> line_style = nullptr, bool update_plots = false);
    /// (width, r, g, b, opacity) from a style's `colorRGB`, `opacity` and `width`. Throws
    /// ValueError when `colorRGB` has other than three components.
    static std::array<double, 5> get_tuple_line(const LineStyle& line_style);

    /// Closes a closed line of more than two vertexes whose first and last vertex differ, by
    /// appending a copy of the first vertex to `xyz` and of the first value (row) to every
    /// property's "array1d"; the extended arrays count as changed. Returns float64 ones, one
    /// per vertex after the closing. Throws KeyError "array1d" for a property without one
    /// (arrays handled before stay extended).
    NdArray make_connect();
    /// The (M, 2) int32 pairs (i, i + 1) for every i below n_vertexes() − 1 whose flag is
    /// nonzero, in increasing i; (0, 2) when there is none. Throws KeyError "connect" without
    /// flags and IndexError when the flags are fewer than n_vertexes() − 1.
    NdArray make_segment() const;
    /// Stores the flags (none: float64 (1, 1)) and stamps them: last-modified now, last-saved
    /// now − LMT_LST_DELTA when `save` is true (a project save writes them), now +
    /// LMT_LST_DELTA when false (counted as saved).
    void set_connect(std::optional<NdArray> connect, bool save = true);
    /// The same for the segments (none: the int64 pair (0, 1)).
    void set_segment(std::optional<NdArray> segment, bool save = true);

    /// A new visual of the line for a 2-D (`dim` 2, x and y) or 3-D (`dim` 3) viewer, built by
    /// the registered line visual factory. A line without segments gets them from make_segment
    /// first. Logs "Unknown dimension" at error level and throws ValueError for another `dim`;
    /// throws ImportError when no line visual module is loaded.
    std::shared_ptr<Visual> make_line_visual(int dim = 3);
    /// Keeps a new 2-D visual under the viewer key `parent`, replacing one held there.
    void make_vs2d(const std::string& parent = "viewer");
    /// Keeps a new 3-D visual under the viewer key `parent`, replacing one held there.
    void make_vs3d(const std::string& parent = "viewer");
    /// Calls handy_update with `values` on every 2-D visual, in insertion order.
    void update_vs2d(const VisualUpdate& values = {});
    /// Calls handy_update with `values` on every 3-D visual, in insertion order.
    void update_vs3d(const VisualUpdate& values = {});
    /// Restyles every 2-D, then every 3-D visual from the line style and the marker style.
    void update_style_vs();

    /// The point set's stored kind, then line_style and line_connection: a save writes the
    /// point set's parts, then the line style and the connection flags; a load restores them
    /// in the same order.
    const api::dataobject::StoredKind& stored_kind() const override;
    /// Restores the connection flags from the line's store, stamped as by set_connect.
    void load_from_sqlite_lcon(bool save = true);
    /// Restores the line style from the line's store (visuals are not restyled).
    void load_from_sqlite_lsty();

private:
    /// The line style; throws ValueError when it was taken away (set to none).
    const LineStyle& style() const;
};

} // namespace tavik::goline::line
