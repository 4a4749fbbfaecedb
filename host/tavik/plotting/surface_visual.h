// The 3-D visual of a triangulated or gridded surface: the surface's triangle mesh as a scene
// node, whose mesh data the surface algorithms (vertex normals) read.
#pragma once

#include "tavik/api/meshvisual.h"
#include "tavik/plotting/scene_visual.h"

#include <functional>
#include <memory>
#include <utility>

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
    /// The mesh of the surface as it now is: a surface changed since the visual last drew it
    /// (faces turned, depths flipped, moved) is drawn again first, so that whoever reads the
    /// mesh reads the object's own vertexes and faces.
    std::shared_ptr<const utils::meshdata::MeshData> mesh_data() const override;

private:
    /// Reads the surface's vertexes and faces.
    using MeshSource = std::function<std::pair<NdArray, NdArray>()>;
    SurfaceVisual(api::dataobject::DataObject& dob, MeshSource source);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    MeshSource source_;
    std::shared_ptr<const utils::meshdata::MeshData> mesh_data_;
};

} // namespace tavik::plotting::surface_visual
