#include "tavik/utils/facetangles.h"

#include "tavik/core/error.h"
#include "tavik/utils/vector.h"

#include <Eigen/Core>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <string>

namespace tavik::utils::facetangles
{

namespace
{

using meshdata::MeshData;
using meshdata::VertexFaces;
using Range = tbb::blocked_range<std::int64_t>;

// Vertexes per task: enough work to pay for the task, few enough to balance uneven valences.
constexpr std::int64_t k_grain = 2048;

template <class T>
Eigen::Vector3d position(const T* p, std::int64_t v)
{
    return {static_cast<double>(p[3 * v]), static_cast<double>(p[3 * v + 1]),
            static_cast<double>(p[3 * v + 2])};
}

std::int64_t checked_face(std::int64_t face, std::int64_t n_faces)
{
    if (face < 0 || face >= n_faces)
    {
        throw IndexError("index " + std::to_string(face) +
                         " is out of bounds for axis 0 with size " + std::to_string(n_faces));
    }
    return face;
}

// The angle at vertex v of face f: the edges from the first corner that holds v to the two
// other corners, in the orders (1, 2), (0, 2) and (0, 1) of the corner found.
template <class T>
double corner_angle(const T* p, const std::int64_t* faces, std::int64_t f, std::int64_t v)
{
    const std::int64_t i0 = faces[3 * f];
    const std::int64_t i1 = faces[3 * f + 1];
    const std::int64_t i2 = faces[3 * f + 2];
    const Eigen::Vector3d p0 = position(p, i0);
    const Eigen::Vector3d p1 = position(p, i1);
    const Eigen::Vector3d p2 = position(p, i2);
    if (i0 == v)
    {
        return vector::angle_between(p1 - p0, p2 - p0);
    }
    if (i1 == v)
    {
        return vector::angle_between(p0 - p1, p2 - p1);
    }
    if (i2 == v)
    {
        return vector::angle_between(p0 - p2, p1 - p2);
    }
    throw ValueError("Vertex not in vertex face.");
}

template <class T>
void fill_angles(const MeshData& mesh, const VertexFaces& vertex_faces, VertexAngles& angles)
{
    const T* p = mesh.vertices().values<T>().data();
    const std::int64_t* faces = mesh.faces().values<std::int64_t>().data();
    const std::int64_t n_faces = mesh.faces().rows();
    tbb::parallel_for(Range(0, vertex_faces.rows(), k_grain),
                      [&](const Range& r)
                      {
                          for (std::int64_t v = r.begin(); v != r.end(); ++v)
                          {
                              auto slot = static_cast<std::size_t>(
                                  vertex_faces.offsets[static_cast<std::size_t>(v)]);
                              for (const std::int64_t f : vertex_faces[v])
                              {
                                  angles.values[slot++] =
                                      corner_angle(p, faces, checked_face(f, n_faces), v);
                              }
                          }
                      });
}

// One vertex's normal from its corner angles, summed in the order of its face list so that the
// result does not depend on how the vertexes are shared out between threads. The angles are taken
// in the same pass: every corner angle is still known before a normal leaves the function, since
// the result is handed out only when all rows are done.
template <class T>
void vertex_normal(const T* p, const std::int64_t* faces, std::int64_t n_faces,
                   std::span<const std::int64_t> vertex_faces, std::int64_t v,
                   const double* face_normals, double* out)
{
    if (vertex_faces.empty())
    {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    double wsum[3] = {0.0, 0.0, 0.0};
    double angle_sum = 0.0;
    for (const std::int64_t f : vertex_faces)
    {
        const double angle = corner_angle(p, faces, checked_face(f, n_faces), v);
        const double* n = face_normals + 3 * f;
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int c = 0; c < 3; ++c)
        {
            wsum[c] += n[c] / length * angle;
        }
        angle_sum += angle;
    }
    for (double& c : wsum)
    {
        c /= angle_sum;
    }
    const double length = std::sqrt(wsum[0] * wsum[0] + wsum[1] * wsum[1] + wsum[2] * wsum[2]);
    for (int c = 0; c < 3; ++c)
    {
        out[c] = wsum[c] / length;
    }
}

template <class T>
void fill_normals(const MeshData& mesh, const VertexFaces& vertex_faces,
                  const NdArray& face_normals, NdArray& normals)
{
    const T* p = mesh.vertices().values<T>().data();
    const std::int64_t* faces = mesh.faces().values<std::int64_t>().data();
    const std::int64_t n_faces = mesh.faces().rows();
    const double* fn = face_normals.values<double>().data();
    double* out = normals.values<double>().data();
    tbb::parallel_for(Range(0, vertex_faces.rows(), k_grain),
                      [&](const Range& r)
                      {
                          for (std::int64_t v = r.begin(); v != r.end(); ++v)
                          {
                              vertex_normal(p, faces, n_faces, vertex_faces[v], v, fn, out + 3 * v);
                          }
                      });
}

const VertexFaces& checked_vertex_faces(const MeshData& mesh, std::int64_t n_vertexes)
{
    const VertexFaces& vertex_faces = mesh.get_vertex_faces();
    if (vertex_faces.rows() != n_vertexes)
    {
        throw ValueError("mesh has " + std::to_string(n_vertexes) +
                         " vertices but face lists for " + std::to_string(vertex_faces.rows()));
    }
    return vertex_faces;
}

} // namespace

VertexAngles get_vertex_angles(const MeshData& meshdata)
{
    const std::int64_t n = meshdata.get_vertices().rows();
    const VertexFaces& vertex_faces = checked_vertex_faces(meshdata, n);
    VertexAngles angles;
    angles.offsets = vertex_faces.offsets;
    angles.values.resize(vertex_faces.values.size());
    if (meshdata.vertices().dtype() == DType::float32)
    {
        fill_angles<float>(meshdata, vertex_faces, angles);
    }
    else
    {
        fill_angles<double>(meshdata, vertex_faces, angles);
    }
    return angles;
}

NdArray get_vertex_normals(const MeshData& meshdata)
{
    const std::int64_t n = meshdata.vertices().rows();
    NdArray normals = NdArray::uninitialized(DType::float64, {n, 3});
    const NdArray& face_normals = meshdata.get_face_normals();
    if (face_normals.dtype() != DType::float64 || face_normals.ndim() != 2 ||
        face_normals.shape()[0] != meshdata.faces().rows() || face_normals.shape()[1] != 3)
    {
        throw ValueError("mesh face normals must be float64 of shape " +
                         shape_text({meshdata.faces().rows(), 3}) + ", not " +
                         face_normals.dtype_name() + " " + shape_text(face_normals.shape()));
    }
    const VertexFaces& vertex_faces = checked_vertex_faces(meshdata, n);
    if (meshdata.vertices().dtype() == DType::float32)
    {
        fill_normals<float>(meshdata, vertex_faces, face_normals, normals);
    }
    else
    {
        fill_normals<double>(meshdata, vertex_faces, face_normals, normals);
    }
    return normals;
}

} // namespace tavik::utils::facetangles
