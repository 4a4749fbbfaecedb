#include "tavik/utils/facetangles.h"

#include "tavik/utils/meshdata.h"
#include "tavik/utils/vector.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace tavik;
using tavik::utils::facetangles::get_vertex_angles;
using tavik::utils::facetangles::get_vertex_normals;
using tavik::utils::meshdata::MeshData;
using tavik::utils::meshdata::VertexFaces;
using tavik::utils::vector::angle_between;

constexpr double k_pi = std::numbers::pi;

NdArray positions(const std::vector<double>& xyz)
{
    return NdArray::from_values(xyz, {static_cast<std::int64_t>(xyz.size() / 3), 3});
}

NdArray triangles(const std::vector<std::int64_t>& ijk)
{
    return NdArray::from_values(ijk, {static_cast<std::int64_t>(ijk.size() / 3), 3});
}

// Mesh data whose face normals or vertex faces are replaced, as another mesh implementation
// could hand them.
class ReplacedMesh : public MeshData
{
public:
    using MeshData::MeshData;
    std::optional<NdArray> face_normals;
    std::optional<VertexFaces> vertex_faces;
    mutable std::vector<std::string> calls;

    const NdArray& get_vertices() const override
    {
        calls.emplace_back("get_vertices");
        return MeshData::get_vertices();
    }
    const NdArray& get_face_normals() const override
    {
        calls.emplace_back("get_face_normals");
        return face_normals ? *face_normals : MeshData::get_face_normals();
    }
    const VertexFaces& get_vertex_faces() const override
    {
        calls.emplace_back("get_vertex_faces");
        return vertex_faces ? *vertex_faces : MeshData::get_vertex_faces();
    }
};

// Vertex 0 at the origin is shared by face A (0, 1, 2) in the plane z = 0, normal +z, and the
// larger face B (0, 3, 1) in the plane y = 0, normal -y; both have a right angle at vertex 0.
// Vertex 4 belongs to no face.
const std::vector<double> k_hinge_xyz{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -3, 9, 9, 9};
const std::vector<std::int64_t> k_hinge_faces{0, 1, 2, 0, 3, 1};

std::array<double, 3> row(const NdArray& a, std::int64_t r)
{
    return {a.value_at(3 * r), a.value_at(3 * r + 1), a.value_at(3 * r + 2)};
}

void expect_row_near(const NdArray& a, std::int64_t r, std::array<double, 3> want)
{
    const auto got = row(a, r);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(got[c], want[c], 1e-15) << "row " << r << " column " << c;
    }
}

TEST(AngleBetweenTest, GivesRadiansFromZeroToPi)
{
    struct Case
    {
        Eigen::Vector3d a, b;
        double angle;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 2, 0}, k_pi / 2},
        {{1, 0, 0}, {3, 0, 0}, 0.0},
        {{1, 0, 0}, {-1, 0, 0}, k_pi},
        {{1, 1, 0}, {1, 0, 0}, k_pi / 4},
        {{0, 0, 0}, {1, 0, 0}, 0.0},
        // Nearly parallel: the arc cosine of the dot product would give 0 here.
        {{1, 0, 0}, {1, 1e-9, 0}, 1e-9},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(angle_between(c.a, c.b), c.angle, 1e-15 * (1 + c.angle)) << c.a.transpose();
    }
    EXPECT_TRUE(std::isnan(angle_between({NAN, 0, 0}, {1, 0, 0})));
}

TEST(AngleBetweenTest, PairGivesTheSameBitsAloneAsInABatch)
{
    const std::vector<std::pair<Eigen::Vector3d, Eigen::Vector3d>> pairs{
        {{1, 0, 0}, {0, 2, 0}},     {{3, 1, 0}, {1, 1e-9, 5}},   {{0, 0, 0}, {-1, -1, -1}},
        {{2, 2, 2}, {-2, -2, -2}},  {{NAN, 0, 0}, {1, 0, 0}},    {{25, 0, 1}, {0.5, 25, -3}},
        {{-7, 3, 1}, {2, 9, -4}},   {{1e-3, 0, 0}, {0, 0, 1e4}}, {{1, 2, 3}, {3, 2, 1}},
        {{4, -1, 0.5}, {-3, 2, 8}},
    };
    std::vector<double> cross_norms(pairs.size());
    std::vector<double> dots(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        tavik::utils::vector::cross_dot(pairs[i].first, pairs[i].second, cross_norms[i], dots[i]);
    }
    // Batches of 8 and 2, so that each pair sits in another lane than alone.
    std::vector<double> batched(pairs.size());
    tavik::utils::vector::angles_from_cross_dot(cross_norms.data(), dots.data(), batched.data(), 8);
    tavik::utils::vector::angles_from_cross_dot(cross_norms.data() + 8, dots.data() + 8,
                                                batched.data() + 8, 2);
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        const double alone = angle_between(pairs[i].first, pairs[i].second);
        if (std::isnan(alone))
        {
            EXPECT_TRUE(std::isnan(batched[i])) << i;
        }
        else
        {
            EXPECT_EQ(batched[i], alone) << i;
        }
    }
    EXPECT_EQ(batched[2], 0.0);
    EXPECT_NEAR(batched[3], k_pi, 1e-15);
}

TEST(MeshDataTest, ListsFacesPerVertexInFaceOrderAndCrossProductNormals)
{
    const MeshData mesh(positions(k_hinge_xyz), triangles({0, 1, 2, 0, 3, 1, 1, 1, 2}));
    const VertexFaces& vf = mesh.get_vertex_faces();
    ASSERT_EQ(vf.rows(), 5);
    const std::vector<std::vector<std::int64_t>> want{{0, 1}, {0, 1, 2, 2}, {0, 2}, {1}, {}};
    for (std::int64_t v = 0; v < 5; ++v)
    {
        EXPECT_EQ(std::vector<std::int64_t>(vf[v].begin(), vf[v].end()), want[v]) << v;
    }
    const NdArray& fn = mesh.get_face_normals();
    EXPECT_EQ(fn.shape(), (Shape{3, 3}));
    expect_row_near(fn, 0, {0, 0, 1});
    expect_row_near(fn, 1, {0, -3, 0});
    expect_row_near(fn, 2, {0, 0, 0});
    EXPECT_EQ(mesh.faces().dtype(), DType::int64);
}

TEST(MeshDataTest, RejectsBadArrays)
{
    EXPECT_THROW(MeshData(positions(k_hinge_xyz).reshape({5, 3}).astype(DType::int32),
                          triangles(k_hinge_faces)),
                 ValueError);
    EXPECT_THROW(MeshData(positions(k_hinge_xyz), triangles(k_hinge_faces).reshape({3, 2})),
                 ValueError);
    try
    {
        MeshData(positions(k_hinge_xyz), triangles({0, 1, 5}));
        FAIL() << "no error";
    }
    catch (const IndexError& e)
    {
        EXPECT_STREQ(e.what(), "mesh face corner 5 is out of bounds for 5 vertices");
    }
}

TEST(VertexAnglesTest, TakesTheCornerAngleOfEachListedFace)
{
    const MeshData mesh(positions(k_hinge_xyz), triangles(k_hinge_faces));
    const auto angles = get_vertex_angles(mesh);
    ASSERT_EQ(angles.rows(), 5);
    const std::vector<std::vector<double>> want{{k_pi / 2, k_pi / 2},
                                                {k_pi / 4, std::acos(1 / std::sqrt(10.0))},
                                                {k_pi / 4},
                                                {std::atan(1 / 3.0)},
                                                {}};
    for (std::int64_t v = 0; v < 5; ++v)
    {
        ASSERT_EQ(angles[v].size(), want[v].size()) << v;
        for (std::size_t i = 0; i < want[v].size(); ++i)
        {
            EXPECT_NEAR(angles[v][i], want[v][i], 1e-15) << v;
        }
    }
}

TEST(VertexNormalsTest, WeighsUnitFaceNormalsByCornerAngle)
{
    const MeshData mesh(positions(k_hinge_xyz), triangles(k_hinge_faces));
    const NdArray n = get_vertex_normals(mesh);
    EXPECT_EQ(n.dtype(), DType::float64);
    EXPECT_EQ(n.shape(), (Shape{5, 3}));
    // Equal angles: the bisector, whatever the areas.
    expect_row_near(n, 0, {0, -std::sqrt(0.5), std::sqrt(0.5)});
    // Angles pi/4 in A and acos(1/sqrt(10)) in B.
    const double a = k_pi / 4;
    const double b = std::acos(1 / std::sqrt(10.0));
    const double len = std::hypot(a, b);
    expect_row_near(n, 1, {0, -b / len, a / len});
    // One face each: its unit normal.
    expect_row_near(n, 2, {0, 0, 1});
    expect_row_near(n, 3, {0, -1, 0});
    // No face: exactly zero.
    EXPECT_EQ(row(n, 4), (std::array<double, 3>{0, 0, 0}));
}

TEST(VertexNormalsTest, FaceNormalLengthDoesNotCountButZeroLengthGivesNotANumber)
{
    ReplacedMesh mesh(positions(k_hinge_xyz), triangles(k_hinge_faces));
    const NdArray plain = get_vertex_normals(mesh);

    mesh.face_normals = NdArray::from_values<double>({0, 0, 0.01, 0, -70, 0}, {2, 3});
    EXPECT_EQ(get_vertex_normals(mesh), plain);

    mesh.face_normals = NdArray::from_values<double>({0, 0, 0, 0, -3, 0}, {2, 3});
    const NdArray n = get_vertex_normals(mesh);
    for (const std::int64_t v : {0, 1, 2})
    {
        for (const double c : row(n, v))
        {
            EXPECT_TRUE(std::isnan(c)) << "vertex " << v;
        }
    }
    EXPECT_EQ(row(n, 3), row(plain, 3));
    EXPECT_EQ(row(n, 4), row(plain, 4));
}

TEST(VertexNormalsTest, MeshWithoutFacesGivesZeroRowsAndSinglePrecisionGivesDoubles)
{
    const MeshData empty(positions({1, 2, 3, 4, 5, 6}), NdArray::zeros(DType::int32, {0, 3}));
    EXPECT_EQ(get_vertex_normals(empty), NdArray::zeros(DType::float64, {2, 3}));

    const MeshData single(positions({0, 0, 0, 2, 0, 0, 0, 0, 2}).astype(DType::float32),
                          triangles({0, 1, 2}).astype(DType::int32));
    const NdArray n = get_vertex_normals(single);
    EXPECT_EQ(n.dtype(), DType::float64);
    for (const std::int64_t v : {0, 1, 2})
    {
        expect_row_near(n, v, {0, -1, 0});
    }
}

TEST(VertexNormalsTest, AsksTheMeshInTheOrderOfNormalsThenAngles)
{
    ReplacedMesh mesh(positions(k_hinge_xyz), triangles(k_hinge_faces));
    get_vertex_angles(mesh);
    EXPECT_EQ(mesh.calls, (std::vector<std::string>{"get_vertices", "get_vertex_faces"}));
    mesh.calls.clear();
    get_vertex_normals(mesh);
    EXPECT_EQ(mesh.calls, (std::vector<std::string>{"get_face_normals", "get_vertex_faces",
                                                    "get_vertices", "get_vertex_faces"}));

    // Every corner angle comes before the first normal, so a face listed for a vertex it lacks
    // is reported before face normals of the wrong shape.
    VertexFaces wrong = mesh.MeshData::get_vertex_faces();
    wrong.values.back() = 0;
    mesh.vertex_faces = wrong;
    mesh.face_normals = NdArray::zeros(DType::float64, {1, 3});
    try
    {
        get_vertex_normals(mesh);
        FAIL() << "no error";
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "Vertex not in vertex face.");
    }
}

TEST(VertexNormalsTest, FaceListedForAVertexItLacksIsAnError)
{
    ReplacedMesh mesh(positions(k_hinge_xyz), triangles(k_hinge_faces));
    VertexFaces wrong = mesh.MeshData::get_vertex_faces();
    wrong.values.back() = 0; // vertex 3 listed in face 0 instead of face 1
    mesh.vertex_faces = wrong;
    for (const auto& call : {+[](const MeshData& m)
                             {
                                 get_vertex_angles(m);
                             },
                             +[](const MeshData& m)
                             {
                                 get_vertex_normals(m);
                             }})
    {
        try
        {
            call(mesh);
            FAIL() << "no error";
        }
        catch (const ValueError& e)
        {
            EXPECT_STREQ(e.what(), "Vertex not in vertex face.");
        }
    }
    wrong.values.back() = 2;
    mesh.vertex_faces = wrong;
    try
    {
        get_vertex_normals(mesh);
        FAIL() << "no error";
    }
    catch (const IndexError& e)
    {
        EXPECT_STREQ(e.what(), "index 2 is out of bounds for axis 0 with size 2");
    }
}

// A flat grid of side x side vertexes, two triangles per cell.
void grid_mesh_into(std::optional<ReplacedMesh>& mesh, std::int64_t side)
{
    std::vector<double> xyz;
    for (std::int64_t i = 0; i < side; ++i)
    {
        for (std::int64_t j = 0; j < side; ++j)
        {
            xyz.insert(xyz.end(), {static_cast<double>(i), static_cast<double>(j), 0.0});
        }
    }
    std::vector<std::int64_t> ijk;
    for (std::int64_t i = 0; i + 1 < side; ++i)
    {
        for (std::int64_t j = 0; j + 1 < side; ++j)
        {
            const std::int64_t a = i * side + j;
            ijk.insert(ijk.end(), {a, a + side, a + 1, a + 1, a + side, a + side + 1});
        }
    }
    mesh.emplace(positions(xyz), triangles(ijk));
}

// Faults spread over the whole mesh are met by several threads; the error is always the one of
// the lowest vertex, as when the vertexes are taken in order.
TEST(VertexNormalsTest, ErrorOfAMeshWithManyFaultsIsThatOfItsFirstVertex)
{
    std::optional<ReplacedMesh> mesh;
    grid_mesh_into(mesh, 200);
    VertexFaces wrong = mesh->MeshData::get_vertex_faces();
    const auto n_faces = mesh->faces().rows();
    // Vertex 1000: a face out of range; every 500th vertex after it: a face that lacks it.
    wrong.values[static_cast<std::size_t>(wrong.offsets[1000])] = n_faces;
    for (std::size_t v = 1500; v + 1 < wrong.offsets.size(); v += 500)
    {
        wrong.values[static_cast<std::size_t>(wrong.offsets[v])] = 0;
    }
    mesh->vertex_faces = wrong;
    for (int run = 0; run < 20; ++run)
    {
        for (const auto& call : {+[](const MeshData& m)
                                 {
                                     get_vertex_angles(m);
                                 },
                                 +[](const MeshData& m)
                                 {
                                     get_vertex_normals(m);
                                 }})
        {
            try
            {
                call(*mesh);
                FAIL() << "no error";
            }
            catch (const IndexError& e)
            {
                EXPECT_EQ(std::string(e.what()), "index " + std::to_string(n_faces) +
                                                     " is out of bounds for axis 0 with size " +
                                                     std::to_string(n_faces));
            }
            catch (const ValueError& e)
            {
                ADD_FAILURE() << "run " << run << ": " << e.what();
            }
        }
    }
}

// A bumpy grid large enough to be shared out between threads, against a face-by-face
// accumulation of the same sums, and against itself on one thread.
TEST(VertexNormalsTest, LargeMeshMatchesFaceByFaceAccumulationOnAnyThreadCount)
{
    constexpr std::int64_t k_side = 120;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> xyz;
    for (std::int64_t i = 0; i < k_side; ++i)
    {
        for (std::int64_t j = 0; j < k_side; ++j)
        {
            xyz.insert(xyz.end(), {i + jitter(rng), j + jitter(rng), jitter(rng) * 5});
        }
    }
    std::vector<std::int64_t> ijk;
    for (std::int64_t i = 0; i + 1 < k_side; ++i)
    {
        for (std::int64_t j = 0; j + 1 < k_side; ++j)
        {
            const std::int64_t a = i * k_side + j;
            ijk.insert(ijk.end(), {a, a + k_side, a + 1, a + 1, a + k_side, a + k_side + 1});
        }
    }
    const MeshData mesh(positions(xyz), triangles(ijk));
    const NdArray n = get_vertex_normals(mesh);

    const auto fn = mesh.get_face_normals().values<double>();
    std::vector<Eigen::Vector3d> sum(xyz.size() / 3, Eigen::Vector3d::Zero());
    std::vector<double> angle_sum(xyz.size() / 3, 0.0);
    for (std::size_t f = 0; f < ijk.size() / 3; ++f)
    {
        const Eigen::Vector3d u =
            Eigen::Vector3d(fn[3 * f], fn[3 * f + 1], fn[3 * f + 2]).normalized();
        for (int c = 0; c < 3; ++c)
        {
            auto p = [&](int k)
            {
                const auto v = static_cast<std::size_t>(ijk[3 * f + static_cast<std::size_t>(k)]);
                return Eigen::Vector3d(xyz[3 * v], xyz[3 * v + 1], xyz[3 * v + 2]);
            };
            const double a = angle_between(p((c + 1) % 3) - p(c), p((c + 2) % 3) - p(c));
            const auto v = static_cast<std::size_t>(ijk[3 * f + static_cast<std::size_t>(c)]);
            sum[v] += a * u;
            angle_sum[v] += a;
        }
    }
    double worst = 0;
    for (std::size_t v = 0; v < sum.size(); ++v)
    {
        const Eigen::Vector3d want = (sum[v] / angle_sum[v]).normalized();
        for (int c = 0; c < 3; ++c)
        {
            worst = std::max(worst,
                             std::abs(n.value_at(static_cast<std::int64_t>(3 * v) + c) - want[c]));
        }
    }
    EXPECT_LT(worst, 1e-13);

    // Each vertex sums in its own face order, so one thread gives the same bits.
    NdArray serial;
    tbb::task_arena(1).execute(
        [&]
        {
            serial = get_vertex_normals(mesh);
        });
    EXPECT_EQ(serial, n);
}

// Mesh data of the base class take their normals in one sweep over the faces, cut into blocks on
// several threads; other mesh data take them vertex by vertex through the face lists. Both must
// give the same numbers on any thread count: here a mesh large enough for several blocks, its
// vertexes partly renumbered at random so that many are used by faces of several blocks, with
// faces that hold a vertex two or three times and a vertex that no face uses; and the same faces
// in random order.
TEST(VertexNormalsTest, SweepOverFacesGivesTheFaceListsNumbersOnAnyThreadCount)
{
    constexpr std::int64_t k_side = 200;
    constexpr std::int64_t k_vertexes = k_side * k_side + 1;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<std::int64_t> id(k_vertexes);
    for (std::int64_t v = 0; v < k_vertexes; ++v)
    {
        id[static_cast<std::size_t>(v)] = v;
    }
    for (int swap = 0; swap < 5000; ++swap)
    {
        std::swap(id[rng() % (k_vertexes - 1)], id[rng() % (k_vertexes - 1)]);
    }
    std::vector<double> xyz(3 * k_vertexes, 0.0);
    for (std::int64_t i = 0; i < k_side; ++i)
    {
        for (std::int64_t j = 0; j < k_side; ++j)
        {
            const auto v = static_cast<std::size_t>(id[static_cast<std::size_t>(i * k_side + j)]);
            xyz[3 * v] = i + jitter(rng);
            xyz[3 * v + 1] = j + jitter(rng);
            xyz[3 * v + 2] = 5 * jitter(rng);
        }
    }
    std::vector<std::int64_t> ijk;
    for (std::int64_t i = 0; i + 1 < k_side; ++i)
    {
        for (std::int64_t j = 0; j + 1 < k_side; ++j)
        {
            const std::int64_t a = i * k_side + j;
            for (const std::int64_t v : {a, a + k_side, a + 1, a + 1, a + k_side, a + k_side + 1})
            {
                ijk.push_back(id[static_cast<std::size_t>(v)]);
            }
        }
    }
    // Faces that hold a vertex twice (at each pair of corners) or three times.
    for (const std::int64_t f : {100, 20000, 20001, 40000, 70000})
    {
        const auto c = static_cast<std::size_t>(3 * f);
        const auto k = static_cast<std::size_t>(f % 3);
        ijk[c + (k + 1) % 3] = ijk[c + k];
        if (f == 70000)
        {
            ijk[c + (k + 2) % 3] = ijk[c + k];
        }
    }
    // The same faces in random order: most vertexes are then used by several blocks.
    std::vector<std::int64_t> shuffled(ijk.size());
    std::vector<std::size_t> order(ijk.size() / 3);
    for (std::size_t f = 0; f < order.size(); ++f)
    {
        order[f] = f;
    }
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t f = 0; f < order.size(); ++f)
    {
        std::copy_n(ijk.begin() + static_cast<std::ptrdiff_t>(3 * order[f]), 3,
                    shuffled.begin() + static_cast<std::ptrdiff_t>(3 * f));
    }
    for (const auto& [dtype, corners] :
         {std::pair{DType::float64, &ijk}, std::pair{DType::float32, &ijk},
          std::pair{DType::float64, &shuffled}})
    {
        const NdArray vertices = positions(xyz).astype(dtype);
        const ReplacedMesh by_lists(vertices, triangles(*corners));
        NdArray want;
        tbb::task_arena(1).execute(
            [&]
            {
                want = get_vertex_normals(by_lists);
            });
        EXPECT_EQ(row(want, k_vertexes - 1), (std::array<double, 3>{0, 0, 0}));
        for (const int threads : {1, 3, 16})
        {
            const MeshData mesh(vertices, triangles(*corners));
            NdArray got;
            tbb::task_arena(threads).execute(
                [&]
                {
                    got = get_vertex_normals(mesh);
                });
            ASSERT_EQ(got.shape(), want.shape());
            std::int64_t differing = 0;
            for (std::int64_t i = 0; i < want.size(); ++i)
            {
                const double a = got.value_at(i);
                const double b = want.value_at(i);
                differing += std::isnan(b) ? !std::isnan(a) : a != b;
            }
            EXPECT_EQ(differing, 0) << want.dtype_name() << " on " << threads << " threads";
        }
    }
}

// A vertex that no face uses keeps (0, 0, 0) wherever it stands among the vertexes, on every way
// the normals are taken: faces in row order and a mesh numbered at random with its faces
// shuffled, on one thread and on several. Here the unused vertexes lie among used ones, where the
// normals of eight neighbouring vertexes are finished together.
TEST(VertexNormalsTest, VertexWithoutFacesKeepsZeroRowAmongUsedOnes)
{
    constexpr std::int64_t k_side = 200;
    constexpr std::int64_t k_vertexes = k_side * k_side + 2;
    // Grid point k is vertex k, after 1000 and 20001 were left out.
    const auto vertex = [](std::int64_t k)
    {
        return k + (k >= 1000) + (k >= 20000);
    };
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> xyz(3 * k_vertexes, 7.0);
    for (std::int64_t i = 0; i < k_side; ++i)
    {
        for (std::int64_t j = 0; j < k_side; ++j)
        {
            const auto v = static_cast<std::size_t>(vertex(i * k_side + j));
            xyz[3 * v] = i + jitter(rng);
            xyz[3 * v + 1] = j + jitter(rng);
            xyz[3 * v + 2] = 5 * jitter(rng);
        }
    }
    std::vector<std::int64_t> rows;
    for (std::int64_t i = 0; i + 1 < k_side; ++i)
    {
        for (std::int64_t j = 0; j + 1 < k_side; ++j)
        {
            const std::int64_t a = i * k_side + j;
            for (const std::int64_t k : {a, a + k_side, a + 1, a + 1, a + k_side, a + k_side + 1})
            {
                rows.push_back(vertex(k));
            }
        }
    }
    // Scattered: every vertex renumbered at random, the unused ones too, and the faces shuffled.
    std::vector<std::int64_t> id(k_vertexes);
    for (std::int64_t v = 0; v < k_vertexes; ++v)
    {
        id[static_cast<std::size_t>(v)] = v;
    }
    std::shuffle(id.begin(), id.end(), rng);
    std::vector<double> scattered_xyz(xyz.size());
    for (std::size_t v = 0; v < id.size(); ++v)
    {
        std::copy_n(xyz.begin() + static_cast<std::ptrdiff_t>(3 * v), 3,
                    scattered_xyz.begin() + static_cast<std::ptrdiff_t>(3 * id[v]));
    }
    std::vector<std::size_t> order(rows.size() / 3);
    for (std::size_t f = 0; f < order.size(); ++f)
    {
        order[f] = f;
    }
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<std::int64_t> scattered;
    for (const std::size_t f : order)
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            scattered.push_back(id[static_cast<std::size_t>(rows[3 * f + c])]);
        }
    }
    struct Case
    {
        const char* name;
        const std::vector<double>* xyz;
        const std::vector<std::int64_t>* faces;
        std::vector<std::int64_t> unused;
    };
    const Case cases[] = {{"row-ordered", &xyz, &rows, {1000, 20001}},
                          {"scattered", &scattered_xyz, &scattered, {id[1000], id[20001]}}};
    for (const Case& c : cases)
    {
        for (const int threads : {1, 16})
        {
            const MeshData mesh(positions(*c.xyz), triangles(*c.faces));
            NdArray got;
            tbb::task_arena(threads).execute(
                [&]
                {
                    got = get_vertex_normals(mesh);
                });
            std::int64_t not_finite = 0;
            for (std::int64_t i = 0; i < got.size(); ++i)
            {
                not_finite += !std::isfinite(got.value_at(i));
            }
            EXPECT_EQ(not_finite, 0) << c.name << " on " << threads << " threads";
            for (const std::int64_t v : c.unused)
            {
                EXPECT_EQ(row(got, v), (std::array<double, 3>{0, 0, 0}))
                    << c.name << " on " << threads << " threads, vertex " << v;
            }
        }
    }
}

} // namespace
