/*
 * Checks and stores the arrays of a triangle mesh, and derives face normals and per-vertex face
 * lists on first request. The constructor validates the vertices, then copies the faces while
 * testing each corner against the vertex count. The builders index the arrays without bounds
 * checks and rely on that validation. Both derived results are kept under one mutex and are filled
 * by TBB loops that run isolated from other work.
 */
#include "tavik/utils/meshdata.h"

#include "tavik/core/error.h"

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace tavik::utils::meshdata
{

namespace
{

using Range = tbb::blocked_range<std::int64_t>;

NdArray checked_vertices(NdArray vertices)
{
    const bool real = vertices.dtype() == DType::float32 || vertices.dtype() == DType::float64;
    // The dimension count is tested before shape()[1] is read, so a one-dimensional array is
    // rejected without touching a second extent. Zero rows are accepted.
    if (!real || vertices.ndim() != 2 || vertices.shape()[1] != 3)
    {
        throw ValueError("mesh vertices must be float32 or float64 of shape (N, 3), not " +
                         vertices.dtype_name() + " " + shape_text(vertices.shape()));
    }
    return vertices;
}

// Returns an int64 copy of the faces, or throws if a corner lies outside [0, n_vertices). An empty
// face array passes, since the reduction then yields n, which is 0, and 0 < 0 is false.
NdArray checked_faces(const NdArray& faces, std::int64_t n_vertices)
{
    const bool integer = faces.dtype() == DType::int32 || faces.dtype() == DType::int64;
    if (!integer || faces.ndim() != 2 || faces.shape()[1] != 3)
    {
        throw ValueError("mesh faces must be int32 or int64 of shape (F, 3), not " +
                         faces.dtype_name() + " " + shape_text(faces.shape()));
    }
    // A copy, so that a later change of the caller's array cannot put a corner out of range;
    // made and checked in one parallel pass.
    NdArray out = NdArray::uninitialized_for_parallel_fill(DType::int64, faces.shape());
    const auto f = out.values<std::int64_t>();
    const auto n = static_cast<std::int64_t>(f.size());
    // Returns the flat position of the first bad corner, or n if there is none; n works as the
    // identity because it exceeds all valid positions. With 4 vertices and faces (0, 1, 2), (2, 5,
    // 1), n is 6 and the result is 4, where the value 5 is stored.
    auto copy_and_check = [&]<class T>(std::span<const T> from)
    {
        // The first corner out of range, so that the message does not depend on the thread
        // count.
        return tbb::parallel_reduce(
            Range(0, n, 1 << 16), n,
            [&](const Range& r, std::int64_t first)
            {
                for (std::int64_t c = r.begin(); c != r.end(); ++c)
                {
                    const auto corner =
                        static_cast<std::int64_t>(from[static_cast<std::size_t>(c)]);
                    // Stored even when out of range, because the error message reads the value
                    // back from the copy.
                    f[static_cast<std::size_t>(c)] = corner;
                    if ((corner < 0 || corner >= n_vertices) && c < first)
                    {
                        first = c;
                    }
                }
                return first;
            },
            [](std::int64_t a, std::int64_t b)
            {
                return std::min(a, b);
            });
    };
    const std::int64_t bad = faces.dtype() == DType::int64
                                 ? copy_and_check(faces.values<std::int64_t>())
                                 : copy_and_check(faces.values<std::int32_t>());
    if (bad < n)
    {
        throw IndexError("mesh face corner " + std::to_string(f[bad]) + " is out of bounds for " +
                         std::to_string(n_vertices) + " vertices");
    }
    return out;
}

// T must be the element type of the vertex array. For corners (0, 0, 0), (2, 0, 0), (0, 2, 0) the
// row becomes (0, 0, 4): the triangle's area is 2 and the vector is left unnormalised.
template <class T>
void fill_face_normals(const NdArray& vertices, const NdArray& faces, NdArray& normals)
{
    const T* p = vertices.values<T>().data();
    const std::int64_t* f = faces.values<std::int64_t>().data();
    double* out = normals.values<double>().data();
    auto at = [p](std::int64_t v)
    {
        // Widened to double before the subtraction, so float32 input does not lose further
        // precision in the edge vectors.
        return Eigen::Vector3d(static_cast<double>(p[3 * v]), static_cast<double>(p[3 * v + 1]),
                               static_cast<double>(p[3 * v + 2]));
    };
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, faces.rows(), 4096),
                      [&](const tbb::blocked_range<std::int64_t>& r)
                      {
                          for (std::int64_t i = r.begin(); i != r.end(); ++i)
                          {
                              const Eigen::Vector3d p0 = at(f[3 * i]);
                              const Eigen::Vector3d n =
                                  (at(f[3 * i + 1]) - p0).cross(at(f[3 * i + 2]) - p0);
                              // Face i writes only its own three elements, so the tasks need no
                              // synchronisation.
                              out[3 * i] = n.x();
                              out[3 * i + 1] = n.y();
                              out[3 * i + 2] = n.z();
                          }
                      });
}

// A counting sort of the corners by vertex, shared out over threads: count, place, then put
// each vertex's short list in increasing face order, so that the result is the same whatever
// the thread count.
VertexFaces build_vertex_faces(const NdArray& faces, std::int64_t n_vertices)
{
    const auto f = faces.values<std::int64_t>();
    const auto n_corners = static_cast<std::int64_t>(f.size());
    VertexFaces vf;
    // Counts go one place past their vertex, so a running sum turns them into row starts. With 4
    // vertices and faces (0, 1, 2), (0, 2, 3), the counts are 0, 2, 1, 2, 1 and the offsets 0, 2,
    // 3, 5, 6; the values end up as 0, 1 | 0 | 0, 1 | 1.
    vf.offsets.assign(static_cast<std::size_t>(n_vertices) + 1, 0);
    vf.values.resize(f.size());
    if (tbb::this_task_arena::max_concurrency() == 1)
    {
        // On one thread the corners are placed in order, so every list comes out sorted: no
        // atomic counts, no sorting.
        for (const std::int64_t v : f)
        {
            ++vf.offsets[static_cast<std::size_t>(v) + 1];
        }
        for (std::size_t i = 1; i < vf.offsets.size(); ++i)
        {
            vf.offsets[i] += vf.offsets[i - 1];
        }
        // The next free slot of each vertex, starting at its row start. It is a separate copy
        // because placing advances it while the offsets must stay; the last offset is only an end
        // and is dropped.
        std::vector<std::int64_t> next(vf.offsets.begin(), vf.offsets.end() - 1);
        for (std::int64_t c = 0; c < n_corners; ++c)
        {
            // Three corners make a face, so corner 4 belongs to face 1.
            vf.values[static_cast<std::size_t>(next[static_cast<std::size_t>(f[c])]++)] = c / 3;
        }
        return vf;
    }
    const Range corners(0, n_corners, 1 << 14);
    tbb::parallel_for(corners,
                      [&](const Range& r)
                      {
                          for (std::int64_t c = r.begin(); c != r.end(); ++c)
                          {
                              // Corners in different tasks may share a vertex, so the increment
                              // must be atomic. Relaxed order is enough: only the totals matter,
                              // and parallel_for returns before they are read.
                              std::atomic_ref(vf.offsets[static_cast<std::size_t>(f[c]) + 1])
                                  .fetch_add(1, std::memory_order_relaxed);
                          }
                      });
    // Serial, because each sum needs the one before it.
    for (std::size_t i = 1; i < vf.offsets.size(); ++i)
    {
        vf.offsets[i] += vf.offsets[i - 1];
    }
    std::vector<std::int64_t> next(vf.offsets.begin(), vf.offsets.end() - 1);
    tbb::parallel_for(corners,
                      [&](const Range& r)
                      {
                          for (std::int64_t c = r.begin(); c != r.end(); ++c)
                          {
                              // The atomic step gives every corner a slot of its own, but the
                              // order within a row depends on scheduling.
                              const std::int64_t slot =
                                  std::atomic_ref(next[static_cast<std::size_t>(f[c])])
                                      .fetch_add(1, std::memory_order_relaxed);
                              vf.values[static_cast<std::size_t>(slot)] = c / 3;
                          }
                      });
    tbb::parallel_for(Range(0, n_vertices, 1 << 12),
                      [&](const Range& r)
                      {
                          for (std::int64_t v = r.begin(); v != r.end(); ++v)
                          {
                              const auto b =
                                  vf.values.begin() + vf.offsets[static_cast<std::size_t>(v)];
                              const auto e =
                                  vf.values.begin() + vf.offsets[static_cast<std::size_t>(v) + 1];
                              // Rows do not overlap, so they can be sorted in parallel. A vertex
                              // without faces has an empty range.
                              std::sort(b, e);
                          }
                      });
    return vf;
}

} // namespace

// The face check reads vertices_.rows(), so vertices_ must stay declared before faces_ in the
// class: members are initialised in declaration order.
MeshData::MeshData(NdArray vertices, NdArray faces)
    : vertices_(checked_vertices(std::move(vertices)))
    , faces_(checked_faces(faces, vertices_.rows()))
{
}

const NdArray& MeshData::get_vertices() const
{
    return vertices_;
}

const VertexFaces& MeshData::get_vertex_faces() const
{
    // Held for the whole build, so concurrent first callers wait and share one result. The
    // returned reference stays valid for the life of the object, as the cache is not reset once
    // filled.
    std::lock_guard lock(cache_mutex_);
    if (!vertex_faces_)
    {
        // Isolated: a thread waiting here must not take up another caller's task, which could
        // ask for this same lock again.
        tbb::this_task_arena::isolate(
            [&]
            {
                vertex_faces_ = build_vertex_faces(faces_, vertices_.rows());
            });
    }
    return *vertex_faces_;
}

const NdArray& MeshData::get_face_normals() const
{
    std::lock_guard lock(cache_mutex_);
    if (!face_normals_)
    {
        // Filled as a local and moved into the cache only when complete, so an exception leaves
        // the cache empty and a later call starts again.
        NdArray normals =
            NdArray::uninitialized_for_parallel_fill(DType::float64, {faces_.rows(), 3});
        tbb::this_task_arena::isolate(
            [&]
            {
                // The constructor admits only float32 and float64, so the other branch means
                // float64.
                if (vertices_.dtype() == DType::float32)
                {
                    fill_face_normals<float>(vertices_, faces_, normals);
                }
                else
                {
                    fill_face_normals<double>(vertices_, faces_, normals);
                }
            });
        face_normals_ = std::move(normals);
    }
    return *face_normals_;
}

} // namespace tavik::utils::meshdata
