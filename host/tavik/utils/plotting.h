// Display styles of data objects and their defaults. Colours are (r, g, b[, a]) in 0 to 255;
// `opacity` is the alpha on the same scale.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tavik::utils::plotting
{

/// Marker drawn at the vertexes of a point set or a line.
struct AtomStyle
{
    std::string symbol;
    double size = 0;
    double edge_width = 0;
    double coloring = 0;
    std::vector<double> face_color;
    double opacity = 0;
};

/// Style of a polyline. `closed` and `colorRGB` live in memory only.
struct LineStyle
{
    double width = 0;
    std::vector<double> color;
    double opacity = 0;
    bool closed = false;
    std::vector<double> colorRGB;
};

/// Style of a surface; its colours carry their own alpha.
struct SurfStyle
{
    bool face_pure = false;
    bool draw_edge = false;
    bool draw_face = false;
    std::array<double, 4> face_color{};
    std::array<double, 4> edge_color{};
};

/// Style of a label's texts.
struct TextStyle
{
    double font_size = 0;
    double angle = 0;
    std::array<double, 2> anchor{};
    std::vector<double> color;
    double opacity = 0;
};

/// The defaults; copy them, never change them.
extern const AtomStyle ATOM_STYLE;
extern const LineStyle LINE_STYLE;
extern const SurfStyle SURF_STYLE;
extern const TextStyle TEXT_STYLE;

} // namespace tavik::utils::plotting
