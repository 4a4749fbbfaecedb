#include "tavik/utils/facetangles.h"

#include "tavik/core/error.h"
#include "tavik/utils/vector.h"

#include <Eigen/Core>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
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

[[noreturn]] [[gnu::noinline]] void face_out_of_range(std::int64_t face, std::int64_t n_faces)
{
    throw IndexError("index " + std::to_string(face) + " is out of bounds for axis 0 with size " +
                     std::to_string(n_faces));
}

inline std::int64_t checked_face(std::int64_t face, std::int64_t n_faces)
{
    if (face < 0 || face >= n_faces)
    {
        face_out_of_range(face, n_faces);
    }
    return face;
}

[[noreturn]] [[gnu::noinline]] void vertex_not_in_face()
{
    throw ValueError("Vertex not in vertex face.");
}

// The edges of face f at vertex v, from the first corner that holds v to the two other corners,
// in the orders (1, 2), (0, 2) and (0, 1) of the corner found. Inlined, so that the edges stay
// in registers on their way to the angle.
template <class T>
[[gnu::always_inline]] inline void corner_edges(const T* p, const std::int64_t* faces,
                                                std::int64_t f, std::int64_t v, Eigen::Vector3d& ab,
                                                Eigen::Vector3d& ac)
{
    const std::int64_t i0 = faces[3 * f];
    const std::int64_t i1 = faces[3 * f + 1];
    const std::int64_t i2 = faces[3 * f + 2];
    const Eigen::Vector3d p0 = position(p, i0);
    const Eigen::Vector3d p1 = position(p, i1);
    const Eigen::Vector3d p2 = position(p, i2);
    if (i0 == v)
    {
        ab = p1 - p0;
        ac = p2 - p0;
    }
    else if (i1 == v)
    {
        ab = p0 - p1;
        ac = p2 - p1;
    }
    else if (i2 == v)
    {
        ab = p0 - p2;
        ac = p1 - p2;
    }
    else
    {
        vertex_not_in_face();
    }
}

template <class T>
double corner_angle(const T* p, const std::int64_t* faces, std::int64_t f, std::int64_t v)
{
    Eigen::Vector3d ab;
    Eigen::Vector3d ac;
    corner_edges(p, faces, f, v, ab, ac);
    return vector::angle_between(ab, ac);
}

// Threads meet a mesh's faults in no fixed order. Once one is met, the faults are looked for
// again in vertex order, so that the error is the one met first when the vertexes are taken one
// after the other: a listed face out of range, or a listed face that lacks its vertex.
void throw_first_fault(const MeshData& mesh, const VertexFaces& vertex_faces)
{
    const std::int64_t* faces = mesh.faces().values<std::int64_t>().data();
    const std::int64_t n_faces = mesh.faces().rows();
    for (std::int64_t v = 0; v < vertex_faces.rows(); ++v)
    {
        for (const std::int64_t f : vertex_faces[v])
        {
            const std::int64_t* corners = faces + 3 * checked_face(f, n_faces);
            if (corners[0] != v && corners[1] != v && corners[2] != v)
            {
                vertex_not_in_face();
            }
        }
    }
}

template <class T>
void fill_angles(const MeshData& mesh, const VertexFaces& vertex_faces, VertexAngles& angles)
{
    const T* p = mesh.vertices().values<T>().data();
    const std::int64_t* faces = mesh.faces().values<std::int64_t>().data();
    const std::int64_t n_faces = mesh.faces().rows();
    try
    {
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
    catch (...)
    {
        throw_first_fault(mesh, vertex_faces);
        throw;
    }
}

// One vertex's normal from its corner angles, summed in the order of its face list so that the
// result does not depend on how the vertexes are shared out between threads. The angles are taken
// in the same pass: every corner angle is still known before a normal leaves the function, since
// the result is handed out only when all rows are done.
template <class T>
void vertex_normal(const T* p, const std::int64_t* faces, std::int64_t n_faces,
                   std::span<const std::int64_t> vertex_faces, std::int64_t v,
                   const double* unit_normals, double* out)
{
    if (vertex_faces.empty())
    {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    double wsum[3] = {0.0, 0.0, 0.0};
    double angle_sum = 0.0;
    // The corner angles go to the arc tangent a batch at a time; each comes out as
    // angle_between gives it alone.
    double cross_norms[vector::k_angle_lanes];
    double dots[vector::k_angle_lanes];
    double angles[vector::k_angle_lanes];
    for (std::size_t start = 0; start < vertex_faces.size(); start += vector::k_angle_lanes)
    {
        const auto lanes =
            std::min<std::size_t>(vector::k_angle_lanes, vertex_faces.size() - start);
        for (std::size_t j = 0; j < lanes; ++j)
        {
            Eigen::Vector3d ab;
            Eigen::Vector3d ac;
            corner_edges(p, faces, checked_face(vertex_faces[start + j], n_faces), v, ab, ac);
            vector::cross_dot(ab, ac, cross_norms[j], dots[j]);
        }
        vector::angles_from_cross_dot(cross_norms, dots, angles, static_cast<int>(lanes));
        for (std::size_t j = 0; j < lanes; ++j)
        {
            const double* unit = unit_normals + 3 * vertex_faces[start + j];
            for (int c = 0; c < 3; ++c)
            {
                wsum[c] += unit[c] * angles[j];
            }
            angle_sum += angles[j];
        }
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

// The face normals divided by their lengths, each face once (a vertex then reads the unit
// normals of its faces, the same numbers it would compute itself).
NdArray unit_face_normals(const NdArray& face_normals)
{
    NdArray unit = NdArray::uninitialized_for_parallel_fill(DType::float64, face_normals.shape());
    const double* n = face_normals.values<double>().data();
    double* u = unit.values<double>().data();
    tbb::parallel_for(Range(0, face_normals.rows(), 4 * k_grain),
                      [&](const Range& r)
                      {
                          for (std::int64_t f = r.begin(); f != r.end(); ++f)
                          {
                              const double* nf = n + 3 * f;
                              const double length =
                                  std::sqrt(nf[0] * nf[0] + nf[1] * nf[1] + nf[2] * nf[2]);
                              for (int c = 0; c < 3; ++c)
                              {
                                  u[3 * f + c] = nf[c] / length;
                              }
                          }
                      });
    return unit;
}

template <class T>
void fill_normals(const MeshData& mesh, const VertexFaces& vertex_faces,
                  const NdArray& face_normals, NdArray& normals)
{
    const T* p = mesh.vertices().values<T>().data();
    const std::int64_t* faces = mesh.faces().values<std::int64_t>().data();
    const std::int64_t n_faces = mesh.faces().rows();
    const NdArray unit = unit_face_normals(face_normals);
    const double* un = unit.values<double>().data();
    double* out = normals.values<double>().data();
    try
    {
        tbb::parallel_for(Range(0, vertex_faces.rows(), k_grain),
                          [&](const Range& r)
                          {
                              for (std::int64_t v = r.begin(); v != r.end(); ++v)
                              {
                                  vertex_normal(p, faces, n_faces, vertex_faces[v], v, un,
                                                out + 3 * v);
                              }
                          });
    }
    catch (...)
    {
        throw_first_fault(mesh, vertex_faces);
        throw;
    }
}

void checked_vertex_faces_rows(const VertexFaces& vertex_faces, std::int64_t n_vertexes)
{
    if (vertex_faces.rows() != n_vertexes)
    {
        throw ValueError("mesh has " + std::to_string(n_vertexes) +
                         " vertices but face lists for " + std::to_string(vertex_faces.rows()));
    }
}

const VertexFaces& checked_vertex_faces(const MeshData& mesh, std::int64_t n_vertexes)
{
    const VertexFaces& vertex_faces = mesh.get_vertex_faces();
    checked_vertex_faces_rows(vertex_faces, n_vertexes);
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
    NdArray normals = NdArray::uninitialized_for_parallel_fill(DType::float64, {n, 3});
    const NdArray& face_normals = meshdata.get_face_normals();
    checked_vertex_faces(meshdata, n);
    // The corner angles, taken in the same pass as the normals, read the vertexes and the vertex
    // faces once more, as get_vertex_angles does.
    const VertexFaces& vertex_faces =
        checked_vertex_faces(meshdata, meshdata.get_vertices().rows());
    checked_vertex_faces_rows(vertex_faces, n);
    if (face_normals.dtype() != DType::float64 || face_normals.ndim() != 2 ||
        face_normals.shape()[0] != meshdata.faces().rows() || face_normals.shape()[1] != 3)
    {
        // The faults of the corner angles come first: every angle is known before a normal.
        throw_first_fault(meshdata, vertex_faces);
        throw ValueError("mesh face normals must be float64 of shape " +
                         shape_text({meshdata.faces().rows(), 3}) + ", not " +
                         face_normals.dtype_name() + " " + shape_text(face_normals.shape()));
    }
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
