// rspCube_Map and rspCube_RGI against scipy's map_coordinates(order=1, mode='nearest') and
// RegularGridInterpolator on the same cube and grid. Rounds alternate: ours on every core, ours
// on one thread, scipy (one Python process kept between rounds, timed around the call alone).
// Goals:
// - Map (200^3 cube to 50 M points): >= 10x scipy on one thread, >= 100x on every core;
// - RGI (33 M points): >= 10x scipy on one thread. Shown for information, without a goal: every
//   core against one thread, and against the machine's copy bandwidth (the time of a parallel
//   copy of as many bytes as the result holds, into memory already present).
// Usage: bench_resample [folder]; the folder for the scratch files defaults to the system's
// temporary folder.
#include "bench_support.h"
#include "tavik/gocube/resample.h"

#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using namespace tavik;
using namespace tavik::bench;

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

// Runs `f` with the console lines of the engine sent to /dev/null; returns its seconds.
double quiet_seconds(const std::function<void()>& f)
{
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    const auto t0 = Clock::now();
    f();
    const double s = seconds_since(t0);
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(null);
    ::close(saved);
    return s;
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

std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t b = 0;
    while (b < text.size())
    {
        const std::size_t e = std::min(text.find(' ', b), text.size());
        out.push_back(text.substr(b, e - b));
        b = e + 1;
    }
    return out;
}

using Engine = NdArray (*)(const NdArray&, const DictVidx&, const DictVidx&);

struct Runs
{
    Series all, one, scipy;
    NdArray ours;
    bool same_on_one_thread = true;
};

Runs compare(const char* kind, Engine engine, const NdArray& cube, const DictVidx& old_index,
             const DictVidx& new_index, const std::string& folder)
{
    const std::string cube_fn = folder + "/bench_resample_cube.f32";
    const std::string ours_fn = folder + "/bench_resample_ours.f32";
    write_raw(cube_fn, cube);
    std::vector<std::string> args = {TAVIK_BENCH_DIR "/resample_vs_scipy.py", kind, cube_fn};
    for (int d = 0; d < 3; ++d)
    {
        args.push_back(std::to_string(cube.shape()[d]));
    }
    for (const std::string& w : words_of(index_args(old_index) + " " + index_args(new_index)))
    {
        args.push_back(w);
    }
    PythonReference scipy(args);
    Runs r{{"ours, " + std::to_string(tbb::info::default_concurrency()) + " threads", {}},
           {"ours, 1 thread", {}},
           {"scipy, 1 thread", {}},
           {},
           true};
    tbb::task_arena one(1);
    NdArray serial;
    interleave(k_min_rounds, {{&r.all,
                               [&]
                               {
                                   r.ours = NdArray();
                                   return quiet_seconds(
                                       [&]
                                       {
                                           r.ours = engine(cube, old_index, new_index);
                                       });
                               }},
                              {&r.one,
                               [&]
                               {
                                   serial = NdArray();
                                   return quiet_seconds(
                                       [&]
                                       {
                                           one.execute(
                                               [&]
                                               {
                                                   serial = engine(cube, old_index, new_index);
                                               });
                                       });
                               }},
                              {&r.scipy, [&]
                               {
                                   return scipy.run("run");
                               }}});
    r.same_on_one_thread = r.ours == serial;
    serial = NdArray();
    write_raw(ours_fn, r.ours);
    const std::string agreement = scipy.ask("compare " + ours_fn);
    double max_abs = 0, max_ulps = 0;
    long long mismatches = -1;
    std::sscanf(agreement.c_str(), "%*f %lf %lf %lld", &max_abs, &max_ulps, &mismatches);
    std::printf("%s: %lld^3 cube -> %.1f M points; same values on one thread: %s; against "
                "scipy: max |diff| %.3g, max %.2f units in the last place, %lld values not "
                "bit-identical\n",
                kind, static_cast<long long>(cube.shape()[0]),
                static_cast<double>(r.ours.size()) / 1e6, r.same_on_one_thread ? "yes" : "NO",
                max_abs, max_ulps, mismatches);
    std::filesystem::remove(cube_fn);
    std::filesystem::remove(ours_fn);
    return r;
}

// A parallel copy of `bytes` bytes into memory already present, the yardstick of bandwidth.
Series copy_bandwidth(std::size_t bytes)
{
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes, 0);
    Series s{"parallel copy of as many bytes", {}};
    for (int r = 0; r < k_min_rounds; ++r)
    {
        const auto t0 = Clock::now();
        constexpr std::size_t k_piece = 1 << 20;
        tbb::parallel_for(std::size_t{0}, (bytes + k_piece - 1) / k_piece,
                          [&](std::size_t p)
                          {
                              const std::size_t b = p * k_piece;
                              std::memcpy(to.data() + b, from.data() + b,
                                          std::min(k_piece, bytes - b));
                          });
        s.seconds.push_back(seconds_since(t0));
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const NdArray cube = make_cube(200);
    bool all_met = true;
    {
        // Map: a 200^3 cube of inlines 1..200, crosslines 1..200, depth 0..398 by 2, onto
        // 400 x 500 x 250 nodes (50 M points) reaching a little beyond every edge.
        const DictVidx map_old = {1, 200, 1, 200, 1, 200, 1, 200, 0, 398, 2, 200};
        const DictVidx map_new = {0.5, 200.5, 0.5, 400, 0, 201, 0.4, 500, -3, 401, 1.6, 250};
        Runs r = compare("map", gocube::resample::rspCube_Map, cube, map_old, map_new, folder);
        all_met &= r.same_on_one_thread;
        all_met &= verdict("rspCube_Map 50 M points, one thread", r.one, r.scipy, 10.0,
                           "both on one thread");
        all_met &= verdict("rspCube_Map 50 M points, every core", r.all, r.scipy, 100.0,
                           "ours on every core, scipy on one");
    }
    {
        // RGI: the same cube on sparse line numbers (inlines 1..797 by 4, crosslines 1..597 by
        // 3, depth 0..995 by 5), onto 400 x 330 x 250 whole-number nodes (33 M points).
        const DictVidx rgi_old = {1, 797, 4, 200, 1, 597, 3, 200, 0, 995, 5, 200};
        const DictVidx rgi_new = {1, 797, 2, 400, 1, 597, 1.82, 330, 0, 995, 4, 250};
        Runs r = compare(
            "rgi",
            [](const NdArray& a, const DictVidx& o, const DictVidx& n)
            {
                return gocube::resample::rspCube_RGI(a, o, n);
            },
            cube, rgi_old, rgi_new, folder);
        all_met &= r.same_on_one_thread;
        all_met &= verdict("rspCube_RGI 33 M points, one thread", r.one, r.scipy, 10.0,
                           "both on one thread");
        info_row("rspCube_RGI 33 M points, every core against one thread", r.all, r.one,
                 "the same code on one thread");
        const auto bytes = static_cast<std::size_t>(r.ours.nbytes());
        r.ours = NdArray();
        const Series copy = copy_bandwidth(bytes);
        info_row("rspCube_RGI 33 M points against the copy bandwidth", r.all, copy,
                 "a parallel copy of as many bytes");
        std::printf("copy bandwidth %.1f GB/s (each byte read once, written once)\n",
                    static_cast<double>(bytes) / copy.median() / 1e9);
    }
    return all_met ? 0 : 1;
}
