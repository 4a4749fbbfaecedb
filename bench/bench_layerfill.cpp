// The cube property from gridded surfaces and the cube mask on a 400 x 400 x 1000 cube with five
// surfaces, side by side with the same rules vectorised in numpy (bench_layerfill.py) on the same
// data, rounds interleaved; checks that the values are identical and prints min and median of
// each and the ratios with their goals:
//   layer fill: serial path (float64) >= 5x numpy;
//   mask:       serial path >= 1x numpy's compare;
//   memory of the pool path (peak above the surfaces) <= result + surfaces + 10 %.
// The pool path (float32) on 16 threads against the same pool in a one-thread arena, for the
// fill and the mask, is shown for information: it tells how the pool shares the machine, not
// what a user waits for.
// Next to them, what the machine allows: its copy bandwidth, and the time to write a fresh array
// of the pool result's size on 1 and 16 threads (the kernel clears each new page before it is
// written), whose ratio caps the scaling of any path that delivers a new result of that size.
// Usage: bench_layerfill [inlines crosslines samples, default 400 400 1000]
//        bench_layerfill --memory fill|mask IL XL DP   (one pool run; prints its peak memory)
//        bench_layerfill --pool ROUNDS                 (the pool paths alone, 16 and 1 threads)
#include "bench_support.h"
#include "layer_surfaces.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace tavik;
using utils::sprigs::LayerStack;
using Clock = std::chrono::steady_clock;

constexpr int k_rounds = 5;
constexpr int k_threads = 16;

struct Dims
{
    std::int64_t nil = 400;
    std::int64_t nxl = 400;
    std::int64_t ndp = 1000;
};

// Five rolling surfaces between depth 100 and 900, which cross nowhere, with property values
// that vary along the surface; the guard layers as the hub adds them.
LayerStack make_stack(const Dims& d)
{
    std::vector<NdArray> depth;
    std::vector<NdArray> prop;
    for (int s = 0; s < 5; ++s)
    {
        auto [z, v] = bench::rolling_surface(s, d.nil, d.nxl);
        depth.push_back(std::move(z));
        prop.push_back(std::move(v));
    }
    LayerStack stack;
    NdArray top = depth.front().copy();
    for (double& x : top.values<double>())
    {
        x -= utils::sprigs::surfShiftZ;
    }
    NdArray bottom = depth.back().copy();
    for (double& x : bottom.values<double>())
    {
        x += utils::sprigs::surfShiftZ;
    }
    stack.depth_arrays.push_back(top);
    stack.prop_arrays.push_back(prop.front());
    for (int s = 0; s < 5; ++s)
    {
        stack.depth_arrays.push_back(depth[static_cast<std::size_t>(s)]);
        stack.prop_arrays.push_back(prop[static_cast<std::size_t>(s)]);
    }
    stack.depth_arrays.push_back(bottom);
    stack.prop_arrays.push_back(prop.back());
    return stack;
}

std::vector<double> axis(const Dims& d)
{
    return utils::sprigs::depth_axis(0, static_cast<double>(d.ndp - 1), d.ndp);
}

// A fingerprint of the float64 values of `a`, as the numpy script computes it: the sum, modulo
// 2^64, of each value's bits XOR its position times an odd constant.
std::uint64_t fingerprint(const NdArray& a)
{
    const NdArray f = a.dtype() == DType::float64 ? a : a.astype(DType::float64);
    const auto v = f.values<double>();
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v[k], 8);
        sum += bits ^ (static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ULL);
    }
    return sum;
}

double seconds(const std::function<void()>& body)
{
    const auto t0 = Clock::now();
    body();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void write_raw(const std::filesystem::path& path, const NdArray& a)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(a.data()), a.nbytes());
}

struct Series
{
    std::vector<double> t;
    double min() const
    {
        return *std::min_element(t.begin(), t.end());
    }
    double median() const
    {
        std::vector<double> s = t;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

long peak_kib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long current_kib()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            status >> value;
            return value;
        }
    }
    return 0;
}

void row(const char* name, const Series& s)
{
    std::printf("%-34s min %8.3f s   median %8.3f s\n", name, s.min(), s.median());
}

// Runs `body(offset, n)` on every 2 MiB piece of `bytes` bytes, one piece a task, in a task arena
// of `threads` threads.
template <typename Body>
void for_each_chunk(std::int64_t bytes, int threads, const Body& body)
{
    constexpr std::int64_t chunk = std::int64_t{1} << 21;
    tbb::task_arena arena(threads);
    arena.execute(
        [&]
        {
            tbb::parallel_for(
                tbb::blocked_range<std::int64_t>(0, (bytes + chunk - 1) / chunk, 1),
                [&](const tbb::blocked_range<std::int64_t>& r)
                {
                    for (std::int64_t c = r.begin(); c != r.end(); ++c)
                    {
                        const std::int64_t n = std::min(chunk, bytes - c * chunk);
                        body(c * chunk, static_cast<std::size_t>(n));
                    }
                },
                tbb::simple_partitioner());
        });
}

// What the machine allows, for the pool paths' result of `bytes` bytes: the time to write a fresh
// array of that size (mapped, cleared by the kernel as it is first touched, then written) from a
// task arena of `threads` threads, 2 MiB per task, as the pool paths' floor; and a copy between
// two arrays already present, as the copy bandwidth.
double fresh_result_seconds(std::int64_t bytes, int threads)
{
    NdArray out;
    return seconds(
        [&]
        {
            out = NdArray::uninitialized_for_parallel_fill(DType::float32, {bytes / 4});
            std::byte* p = out.data();
            for_each_chunk(bytes, threads,
                           [&](std::int64_t at, std::size_t n)
                           {
                               std::memset(p + at, 1, n);
                           });
        });
}

double copy_seconds(const NdArray& from, NdArray& to, int threads)
{
    return seconds(
        [&]
        {
            for_each_chunk(from.nbytes(), threads,
                           [&](std::int64_t at, std::size_t n)
                           {
                               std::memcpy(to.data() + at, from.data() + at, n);
                           });
        });
}

// After a reference process has exited, the first large array may wait while the system takes
// back the reference's memory: one untimed fresh result of the pool paths' size takes that wait,
// so that it does not fall on whichever path is timed next.
void settle(std::int64_t bytes)
{
    fresh_result_seconds(bytes, k_threads);
}

struct MachineSeries
{
    Series fresh16, fresh1, copy16, copy1;

    void measure(std::int64_t bytes, const NdArray& from, NdArray& to)
    {
        fresh16.t.push_back(fresh_result_seconds(bytes, k_threads));
        fresh1.t.push_back(fresh_result_seconds(bytes, 1));
        copy16.t.push_back(copy_seconds(from, to, k_threads));
        copy1.t.push_back(copy_seconds(from, to, 1));
    }

    void print(std::int64_t bytes, const Series& fill16, const Series& mask16) const
    {
        const double gb = static_cast<double>(bytes) / 1e9;
        std::printf("machine: copy %.1f GB/s on 1 thread, %.1f GB/s on %d (median, bytes "
                    "copied)\n",
                    gb / copy1.median(), gb / copy16.median(), k_threads);
        std::printf("machine: a fresh %.0f MiB result written in %.3f s on 1 thread, %.3f s on "
                    "%d: scaling ceiling %.2fx (median)\n",
                    static_cast<double>(bytes) / 1048576.0, fresh1.median(), fresh16.median(),
                    k_threads, fresh1.median() / fresh16.median());
        std::printf("pool paths on %d threads against that floor: layer fill %.0f %%, mask %.0f "
                    "%% of its speed; result written at %.1f and %.1f GB/s\n",
                    k_threads, 100.0 * fresh16.median() / fill16.median(),
                    100.0 * fresh16.median() / mask16.median(), gb / fill16.median(),
                    gb / mask16.median());
    }
};

// The pool paths alone, rounds interleaved: the quick check of their scaling.
int pool_runs(const Dims& d, int rounds)
{
    const LayerStack stack = make_stack(d);
    const std::vector<double> DP = axis(d);
    const std::int64_t bytes = d.nil * d.nxl * d.ndp * 4;
    const NdArray from = NdArray::zeros(DType::float32, {bytes / 4});
    NdArray to = NdArray::zeros(DType::float32, {bytes / 4});
    Series fill16, fill1, mask16, mask1;
    MachineSeries machine;
    NdArray out;
    for (int r = 0; r < rounds; ++r)
    {
        for (const auto& [series, threads] : {std::pair{&fill16, k_threads}, std::pair{&fill1, 1}})
        {
            out = NdArray();
            series->t.push_back(seconds(
                [&]
                {
                    out = utils::sprigs::layerfill_volume(stack, DP, d.nil, d.nxl, {}, k_threads,
                                                          threads);
                }));
        }
        for (const auto& [series, threads] : {std::pair{&mask16, k_threads}, std::pair{&mask1, 1}})
        {
            out = NdArray();
            series->t.push_back(seconds(
                [&]
                {
                    out = utils::sprigs::layerclip_volume(stack.depth_arrays[1], DP, d.nil, d.nxl,
                                                          k_threads, threads);
                }));
        }
        out = NdArray();
        machine.measure(bytes, from, to);
    }
    row("layer fill, pool, 16 threads", fill16);
    row("layer fill, pool, 1-thread arena", fill1);
    row("mask, pool, 16 threads", mask16);
    row("mask, pool, 1-thread arena", mask1);
    std::printf("ratios (median): layer fill %.2fx, mask %.2fx\n", fill1.median() / fill16.median(),
                mask1.median() / mask16.median());
    machine.print(bytes, fill16, mask16);
    return 0;
}

int memory_run(const std::string& which, const Dims& d)
{
    const LayerStack stack = make_stack(d);
    const std::vector<double> DP = axis(d);
    const long before = current_kib();
    NdArray out =
        which == "fill"
            ? utils::sprigs::layerfill_volume(stack, DP, d.nil, d.nxl, {}, k_threads)
            : utils::sprigs::layerclip_volume(stack.depth_arrays[1], DP, d.nil, d.nxl, k_threads);
    std::printf("%ld %ld %lld\n", before, peak_kib(), static_cast<long long>(out.nbytes() / 1024));
    return 0;
}

struct NumpyResult
{
    double seconds = 0;
    std::uint64_t fingerprint = 0;
};

NumpyResult run_numpy(const std::filesystem::path& dir, const std::string& which, const Dims& d)
{
    const std::string cmd = "/usr/bin/python3 " TAVIK_BENCH_DIR "/bench_layerfill.py " +
                            dir.string() + " " + which + " " + std::to_string(d.nil) + " " +
                            std::to_string(d.nxl) + " " + std::to_string(d.ndp);
    FILE* pipe = popen(cmd.c_str(), "r");
    NumpyResult r;
    unsigned long long fp = 0;
    if (pipe == nullptr || std::fscanf(pipe, "%lf %llu", &r.seconds, &fp) != 2)
    {
        std::fprintf(stderr, "numpy reference failed: %s\n", cmd.c_str());
        std::exit(1);
    }
    pclose(pipe);
    r.fingerprint = fp;
    return r;
}

// The verdict of `ref` / `ours` (medians) against `goal`, for people and as a report row.
void verdict(const char* what, const Series& ours, const char* ours_name, const Series& ref,
             const char* ref_name, double goal, const char* note)
{
    const double ratio = ref.median() / ours.median();
    std::printf("%-44s %7.2fx  goal >= %.0fx  %s\n", what, ratio, goal,
                ratio >= goal ? "MET" : "NOT MET");
    std::printf("@row|%s|%s: %.4f s (min %.4f)|%s: %.4f s (min %.4f)|%.2fx|>= %gx (%s)|%s\n", what,
                ours_name, ours.median(), ours.min(), ref_name, ref.median(), ref.min(), ratio,
                goal, note, ratio >= goal ? "yes" : "NO");
}

} // namespace

int main(int argc, char** argv)
{
    utils::logger::logger.set_console(false);
    Dims d;
    if (argc >= 2 && std::string(argv[1]) == "--memory" && argc == 6)
    {
        d = {std::atoll(argv[3]), std::atoll(argv[4]), std::atoll(argv[5])};
        return memory_run(argv[2], d);
    }
    if (argc == 3 && std::string(argv[1]) == "--pool")
    {
        return pool_runs(d, std::max(1, std::atoi(argv[2])));
    }
    if (argc == 4)
    {
        d = {std::atoll(argv[1]), std::atoll(argv[2]), std::atoll(argv[3])};
    }
    const LayerStack stack = make_stack(d);
    const std::vector<double> DP = axis(d);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tavik-bench-layerfill-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (std::size_t s = 0; s < stack.depth_arrays.size(); ++s)
    {
        write_raw(dir / ("depth" + std::to_string(s) + ".f8"), stack.depth_arrays[s]);
        write_raw(dir / ("prop" + std::to_string(s) + ".f8"), stack.prop_arrays[s]);
    }
    std::printf("cube %lld x %lld x %lld, 5 surfaces, %d rounds interleaved\n",
                static_cast<long long>(d.nil), static_cast<long long>(d.nxl),
                static_cast<long long>(d.ndp), k_rounds);

    Series fill16, fill1, fill_serial, fill_np, mask16, mask1, mask_serial, mask_np;
    MachineSeries machine;
    const std::int64_t bytes = d.nil * d.nxl * d.ndp * 4;
    const NdArray copy_from = NdArray::zeros(DType::float32, {bytes / 4});
    NdArray copy_to = NdArray::zeros(DType::float32, {bytes / 4});
    bool same = true;
    // Each timed run starts with the previous result freed: unmapping it is not the work timed.
    for (int r = 0; r < k_rounds; ++r)
    {
        NdArray out;
        fill16.t.push_back(seconds(
            [&]
            {
                out = utils::sprigs::layerfill_volume(stack, DP, d.nil, d.nxl, {}, k_threads);
            }));
        const std::uint64_t fp32 = fingerprint(out);
        out = NdArray();
        fill1.t.push_back(seconds(
            [&]
            {
                out = utils::sprigs::layerfill_volume(stack, DP, d.nil, d.nxl, {}, k_threads, 1);
            }));
        same = same && fingerprint(out) == fp32;
        out = NdArray();
        fill_serial.t.push_back(seconds(
            [&]
            {
                out = utils::sprigs::layerfill_volume(stack, DP, d.nil, d.nxl, {}, 1);
            }));
        const std::uint64_t fp64 = fingerprint(out);
        out = NdArray();
        const NumpyResult np_fill = run_numpy(dir, "fill", d);
        settle(bytes);
        fill_np.t.push_back(np_fill.seconds);
        same = same && np_fill.fingerprint == fp64;

        mask16.t.push_back(seconds(
            [&]
            {
                out = utils::sprigs::layerclip_volume(stack.depth_arrays[1], DP, d.nil, d.nxl,
                                                      k_threads);
            }));
        const std::uint64_t mfp32 = fingerprint(out);
        out = NdArray();
        mask1.t.push_back(seconds(
            [&]
            {
                out = utils::sprigs::layerclip_volume(stack.depth_arrays[1], DP, d.nil, d.nxl,
                                                      k_threads, 1);
            }));
        same = same && fingerprint(out) == mfp32;
        out = NdArray();
        mask_serial.t.push_back(seconds(
            [&]
            {
                out = utils::sprigs::layerclip_volume(stack.depth_arrays[1], DP, d.nil, d.nxl, 1);
            }));
        const std::uint64_t mfp64 = fingerprint(out);
        same = same && mfp64 == mfp32;
        out = NdArray();
        const NumpyResult np_mask = run_numpy(dir, "mask", d);
        settle(bytes);
        mask_np.t.push_back(np_mask.seconds);
        same = same && np_mask.fingerprint == mfp64;
        machine.measure(bytes, copy_from, copy_to);
    }
    std::filesystem::remove_all(dir);

    row("layer fill, pool, 16 threads", fill16);
    row("layer fill, pool, 1-thread arena", fill1);
    row("layer fill, serial float64", fill_serial);
    row("layer fill, numpy vectorised", fill_np);
    row("mask, pool, 16 threads", mask16);
    row("mask, pool, 1-thread arena", mask1);
    row("mask, serial float64", mask_serial);
    row("mask, numpy compare", mask_np);
    // How the pool shares the machine, not what a user waits for: information.
    bench::info_row("layer fill 400 x 400 x 1000, pool on every core against one thread",
                    bench::Series{"pool, 16 threads", fill16.t},
                    bench::Series{"pool, 1-thread arena", fill1.t}, "the same code on one thread");
    verdict("layer fill 400 x 400 x 1000, serial against numpy", fill_serial, "serial float64",
            fill_np, "numpy vectorised", 5, "both on one thread");
    verdict("mask 400 x 400 x 1000, serial against numpy", mask_serial, "serial float64", mask_np,
            "numpy compare", 1, "both on one thread");
    bench::info_row("mask 400 x 400 x 1000, pool on every core against one thread",
                    bench::Series{"pool, 16 threads", mask16.t},
                    bench::Series{"pool, 1-thread arena", mask1.t}, "the same code on one thread");
    std::printf("values identical (pool, one thread, serial, numpy): %s\n", same ? "yes" : "NO");
    machine.print(bytes, fill16, mask16);

    const long surfaces_kib = static_cast<long>(
        (stack.depth_arrays.size() + stack.prop_arrays.size()) * d.nil * d.nxl * 8 / 1024);
    for (const char* which : {"fill", "mask"})
    {
        const std::string cmd = "/proc/self/exe";
        char exe[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0)
        {
            break;
        }
        const std::string run = std::string(exe) + " --memory " + which + " " +
                                std::to_string(d.nil) + " " + std::to_string(d.nxl) + " " +
                                std::to_string(d.ndp);
        FILE* pipe = popen(run.c_str(), "r");
        long before = 0;
        long peak = 0;
        long long result = 0;
        if (pipe != nullptr && std::fscanf(pipe, "%ld %ld %lld", &before, &peak, &result) == 3)
        {
            const double used = static_cast<double>(peak - before);
            const double budget = 1.1 * static_cast<double>(result + surfaces_kib);
            std::printf("%s pool path memory: %.0f MiB above start, budget %.0f MiB  %s\n", which,
                        used / 1024, budget / 1024, used <= budget ? "MET" : "NOT MET");
        }
        if (pipe != nullptr)
        {
            pclose(pipe);
        }
    }
    return same ? 0 : 1;
}
