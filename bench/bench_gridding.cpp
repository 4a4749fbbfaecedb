// Gridding of scattered vertexes onto a regular grid (the work of trigrid per property), side
// by side with scipy's griddata on the same data in one run: 100 k jittered vertexes onto a
// 500 x 500 grid by nearest, linear and cubic. Goals: >= 5x scipy for each method; results
// equal to scipy's within 1e-9 (linear) and 1e-5 (cubic).
//
// Each of our runs makes its own triangulation, as griddata does. Usage:
// bench_gridding [vertexes] [nodes per axis] [rounds].
#include "tavik/utils/griddata.h"

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using tavik::DType;
using tavik::NdArray;
using tavik::utils::griddata::Method;
using tavik::utils::griddata::ScatteredGrid;
using Clock = std::chrono::steady_clock;

template <class T>
void write_raw(const std::filesystem::path& path, const std::vector<T>& v)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v.data()),
              static_cast<std::streamsize>(v.size() * sizeof(T)));
}

std::vector<double> read_raw(const std::filesystem::path& path, std::size_t n)
{
    std::vector<double> v(n);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(double)));
    if (!in)
    {
        v.clear();
    }
    return v;
}

double surface(double x, double y)
{
    return 100 * std::sin(x / 50) * std::cos(y / 70) + 0.05 * x - 0.02 * y;
}

struct Ours
{
    double seconds = 0;
    NdArray grid;
};

Ours run_ours(const NdArray& points, const NdArray& values, const std::vector<double>& xi,
              const std::vector<double>& yi, Method method, int rounds)
{
    Ours best{1e300, {}};
    for (int r = 0; r < rounds; ++r)
    {
        const auto t0 = Clock::now();
        ScatteredGrid grid(points);
        NdArray out = grid.interpolate(values, xi, yi, method);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s < best.seconds)
        {
            best = {s, out};
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t n = argc > 1 ? std::stoll(argv[1]) : 100000;
    const std::int64_t nodes = argc > 2 ? std::stoll(argv[2]) : 500;
    const int rounds = argc > 3 ? std::stoi(argv[3]) : 3;

    // Jittered lattice over [0, 1000]²: scattered, yet with no four points on one circle, so
    // that the Delaunay triangulation is unique and both sides grid over the same triangles.
    const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    const double spacing = 1000.0 / static_cast<double>(side - 1);
    std::mt19937_64 rng(20261217);
    std::uniform_real_distribution<double> jitter(-0.4 * spacing, 0.4 * spacing);
    std::vector<double> xy, v;
    for (std::int64_t k = 0; k < n; ++k)
    {
        const double x = static_cast<double>(k % side) * spacing + jitter(rng);
        const double y = static_cast<double>(k / side) * spacing + jitter(rng);
        xy.insert(xy.end(), {x, y});
        v.push_back(surface(x, y));
    }
    std::vector<double> xi(static_cast<std::size_t>(nodes)), yi(static_cast<std::size_t>(nodes));
    for (std::int64_t k = 0; k < nodes; ++k)
    {
        xi[k] = 5 + 990.0 * static_cast<double>(k) / static_cast<double>(nodes - 1);
        yi[k] = 3 + 980.0 * static_cast<double>(k) / static_cast<double>(nodes - 1);
    }
    const NdArray points = NdArray::from_values(xy, {n, 2});
    const NdArray values = NdArray::from_values(v);

    char templ[] = "/tmp/bench-gridding-XXXXXX";
    if (::mkdtemp(templ) == nullptr)
    {
        return 2;
    }
    const std::filesystem::path dir = templ;
    write_raw(dir / "points.f64", xy);
    write_raw(dir / "values.f64", v);
    write_raw(dir / "xi.f64", xi);
    write_raw(dir / "yi.f64", yi);

    std::printf("gridding %lld vertexes onto %lld x %lld nodes, best of %d rounds, %d threads\n",
                static_cast<long long>(n), static_cast<long long>(nodes),
                static_cast<long long>(nodes), rounds, tbb::info::default_concurrency());
    const std::string command = "/usr/bin/python3 " TAVIK_BENCH_DIR "/gridding_reference.py " +
                                dir.string() + " " + std::to_string(n) + " " +
                                std::to_string(nodes) + " " + std::to_string(nodes) + " " +
                                std::to_string(rounds);
    std::map<std::string, double> scipy_seconds;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char name[32];
        double s = 0;
        while (std::fscanf(pipe, "%31s %lf", name, &s) == 2)
        {
            scipy_seconds[name] = s;
        }
        ::pclose(pipe);
    }
    if (scipy_seconds.size() != 3)
    {
        std::fprintf(stderr, "scipy reference failed (python3-scipy installed?)\n");
        std::filesystem::remove_all(dir);
        return 2;
    }

    struct Goal
    {
        const char* name;
        Method method;
        double tolerance;
    };
    const Goal goals[] = {{"nearest", Method::nearest, 0.0},
                          {"linear", Method::linear, 1e-9},
                          {"cubic", Method::cubic, 1e-5}};
    bool all_met = true;
    std::printf("%-8s %10s %10s %10s %8s %12s %10s %s\n", "method", "scipy s", "ours s",
                "ours 1t s", "ratio", "max |diff|", "mismatch", "goal");
    for (const Goal& g : goals)
    {
        const Ours ours = run_ours(points, values, xi, yi, g.method, rounds);
        Ours single;
        {
            tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
            single = run_ours(points, values, xi, yi, g.method, 1);
        }
        const std::vector<double> ref = read_raw(dir / ("scipy_" + std::string(g.name) + ".f64"),
                                                 static_cast<std::size_t>(nodes * nodes));
        const auto got = ours.grid.values<double>();
        double max_diff = 0;
        std::int64_t mismatched = 0;
        for (std::size_t k = 0; k < ref.size(); ++k)
        {
            const double d = std::fabs(got[k] - ref[k]);
            max_diff = std::max(max_diff, d);
            mismatched += d > g.tolerance ? 1 : 0;
        }
        const double ratio = scipy_seconds[g.name] / ours.seconds;
        const bool met = !ref.empty() && ratio >= 5.0 && mismatched == 0;
        all_met = all_met && met;
        std::printf("%-8s %10.4f %10.4f %10.4f %7.1fx %12.3g %10lld %s\n", g.name,
                    scipy_seconds[g.name], ours.seconds, single.seconds, ratio, max_diff,
                    static_cast<long long>(mismatched), met ? "met" : "MISSED");
    }
    std::filesystem::remove_all(dir);
    return all_met ? 0 : 1;
}
