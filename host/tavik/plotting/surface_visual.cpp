/*
 * Turns a triangulated or gridded surface into a VTK actor and keeps the mesh for other readers. A
 * factory binds a mesh source to the surface, and the constructor runs the first `handy_update`,
 * which reads that source, rebuilds points, cells and scalars, and hangs a new mapper on the
 * lasting actor. Later redraws take the same path, and `mesh_data` asks for one first when the
 * surface has changed. The source holds the surface by reference, so the surface has to outlive
 * every redraw of its visual.
 */
#include "tavik/plotting/surface_visual.h"

#include "tavik/api/survey_lines.h"
#include "tavik/core/error.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/surface.h"

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkPointData.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

namespace tavik::plotting::surface_visual
{

namespace
{

// A new visual draws its faces in the colour of the surface's own style (red, green, blue
// fractions), as a style form would set it.
void paint_faces(vtkActor& actor, const utils::plotting::SurfStyle& style)
{
    const auto& c = style.face_color;
    actor.GetProperty()->SetColor(c[0], c[1], c[2]);
    // A horizon seen almost edge-on (a side view) is lit from the side only: some light of its
    // own keeps it from going black.
    actor.GetProperty()->SetAmbient(0.3);
    // Ambient and diffuse add up to 1: a face lit head-on shows its full colour, and one turned
    // away from the light keeps 30 percent of it.
    actor.GetProperty()->SetDiffuse(0.7);
}

} // namespace

struct SurfaceVisual::Impl
{
    // Made once and kept through every redraw. Colour and lighting sit on it, so replacing only
    // its mapper leaves them as they were.
    vtkNew<vtkActor> actor;
};

SurfaceVisual::SurfaceVisual(api::dataobject::DataObject& dob, MeshSource source)
    : impl_(std::make_unique<Impl>())
    , source_(std::move(source))
{
    // `handy_update` reads `host_dob` for the style and the current property, so it is set before
    // the first draw.
    host_dob = &dob;
    name = dob.name;
    queryable_in_3d = true;
    handy_update();
}

SurfaceVisual::~SurfaceVisual() = default;

namespace
{

// The gsurf's nodes as vertexes (one inline after the other) and two triangles per grid cell.
std::pair<NdArray, NdArray> gsurf_mesh(const gogsurf::surface::Gsurface& gsurf)
{
    const NdArray& z = gsurf.gridz.array.array;
    // The loops below take rows as inlines and columns as crosslines and read plain numbers, so
    // another rank or a text grid is refused before anything is built.
    if (z.ndim() != 2 || z.dtype() == DType::text)
    {
        throw ValueError("cannot draw gsurf '" + gsurf.name + "': its depth grid has the shape " +
                         shape_text(z.shape()));
    }
    const std::int64_t nil = z.shape()[0];
    const std::int64_t nxl = z.shape()[1];
    const DictSidx& s = gsurf.dict_sidx;
    const auto number = [](std::int64_t first, std::int64_t last, std::int64_t n, std::int64_t k)
    {
        // Spreads the numbers evenly with both ends included: 100 to 200 over 5 nodes gives 150
        // for k = 2. A single node takes the first number, which also avoids dividing by n - 1 =
        // 0.
        return n > 1 ? static_cast<double>(first) + static_cast<double>(k) *
                                                        static_cast<double>(last - first) /
                                                        static_cast<double>(n - 1)
                     : static_cast<double>(first);
    };
    NdArray ln = NdArray::uninitialized(DType::float64, {nil * nxl, 2});
    auto lnv = ln.values<double>();
    for (std::int64_t i = 0; i < nil; ++i)
    {
        for (std::int64_t j = 0; j < nxl; ++j)
        {
            lnv[static_cast<std::size_t>((i * nxl + j) * 2)] = number(s.IL_FRST, s.IL_LAST, nil, i);
            lnv[static_cast<std::size_t>((i * nxl + j) * 2 + 1)] =
                number(s.XL_FRST, s.XL_LAST, nxl, j);
        }
    }
    const bool mapped = gsurf.survey != nullptr;
    const NdArray xy =
        mapped ? api::survey_lines::line_numbers_to_xy(gsurf.survey, ln, gsurf.name) : NdArray();
    NdArray vertices = NdArray::uninitialized(DType::float64, {nil * nxl, 3});
    auto out = vertices.values<double>();
    for (std::int64_t n = 0; n < nil * nxl; ++n)
    {
        const auto r = static_cast<std::size_t>(n);
        // `ln` holds the inline first and the crossline second, so without a survey the two
        // columns swap places here.
        out[r * 3] = mapped ? xy.value_at(n * 2) : lnv[r * 2 + 1];
        out[r * 3 + 1] = mapped ? xy.value_at(n * 2 + 1) : lnv[r * 2];
        out[r * 3 + 2] = z.value_at(n);
    }
    std::vector<std::int64_t> faces;
    // A grid with a single inline or crossline has no cells and yields vertices without faces.
    for (std::int64_t i = 0; i + 1 < nil; ++i)
    {
        for (std::int64_t j = 0; j + 1 < nxl; ++j)
        {
            const std::int64_t a = i * nxl + j;
            // Both triangles share the diagonal from a + 1 to a + nxl and run round the same way,
            // so neighbouring faces agree in orientation. With 4 crosslines the first cell gives
            // (0, 4, 1) and (1, 4, 5).
            faces.insert(faces.end(), {a, a + nxl, a + 1, a + 1, a + nxl, a + nxl + 1});
        }
    }
    const auto nf = static_cast<std::int64_t>(faces.size() / 3);
    return {std::move(vertices), NdArray::from_values(faces, {nf, 3})};
}

} // namespace

std::shared_ptr<SurfaceVisual> SurfaceVisual::of_tsurf(gotsurf::surface::Tsurface& tsurf)
{
    // The constructor is private, so `std::make_shared` cannot call it.
    std::shared_ptr<SurfaceVisual> visual(new SurfaceVisual(
        tsurf,
        [&tsurf]
        {
            return std::pair<NdArray, NdArray>{tsurf.vertexes.xyz.array, tsurf.triangles.ijk.array};
        }));
    // Painted when the visual is made, not on a redraw, so a face colour given later to
    // `handy_update` survives the next change of the surface.
    paint_faces(*visual->impl_->actor, tsurf.surf_style);
    return visual;
}

std::shared_ptr<SurfaceVisual> SurfaceVisual::of_gsurf(gogsurf::surface::Gsurface& gsurf)
{
    std::shared_ptr<SurfaceVisual> visual(new SurfaceVisual(gsurf,
                                                            [&gsurf]
                                                            {
                                                                return gsurf_mesh(gsurf);
                                                            }));
    paint_faces(*visual->impl_->actor, gsurf.surf_style);
    return visual;
}

std::shared_ptr<const utils::meshdata::MeshData> SurfaceVisual::mesh_data() const
{
    // Reading the mesh is a request for the surface as it is; the visual is never const where
    // it was made.
    const_cast<SurfaceVisual*>(this)->follow_object();
    return mesh_data_;
}

void SurfaceVisual::handy_update(const api::dataobject::VisualUpdate& values)
{
    // The source is read before anything is replaced: if it throws, the previous mesh and mapper
    // stay in place.
    auto [vertices, faces] = source_();
    // A new `MeshData` takes the place of the old one instead of changing it, so a reader that
    // still holds the earlier pointer keeps a matching set of vertices and faces.
    mesh_data_ = std::make_shared<utils::meshdata::MeshData>(std::move(vertices), std::move(faces));
    const NdArray& v = mesh_data_->vertices();
    const NdArray& f = mesh_data_->faces();
    vtkNew<vtkPoints> points;
    points->SetNumberOfPoints(v.rows());
    for (std::int64_t n = 0; n < v.rows(); ++n)
    {
        points->SetPoint(n, v.value_at(n * 3), v.value_at(n * 3 + 1), v.value_at(n * 3 + 2));
    }
    vtkNew<vtkCellArray> cells;
    const auto ijk = f.values<std::int64_t>();
    for (std::int64_t t = 0; t < f.rows(); ++t)
    {
        const vtkIdType ids[3] = {ijk[static_cast<std::size_t>(t * 3)],
                                  ijk[static_cast<std::size_t>(t * 3 + 1)],
                                  ijk[static_cast<std::size_t>(t * 3 + 2)]};
        cells->InsertNextCell(3, ids);
    }
    vtkNew<vtkPolyData> poly;
    poly->SetPoints(points);
    poly->SetPolys(cells);
    vtkNew<vtkPolyDataMapper> mapper;
    // Stays off unless a fitting property turns up below; without scalars the actor's own colour
    // shows.
    mapper->ScalarVisibilityOff();
    // Coloured by the current property where it holds one value per vertex, unless the style
    // asks for faces of one colour; in the faces' colour otherwise.
    const utils::plotting::SurfStyle* style = nullptr;
    if (const auto* tsurf = dynamic_cast<const gotsurf::surface::Tsurface*>(host_dob))
    {
        style = &tsurf->surf_style;
    }
    else if (const auto* gsurf = dynamic_cast<const gogsurf::surface::Gsurface*>(host_dob))
    {
        style = &gsurf->surf_style;
    }
    const PropEntry* entry = nullptr;
    if (host_dob != nullptr && host_dob->current_property &&
        !(style != nullptr && style->face_pure))
    {
        const auto found = host_dob->prop.find(*host_dob->current_property);
        if (found != host_dob->prop.end())
        {
            entry = &found->second;
        }
    }
    const std::optional<NdArray>* scalar_source =
        entry == nullptr                        ? nullptr
        : host_dob->prop_array_key == "array2d" ? &entry->array2d
        : host_dob->prop_array_key == "array3d" ? &entry->array3d
                                                : &entry->array1d;
    // Only the total size is compared, not the shape: a 3 × 4 grid has 12 vertices and needs 12
    // values, matched by flat index. A missing, text or differently sized array leaves the faces
    // in one colour.
    if (scalar_source != nullptr && scalar_source->has_value() &&
        (*scalar_source)->dtype() != DType::text && (*scalar_source)->size() == v.rows())
    {
        vtkNew<vtkDoubleArray> scalars;
        scalars->SetNumberOfValues(v.rows());
        for (std::int64_t n = 0; n < v.rows(); ++n)
        {
            scalars->SetValue(n, (*scalar_source)->value_at(n));
        }
        poly->GetPointData()->SetScalars(scalars);
        plotting::figure::apply_gradient(*mapper, *entry);
    }
    mapper->SetInputData(poly);
    impl_->actor->SetMapper(mapper);
    // Without at least three parts the actor keeps the colour it has; parts after the third are
    // ignored.
    if (values.face_color && values.face_color->size() >= 3)
    {
        const auto& c = *values.face_color;
        impl_->actor->GetProperty()->SetColor(c[0], c[1], c[2]);
    }
    mark_drawn();
}

vtkProp* SurfaceVisual::node() const
{
    return impl_->actor;
}

} // namespace tavik::plotting::surface_visual
