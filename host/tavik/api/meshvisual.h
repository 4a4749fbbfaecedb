// What the surface algorithms read of a surface's 3-D visual: its mesh, and of the mesh the mesh
// data (vertex positions and triangular faces) the visual draws. An interface only, so that the
// data objects and the hub need not see the viewer library.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/utils/meshdata.h"

#include <memory>

namespace tavik::api::meshvisual
{

/// The mesh a visual draws.
class Mesh
{
public:
    virtual ~Mesh() = default;
    /// Its vertices and faces; never none.
    virtual std::shared_ptr<const utils::meshdata::MeshData> mesh_data() const = 0;
};

/// What a 3-D visual that draws a triangle mesh offers besides being a `Visual`; find it with a
/// cast from the visual.
class MeshVisual
{
public:
    virtual ~MeshVisual() = default;
    /// The mesh the visual draws.
    virtual const Mesh& mesh() const = 0;
};

} // namespace tavik::api::meshvisual
