// read_seis and write_seis of a 1 GiB cube against dd on the same file and the same bytes, and
// read_seis against numpy reading the file as big-endian float32.
// Goals: warm read >= 1.0x `dd bs=16M` to /dev/null and >= 8x numpy, peak memory of the read
// <= 1.05x the cube; write >= 0.8x `dd bs=16M conv=fsync` of the same bytes.
//
// Rounds alternate (ours, dd, numpy, ours ...). Ours runs in a forked child each round, so that
// its peak memory is its own, and is timed from outside like dd: from the fork to the reaping of
// the child, its exit (the unmapping of the cube) included; dd is timed from its start to its
// exit; the check of the values read is taken off. Both writes make a new file (the old one is
// removed before the round). numpy runs in one Python process kept between rounds and is timed
// around `np.fromfile(f, '>f4').astype('float32')` alone. All sides use every core they want (dd
// and numpy: one thread). The cold reads (the file's pages dropped from the page cache first) are
// shown for information. Usage: bench_volbin [folder] [MiB]; the folder defaults to the
// program's own.
#include "bench_support.h"
#include "tavik/utils/volbin.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace tavik;
using namespace tavik::bench;

// Deterministic, varied values: every byte position differs, so a missing swap shows.
float value_at(std::uint64_t i)
{
    std::uint64_t x = i * 0x9E3779B97F4A7C15ULL;
    x ^= x >> 29;
    return static_cast<float>(static_cast<std::int64_t>(x % 2000001) - 1000000) * 0.001F;
}

std::uint32_t bits(float f)
{
    std::uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}

std::uint32_t xor_native(std::span<const float> v)
{
    std::uint32_t x = 0;
    for (const float f : v)
    {
        x ^= bits(f);
    }
    return x;
}

void drop_cache(const std::string& fn)
{
    const int fd = ::open(fn.c_str(), O_RDONLY);
    if (fd >= 0)
    {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Reads the file once, so that its pages are in the page cache.
void warm_cache(const std::string& fn)
{
    std::vector<char> buf(16u << 20);
    const int fd = ::open(fn.c_str(), O_RDONLY);
    while (fd >= 0 && ::read(fd, buf.data(), buf.size()) > 0)
    {
    }
    ::close(fd);
}

const char* k_numpy = R"(
import sys, time
import numpy as np
for line in sys.stdin:
    fn = line.split()[1]
    t = time.perf_counter()
    a = np.fromfile(fn, '>f4').astype('float32')
    t = time.perf_counter() - t
    del a
    print(t, flush=True)
)";

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = bench_folder(argc, argv);
    const std::int64_t mib = argc > 2 ? std::stoll(argv[2]) : 1024;
    const std::int64_t ns = 1024;
    const std::int64_t nt = 256;
    const std::int64_t np = mib; // 1 MiB per panel
    const auto n = static_cast<std::size_t>(np * nt * ns);
    const double cube_mib = static_cast<double>(n) * 4 / (1 << 20);
    const std::string ours_fn = (folder / "bench_volbin_ours.seis").string();
    const std::string dd_fn = (folder / "bench_volbin_dd.seis").string();
    const int rounds = k_swing_rounds;
    std::printf("cube: %lld x %lld x %lld float32 = %.0f MiB, files in %s\n",
                static_cast<long long>(np), static_cast<long long>(nt), static_cast<long long>(ns),
                cube_mib, folder.c_str());

    NdArray cube = NdArray::uninitialized(DType::float32, {np, nt, ns});
    {
        auto v = cube.values<float>();
        for (std::size_t i = 0; i < n; ++i)
        {
            v[i] = value_at(i);
        }
    }
    const std::uint32_t expected = xor_native(cube.values<float>());
    bool all_met = true;
    bool checks_agree = true;

    // ---- write: the same bytes, dd copying them from the page cache
    // In a child: a process that forks must not have started TBB's threads itself, or its
    // children would run their parallel work on one thread.
    in_child(
        [&]
        {
            utils::volbin::write_seis(ours_fn, cube);
            return std::pair{0.0, std::uint64_t{0}};
        });
    const std::string dd_source = (folder / "bench_volbin_source.seis").string();
    std::filesystem::copy_file(ours_fn, dd_source,
                               std::filesystem::copy_options::overwrite_existing);
    warm_cache(dd_source);
    Series write_ours{"write_seis (whole child)", {}};
    Series write_dd{"dd bs=16M conv=fsync", {}};
    interleave(
        rounds, write_ours,
        [&]
        {
            std::filesystem::remove(ours_fn);
            return in_child(
                       [&]
                       {
                           const auto t0 = Clock::now();
                           utils::volbin::write_seis(ours_fn, cube);
                           return std::pair{seconds_since(t0), std::uint64_t{0}};
                       })
                .wall;
        },
        write_dd,
        [&]
        {
            std::filesystem::remove(dd_fn);
            return run_program(
                {"/usr/bin/dd", "if=" + dd_source, "of=" + dd_fn, "bs=16M", "conv=fsync"});
        });
    all_met &= verdict("cube write " + std::to_string(mib) + " MiB", write_ours, write_dd, 0.8,
                       "ours 16 threads, dd one; atomic replace kept");
    checks_agree &= std::filesystem::file_size(dd_fn) == n * 4;
    std::filesystem::remove(dd_fn);
    std::filesystem::remove(dd_source);
    cube = NdArray();

    // ---- read
    PythonReference numpy({"-c", k_numpy});
    for (const bool cold : {false, true})
    {
        Series ours{"read_seis (whole child)", {}};
        Series inside{"read_seis call", {}};
        Series dd{"dd bs=16M of=/dev/null", {}};
        Series py{"numpy fromfile('>f4').astype", {}};
        double peak = 0;
        const auto prepare = [&]
        {
            if (cold)
            {
                drop_cache(ours_fn);
            }
            else
            {
                warm_cache(ours_fn);
            }
        };
        for (int r = 0; r < rounds; ++r)
        {
            prepare();
            const ChildResult c = in_child_checked(
                [&]
                {
                    const auto t0 = Clock::now();
                    const NdArray a = utils::volbin::read_seis(ours_fn, np, nt, ns);
                    const double s = seconds_since(t0);
                    const auto t1 = Clock::now();
                    const std::uint32_t x = xor_native(a.values<float>());
                    return std::tuple{s, std::uint64_t{x}, seconds_since(t1)};
                });
            if (c.seconds >= 0)
            {
                ours.seconds.push_back(c.wall);
                inside.seconds.push_back(c.seconds);
                peak = std::max(peak, c.peak_mib);
                checks_agree &= c.check == expected;
            }
            prepare();
            const double d =
                run_program({"/usr/bin/dd", "if=" + ours_fn, "of=/dev/null", "bs=16M"});
            if (d >= 0)
            {
                dd.seconds.push_back(d);
            }
            if (!cold)
            {
                prepare();
                const double p = numpy.run("read " + ours_fn);
                if (p >= 0)
                {
                    py.seconds.push_back(p);
                }
            }
        }
        if (cold)
        {
            std::printf("(for information, no goal) cold read: read_seis median %.3f s, dd "
                        "median %.3f s, ratio %.2fx\n",
                        ours.median(), dd.median(), dd.median() / ours.median());
            continue;
        }
        std::printf("(for information) the read_seis call alone: median %.4f s, min %.4f s\n",
                    inside.median(), inside.min());
        all_met &= verdict("cube read " + std::to_string(mib) + " MiB, warm, vs dd", ours, dd, 1.0,
                           "ours 16 threads, dd one; both whole processes");
        all_met &=
            verdict("cube read " + std::to_string(mib) + " MiB, warm, vs numpy", ours, py, 8.0,
                    "ours 16 threads as a whole child, numpy one thread timed in-process");
        all_met &= memory_verdict("cube read peak memory", peak, cube_mib, "cube", 1.05);
    }
    std::filesystem::remove(ours_fn);
    std::printf("written and read values agree: %s\n", checks_agree ? "yes" : "NO");
    return checks_agree && all_met ? 0 : 1;
}
