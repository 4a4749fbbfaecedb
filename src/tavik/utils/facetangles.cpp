#include "tavik/utils/facetangles.h"

#include "tavik/core/default_init.h"
#include "tavik/core/error.h"
#include "tavik/utils/vector.h"

#include <Eigen/Core>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <memory>
#include <optional>
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

// The sweep over faces takes its geometry eight faces at a time where the processor has 512-bit
// vectors.
#if defined(__x86_64__) && defined(__GNUC__)
#define TAVIK_SWEEP_AVX512 1
#include <immintrin.h>
#endif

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

// ---- The sweep over faces, for a mesh data of the base class ----
//
// There the vertex faces are known to be the faces that use each vertex in increasing face
// order (a face once per corner that holds the vertex), so that a vertex's sum in its list's
// order is the sum over the faces in face order. One pass over the faces then takes each face's
// three corner angles and its unit normal once (where the list order takes them once per
// corner, through the face's indexes again) and adds them to its corners' sums, without the
// vertex faces or the face normals being made. On several threads the faces are cut into
// blocks: a vertex that only the faces of one block use is summed by that block's task; the
// corners of a vertex used by several blocks are set aside and added afterwards in block order.
// Either way every sum runs in face order, so the result has the same bits as the list order
// and does not depend on the thread count.

// Faces per batch of the sweep: their corners and angles stay in the first-level cache.
constexpr std::int64_t k_batch = 128;

// At least this many faces per block on several threads, so that few vertexes span blocks.
constexpr std::int64_t k_min_block_faces = 16384;

// The owner (see Sums) of a vertex that the faces of several blocks use.
constexpr std::int32_t k_several_blocks = -1;

// One batch of faces: their corner indexes and positions, and for each of the three corners the
// length of the cross product of its two edges, their dot product and the angle (corner c of
// batch face j at c * k_batch + j), and the face's unit normal.
struct Batch
{
    alignas(64) std::int64_t corner[3][k_batch];
    alignas(64) double x[3][k_batch];
    alignas(64) double y[3][k_batch];
    alignas(64) double z[3][k_batch];
    alignas(64) double cross_norm[3 * k_batch];
    alignas(64) double dot[3 * k_batch];
    alignas(64) double angle[3 * k_batch];
    alignas(64) double unit[3][k_batch];
};

// A corner of a vertex that several blocks use: its weighted unit normal and its angle.
struct SetAside
{
    std::int64_t vertex;
    double weighted[3];
    double angle;
};

// Where the vertexes are numbered in no order close to the faces', each position is a miss of
// the caches: the positions of faces [first, first + n) are asked for two batches ahead, so
// that they arrive while the batches before are computed, instead of one after another.
template <class T>
void prefetch_positions(const T* p, const std::int64_t* faces, std::int64_t first, std::int64_t n)
{
    for (std::int64_t k = 3 * first; k < 3 * (first + n); ++k)
    {
        __builtin_prefetch(p + 3 * faces[k], 0, 2);
    }
}

template <class T>
void load_batch(const T* p, const std::int64_t* faces, std::int64_t first, std::int64_t n, Batch& b)
{
    for (std::int64_t j = 0; j < n; ++j)
    {
        for (int c = 0; c < 3; ++c)
        {
            const std::int64_t v = faces[3 * (first + j) + c];
            b.corner[c][j] = v;
            b.x[c][j] = static_cast<double>(p[3 * v]);
            b.y[c][j] = static_cast<double>(p[3 * v + 1]);
            b.z[c][j] = static_cast<double>(p[3 * v + 2]);
        }
    }
}

// The edges of corner c run to the two other corners in the order corner_edges takes them:
// (1, 2), (0, 2), (0, 1).
constexpr int k_edge_to[3][2] = {{1, 2}, {0, 2}, {0, 1}};

// The corner angles' cross products and dot products, and the unit normals, as angle_between,
// the face normals and their unit lengths take them: the cross product at corner 0 is the face
// normal, and its length the normal's length.
void batch_geometry_scalar(std::int64_t n, Batch& b)
{
    for (std::int64_t j = 0; j < n; ++j)
    {
        for (int c = 0; c < 3; ++c)
        {
            const int e = k_edge_to[c][0];
            const int f = k_edge_to[c][1];
            const Eigen::Vector3d at(b.x[c][j], b.y[c][j], b.z[c][j]);
            const Eigen::Vector3d ab = Eigen::Vector3d(b.x[e][j], b.y[e][j], b.z[e][j]) - at;
            const Eigen::Vector3d ac = Eigen::Vector3d(b.x[f][j], b.y[f][j], b.z[f][j]) - at;
            const Eigen::Vector3d cross = ab.cross(ac);
            const double length = cross.norm();
            b.cross_norm[c * k_batch + j] = length;
            b.dot[c * k_batch + j] = ab.dot(ac) + 0.0;
            if (c == 0)
            {
                for (int k = 0; k < 3; ++k)
                {
                    b.unit[k][j] = cross[k] / length;
                }
            }
        }
    }
}

#ifdef TAVIK_SWEEP_AVX512
// The same, eight faces at a time in 512-bit registers. Every operation is the scalar one on
// each lane, in the same order (the module is built without contracting products and sums), so
// the results are the same bits.
__attribute__((target("avx512f"))) void batch_geometry_avx512(std::int64_t n, Batch& b)
{
    for (std::int64_t j = 0; j < n; j += 8)
    {
        const auto lanes = static_cast<unsigned>(std::min<std::int64_t>(8, n - j));
        const auto used = static_cast<__mmask8>((1u << lanes) - 1u);
        __m512d x[3];
        __m512d y[3];
        __m512d z[3];
        for (int c = 0; c < 3; ++c)
        {
            x[c] = _mm512_maskz_loadu_pd(used, &b.x[c][j]);
            y[c] = _mm512_maskz_loadu_pd(used, &b.y[c][j]);
            z[c] = _mm512_maskz_loadu_pd(used, &b.z[c][j]);
        }
        for (int c = 0; c < 3; ++c)
        {
            const int e = k_edge_to[c][0];
            const int f = k_edge_to[c][1];
            const __m512d abx = _mm512_sub_pd(x[e], x[c]);
            const __m512d aby = _mm512_sub_pd(y[e], y[c]);
            const __m512d abz = _mm512_sub_pd(z[e], z[c]);
            const __m512d acx = _mm512_sub_pd(x[f], x[c]);
            const __m512d acy = _mm512_sub_pd(y[f], y[c]);
            const __m512d acz = _mm512_sub_pd(z[f], z[c]);
            const __m512d qx = _mm512_sub_pd(_mm512_mul_pd(aby, acz), _mm512_mul_pd(abz, acy));
            const __m512d qy = _mm512_sub_pd(_mm512_mul_pd(abz, acx), _mm512_mul_pd(abx, acz));
            const __m512d qz = _mm512_sub_pd(_mm512_mul_pd(abx, acy), _mm512_mul_pd(aby, acx));
            const __m512d length = _mm512_maskz_sqrt_pd(
                0xFF, _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(qx, qx), _mm512_mul_pd(qy, qy)),
                                    _mm512_mul_pd(qz, qz)));
            const __m512d dot =
                _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(abx, acx), _mm512_mul_pd(aby, acy)),
                              _mm512_mul_pd(abz, acz));
            _mm512_storeu_pd(&b.cross_norm[c * k_batch + j], length);
            _mm512_storeu_pd(&b.dot[c * k_batch + j], _mm512_add_pd(dot, _mm512_setzero_pd()));
            if (c == 0)
            {
                _mm512_storeu_pd(&b.unit[0][j], _mm512_div_pd(qx, length));
                _mm512_storeu_pd(&b.unit[1][j], _mm512_div_pd(qy, length));
                _mm512_storeu_pd(&b.unit[2][j], _mm512_div_pd(qz, length));
            }
        }
    }
}

bool have_avx512() noexcept
{
    static const bool have = __builtin_cpu_supports("avx512f");
    return have;
}
#endif

void batch_geometry(std::int64_t n, Batch& b)
{
#ifdef TAVIK_SWEEP_AVX512
    if (have_avx512())
    {
        batch_geometry_avx512(n, b);
        return;
    }
#endif
    batch_geometry_scalar(n, b);
}

// Faces [start, start + n) into `b`: their corners, positions, corner angles and unit normals;
// the positions of the batch after the next, up to face `last`, are asked for meanwhile.
template <class T>
void take_batch(const T* p, const std::int64_t* faces, std::int64_t start, std::int64_t n,
                std::int64_t last, Batch& b)
{
    load_batch(p, faces, start, n, b);
    prefetch_positions(p, faces, start + 2 * k_batch,
                       std::min(k_batch, last - start - 2 * k_batch));
    batch_geometry(n, b);
    for (std::int64_t c = 0; c < 3; ++c)
    {
        vector::angles_from_cross_dot_n(b.cross_norm + c * k_batch, b.dot + c * k_batch,
                                        b.angle + c * k_batch, static_cast<std::size_t>(n));
    }
}

// The three corners of batch face j: each vertex with its angle. A vertex at two corners of the
// face takes the angle of the first, as the list order does.
std::array<std::pair<std::int64_t, double>, 3> face_corners(const Batch& b, std::int64_t j)
{
    const std::int64_t i0 = b.corner[0][j];
    const std::int64_t i1 = b.corner[1][j];
    const std::int64_t i2 = b.corner[2][j];
    const double a0 = b.angle[j];
    const double a1 = i1 == i0 ? a0 : b.angle[k_batch + j];
    const double a2 = i2 == i0 ? a0 : i2 == i1 ? a1 : b.angle[2 * k_batch + j];
    return {std::pair{i0, a0}, std::pair{i1, a1}, std::pair{i2, a2}};
}

// The running sums of every vertex: the weighted unit normals in the result's rows, starting at
// 0, the angles apart, starting at -0; and on several blocks, per vertex the block whose faces
// alone use it (1 + its number), k_several_blocks, or 0 for a vertex that no face uses. A corner
// angle is never -0 (see batch_geometry_scalar) and -0 + a is a, so an angle sum is -0 exactly
// when no face uses the vertex, and otherwise has the bits of a sum started at +0.
struct Sums
{
    double* weighted;
    double* angles;
    std::int32_t* owners;

    void add(std::int64_t v, const double* weighted_corner, double angle) const
    {
        double* w = weighted + 3 * v;
        for (int k = 0; k < 3; ++k)
        {
            w[k] += weighted_corner[k];
        }
        angles[v] += angle;
    }

    void prefetch(std::int64_t v) const
    {
        __builtin_prefetch(weighted + 3 * v, 1, 2);
        __builtin_prefetch(angles + v, 1, 2);
    }
};

// The same sums, a vertex's weighted unit normal and angle sum side by side in one 32-byte row
// (one line of the caches per corner added).
struct PackedSums
{
    double* rows;

    void add(std::int64_t v, const double* weighted_corner, double angle) const
    {
        double* w = rows + 4 * v;
        for (int k = 0; k < 3; ++k)
        {
            w[k] += weighted_corner[k];
        }
        w[3] += angle;
    }

    void prefetch(std::int64_t v) const
    {
        __builtin_prefetch(rows + 4 * v, 1, 2);
    }
};

// The corners set aside by one block, by range of vertexes (see SetAsideRanges).
using SetAsideLists = std::vector<std::vector<SetAside>>;

// Sweeps faces [first, last) of block `block`: adds each corner to its vertex's sums when the
// block alone uses the vertex, else sets it aside by the vertex's range (v >> shift). `Alone`:
// the only block; every corner is added.
template <bool Alone, class T, class S>
void sweep_faces(const T* p, const std::int64_t* faces, std::int64_t first, std::int64_t last,
                 std::int32_t block, const S& sums, int shift, SetAsideLists& aside)
{
    Batch b;
    prefetch_positions(p, faces, first, std::min(2 * k_batch, last - first));
    for (std::int64_t start = first; start < last; start += k_batch)
    {
        const std::int64_t n = std::min(k_batch, last - start);
        // The sums of the next batch's vertexes are asked for a batch ahead.
        for (std::int64_t k = 3 * (start + n); k < 3 * std::min(last, start + n + k_batch); ++k)
        {
            sums.prefetch(faces[k]);
        }
        take_batch(p, faces, start, n, last, b);
        for (std::int64_t j = 0; j < n; ++j)
        {
            for (const auto& [v, a] : face_corners(b, j))
            {
                const double weighted[3] = {b.unit[0][j] * a, b.unit[1][j] * a, b.unit[2][j] * a};
                if constexpr (Alone)
                {
                    sums.add(v, weighted, a);
                }
                else if (sums.owners[v] == block + 1)
                {
                    sums.add(v, weighted, a);
                }
                else
                {
                    aside[static_cast<std::size_t>(v >> shift)].push_back(
                        {v, {weighted[0], weighted[1], weighted[2]}, a});
                }
            }
        }
    }
}

// Whether no face uses a vertex whose angle sum is `angle_sum` (see Sums).
bool no_face(double angle_sum)
{
    return std::bit_cast<std::uint64_t>(angle_sum) == std::bit_cast<std::uint64_t>(-0.0);
}

void finish_normals_scalar(const Sums& sums, std::int64_t first, std::int64_t last)
{
    for (std::int64_t v = first; v < last; ++v)
    {
        if (no_face(sums.angles[v]))
        {
            continue;
        }
        double* w = sums.weighted + 3 * v;
        const double angle_sum = sums.angles[v];
        for (int c = 0; c < 3; ++c)
        {
            w[c] /= angle_sum;
        }
        const double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        for (int c = 0; c < 3; ++c)
        {
            w[c] /= length;
        }
    }
}

#ifdef TAVIK_SWEEP_AVX512
// The same, eight vertexes at a time: their 24 sums are split into x, y and z registers and put
// back in rows afterwards; the rows of vertexes without faces are written back unchanged.
__attribute__((target("avx512f"))) void finish_normals_avx512(const Sums& sums, std::int64_t first,
                                                              std::int64_t last)
{
    const __m512i x_lo = _mm512_setr_epi64(0, 3, 6, 9, 12, 15, 0, 0);
    const __m512i x_hi = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 10, 13);
    const __m512i y_lo = _mm512_setr_epi64(1, 4, 7, 10, 13, 0, 0, 0);
    const __m512i y_hi = _mm512_setr_epi64(0, 1, 2, 3, 4, 8, 11, 14);
    const __m512i z_lo = _mm512_setr_epi64(2, 5, 8, 11, 14, 0, 0, 0);
    const __m512i z_hi = _mm512_setr_epi64(0, 1, 2, 3, 4, 9, 12, 15);
    const __m512i row0_xy = _mm512_setr_epi64(0, 8, 0, 1, 9, 0, 2, 10);
    const __m512i row0_z = _mm512_setr_epi64(0, 1, 8, 3, 4, 9, 6, 7);
    const __m512i row1_xy = _mm512_setr_epi64(0, 3, 11, 0, 4, 12, 0, 5);
    const __m512i row1_z = _mm512_setr_epi64(10, 1, 2, 11, 4, 5, 12, 7);
    const __m512i row2_xy = _mm512_setr_epi64(13, 0, 6, 14, 0, 7, 15, 0);
    const __m512i row2_z = _mm512_setr_epi64(0, 13, 2, 3, 14, 5, 6, 15);
    std::int64_t v = first;
    for (; v + 8 <= last; v += 8)
    {
        double* w = sums.weighted + 3 * v;
        const __m512d a = _mm512_loadu_pd(w);
        const __m512d b = _mm512_loadu_pd(w + 8);
        const __m512d c = _mm512_loadu_pd(w + 16);
        const __m512d angle_sum = _mm512_loadu_pd(sums.angles + v);
        // Lanes whose angle sum is -0 (no face) keep their rows.
        const __mmask8 keep =
            _mm512_cmpeq_epi64_mask(_mm512_castpd_si512(angle_sum), _mm512_set1_epi64(INT64_MIN));
        __m512d x = _mm512_permutex2var_pd(_mm512_permutex2var_pd(a, x_lo, b), x_hi, c);
        __m512d y = _mm512_permutex2var_pd(_mm512_permutex2var_pd(a, y_lo, b), y_hi, c);
        __m512d z = _mm512_permutex2var_pd(_mm512_permutex2var_pd(a, z_lo, b), z_hi, c);
        x = _mm512_div_pd(x, angle_sum);
        y = _mm512_div_pd(y, angle_sum);
        z = _mm512_div_pd(z, angle_sum);
        const __m512d length = _mm512_maskz_sqrt_pd(
            0xFF, _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(x, x), _mm512_mul_pd(y, y)),
                                _mm512_mul_pd(z, z)));
        x = _mm512_div_pd(x, length);
        y = _mm512_div_pd(y, length);
        z = _mm512_div_pd(z, length);
        const __m512d xy0 = _mm512_permutex2var_pd(x, row0_xy, y);
        const __m512d xy1 = _mm512_permutex2var_pd(x, row1_xy, y);
        const __m512d xy2 = _mm512_permutex2var_pd(x, row2_xy, y);
        const __m512d row0 = _mm512_permutex2var_pd(xy0, row0_z, z);
        const __m512d row1 = _mm512_permutex2var_pd(xy1, row1_z, z);
        const __m512d row2 = _mm512_permutex2var_pd(xy2, row2_z, z);
        // Row element e of the 24 belongs to vertex e / 3.
        const auto keep0 = static_cast<__mmask8>((keep & 1 ? 0x07 : 0) | (keep & 2 ? 0x38 : 0) |
                                                 (keep & 4 ? 0xC0 : 0));
        const auto keep1 = static_cast<__mmask8>((keep & 4 ? 0x01 : 0) | (keep & 8 ? 0x0E : 0) |
                                                 (keep & 16 ? 0x70 : 0) | (keep & 32 ? 0x80 : 0));
        const auto keep2 = static_cast<__mmask8>((keep & 32 ? 0x03 : 0) | (keep & 64 ? 0x1C : 0) |
                                                 (keep & 128 ? 0xE0 : 0));
        _mm512_storeu_pd(w, _mm512_mask_blend_pd(keep0, row0, a));
        _mm512_storeu_pd(w + 8, _mm512_mask_blend_pd(keep1, row1, b));
        _mm512_storeu_pd(w + 16, _mm512_mask_blend_pd(keep2, row2, c));
    }
    finish_normals_scalar(sums, v, last);
}
#endif

// Vertexes [first, last): each sum divided by its angle sum, then scaled to unit length; a row
// that no face uses stays (0, 0, 0).
void finish_normals(const Sums& sums, std::int64_t first, std::int64_t last)
{
#ifdef TAVIK_SWEEP_AVX512
    if (have_avx512())
    {
        finish_normals_avx512(sums, first, last);
        return;
    }
#endif
    finish_normals_scalar(sums, first, last);
}

// ---- The gather by vertex, for a mesh data of the base class whose vertexes the faces of many
// blocks share (a triangulation of scattered points numbers its vertexes in no order close to
// that of its faces) ----
//
// The corners are sorted by range of vertexes: each block of faces first counts its corners per
// range; then, on every core, each block takes its faces' corner angles and unit normals a
// batch at a time (once per face) and writes every corner's weighted unit normal and angle to
// its range, block after block, so that within a range the corners stand in face order, then
// corner order. Each range then adds up its vertexes' corners in that order, reading its corners
// as one stream, its sums small enough to stay in the processor's cache. Every sum thus runs in
// the order of the sweep and of the list order, and the result has their bits whatever the
// threads; no task writes what another reads or writes.

// Vertexes per range of the gather: their sums (32 bytes each) stay in the second-level cache,
constexpr int k_range_shift = 12;

// A corner set aside for its range: the face's unit normal times the corner's angle, and the
// angle.
struct RangeCorner
{
    double weighted[3];
    double angle;
};

template <class T>
NdArray gathered_normals(const MeshData& mesh)
{
    const T* p = mesh.vertices().values<T>().data();
    const std::int64_t* faces = mesh.faces().values<std::int64_t>().data();
    const std::int64_t n_faces = mesh.faces().rows();
    const std::int64_t n_vertexes = mesh.vertices().rows();
    const auto n_corners = static_cast<std::size_t>(3 * n_faces);
    const std::int64_t threads = tbb::this_task_arena::max_concurrency();
    const std::int64_t blocks =
        threads == 1 ? 1 : std::clamp<std::int64_t>(n_faces / 4096, 1, 4 * threads);
    const std::int64_t ranges = (n_vertexes >> k_range_shift) + 1;
    const auto block_begin = [&](std::int64_t b)
    {
        return n_faces / blocks * b + std::min(b, n_faces % blocks);
    };
    // Corners of each block in each range; then where the block's next corner of the range goes.
    std::vector<std::int64_t> at(static_cast<std::size_t>(blocks * ranges), 0);
    tbb::parallel_for(std::int64_t{0}, blocks,
                      [&](std::int64_t blk)
                      {
                          std::int64_t* count = at.data() + blk * ranges;
                          for (std::int64_t k = 3 * block_begin(blk); k < 3 * block_begin(blk + 1);
                               ++k)
                          {
                              ++count[faces[k] >> k_range_shift];
                          }
                      });
    std::vector<std::int64_t> range_begin(static_cast<std::size_t>(ranges) + 1, 0);
    std::int64_t total = 0;
    for (std::int64_t r = 0; r < ranges; ++r)
    {
        range_begin[static_cast<std::size_t>(r)] = total;
        for (std::int64_t blk = 0; blk < blocks; ++blk)
        {
            std::int64_t& slot = at[static_cast<std::size_t>(blk * ranges + r)];
            const std::int64_t n = slot;
            slot = total;
            total += n;
        }
    }
    range_begin[static_cast<std::size_t>(ranges)] = total;
    // Large and written by every thread at once: mapped as the arrays the threads fill (huge
    // pages where the system has them), not page by page as each thread first touches them.
    NdArray sorted_array = NdArray::uninitialized_for_parallel_fill(
        DType::float64, {static_cast<std::int64_t>(n_corners), 4});
    NdArray place_array = NdArray::uninitialized_for_parallel_fill(
        DType::int32, {static_cast<std::int64_t>(n_corners)});
    static_assert(sizeof(RangeCorner) == 4 * sizeof(double));
    auto* sorted = reinterpret_cast<RangeCorner*>(sorted_array.values<double>().data());
    std::int32_t* place = place_array.values<std::int32_t>().data();
    constexpr std::int64_t k_place = (std::int64_t{1} << k_range_shift) - 1;
    tbb::parallel_for(
        std::int64_t{0}, blocks,
        [&](std::int64_t blk)
        {
            std::int64_t* next = at.data() + blk * ranges;
            Batch b;
            const std::int64_t last = block_begin(blk + 1);
            prefetch_positions(p, faces, block_begin(blk),
                               std::min(2 * k_batch, last - block_begin(blk)));
            for (std::int64_t start = block_begin(blk); start < last; start += k_batch)
            {
                const std::int64_t n = std::min(k_batch, last - start);
                take_batch(p, faces, start, n, last, b);
                for (std::int64_t j = 0; j < n; ++j)
                {
                    for (const auto& [v, a] : face_corners(b, j))
                    {
                        const auto slot = static_cast<std::size_t>(next[v >> k_range_shift]++);
                        sorted[slot] = {{b.unit[0][j] * a, b.unit[1][j] * a, b.unit[2][j] * a}, a};
                        place[slot] = static_cast<std::int32_t>(v & k_place);
                    }
                }
            }
        });
    NdArray normals = NdArray::uninitialized_for_parallel_fill(DType::float64, {n_vertexes, 3});
    double* out = normals.values<double>().data();
    tbb::parallel_for(
        std::int64_t{0}, ranges,
        [&](std::int64_t r)
        {
            const std::int64_t first = r << k_range_shift;
            const std::int64_t last = std::min(n_vertexes, first + k_place + 1);
            double* w = out + 3 * first;
            std::vector<double> angle_sum(static_cast<std::size_t>(last - first), 0.0);
            // A vertex that no face uses keeps (0, 0, 0).
            std::vector<char> used(static_cast<std::size_t>(last - first), 0);
            std::fill(w, out + 3 * last, 0.0);
            for (std::int64_t c = range_begin[static_cast<std::size_t>(r)];
                 c < range_begin[static_cast<std::size_t>(r) + 1]; ++c)
            {
                const RangeCorner& corner = sorted[c];
                const auto v = static_cast<std::size_t>(place[c]);
                double* wv = w + 3 * v;
                for (int d = 0; d < 3; ++d)
                {
                    wv[d] += corner.weighted[d];
                }
                angle_sum[v] += corner.angle;
                used[v] = 1;
            }
            for (std::int64_t v = 0; v < last - first; ++v)
            {
                const double sum = angle_sum[static_cast<std::size_t>(v)];
                if (used[static_cast<std::size_t>(v)] == 0)
                {
                    continue;
                }
                double* wv = w + 3 * v;
                for (int d = 0; d < 3; ++d)
                {
                    wv[d] /= sum;
                }
                const double length = std::sqrt(wv[0] * wv[0] + wv[1] * wv[1] + wv[2] * wv[2]);
                for (int d = 0; d < 3; ++d)
                {
                    wv[d] /= length;
                }
            }
        });
    return normals;
}

// Above this share of the vertexes used by the faces of several blocks, the corners set aside
// would take more memory than the face lists (five numbers each against one): such a mesh takes
// the gather instead.
constexpr double k_most_shared = 0.2;

// Whether the faces of a mesh use their vertexes in an order far from theirs, as a triangulation
// of scattered points does: the vertexes of a few runs of consecutive faces span much of the
// vertex numbers. Such a mesh takes the gather on several threads, where the sweep's blocks
// would share most vertexes.
bool faces_far_from_vertex_order(const MeshData& mesh)
{
    constexpr std::int64_t k_runs = 64;
    constexpr std::int64_t k_run_faces = 512;
    const std::int64_t n_faces = mesh.faces().rows();
    const std::int64_t n_vertexes = mesh.vertices().rows();
    if (n_faces < k_runs * k_run_faces)
    {
        return false;
    }
    const std::int64_t* faces = mesh.faces().values<std::int64_t>().data();
    std::vector<std::int64_t> spans;
    for (std::int64_t r = 0; r < k_runs; ++r)
    {
        const std::int64_t first = (n_faces - k_run_faces) / (k_runs - 1) * r;
        const auto [lo, hi] =
            std::minmax_element(faces + 3 * first, faces + 3 * (first + k_run_faces));
        spans.push_back(*hi - *lo);
    }
    std::nth_element(spans.begin(), spans.begin() + k_runs / 2, spans.end());
    return spans[k_runs / 2] > n_vertexes / 32;
}

// Vertex normals by one sweep over all faces, on one thread: each vertex's sums in one 32-byte
// row (see PackedSums), so that a corner added where the vertexes are numbered in no order close
// to the faces' (a triangulation of scattered points) misses the caches once, not twice. The rows
// are then finished a chunk at a time: the weighted sums go to the result's rows, the angle sums
// to a small buffer, and the chunk is finished there as the sweep's sums are.
template <class T>
NdArray packed_normals(const T* p, const std::int64_t* faces, std::int64_t n_faces,
                       std::int64_t n_vertexes)
{
    // Rows aligned to 32 bytes, so that none straddles two lines.
    std::vector<double, DefaultInitAllocator<double>> packed(
        static_cast<std::size_t>(4 * n_vertexes + 8));
    void* start = packed.data();
    std::size_t space = packed.size() * sizeof(double);
    auto* rows = static_cast<double*>(std::align(64, 4 * sizeof(double), start, space));
    for (std::int64_t v = 0; v < n_vertexes; ++v)
    {
        double* w = rows + 4 * v;
        w[0] = w[1] = w[2] = 0.0;
        w[3] = -0.0;
    }
    SetAsideLists none;
    sweep_faces<true>(p, faces, 0, n_faces, 0, PackedSums{rows}, 0, none);
    NdArray normals = NdArray::uninitialized(DType::float64, {n_vertexes, 3});
    double* out = normals.values<double>().data();
    constexpr std::int64_t k_chunk = 1024;
    alignas(64) double angles[k_chunk];
    for (std::int64_t first = 0; first < n_vertexes; first += k_chunk)
    {
        const std::int64_t n = std::min(k_chunk, n_vertexes - first);
        for (std::int64_t i = 0; i < n; ++i)
        {
            const double* w = rows + 4 * (first + i);
            double* o = out + 3 * (first + i);
            o[0] = w[0];
            o[1] = w[1];
            o[2] = w[2];
            angles[i] = w[3];
        }
        finish_normals(Sums{out + 3 * first, angles, nullptr}, 0, n);
    }
    return normals;
}

// Vertex normals of a mesh data of the base class, by the sweep over faces; by the gather on
// several threads when the blocks share too many vertexes (see k_most_shared).
template <class T>
std::optional<NdArray> swept_normals(const MeshData& mesh)
{
    const T* p = mesh.vertices().values<T>().data();
    const std::int64_t* faces = mesh.faces().values<std::int64_t>().data();
    const std::int64_t n_faces = mesh.faces().rows();
    const std::int64_t n_vertexes = mesh.vertices().rows();
    const std::int64_t threads = tbb::this_task_arena::max_concurrency();
    const std::int64_t blocks =
        threads == 1 ? 1 : std::clamp<std::int64_t>(n_faces / k_min_block_faces, 1, 4 * threads);
    if (blocks == 1)
    {
        return packed_normals(p, faces, n_faces, n_vertexes);
    }
    NdArray normals = NdArray::uninitialized_for_parallel_fill(DType::float64, {n_vertexes, 3});
    std::vector<double, DefaultInitAllocator<double>> angle_sums(
        static_cast<std::size_t>(n_vertexes));
    // The owners serve only to share the vertexes out between blocks.
    std::vector<std::int32_t, DefaultInitAllocator<std::int32_t>> owners(
        static_cast<std::size_t>(n_vertexes));
    const Sums sums{normals.values<double>().data(), angle_sums.data(), owners.data()};
    // Every sum starts (see Sums), written in order by every thread: new pages that the threads
    // first touched all over the sweep cost several times as much.
    tbb::parallel_for(Range(0, n_vertexes, 4 * k_grain),
                      [&](const Range& r)
                      {
                          std::fill(sums.weighted + 3 * r.begin(), sums.weighted + 3 * r.end(),
                                    0.0);
                          std::fill(sums.angles + r.begin(), sums.angles + r.end(), -0.0);
                          std::fill(sums.owners + r.begin(), sums.owners + r.end(), 0);
                      });
    const auto block_begin = [&](std::int64_t b)
    {
        return n_faces / blocks * b + std::min(b, n_faces % blocks);
    };
    // Which block alone uses each vertex, if one does; and how many vertexes several blocks use.
    const std::int64_t shared = tbb::parallel_reduce(
        tbb::blocked_range<std::int64_t>(0, blocks, 1), std::int64_t{0},
        [&](const tbb::blocked_range<std::int64_t>& r, std::int64_t count)
        {
            for (std::int64_t b = r.begin(); b != r.end(); ++b)
            {
                const auto mark = static_cast<std::int32_t>(b + 1);
                for (std::int64_t c = 3 * block_begin(b); c < 3 * block_begin(b + 1); ++c)
                {
                    std::atomic_ref owner(sums.owners[faces[c]]);
                    std::int32_t seen = owner.load(std::memory_order_relaxed);
                    while (seen != mark && seen != k_several_blocks)
                    {
                        const std::int32_t next = seen == 0 ? mark : k_several_blocks;
                        if (owner.compare_exchange_weak(seen, next, std::memory_order_relaxed))
                        {
                            count += next == k_several_blocks;
                            break;
                        }
                    }
                }
            }
            return count;
        },
        std::plus<>());
    if (static_cast<double>(shared) > k_most_shared * static_cast<double>(n_vertexes))
    {
        return gathered_normals<T>(mesh);
    }
    // The set-aside corners go to ranges of vertexes, about four per thread, each of which then
    // adds its corners block after block and finishes its vertexes.
    int shift = 0;
    while ((n_vertexes >> shift) > 4 * threads)
    {
        ++shift;
    }
    const std::int64_t ranges = (n_vertexes >> shift) + 1;
    std::vector<SetAsideLists> aside(static_cast<std::size_t>(blocks),
                                     SetAsideLists(static_cast<std::size_t>(ranges)));
    tbb::parallel_for(std::int64_t{0}, blocks,
                      [&](std::int64_t b)
                      {
                          sweep_faces<false>(p, faces, block_begin(b), block_begin(b + 1),
                                             static_cast<std::int32_t>(b), sums, shift,
                                             aside[static_cast<std::size_t>(b)]);
                      });
    tbb::parallel_for(std::int64_t{0}, ranges,
                      [&](std::int64_t r)
                      {
                          for (const SetAsideLists& block : aside)
                          {
                              for (const SetAside& c : block[static_cast<std::size_t>(r)])
                              {
                                  sums.add(c.vertex, c.weighted, c.angle);
                              }
                          }
                          finish_normals(sums, r << shift, std::min(n_vertexes, (r + 1) << shift));
                      });
    return normals;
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
    // The base class's vertex faces and face normals are its own, made from the vertexes and
    // faces: the sweep over faces gives what they would, without making them. A derived class
    // may hand others, so it is asked.
    if (typeid(meshdata) == typeid(MeshData))
    {
        if (tbb::this_task_arena::max_concurrency() > 1 && faces_far_from_vertex_order(meshdata))
        {
            return meshdata.vertices().dtype() == DType::float32
                       ? gathered_normals<float>(meshdata)
                       : gathered_normals<double>(meshdata);
        }
        std::optional<NdArray> swept = meshdata.vertices().dtype() == DType::float32
                                           ? swept_normals<float>(meshdata)
                                           : swept_normals<double>(meshdata);
        if (swept)
        {
            return *std::move(swept);
        }
    }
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
