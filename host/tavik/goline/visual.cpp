/*
 * Draws a polyline with VTK as two polydata objects, one of line cells and one of vertex cells,
 * each with its own mapper and actor, joined in one assembly. The constructor checks the colours,
 * builds the geometry, wires the pipeline once and applies the style. Later updates put new points
 * and cells into the same polydata and restyle the same actors, so pointers a viewer already holds
 * stay valid for the life of the visual. The factory registered at load time is how lines get this
 * visual without naming its class.
 */
#include "tavik/goline/visual.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/gopoint/point.h"

#include <vtkActor.h>
#include <vtkAssembly.h>
#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

namespace tavik::goline::visual
{

namespace
{

// Accepts rgb or rgba by count only; the component values are not range checked. Run it before a
// colour is stored, because apply_style() reads elements 0 to 2 without a check.
void check_color(const std::vector<double>& color, const char* what)
{
    if (color.size() != 3 && color.size() != 4)
    {
        throw ValueError(std::string(what) + " needs 3 or 4 components, not " +
                         std::to_string(color.size()));
    }
}

// A colour of three components counts as opaque.
double alpha_of(const std::vector<double>& color)
{
    return color.size() == 4 ? color[3] : 1.0;
}

// The first `dim` columns of (N, 2 or 3) positions, as float64 rows.
NdArray positions(const NdArray& data, int dim)
{
    // More columns than `dim` are accepted and the rest ignored. A map view relies on this: its
    // updates read three-column vertexes and keep only x and y.
    if (data.dtype() == DType::text || data.ndim() != 2 || data.shape()[1] < dim)
    {
        throw ValueError("line positions must be numbers of shape (N, " + std::to_string(dim) +
                         "), not " + shape_text(data.shape()));
    }
    const std::int64_t n = data.shape()[0];
    const std::int64_t columns = data.shape()[1];
    NdArray out = NdArray::uninitialized(DType::float64, {n, dim});
    const auto dst = out.values<double>();
    for (std::int64_t r = 0; r < n; ++r)
    {
        for (std::int64_t c = 0; c < dim; ++c)
        {
            // The source is indexed with its own width and the target with `dim`: for (N, 3) data
            // and `dim` 2, y of row 4 moves from 13 to 9.
            dst[static_cast<std::size_t>(r * dim + c)] = data.value_at(r * columns + c);
        }
    }
    return out;
}

std::shared_ptr<api::dataobject::Visual> make_line_plot(const goline::line::LineVisualArgs& args)
{
    return std::make_shared<LinePlot>(args);
}

// Loading the module makes LinePlot what lines draw with. Only a function pointer is stored: no
// file, thread or widget is touched.
[[maybe_unused]] const bool registered =
    (goline::line::set_line_visual_factory(&make_line_plot), true);

} // namespace

// Holds the style as last given, next to the VTK objects that show it. The style fields are what
// the getters return and what an update falls back to for values it does not carry.
struct LinePlot::Impl
{
    // Chosen once in the constructor and kept by updates, so a map view stays flat.
    int dim = 3;
    std::vector<double> color;
    double width = 0;
    std::string symbol;
    double marker_size = 0;
    double edge_width = 0;
    std::vector<double> face_color;

    vtkNew<vtkPolyData> lines;
    vtkNew<vtkPolyData> markers;
    vtkNew<vtkPolyDataMapper> line_mapper;
    vtkNew<vtkPolyDataMapper> marker_mapper;
    vtkNew<vtkActor> line_actor;
    vtkNew<vtkActor> marker_actor;
    vtkNew<vtkAssembly> assembly;

    void set_geometry(const NdArray& data, const NdArray& connect);
    void apply_style();
};

// Builds new points and cells in full and hands them to the polydata only at the end. A throw on
// bad positions or segments therefore leaves the geometry shown before untouched.
void LinePlot::Impl::set_geometry(const NdArray& data, const NdArray& connect)
{
    const NdArray xy = positions(data, dim);
    const std::int64_t n = xy.shape()[0];
    const auto v = xy.values<const double>();
    vtkNew<vtkPoints> points;
    // VTK points default to float, which would round large map coordinates: near 6,000,000 a float
    // steps by 0.5.
    points->SetDataTypeToDouble();
    points->SetNumberOfPoints(n);
    vtkNew<vtkCellArray> verts;
    for (std::int64_t i = 0; i < n; ++i)
    {
        const double z = dim == 3 ? v[static_cast<std::size_t>(3 * i + 2)] : 0.0;
        points->SetPoint(i, v[static_cast<std::size_t>(dim * i)],
                         v[static_cast<std::size_t>(dim * i + 1)], z);
        // One vertex cell per point. Points without a cell are not drawn, so the markers need
        // these.
        const vtkIdType id = i;
        verts->InsertNextCell(1, &id);
    }

    // Segments are checked before VTK sees them: an index outside the vertexes would make the
    // renderer read past the points.
    if (connect.dtype() == DType::text ||
        (connect.size() > 0 && (connect.ndim() != 2 || connect.shape()[1] != 2)))
    {
        throw ValueError("line segments must be (M, 2) vertex index pairs, not " +
                         shape_text(connect.shape()));
    }
    vtkNew<vtkCellArray> cells;
    // `k` runs over the flat values two at a time, so segment 3 is values 6 and 7 and `k / 2` is
    // the number the error reports.
    for (std::int64_t k = 0; k < connect.size(); k += 2)
    {
        vtkIdType ids[2];
        for (int e = 0; e < 2; ++e)
        {
            const double value = connect.value_at(k + e);
            const std::int64_t index = trunc_to_int64(value);
            // The round trip through an integer rejects fractions such as 1.5, and also NaN, which
            // equals no number.
            if (static_cast<double>(index) != value || index < 0 || index >= n)
            {
                throw ValueError("segment " + std::to_string(k / 2) + " joins vertex " +
                                 std::to_string(value) + ", not one of the line's " +
                                 std::to_string(n) + " vertexes");
            }
            ids[e] = index;
        }
        cells->InsertNextCell(2, ids);
    }
    // Both polydata share one points object, so markers and line ends cannot drift apart.
    lines->SetPoints(points);
    lines->SetLines(cells);
    markers->SetPoints(points);
    markers->SetVerts(verts);
    lines->Modified();
    markers->Modified();
}

// Copies the stored style to the actors. It needs `color` and `face_color` to have passed
// check_color(), and must run after each change of the fields, which do not reach VTK by
// themselves.
void LinePlot::Impl::apply_style()
{
    vtkProperty* lp = line_actor->GetProperty();
    lp->SetColor(color[0], color[1], color[2]);
    lp->SetOpacity(alpha_of(color));
    lp->SetLineWidth(static_cast<float>(width));
    vtkProperty* mp = marker_actor->GetProperty();
    mp->SetColor(face_color[0], face_color[1], face_color[2]);
    mp->SetOpacity(alpha_of(face_color));
    mp->SetPointSize(static_cast<float>(marker_size));
    // Round markers for these two symbols; other symbols keep VTK's plain points.
    mp->SetRenderPointsAsSpheres(symbol == "disc" || symbol == "o");
}

LinePlot::LinePlot(const Args& args)
    : impl_(std::make_unique<Impl>())
{
    check_color(args.color, "line colour");
    check_color(args.face_color, "marker face colour");
    // Anything that is not two columns wide is taken as 3D, so a wrong shape is then refused by
    // positions() inside set_geometry().
    impl_->dim = args.data.ndim() == 2 && args.data.shape()[1] == 2 ? 2 : 3;
    impl_->color = args.color;
    impl_->width = args.width;
    impl_->symbol = args.symbol;
    impl_->marker_size = args.marker_size;
    impl_->edge_width = args.edge_width;
    impl_->face_color = args.face_color;
    impl_->set_geometry(args.data, args.connect);

    // The mappers keep a reference to the polydata, so this wiring is done once and later geometry
    // changes need no new connection.
    impl_->line_mapper->SetInputData(impl_->lines);
    impl_->marker_mapper->SetInputData(impl_->markers);
    impl_->line_actor->SetMapper(impl_->line_mapper);
    impl_->marker_actor->SetMapper(impl_->marker_mapper);
    impl_->assembly->AddPart(impl_->line_actor);
    impl_->assembly->AddPart(impl_->marker_actor);
    impl_->apply_style();
}

// Defined here because the header only declares Impl, and the unique_ptr needs the full type to
// delete it.
LinePlot::~LinePlot() = default;

// Works in an order that keeps a failed update harmless: colours are checked first, then the
// geometry is rebuilt, which may throw, and only then are style fields overwritten.
void LinePlot::handy_update(const api::dataobject::VisualUpdate& values)
{
    if (values.color)
    {
        check_color(*values.color, "line colour");
    }
    if (values.face_color)
    {
        check_color(*values.face_color, "marker face colour");
    }
    // The cast gives null when there is no host object or it is not a point set; the geometry then
    // stays as it was and only the style changes.
    if (const auto* point = dynamic_cast<const gopoint::point::Point*>(host_dob))
    {
        const auto& segment = point->vertexes.segment;
        // A point set without segments passes an empty (0, 2) array, which draws markers and no
        // lines.
        impl_->set_geometry(point->vertexes.xyz.array,
                            segment ? segment->array : NdArray::zeros(DType::int32, {0, 2}));
    }
    Impl& s = *impl_;
    // Values missing from the update keep their current setting.
    s.color = values.color.value_or(s.color);
    s.width = values.width.value_or(s.width);
    s.symbol = values.symbol.value_or(s.symbol);
    s.marker_size = values.marker_size.value_or(s.marker_size);
    s.edge_width = values.edge_width.value_or(s.edge_width);
    s.face_color = values.face_color.value_or(s.face_color);
    s.apply_style();
}

int LinePlot::dimension() const noexcept
{
    return impl_->dim;
}

const std::vector<double>& LinePlot::color() const noexcept
{
    return impl_->color;
}

double LinePlot::width() const noexcept
{
    return impl_->width;
}

const std::string& LinePlot::symbol() const noexcept
{
    return impl_->symbol;
}

double LinePlot::marker_size() const noexcept
{
    return impl_->marker_size;
}

double LinePlot::edge_width() const noexcept
{
    return impl_->edge_width;
}

const std::vector<double>& LinePlot::face_color() const noexcept
{
    return impl_->face_color;
}

vtkPolyData* LinePlot::line_data() const noexcept
{
    return impl_->lines;
}

vtkPolyData* LinePlot::marker_data() const noexcept
{
    return impl_->markers;
}

vtkActor* LinePlot::line_actor() const noexcept
{
    return impl_->line_actor;
}

vtkActor* LinePlot::marker_actor() const noexcept
{
    return impl_->marker_actor;
}

// The pointer is borrowed: the visual keeps its own reference, and a caller that needs the
// assembly for longer must take one too.
vtkAssembly* LinePlot::prop() const noexcept
{
    return impl_->assembly;
}

vtkProp* LinePlot::node() const
{
    return impl_->assembly;
}

// Sets the same factory as the initializer above.
void register_line_plot()
{
    goline::line::set_line_visual_factory(&make_line_plot);
}

} // namespace tavik::goline::visual
