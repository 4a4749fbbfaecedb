// Gridding of scattered vertexes onto a regular grid (the work of trigrid per property), against
// scipy's griddata on the same data, with its goals:
// - linear >= 12x and cubic >= 10x scipy at 100 k vertexes onto 500 x 500 nodes, ours on every
//   core and scipy on its one thread, each timed around the call alone (our triangulation
//   included, as griddata makes its own); results equal to scipy's within 1e-9 (linear) and
//   1e-5 (cubic);
// - nearest >= 5x scipy at 1 M vertexes;
// - the stages after the triangulation on every core against one thread: shown for
//   information, without a goal (what a user feels is the time against scipy);
// - the triangulation, timed alone, against CGAL's own insertion of the point range (what it
//   was before): no slower.
// Rounds alternate between the two sides of each comparison; scipy runs in one Python process
// kept between rounds. Usage: bench_gridding [vertexes] [nodes per axis] [vertexes for nearest].
#include "bench_support.h"
#include "tavik/utils/griddata.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace tavik;
using namespace tavik::bench;
using tavik::utils::griddata::Method;
using tavik::utils::griddata::ScatteredGrid;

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

// A jittered lattice over [0, 1000]²: scattered, yet with no four points on one circle, so that
// the Delaunay triangulation is unique and both sides grid over the same triangles.
struct Data
{
    std::int64_t n = 0;
    std::vector<double> xy, v, xi, yi;
    NdArray points, values;
    std::filesystem::path dir;

    Data(std::int64_t count, std::int64_t nodes)
        : n(count)
    {
        const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
        const double spacing = 1000.0 / static_cast<double>(side - 1);
        std::mt19937_64 rng(20261217);
        std::uniform_real_distribution<double> jitter(-0.4 * spacing, 0.4 * spacing);
        for (std::int64_t k = 0; k < n; ++k)
        {
            const double x = static_cast<double>(k % side) * spacing + jitter(rng);
            const double y = static_cast<double>(k / side) * spacing + jitter(rng);
            xy.insert(xy.end(), {x, y});
            v.push_back(surface(x, y));
        }
        xi.resize(static_cast<std::size_t>(nodes));
        yi.resize(static_cast<std::size_t>(nodes));
        for (std::int64_t k = 0; k < nodes; ++k)
        {
            xi[k] = 5 + 990.0 * static_cast<double>(k) / static_cast<double>(nodes - 1);
            yi[k] = 3 + 980.0 * static_cast<double>(k) / static_cast<double>(nodes - 1);
        }
        points = NdArray::from_values(xy, {n, 2});
        values = NdArray::from_values(v);
        char templ[] = "/tmp/bench-gridding-XXXXXX";
        if (::mkdtemp(templ) != nullptr)
        {
            dir = templ;
            write_raw(dir / "points.f64", xy);
            write_raw(dir / "values.f64", v);
            write_raw(dir / "xi.f64", xi);
            write_raw(dir / "yi.f64", yi);
        }
    }
    ~Data()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    std::unique_ptr<PythonReference> scipy() const
    {
        return std::make_unique<PythonReference>(std::vector<std::string>{
            TAVIK_BENCH_DIR "/gridding_reference.py", dir.string(), std::to_string(n),
            std::to_string(xi.size()), std::to_string(yi.size())});
    }
};

const char* name_of(Method m)
{
    return m == Method::nearest ? "nearest" : m == Method::linear ? "linear" : "cubic";
}

// Ours against scipy for one method; then compares the last results.
bool against_scipy(const Data& d, Method method, double goal, double tolerance)
{
    const auto scipy = d.scipy();
    Series ours{"ours, " + std::to_string(tbb::info::default_concurrency()) + " threads", {}};
    Series ref{"scipy griddata, 1 thread", {}};
    NdArray grid;
    interleave(
        k_swing_rounds, ours,
        [&]
        {
            const auto t0 = Clock::now();
            ScatteredGrid g(d.points);
            grid = g.interpolate(d.values, d.xi, d.yi, method);
            return seconds_since(t0);
        },
        ref,
        [&]
        {
            return scipy->run(name_of(method));
        });
    const std::string kernel = std::string("gridding ") + name_of(method) + ", " +
                               std::to_string(d.n / 1000) + " k vertexes onto " +
                               std::to_string(d.xi.size()) + "x" + std::to_string(d.yi.size());
    bool met = verdict(kernel, ours, ref, goal, "ours on every core, scipy on one");
    if (scipy->run(std::string("save ") + name_of(method)) < 0)
    {
        return false;
    }
    const std::vector<double> expected = read_raw(
        d.dir / ("scipy_" + std::string(name_of(method)) + ".f64"), d.xi.size() * d.yi.size());
    const auto got = grid.values<double>();
    double worst = 0;
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        worst = std::max(worst, std::fabs(got[k] - expected[k]));
    }
    const bool agree = !expected.empty() && worst <= tolerance;
    std::printf("  agreement with scipy: max |diff| %.3g (tolerance %g): %s\n", worst, tolerance,
                agree ? "ok" : "MISMATCH");
    return met && agree;
}

// The stages after the triangulation, on every core against one thread, for information.
void scaling(const Data& d, Method method)
{
    const auto after_triangulation = [&]
    {
        ScatteredGrid g(d.points);
        g.triangulation();
        const auto t0 = Clock::now();
        const NdArray grid = g.interpolate(d.values, d.xi, d.yi, method);
        return seconds_since(t0);
    };
    tbb::task_arena one(1);
    Series all{"every core (" + std::to_string(tbb::info::default_concurrency()) + " threads)", {}};
    Series single{"one thread", {}};
    interleave(k_swing_rounds, all, after_triangulation, single,
               [&]
               {
                   return one.execute(after_triangulation);
               });
    info_row(std::string("gridding ") + name_of(method) + ", stages after the triangulation", all,
             single, "the same code on one thread");
}

// The triangulation as CGAL inserts a range of points with their indexes: the way it was made
// before it sorted on every core.
double cgal_range_insertion(const Data& d)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<std::int64_t, Kernel>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb>;
    using Triangulation = CGAL::Delaunay_triangulation_2<Kernel, Tds>;
    const auto t0 = Clock::now();
    std::vector<std::pair<Kernel::Point_2, std::int64_t>> all;
    all.reserve(static_cast<std::size_t>(d.n));
    for (std::int64_t i = 0; i < d.n; ++i)
    {
        all.emplace_back(Kernel::Point_2(d.xy[2 * i], d.xy[2 * i + 1]), i);
    }
    Triangulation tri;
    tri.insert(all.begin(), all.end());
    return seconds_since(t0);
}

bool triangulation(const Data& d)
{
    Series ours{"Delaunay2d (triangle tables included)", {}};
    Series cgal{"CGAL range insertion alone", {}};
    interleave(
        k_swing_rounds, ours,
        [&]
        {
            const auto t0 = Clock::now();
            const utils::delaunay2d::Delaunay2d tri(d.points);
            return seconds_since(t0);
        },
        cgal,
        [&]
        {
            return cgal_range_insertion(d);
        });
    return verdict("triangulation, " + std::to_string(d.n / 1000) + " k vertexes", ours, cgal, 1.0,
                   "as fast as the library allows: CGAL's own insertion is the reference");
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t n = argc > 1 ? std::stoll(argv[1]) : 100000;
    const std::int64_t nodes = argc > 2 ? std::stoll(argv[2]) : 500;
    const std::int64_t n_nearest = argc > 3 ? std::stoll(argv[3]) : 1000000;
    std::printf("gridding onto %lld x %lld nodes, %d threads, %d rounds a side\n",
                static_cast<long long>(nodes), static_cast<long long>(nodes),
                tbb::info::default_concurrency(), k_swing_rounds);
    bool all_met = true;
    {
        const Data d(n, nodes);
        all_met &= triangulation(d);
        all_met &= against_scipy(d, Method::linear, 12.0, 1e-9);
        all_met &= against_scipy(d, Method::cubic, 10.0, 1e-5);
        scaling(d, Method::linear);
        scaling(d, Method::cubic);
    }
    {
        const Data d(n_nearest, nodes);
        all_met &= against_scipy(d, Method::nearest, 5.0, 0.0);
    }
    return all_met ? 0 : 1;
}
