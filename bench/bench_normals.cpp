// get_vertex_normals on a 1 M-triangle mesh, cold (a fresh mesh data makes its face normals and
// vertex faces from the vertexes and faces first), against the same rule vectorised in numpy
// (bench_normals.py: np.cross for the face normals, then bincount over the face corners) on the
// same mesh. Goals: >= 40x numpy with ours on every core, >= 10x with ours on one thread (numpy
// runs on one). Rounds alternate: ours on every core, ours on one thread, numpy (one Python
// process kept between rounds, timed around the computation alone). The results must agree.
// Usage: bench_normals [grid side, default 709: 2 x 708^2 triangles]
#include "bench_support.h"
#include "tavik/utils/delaunay2d.h"
#include "tavik/utils/facetangles.h"
#include "tavik/utils/meshdata.h"

#include <tbb/info.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace tavik;
using tavik::utils::facetangles::get_vertex_normals;
using tavik::utils::meshdata::MeshData;
using namespace tavik::bench;

// The rows swing by a tenth between runs.
constexpr int k_rounds = k_swing_rounds;

// A rolling surface with a deterministic jitter, so that valences and angles vary.
std::pair<NdArray, NdArray> make_mesh(std::int64_t side)
{
    NdArray xyz = NdArray::uninitialized(DType::float64, {side * side, 3});
    auto p = xyz.values<double>();
    for (std::int64_t i = 0; i < side; ++i)
    {
        for (std::int64_t j = 0; j < side; ++j)
        {
            const auto k = static_cast<std::size_t>(3 * (i * side + j));
            const std::uint64_t h =
                static_cast<std::uint64_t>(i * side + j) * 0x9E3779B97F4A7C15ULL;
            const double jitter = static_cast<double>(h >> 40) / static_cast<double>(1 << 24) - 0.5;
            p[k] = 25.0 * (static_cast<double>(i) + 0.3 * jitter);
            p[k + 1] = 25.0 * (static_cast<double>(j) - 0.3 * jitter);
            p[k + 2] = 1500.0 +
                       40.0 * std::sin(0.02 * static_cast<double>(i)) *
                           std::cos(0.03 * static_cast<double>(j)) +
                       5.0 * jitter;
        }
    }
    NdArray ijk = NdArray::uninitialized(DType::int64, {2 * (side - 1) * (side - 1), 3});
    auto f = ijk.values<std::int64_t>();
    std::size_t k = 0;
    for (std::int64_t i = 0; i + 1 < side; ++i)
    {
        for (std::int64_t j = 0; j + 1 < side; ++j)
        {
            const std::int64_t a = i * side + j;
            for (const std::int64_t v : {a, a + side, a + 1, a + 1, a + side, a + side + 1})
            {
                f[k++] = v;
            }
        }
    }
    return {xyz, ijk};
}

// The usual tsurf: the project's own triangulation of scattered points over the same surface,
// `n` points, about 2 n triangles, the vertexes numbered in the points' (random) order.
std::pair<NdArray, NdArray> make_scattered_mesh(std::int64_t n, double extent)
{
    NdArray xyz = NdArray::uninitialized(DType::float64, {n, 3});
    NdArray xy = NdArray::uninitialized(DType::float64, {n, 2});
    auto p = xyz.values<double>();
    auto q = xy.values<double>();
    for (std::int64_t k = 0; k < n; ++k)
    {
        const std::uint64_t h1 = static_cast<std::uint64_t>(k + 1) * 0x9E3779B97F4A7C15ULL;
        const std::uint64_t h2 = (h1 ^ (h1 >> 31)) * 0xBF58476D1CE4E5B9ULL;
        const double x = extent * static_cast<double>(h1 >> 11) / 9007199254740992.0;
        const double y = extent * static_cast<double>(h2 >> 11) / 9007199254740992.0;
        const auto i = static_cast<std::size_t>(k);
        q[2 * i] = x;
        q[2 * i + 1] = y;
        p[3 * i] = x;
        p[3 * i + 1] = y;
        p[3 * i + 2] = 1500.0 + 40.0 * std::sin(0.02 * x / 25.0) * std::cos(0.03 * y / 25.0);
    }
    const utils::delaunay2d::Delaunay2d tri(xy);
    return {xyz, tri.simplices().copy()};
}

void write_raw(const std::filesystem::path& file, const NdArray& a)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(a.data()), a.nbytes());
}

std::vector<double> read_raw(const std::filesystem::path& file, std::size_t n)
{
    std::vector<double> v(n);
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(double)));
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        std::exit(2);
    }
    return v;
}

// Ours on every core, ours on one thread and numpy, rounds alternating, on one mesh; the
// verdicts and the agreement with numpy. Returns whether every goal was met and the results agree.
bool measure(const std::string& what, const NdArray& xyz, const NdArray& ijk, double goal_all,
             double goal_one)
{
    std::printf("%s: %lld vertexes, %lld triangles\n", what.c_str(),
                static_cast<long long>(xyz.rows()), static_cast<long long>(ijk.rows()));
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tavik-bench-normals-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    write_raw(dir / "vertices.f8", xyz);
    write_raw(dir / "faces.i8", ijk);
    PythonReference numpy({TAVIK_BENCH_DIR "/bench_normals.py", dir.string()});

    NdArray ours;
    const auto cold = [&]
    {
        const auto t0 = Clock::now();
        const MeshData fresh(xyz, ijk);
        ours = get_vertex_normals(fresh);
        return seconds_since(t0);
    };
    tbb::task_arena one(1);
    NdArray ours_one;
    Series all{"ours, " + std::to_string(tbb::info::default_concurrency()) + " threads", {}};
    Series single{"ours, 1 thread", {}};
    Series ref{"numpy, 1 thread", {}};
    interleave(k_rounds, {{&all, cold},
                          {&single,
                           [&]
                           {
                               const double s = one.execute(cold);
                               ours_one = ours;
                               return s;
                           }},
                          {&ref, [&]
                           {
                               return numpy.run("cold");
                           }}});
    bool met = verdict("vertex normals, cold, " + what + ", every core", all, ref, goal_all,
                       "ours on every core, numpy on one");
    met &= verdict("vertex normals, cold, " + what + ", one thread", single, ref, goal_one,
                   "both on one thread");
    cold();
    const bool same_bits = ours == ours_one;
    if (numpy.run("save") < 0)
    {
        std::filesystem::remove_all(dir);
        return false;
    }
    const std::vector<double> expected =
        read_raw(dir / "normals.f8", static_cast<std::size_t>(ours.size()));
    std::filesystem::remove_all(dir);
    double worst = 0;
    const auto got = ours.values<double>();
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        worst = std::max(worst, std::abs(got[i] - expected[i]));
    }
    std::printf("agreement: max |ours - numpy| = %.3g (%s); every core and one thread give the "
                "same bits: %s\n",
                worst, worst <= 1e-12 ? "ok" : "MISMATCH", same_bits ? "yes" : "NO");
    return met && worst <= 1e-12 && same_bits;
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t side = argc > 1 ? std::atoll(argv[1]) : 709;
    const auto [xyz, ijk] = make_mesh(side);
    bool ok = measure("1 M triangles, row-ordered grid", xyz, ijk, 40.0, 10.0);
    const auto [sxyz, sijk] = make_scattered_mesh(side * side, 25.0 * static_cast<double>(side));
    ok &= measure("1 M triangles, triangulated scattered points", sxyz, sijk, 30.0, 10.0);
    return ok ? 0 : 1;
}
