// get_vertex_normals on a 1 M-triangle mesh, cold (a fresh mesh data makes its face normals and
// vertex faces from the vertexes and faces first), against the same rule vectorised in numpy
// (bench_normals.py: np.cross for the face normals, then bincount over the face corners) on the
// same mesh. Goals: >= 40x numpy with ours on every core, >= 10x with ours on one thread (numpy
// runs on one). Rounds alternate: ours on every core, ours on one thread, numpy (one Python
// process kept between rounds, timed around the computation alone). The results must agree.
// Usage: bench_normals [grid side, default 709: 2 x 708^2 triangles]
#include "bench_support.h"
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

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t side = argc > 1 ? std::atoll(argv[1]) : 709;
    const auto [xyz, ijk] = make_mesh(side);
    std::printf("mesh: %lld vertexes, %lld triangles\n", static_cast<long long>(xyz.rows()),
                static_cast<long long>(ijk.rows()));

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
    Series all{"ours, " + std::to_string(tbb::info::default_concurrency()) + " threads", {}};
    Series single{"ours, 1 thread", {}};
    Series ref{"numpy, 1 thread", {}};
    interleave(k_min_rounds, {{&all, cold},
                              {&single,
                               [&]
                               {
                                   return one.execute(cold);
                               }},
                              {&ref, [&]
                               {
                                   return numpy.run("cold");
                               }}});
    bool met = verdict("vertex normals, cold, 1 M triangles, every core", all, ref, 40.0,
                       "ours on every core, numpy on one");
    met &= verdict("vertex normals, cold, 1 M triangles, one thread", single, ref, 10.0,
                   "both on one thread");

    if (numpy.run("save") < 0)
    {
        std::filesystem::remove_all(dir);
        return 2;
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
    std::printf("agreement: max |ours - numpy| = %.3g (%s)\n", worst,
                worst <= 1e-12 ? "ok" : "MISMATCH");
    return met && worst <= 1e-12 ? 0 : 1;
}
