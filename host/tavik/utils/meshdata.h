// The mesh data of a surface visual: vertex positions and triangular faces, with the face
// normals and the faces around each vertex that shading and the surface algorithms read.
#pragma once

#include "tavik/core/default_init.h"
#include "tavik/core/ndarray.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace tavik::utils::meshdata
{

/// Rows of varying length stored back to back: row `i` is `values[offsets[i], offsets[i + 1])`.
/// `offsets` has one entry more than there are rows and starts at 0.
template <class T>
struct RaggedRows
{
    std::vector<std::int64_t> offsets{0};
    std::vector<T, DefaultInitAllocator<T>> values;

    std::int64_t rows() const noexcept
    {
        return static_cast<std::int64_t>(offsets.size()) - 1;
    }
    /// Row `i`; `i` must lie in [0, rows()).
    std::span<const T> operator[](std::int64_t i) const noexcept
    {
        const auto b = static_cast<std::size_t>(offsets[static_cast<std::size_t>(i)]);
        const auto e = static_cast<std::size_t>(offsets[static_cast<std::size_t>(i) + 1]);
        return std::span<const T>(values).subspan(b, e - b);
    }
};

/// For each vertex, the indexes of the faces that use it, in increasing face order; a face that
/// holds the vertex at two corners is listed once per corner.
using VertexFaces = RaggedRows<std::int64_t>;

/// Triangle mesh data. The faces are copied at construction; the vertex array is shared with the
/// caller and must not be changed while the mesh data is in use, since the face normals and the
/// vertex faces are computed on first use and kept. Reading is safe from several threads.
class MeshData
{
public:
    /// `vertices`: (N, 3) float32 or float64 positions x, y, z. `faces`: (F, 3) int32 or int64
    /// vertex indexes, corners in order 0, 1, 2 (kept as int64). Throws ValueError for other
    /// shapes or types and IndexError for a vertex index outside [0, N).
    MeshData(NdArray vertices, NdArray faces);
    virtual ~MeshData() = default;
    MeshData(const MeshData&) = delete;
    MeshData& operator=(const MeshData&) = delete;

    /// The vertex positions as given: (N, 3) float32 or float64.
    const NdArray& vertices() const noexcept
    {
        return vertices_;
    }
    /// The faces: (F, 3) int64 vertex indexes.
    const NdArray& faces() const noexcept
    {
        return faces_;
    }

    /// The vertex positions; the same array as `vertices()`.
    virtual const NdArray& get_vertices() const;
    /// Row v: the faces that use vertex v (see VertexFaces); N rows.
    virtual const VertexFaces& get_vertex_faces() const;
    /// (F, 3) float64: per face (P1 − P0) × (P2 − P0), which is twice the face's area long and
    /// points to the side from which the corners run counter-clockwise; zero for a face whose
    /// corners lie on one line.
    virtual const NdArray& get_face_normals() const;

private:
    NdArray vertices_;
    NdArray faces_;
    mutable std::mutex cache_mutex_;
    mutable std::optional<VertexFaces> vertex_faces_;
    mutable std::optional<NdArray> face_normals_;
};

} // namespace tavik::utils::meshdata
