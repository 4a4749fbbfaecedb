// What this machine allows, measured next to the kernels so that a missed scaling goal can be
// read against it:
// - arithmetic alone (sixteen independent multiply-add chains per task, no memory), every
//   core against one thread: the most any kernel can scale here;
// - a parallel loop of 16 x 100 us right after 50 ms on one thread (the other threads asleep,
//   as after a serial triangulation) against the same loop run back to back: what waking the
//   threads costs;
// - writing 256 MiB into fresh memory against into memory already present, on one thread and
//   on every core: the fresh pages are zeroed by the system first, which bounds any result
//   that must be a new array.
// Each prints one "@ceiling|what|figure" line for scripts/bench.sh --report.
#include "bench_support.h"
#include "tavik/core/ndarray.h"

#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstring>

namespace
{

using namespace tavik;
using namespace tavik::bench;

void spin(double seconds)
{
    const auto t0 = Clock::now();
    while (seconds_since(t0) < seconds)
    {
    }
}

// `Chains` independent multiply-add chains: one waits on each result in turn, sixteen keep
// the floating-point units full.
template <int Chains>
double chains(long iterations, int seed)
{
    double x[Chains];
    for (int j = 0; j < Chains; ++j)
    {
        x[j] = 1.0 + j * 1e-3 + seed * 1e-9;
    }
    for (long i = 0; i < iterations; ++i)
    {
        for (double& v : x)
        {
            v = v * 0.999999 + 1e-7;
        }
    }
    double s = 0;
    for (const double v : x)
    {
        s += v;
    }
    return s;
}

double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void ceiling(const std::string& what, const std::string& figure)
{
    std::printf("%s: %s\n@ceiling|%s|%s\n", what.c_str(), figure.c_str(), what.c_str(),
                figure.c_str());
}

std::string times(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", x);
    return text;
}

template <int Chains>
void arithmetic(long iterations, const std::string& what)
{
    const int cores = tbb::info::default_concurrency();
    constexpr int k_tasks = 256;
    std::vector<double> sink(k_tasks);
    const auto run = [&](int threads)
    {
        std::vector<double> t;
        tbb::task_arena arena(threads);
        for (int r = 0; r < k_min_rounds; ++r)
        {
            const auto t0 = Clock::now();
            arena.execute(
                [&]
                {
                    tbb::parallel_for(0, k_tasks,
                                      [&](int k)
                                      {
                                          sink[k] = chains<Chains>(iterations, k);
                                      });
                });
            t.push_back(seconds_since(t0));
        }
        return median_of(t);
    };
    const double one = run(1);
    const double all = run(cores);
    std::printf("one thread %.4f s, %d threads %.4f s\n", one, cores, all);
    ceiling("arithmetic alone (" + what + "), " + std::to_string(cores) + " threads against one",
            times(one / all));
}

void waking()
{
    const auto loop = [&]
    {
        const auto t0 = Clock::now();
        tbb::parallel_for(
            0, 16,
            [](int)
            {
                spin(100e-6);
            },
            tbb::simple_partitioner());
        return seconds_since(t0);
    };
    std::vector<double> warm, cold;
    for (int r = 0; r < 4 * k_min_rounds; ++r)
    {
        warm.push_back(loop());
        spin(50e-3);
        cold.push_back(loop());
    }
    char text[96];
    std::snprintf(text, sizeof text, "%.2f ms more than back to back (%.2f ms against %.2f ms)",
                  (median_of(cold) - median_of(warm)) * 1e3, median_of(cold) * 1e3,
                  median_of(warm) * 1e3);
    ceiling("parallel loop of 16 x 100 us after 50 ms on one thread", text);
}

void fresh_pages()
{
    constexpr std::int64_t k_bytes = 256LL * 1024 * 1024;
    const NdArray source = NdArray::zeros(DType::float32, {k_bytes / 4});
    NdArray existing = NdArray::zeros(DType::float32, {k_bytes / 4});
    const auto copy = [&](std::byte* to)
    {
        tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, k_bytes, 1 << 21),
                          [&](const tbb::blocked_range<std::int64_t>& r)
                          {
                              std::memcpy(to + r.begin(), source.data() + r.begin(),
                                          static_cast<std::size_t>(r.size()));
                          });
    };
    for (const int threads : {1, tbb::info::default_concurrency()})
    {
        tbb::task_arena arena(threads);
        Series fresh{"into fresh memory", {}};
        Series present{"into memory already present", {}};
        interleave(
            k_min_rounds, fresh,
            [&]
            {
                return arena.execute(
                    [&]
                    {
                        const auto t0 = Clock::now();
                        NdArray to =
                            NdArray::uninitialized_for_parallel_fill(DType::float32, {k_bytes / 4});
                        copy(to.data());
                        return seconds_since(t0);
                    });
            },
            present,
            [&]
            {
                return arena.execute(
                    [&]
                    {
                        const auto t0 = Clock::now();
                        copy(existing.data());
                        return seconds_since(t0);
                    });
            });
        ceiling("copy of 256 MiB into fresh memory against into memory present, " +
                    std::to_string(threads) + (threads == 1 ? " thread" : " threads"),
                times(median_of(present.seconds) / median_of(fresh.seconds)));
    }
}

} // namespace

int main()
{
    arithmetic<1>(2000000, "one chain of multiply-adds per task, each waiting on the last");
    arithmetic<16>(200000, "sixteen chains per task, the floating-point units full");
    waking();
    fresh_pages();
    return 0;
}
