// The 3-D visual of a triangulated or gridded surface: the surface's triangle mesh as a scene
// node, whose mesh data the surface algorithms (vertex normals) read.
#pragma once

#include "tavik/api/meshvisual.h"
#include "tavik/plotting/scene_visual.h"

#include <memory>

namespace tavik::gotsurf::surface
{
class Tsurface;
}
namespace tavik::gogsurf::surface
{
class Gsurface;
}

namespace tavik::plotting::surface_visual
{

/// A surface drawn as triangles. GUI thread only.
class SurfaceVisual : public plotting::figure::SceneVisual,
                      public api::meshvisual::MeshVisual,
                      private api::meshvisual::Mesh
{
public:
    /// The tsurf's vertexes, in order, joined by its triangles.
    static std::shared_ptr<SurfaceVisual> of_tsurf(gotsurf::surface::Tsurface& tsurf);
    /// One vertex per depth-grid node, one inline after the other (node (i, j) is vertex
    /// i × XL + j), at the node's map position in the surface's survey (without a survey: x the
    /// crossline, y the inline number) and its depth; two triangles per grid cell.
    static std::shared_ptr<SurfaceVisual> of_gsurf(gogsurf::surface::Gsurface& gsurf);
    ~SurfaceVisual() override;

    void handy_update(const api::dataobject::VisualUpdate& values = {}) override;
    vtkProp* node() const override;
    const api::meshvisual::Mesh& mesh() const override
    {
        return *this;
    }
    std::shared_ptr<const utils::meshdata::MeshData> mesh_data() const override
    {
        return mesh_data_;
    }

private:
    SurfaceVisual(api::dataobject::DataObject& dob, NdArray vertices, NdArray faces);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<const utils::meshdata::MeshData> mesh_data_;
};

} // namespace tavik::plotting::surface_visual
