// Loading a 1 GiB cube file pair and adding a property to a cube, on every core:
//   - load_cube (the cube read, its colour scale, percentile clips, sections, colour map) against
//     its own read_seis of the same file: goal load_cube <= 1.3x read_seis;
//   - the colour scale of a new float32 property (add_property on a cube, the array shared, not
//     copied) against a plain parallel read of the same bytes (a sum of them, 16 threads): goal
//     >= 0.8x that read, i.e. the scale runs at the machine's memory read rate.
// Rounds alternate between the sides, all in this process with the file in the page cache;
// every side runs in the default task arena (every core).
// Usage: bench_cube_load [folder] [MiB]; the folder defaults to the program's own.
#include "bench_support.h"
#include "tavik/gocube/cube.h"
#include "tavik/utils/volbin.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_reduce.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{

using namespace tavik;
using namespace tavik::bench;

DictParm parm_for(std::int64_t np, std::int64_t nt, std::int64_t ns)
{
    DictParm p;
    p.NTRACE = nt;
    p.NPANEL = np;
    p.NSAMPLE = ns;
    p.TRACE_START = 100.0;
    p.PANEL_START = 200.0;
    p.SAMPLE_START = 0.0;
    p.TRACE_INC = 25.0;
    p.PANEL_INC = 12.5;
    p.SAMPLE_INC = 4.0;
    p.DATA_PRECISION = 4;
    p.DATA_VEL_TYPE = "AVGVEL";
    p.DEPTH_OUTPUT = "POSITIVE";
    p.TRACE_UNIT = "METERS";
    p.PANEL_UNIT = "METERS";
    p.SAMPLE_UNIT = "MSECS";
    p.DATA_UNIT = "METERSPERSEC";
    p.TRDX = 25.0;
    p.TRDY = 0.0;
    p.PNDX = 0.0;
    p.PNDY = 12.5;
    return p;
}

// Velocities from 1500 to 4500 with a few not-a-number samples (dead traces' padding), as a
// velocity cube of the field holds them.
NdArray make_cube(std::int64_t np, std::int64_t nt, std::int64_t ns)
{
    NdArray cube = NdArray::uninitialized(DType::float32, {np, nt, ns});
    auto v = cube.values<float>();
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        const std::uint64_t h = i * 0x9E3779B97F4A7C15ULL;
        v[i] = h % 100003 == 0 ? std::nanf("")
                               : 1500.0F + 3000.0F * static_cast<float>(i % 1024) / 1024.0F +
                                     static_cast<float>(h >> 54);
    }
    return cube;
}

// The bytes of `a` read once by every core (a sum, so that nothing is left out).
std::uint64_t parallel_read(const NdArray& a)
{
    const auto* p = reinterpret_cast<const std::uint64_t*>(a.data());
    return tbb::parallel_reduce(
        tbb::blocked_range<std::int64_t>(0, a.nbytes() / 8, 1 << 15), std::uint64_t{0},
        [p](const tbb::blocked_range<std::int64_t>& r, std::uint64_t sum)
        {
            for (std::int64_t i = r.begin(); i != r.end(); ++i)
            {
                sum += p[i];
            }
            return sum;
        },
        std::plus<>());
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = bench_folder(argc, argv);
    const std::int64_t mib = argc > 2 ? std::stoll(argv[2]) : 1024;
    const std::int64_t np = mib;
    const std::int64_t nt = 256;
    const std::int64_t ns = 1024;
    const std::string parm = (folder / "bench_cube_load.parm").string();
    const std::string seis = (folder / "bench_cube_load.seis").string();
    const std::string threads = std::to_string(tbb::info::default_concurrency()) + " threads";
    std::printf("cube: %lld x %lld x %lld float32 = %lld MiB, %s\n", static_cast<long long>(np),
                static_cast<long long>(nt), static_cast<long long>(ns), static_cast<long long>(mib),
                threads.c_str());
    NdArray values = make_cube(np, nt, ns);
    // The readers print their progress lines: kept out of the report.
    std::fflush(stdout);
    const int saved_stdout = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    utils::volbin::write_parm(parm, parm_for(np, nt, ns));
    utils::volbin::write_seis(seis, values);

    Series read{"read_seis, " + threads, {}};
    Series load{"load_cube, " + threads, {}};
    Series scale{"colour scale, " + threads, {}};
    Series sweep{"parallel read of the bytes, " + threads, {}};
    bool same = true;
    std::uint64_t sink = 0;
    gocube::cube::Cube cube("bench");
    cube.add_property("p", values);
    const std::array<double, 2> want = cube.prop.at("p").colorClip;
    interleave(k_swing_rounds, {{&read,
                                 [&]
                                 {
                                     const auto t0 = Clock::now();
                                     const NdArray a = utils::volbin::read_seis(seis, np, nt, ns);
                                     return seconds_since(t0);
                                 }},
                                {&load,
                                 [&]
                                 {
                                     const auto t0 = Clock::now();
                                     const auto c = utils::volbin::load_cube(parm, nullptr);
                                     const double s = seconds_since(t0);
                                     same = same && c->array3d().size() == values.size();
                                     return s;
                                 }},
                                {&scale,
                                 [&]
                                 {
                                     const auto t0 = Clock::now();
                                     cube.add_property("p", values);
                                     const double s = seconds_since(t0);
                                     same = same && cube.prop.at("p").colorClip == want;
                                     return s;
                                 }},
                                {&sweep, [&]
                                 {
                                     const auto t0 = Clock::now();
                                     sink += parallel_read(values);
                                     return seconds_since(t0);
                                 }}});
    std::fflush(stdout);
    ::dup2(saved_stdout, STDOUT_FILENO);
    ::close(saved_stdout);
    ::close(null);
    std::filesystem::remove(parm);
    std::filesystem::remove(seis);
    bool met = cost_verdict("load_cube " + std::to_string(mib) + " MiB against its read_seis", load,
                            read, 1.3, "both on every core, in one process, file cached");
    met &= verdict("colour scale of a " + std::to_string(mib) +
                       " MiB float32 property against the memory read rate",
                   scale, sweep, 0.8, "both on every core; the same bytes");
    std::printf("colour clip [%g, %g] the same every round: %s (sum %llu)\n", want[0], want[1],
                same ? "yes" : "NO", static_cast<unsigned long long>(sink % 2));
    return met && same ? 0 : 1;
}
