// The line's visuals: the line describes what to draw and hands it to the factory that the
// visuals layer registered, so that the line links no viewer library.
#include "tavik/goline/line.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"

#include <atomic>

namespace tavik::goline::line
{

using utils::logger::logger;

namespace
{

// Null until a visual module registers; atomic, so that registering and reading may happen on
// different threads.
std::atomic<LineVisualFactory> registered_factory{nullptr};

// Scales colour components from 0 to 255 down to the fractions LineVisualArgs asks for, so 0, 255,
// 0 becomes 0, 1, 0. A fourth component is divided by 255 as well.
std::vector<double> fractions(const std::vector<double>& color)
{
    std::vector<double> out;
    out.reserve(color.size());
    for (const double c : color)
    {
        out.push_back(c / 255.0);
    }
    return out;
}

// The first two columns of the vertex coordinates, for a map view.
NdArray map_positions(const NdArray& xyz)
{
    // The loop steps by 3 values a row, so xyz has to be N × 3. Row 2 reads values 6 and 7 and
    // writes cells 4 and 5; both cells of every row are filled, which the uninitialized array
    // needs.
    const std::int64_t n = xyz.shape()[0];
    NdArray out = NdArray::uninitialized(DType::float64, {n, 2});
    const auto dst = out.values<double>();
    for (std::int64_t r = 0; r < n; ++r)
    {
        dst[static_cast<std::size_t>(2 * r)] = xyz.value_at(3 * r);
        dst[static_cast<std::size_t>(2 * r + 1)] = xyz.value_at(3 * r + 1);
    }
    return out;
}

} // namespace

void set_line_visual_factory(LineVisualFactory factory) noexcept
{
    registered_factory.store(factory);
}

LineVisualFactory line_visual_factory() noexcept
{
    return registered_factory.load();
}

std::shared_ptr<Visual> Line::make_line_visual(int dim)
{
    if (dim != 2 && dim != 3)
    {
        logger.error("Unknown dimension");
        throw ValueError("Unknown dimension: " + std::to_string(dim));
    }
    const LineVisualFactory factory = line_visual_factory();
    if (factory == nullptr)
    {
        throw ImportError("no line visual is registered: load the module tavik.goline.visual");
    }
    const bool queryable = dim == 3;
    NdArray pos = dim == 3 ? vertexes.xyz.array : map_positions(vertexes.xyz.array);
    const gopoint::point::AtomMarker marker = prepare_atom_style();
    std::vector<double> color = fractions(style().color);
    const double width = style().width;
    // Segments already held are drawn as they are: after a change of flags the caller has to store
    // new ones with set_segment first.
    if (!vertexes.segment)
    {
        set_segment(make_segment());
    }
    std::shared_ptr<Visual> plot = factory(LineVisualArgs{
        .data = std::move(pos),
        .symbol = marker.symbol,
        .width = width,
        .color = std::move(color),
        .face_color = marker.face_color,
        .edge_width = marker.edge_width,
        .marker_size = marker.size,
        .connect = vertexes.segment->array,
    });
    if (plot == nullptr)
    {
        throw ImportError("the registered line visual factory built no visual");
    }
    plot->queryable_in_3d = queryable;
    plot->host_dob = this;
    return plot;
}

void Line::make_vs2d(const std::string& parent)
{
    // The right side runs first, so when make_line_visual throws, no empty entry is left under the
    // key for update_vs2d to dereference.
    vs2d[parent] = make_line_visual(2);
}

void Line::make_vs3d(const std::string& parent)
{
    vs3d[parent] = make_line_visual(3);
}

void Line::update_vs2d(const VisualUpdate& values)
{
    for (const auto& [key, vis] : vs2d)
    {
        vis->handy_update(values);
    }
}

void Line::update_vs3d(const VisualUpdate& values)
{
    for (const auto& [key, vis] : vs3d)
    {
        vis->handy_update(values);
    }
}

void Line::update_style_vs()
{
    // One set of values serves both kinds of visual, with colour and marker prepared as in
    // make_line_visual, so that a restyled visual gets the same style as a new one. Positions and
    // segments are not set here.
    const gopoint::point::AtomMarker marker = prepare_atom_style();
    VisualUpdate values;
    values.color = fractions(style().color);
    values.width = style().width;
    values.symbol = marker.symbol;
    values.marker_size = marker.size;
    values.edge_width = marker.edge_width;
    values.face_color = marker.face_color;
    update_vs2d(values);
    update_vs3d(values);
}

} // namespace tavik::goline::line
