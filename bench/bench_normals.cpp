// get_vertex_normals on a 1 M-triangle mesh, side by side with the same rule vectorised in numpy
// (bench_normals.py, over face corners with bincount), on the same mesh in one run. Checks that
// the two agree and prints the ratio. Goal: >= 20x numpy.
//
// "warm": the mesh data already holds its face normals and vertex faces (as a shown surface
// does); numpy is handed the same face normals. "cold": a fresh mesh data computes both first;
// numpy computes the face normals with np.cross. Ours runs with all cores and with one thread.
// Usage: bench_normals [grid side, default 709: 2 x 708^2 triangles]
#include "tavik/utils/facetangles.h"
#include "tavik/utils/meshdata.h"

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
using Clock = std::chrono::steady_clock;

constexpr int k_rounds = 5;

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

double best_of(const std::function<void()>& run)
{
    double best = 1e300;
    for (int r = 0; r < k_rounds; ++r)
    {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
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

    const MeshData warm_mesh(xyz, ijk);
    NdArray ours = get_vertex_normals(warm_mesh);
    const double warm = best_of(
        [&]
        {
            ours = get_vertex_normals(warm_mesh);
        });
    const double cold = best_of(
        [&]
        {
            const MeshData fresh(xyz, ijk);
            ours = get_vertex_normals(fresh);
        });
    double warm_1 = 0;
    double cold_1 = 0;
    tbb::task_arena one(1);
    one.execute(
        [&]
        {
            warm_1 = best_of(
                [&]
                {
                    ours = get_vertex_normals(warm_mesh);
                });
            cold_1 = best_of(
                [&]
                {
                    const MeshData fresh(xyz, ijk);
                    ours = get_vertex_normals(fresh);
                });
        });

    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tavik-bench-normals-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    write_raw(dir / "vertices.f8", xyz);
    write_raw(dir / "faces.i8", ijk);
    write_raw(dir / "face_normals.f8", warm_mesh.get_face_normals());
    const std::string command = std::string("/usr/bin/python3 ") + TAVIK_BENCH_DIR +
                                "/bench_normals.py " + dir.string() + " " +
                                std::to_string(k_rounds);
    FILE* pipe = ::popen(command.c_str(), "r");
    double np_warm = -1;
    double np_cold = -1;
    const bool ran = pipe != nullptr && std::fscanf(pipe, "%lf %lf", &np_warm, &np_cold) == 2;
    if (pipe == nullptr || ::pclose(pipe) != 0 || !ran)
    {
        std::fprintf(stderr, "numpy reference failed (python3-numpy installed?)\n");
        std::filesystem::remove_all(dir);
        return 2;
    }
    const std::vector<double> ref =
        read_raw(dir / "normals.f8", static_cast<std::size_t>(ours.size()));
    std::filesystem::remove_all(dir);

    double worst = 0;
    const auto got = ours.values<double>();
    for (std::size_t i = 0; i < ref.size(); ++i)
    {
        worst = std::max(worst, std::abs(got[i] - ref[i]));
    }
    std::printf("agreement: max |ours - numpy| = %.3g (%s)\n", worst,
                worst <= 1e-12 ? "ok" : "MISMATCH");
    std::printf("%-34s %9.4f s\n", "numpy, face normals given", np_warm);
    std::printf("%-34s %9.4f s  x%6.1f  (goal >= 20)\n", "ours, all cores, warm", warm,
                np_warm / warm);
    std::printf("%-34s %9.4f s  x%6.1f\n", "ours, one thread, warm", warm_1, np_warm / warm_1);
    std::printf("%-34s %9.4f s\n", "numpy, face normals computed", np_cold);
    std::printf("%-34s %9.4f s  x%6.1f  (goal >= 20)\n", "ours, all cores, cold", cold,
                np_cold / cold);
    std::printf("%-34s %9.4f s  x%6.1f\n", "ours, one thread, cold", cold_1, np_cold / cold_1);
    return worst <= 1e-12 ? 0 : 1;
}
