// Speed of the hub's point cores against numpy and scipy on the same data, rounds interleaved:
// fault separation (100 k vertexes against 10 k fault vertexes, all cores) and the property
// calculator (three properties, 10 M values, one thread and all cores).
#include "bench_support.h"
#include "tavik/utils/nearfault.h"
#include "tavik/utils/propcalc.h"
#include "tavik/utils/logger.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace tavik;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int k_rounds = 5;

struct Series
{
    std::vector<double> s;
    double min() const
    {
        return *std::min_element(s.begin(), s.end());
    }
    double median() const
    {
        std::vector<double> v = s;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void write_raw(const fs::path& fn, const NdArray& a)
{
    std::ofstream out(fn, std::ios::binary);
    out.write(reinterpret_cast<const char*>(a.data()), a.nbytes());
}

template <class T>
std::vector<T> read_raw(const fs::path& fn)
{
    std::ifstream in(fn, std::ios::binary | std::ios::ate);
    std::vector<T> v(static_cast<std::size_t>(in.tellg()) / sizeof(T));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
    return v;
}

/// Runs the reference script for one round; returns its seconds (NaN on failure).
double reference(const std::string& args)
{
    const std::string cmd = "/usr/bin/python3 " TAVIK_BENCH_DIR "/hub_points_reference.py " + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
    {
        return std::nan("");
    }
    char line[128] = {};
    const bool ok = std::fgets(line, sizeof line, p) != nullptr;
    return pclose(p) == 0 && ok ? std::atof(line) : std::nan("");
}

void verdict(const char* what, const Series& ours, const Series& ref, double goal)
{
    const double ratio = ref.min() / ours.min();
    std::printf("%-44s ours min %.4f s median %.4f s | ref min %.4f s median %.4f s | %.1fx", what,
                ours.min(), ours.median(), ref.min(), ref.median(), ratio);
    if (goal > 0)
    {
        std::printf(" (goal >= %.0fx: %s)", goal, ratio >= goal ? "MET" : "NOT MET");
    }
    std::printf("\n");
}

bool bench_nearfault(const fs::path& dir, int cores)
{
    // A horizon of 100 k vertexes over 10 km × 10 km, cut by 10 fault planes of 1000 vertexes.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(0, 10000);
    std::normal_distribution<double> jitter(0, 20);
    const std::int64_t n = 100000;
    const std::int64_t m = 10000;
    NdArray h = NdArray::uninitialized(DType::float64, {n, 3});
    auto hv = h.values<double>();
    for (std::int64_t i = 0; i < n; ++i)
    {
        hv[3 * i] = u(rng);
        hv[3 * i + 1] = u(rng);
        hv[3 * i + 2] = -(2000 + 0.05 * hv[3 * i] + jitter(rng));
    }
    NdArray f = NdArray::uninitialized(DType::float64, {m, 3});
    auto fv = f.values<double>();
    for (std::int64_t j = 0; j < m; ++j)
    {
        const double x0 = 500 + 1000 * static_cast<double>(j / 1000);
        const double t = u(rng);
        fv[3 * j] = x0 + 0.2 * t + jitter(rng);
        fv[3 * j + 1] = t;
        fv[3 * j + 2] = 1500 + u(rng) * 0.1;
    }
    const double distance = 50;
    write_raw(dir / "h.raw", h);
    write_raw(dir / "f.raw", f);
    const std::string args = (dir / "h.raw").string() + " " + (dir / "f.raw").string() + " 50 ";

    // Ours on every core, ours on one thread (the serial pass the hub runs for one thread) and
    // cKDTree with every worker, rounds interleaved; the numpy brute force once, for the
    // selection and for information.
    namespace tb = tavik::bench;
    tb::Series ours{"ours, " + std::to_string(cores) + " threads", {}};
    tb::Series serial{"ours, 1 thread", {}};
    tb::Series kdtree{"cKDTree query_ball_point, workers=-1", {}};
    tb::Series numpy{"numpy blocked brute force, 1 thread", {}};
    std::vector<std::int64_t> rows;
    bool serial_same = true;
    tb::interleave(k_rounds,
                   {{&ours,
                     [&]
                     {
                         const auto t0 = Clock::now();
                         rows = utils::nearfault::separate_parallel(h, f, distance, cores);
                         return since(t0);
                     }},
                    {&serial,
                     [&]
                     {
                         const auto t0 = Clock::now();
                         const auto s = utils::nearfault::separate_serial(h, f, distance);
                         const double t = since(t0);
                         serial_same = serial_same && s == rows;
                         return t;
                     }},
                    {&kdtree, [&]
                     {
                         return reference("nearfault-kdtree " + args + (dir / "kd.raw").string());
                     }}});
    numpy.seconds.push_back(reference("nearfault-numpy " + args + (dir / "np.raw").string()));
    const auto want = read_raw<std::int64_t>(dir / "np.raw");
    const auto kd = read_raw<std::int64_t>(dir / "kd.raw");
    std::printf("fault separation: %zu of %lld vertexes separated; numpy selection %s, cKDTree "
                "selection %s, one-thread pass %s\n",
                rows.size(), static_cast<long long>(n), want == rows ? "identical" : "DIFFERENT",
                kd == rows ? "identical" : "DIFFERENT", serial_same ? "identical" : "DIFFERENT");
    tb::verdict("fault separation 100 k x 10 k against cKDTree", ours, kdtree, 1.0,
                "ours and cKDTree on every core; the same indexes");
    // How the kernel shares the machine, not what a user waits for: information.
    tb::info_row("fault separation 100 k x 10 k, every core against one thread", ours, serial,
                 "the same code; the one-thread pass is the reference");
    tb::info_row("fault separation 100 k x 10 k against numpy", ours, numpy,
                 "numpy one round, one thread");
    return want == rows && kd == rows && serial_same;
}

void bench_calc(const fs::path& dir, int cores)
{
    const std::int64_t n = 10'000'000;
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(-1, 1);
    PropMap prop;
    for (const char* name : {"A", "B", "C", "D"})
    {
        NdArray a = NdArray::uninitialized(DType::float64, {n});
        for (double& v : a.values<double>())
        {
            v = u(rng);
        }
        prop[name].array1d = a;
    }
    for (const char* name : {"A", "B", "C"})
    {
        write_raw(dir / (std::string(name) + ".raw"), prop.at(name).array("array1d"));
    }
    const std::string args = (dir / "A.raw").string() + " " + (dir / "B.raw").string() + " " +
                             (dir / "C.raw").string() + " " + (dir / "D.raw").string();
    const char* script = "D = A * B + C * 0.5";
    Series one, all, numpy;
    for (int r = 0; r < k_rounds; ++r)
    {
        auto t0 = Clock::now();
        utils::propcalc::run(prop, "array1d", script, 1);
        one.s.push_back(since(t0));
        t0 = Clock::now();
        utils::propcalc::run(prop, "array1d", script, cores);
        all.s.push_back(since(t0));
        numpy.s.push_back(reference("calc " + args));
    }
    const auto want = read_raw<double>(dir / "D.raw");
    const auto got = prop.at("D").array("array1d").values<const double>();
    std::printf("calculator: result %s numpy's\n",
                std::equal(want.begin(), want.end(), got.begin(), got.end()) ? "equals"
                                                                             : "DIFFERS FROM");
    verdict("calculator 10 M, one thread, vs numpy", one, numpy, 1);
    verdict("calculator 10 M, all cores, vs numpy", all, numpy, 0);
}

} // namespace

int main()
{
    utils::logger::logger.set_console(false);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const fs::path dir =
        fs::temp_directory_path() / ("tavik-bench-hub-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("cores: %d, rounds: %d (interleaved with the reference)\n", cores, k_rounds);
    const bool same = bench_nearfault(dir, cores);
    bench_calc(dir, cores);
    fs::remove_all(dir);
    return same ? 0 : 1;
}
