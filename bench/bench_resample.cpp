// rspCube_Map and rspCube_RGI side by side with scipy's map_coordinates(order=1, mode='nearest')
// and RegularGridInterpolator on the same cube and grid, in one run: our kernels on one thread
// and on all cores, scipy (bench/resample_vs_scipy.py in Debian's python3) once, the agreement
// of the values and the ratios.
// Goals: Map >= 10x scipy on one thread and >= 100x on all cores (200^3 cube to 50 M points);
// RGI >= 10x scipy on one thread.
// Usage: bench_resample [folder]; the folder for the scratch files defaults to the system's
// temporary folder.
#include "tavik/gocube/resample.h"

#include <tbb/info.h>
#include <tbb/task_arena.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace
{

using namespace tavik;
using Clock = std::chrono::steady_clock;

// A smooth field with some noise, so that blends are not trivially exact.
NdArray make_cube(std::int64_t n)
{
    NdArray a = NdArray::uninitialized(DType::float32, {n, n, n});
    float* v = a.values<float>().data();
    std::uint32_t x = 12345;
    for (std::int64_t i = 0; i < n; ++i)
    {
        for (std::int64_t j = 0; j < n; ++j)
        {
            for (std::int64_t k = 0; k < n; ++k)
            {
                x = x * 1664525u + 1013904223u;
                *v++ = 1500.0F + 2.0F * static_cast<float>(k) +
                       50.0F * std::sin(0.05F * static_cast<float>(i + 2 * j)) +
                       static_cast<float>(x >> 16) / 65536.0F;
            }
        }
    }
    return a;
}

// Runs `f` with the console lines of the engine sent to /dev/null; returns the best of
// `rounds` wall times.
double best_seconds(int rounds, const std::function<void()>& f)
{
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    double best = 1e30;
    for (int r = 0; r < rounds; ++r)
    {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(null);
    ::close(saved);
    return best;
}

void write_raw(const std::string& fn, const NdArray& a)
{
    std::ofstream(fn, std::ios::binary)
        .write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.nbytes()));
}

std::string index_args(const DictVidx& v)
{
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g",
                  v.IL_FRST, v.IL_LAST, v.IL_NCRT, v.IL_AMNT, v.XL_FRST, v.XL_LAST, v.XL_NCRT,
                  v.XL_AMNT, v.DP_FRST, v.DP_LAST, v.DP_NCRT, v.DP_AMNT);
    return buf;
}

struct Reference
{
    double seconds = -1, max_abs = 0, max_ulps = 0;
    long long mismatches = -1;
};

Reference scipy(const std::string& kind, const std::string& cube_fn, const std::string& ours_fn,
                std::int64_t n, const DictVidx& old_index, const DictVidx& new_index)
{
    const std::string cmd =
        std::string("/usr/bin/python3 '") + TAVIK_BENCH_DIR + "/resample_vs_scipy.py' " + kind +
        " '" + cube_fn + "' '" + ours_fn + "' " + std::to_string(n) + " " + std::to_string(n) +
        " " + std::to_string(n) + " " + index_args(old_index) + " " + index_args(new_index);
    Reference r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr ||
        std::fscanf(p, "%lf %lf %lf %lld", &r.seconds, &r.max_abs, &r.max_ulps, &r.mismatches) != 4)
    {
        std::fprintf(stderr, "scipy failed (python3-scipy installed?)\n");
        r.seconds = -1;
    }
    if (p != nullptr)
    {
        ::pclose(p);
    }
    return r;
}

using Engine = NdArray (*)(const NdArray&, const DictVidx&, const DictVidx&);

void compare(const char* name, const char* kind, Engine engine, const NdArray& cube,
             const DictVidx& old_index, const DictVidx& new_index, const std::string& folder,
             double goal_one, double goal_all)
{
    const std::string cube_fn = folder + "/bench_resample_cube.f32";
    const std::string ours_fn = folder + "/bench_resample_ours.f32";
    write_raw(cube_fn, cube);
    NdArray ours;
    const double all = best_seconds(3,
                                    [&]
                                    {
                                        ours = engine(cube, old_index, new_index);
                                    });
    NdArray serial;
    const double one = best_seconds(3,
                                    [&]
                                    {
                                        tbb::task_arena(1).execute(
                                            [&]
                                            {
                                                serial = engine(cube, old_index, new_index);
                                            });
                                    });
    write_raw(ours_fn, ours);
    const Reference ref = scipy(kind, cube_fn, ours_fn, cube.shape()[0], old_index, new_index);
    std::filesystem::remove(cube_fn);
    std::filesystem::remove(ours_fn);
    const double mpts = static_cast<double>(ours.size()) / 1e6;
    std::printf("%s: %lld^3 cube -> %.1f M points\n", name, static_cast<long long>(cube.shape()[0]),
                mpts);
    std::printf("  ours, 1 thread:     %8.3f s (%.1f ns/point)\n", one, one / mpts * 1e3);
    std::printf("  ours, %2d threads:   %8.3f s; same values as 1 thread: %s\n",
                tbb::info::default_concurrency(), all, ours == serial ? "yes" : "NO");
    if (ref.seconds < 0)
    {
        return;
    }
    std::printf("  scipy:              %8.3f s\n", ref.seconds);
    std::printf("  ratio 1 thread:     %8.1f x (goal >= %.0f) %s\n", ref.seconds / one, goal_one,
                ref.seconds / one >= goal_one ? "ok" : "MISSED");
    if (goal_all > 0)
    {
        std::printf("  ratio all cores:    %8.1f x (goal >= %.0f) %s\n", ref.seconds / all,
                    goal_all, ref.seconds / all >= goal_all ? "ok" : "MISSED");
    }
    std::printf("  agreement: max |diff| %.3g, max %.2f units in the last place, %lld values "
                "not bit-identical\n",
                ref.max_abs, ref.max_ulps, ref.mismatches);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const NdArray cube = make_cube(200);
    // Map: a 200^3 cube of inlines 1..200, crosslines 1..200, depth 0..398 by 2, onto
    // 400 x 500 x 250 nodes (50 M points) reaching a little beyond every edge.
    const DictVidx map_old = {1, 200, 1, 200, 1, 200, 1, 200, 0, 398, 2, 200};
    const DictVidx map_new = {0.5, 200.5, 0.5, 400, 0, 201, 0.4, 500, -3, 401, 1.6, 250};
    compare("rspCube_Map vs scipy.ndimage.map_coordinates(order=1, mode='nearest')", "map",
            gocube::resample::rspCube_Map, cube, map_old, map_new, folder, 10, 100);
    // RGI: the same cube on sparse line numbers (inlines 1..797 by 4, crosslines 1..597 by 3,
    // depth 0..995 by 5), onto 300 x 250 x 160 whole-number nodes (12 M points).
    const DictVidx rgi_old = {1, 797, 4, 200, 1, 597, 3, 200, 0, 995, 5, 200};
    const DictVidx rgi_new = {1, 797, 2.66, 300, 1, 597, 2.4, 250, 0, 995, 6.26, 160};
    compare(
        "rspCube_RGI vs scipy.interpolate.RegularGridInterpolator", "rgi",
        [](const NdArray& a, const DictVidx& o, const DictVidx& n)
        {
            return gocube::resample::rspCube_RGI(a, o, n);
        },
        cube, rgi_old, rgi_new, folder, 10, 0);
    return 0;
}
