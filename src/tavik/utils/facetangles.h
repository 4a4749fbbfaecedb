// Angle-weighted vertex normals of a triangle mesh: at each vertex the unit normals of its faces
// are averaged with the face's corner angle at the vertex as the weight, so that a face's area
// has no say, only its direction and its angle at the vertex.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/utils/meshdata.h"

namespace tavik::utils::facetangles
{

/// Corner angles per vertex: row v holds, for each entry of the vertex's face list and in its
/// order, the angle (as `angle_between` gives it, radians) at v between the edges from v to the
/// face's two other corners.
using VertexAngles = meshdata::RaggedRows<double>;

/// The corner angles of every vertex of `meshdata`. A vertex at two corners of one face is taken
/// at the first of them (corner 0, then 1, then 2). Throws ValueError "Vertex not in vertex
/// face." when a face listed for a vertex does not hold it, and IndexError for a listed face
/// that the mesh does not have; when several face lists are at fault, the error is that of the
/// lowest vertex. Reads the mesh only; runs in parallel on the calling thread's task arena.
VertexAngles get_vertex_angles(const meshdata::MeshData& meshdata);

/// (N, 3) float64, one row per vertex of `meshdata`: the unit vector along
/// (a1·u1 + … + ak·uk) / (a1 + … + ak), where u are the face normals of the vertex's faces scaled
/// to unit length and a its corner angles; (0, 0, 0) for a vertex no face uses. Nothing guards
/// against zero lengths: a face normal of length 0, an angle sum of 0 or cancelling normals give
/// not-a-number components for the vertexes concerned. The corner angles are those of
/// `get_vertex_angles`, taken in the same pass and asking the mesh as it does; its errors leave
/// without a result, before an error of the face normals. A mesh data of the base class is not
/// asked: its own face lists and face normals follow from its vertexes and faces, so one sweep
/// over the faces, or, where the faces use the vertexes in no order close to theirs, a gather of
/// each vertex's corners in face order, gives the same numbers without making them. Runs in
/// parallel on the calling thread's task arena; the result does not depend on the thread count.
NdArray get_vertex_normals(const meshdata::MeshData& meshdata);

} // namespace tavik::utils::facetangles
