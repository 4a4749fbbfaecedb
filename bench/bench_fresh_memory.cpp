// How to make a large array's memory present, chosen by measurement: each candidate way makes
// 1 GiB present (every page backed, so that the array's first writes fault no more), for at
// least ten rounds, the ways taken in turn within each round and their order turned from round
// to round, so that a slow spell of the machine falls on every way alike. Timed: from asking
// for the memory to every page present; giving it back is not timed.
//
// The rule: of the ways whose median is within 1.2 times the best median, the one with the
// lowest worst case. A user waits for the worst case as much as for the median; a way that is
// fast in the median and seconds slow now and then (huge pages, when the system must first
// gather free 2 MiB blocks) makes opening a project slow without warning.
//
// The last way is NdArray's own allocation as built (NdArray::uninitialized), so that the run
// shows whether it is the way chosen. Each way prints one "@ceiling|...|..." line for
// scripts/bench.sh --report.
//
// Usage: bench_fresh_memory [MiB] [rounds]   (default 1024 MiB, 10 rounds)
#include "bench_support.h"
#include "tavik/core/ndarray.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace
{

using namespace tavik;
using namespace tavik::bench;

constexpr std::size_t k_page = 4096;

// Memory to give back after a round: an unmapping, a free, or an array.
using Held = std::shared_ptr<void>;

Held mapped(std::size_t bytes, int extra_flags = 0)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | extra_flags, -1, 0);
    if (p == MAP_FAILED)
    {
        std::fprintf(stderr, "mmap of %zu bytes failed\n", bytes);
        std::exit(1);
    }
    return {p, [bytes](void* q)
            {
                munmap(q, bytes);
            }};
}

void advise(const Held& p, std::size_t bytes, int advice)
{
    if (madvise(p.get(), bytes, advice) != 0)
    {
        std::fprintf(stderr, "madvise(%d) refused\n", advice);
    }
}

// One write in every page: the least that makes a page present by touching it.
void touch(std::byte* p, std::size_t bytes, bool parallel)
{
    const auto run = [p](std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; i += k_page)
        {
            *reinterpret_cast<volatile std::byte*>(p + i) = std::byte{1};
        }
    };
    if (!parallel)
    {
        run(0, bytes);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, bytes / k_page, 512),
                      [&](const tbb::blocked_range<std::size_t>& r)
                      {
                          run(r.begin() * k_page, std::min(bytes, r.end() * k_page));
                      });
}

struct Way
{
    std::string name;
    std::function<Held(std::size_t)> make_present;
    Series series;
};

double worst(const Series& s)
{
    return *std::max_element(s.seconds.begin(), s.seconds.end());
}

std::string figure(const Series& s)
{
    char text[128];
    std::snprintf(text, sizeof text, "median %.3f s, worst %.3f s, best %.3f s (%zu rounds)",
                  s.median(), worst(s), s.min(), s.seconds.size());
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const long long mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    if (mib < 8 || rounds < 1)
    {
        std::fprintf(stderr, "usage: bench_fresh_memory [MiB >= 8] [rounds]\n");
        return 2;
    }
    const auto bytes = static_cast<std::size_t>(mib) * 1024 * 1024;
    const std::string threads = std::to_string(tbb::info::default_concurrency()) + " threads";
    std::vector<Way> ways = {
        {"huge pages, then MADV_POPULATE_WRITE",
         [](std::size_t n)
         {
             Held p = mapped(n);
             advise(p, n, MADV_HUGEPAGE);
             advise(p, n, MADV_POPULATE_WRITE);
             return p;
         },
         {}},
        {"MADV_POPULATE_WRITE, no huge pages",
         [](std::size_t n)
         {
             Held p = mapped(n);
             advise(p, n, MADV_NOHUGEPAGE);
             advise(p, n, MADV_POPULATE_WRITE);
             return p;
         },
         {}},
        {"MAP_POPULATE",
         [](std::size_t n)
         {
             return mapped(n, MAP_POPULATE);
         },
         {}},
        {"first-touch write, one thread",
         [](std::size_t n)
         {
             Held p = mapped(n);
             advise(p, n, MADV_NOHUGEPAGE);
             touch(static_cast<std::byte*>(p.get()), n, false);
             return p;
         },
         {}},
        {"first-touch write, " + threads,
         [](std::size_t n)
         {
             Held p = mapped(n);
             advise(p, n, MADV_NOHUGEPAGE);
             touch(static_cast<std::byte*>(p.get()), n, true);
             return p;
         },
         {}},
        {"huge pages, then first-touch write, " + threads,
         [](std::size_t n)
         {
             Held p = mapped(n);
             advise(p, n, MADV_HUGEPAGE);
             touch(static_cast<std::byte*>(p.get()), n, true);
             return p;
         },
         {}},
        {"malloc, then first-touch write, one thread",
         [](std::size_t n)
         {
             Held p(std::malloc(n), std::free);
             touch(static_cast<std::byte*>(p.get()), n, false);
             return p;
         },
         {}},
        {"calloc, then first-touch write, " + threads,
         [](std::size_t n)
         {
             Held p(std::calloc(n, 1), std::free);
             touch(static_cast<std::byte*>(p.get()), n, true);
             return p;
         },
         {}},
        {"NdArray::uninitialized, as built",
         [](std::size_t n)
         {
             return std::make_shared<NdArray>(NdArray::uninitialized(
                 DType::float32, {static_cast<std::int64_t>(n / sizeof(float))}));
         },
         {}},
    };
    for (int r = 0; r < rounds; ++r)
    {
        for (std::size_t k = 0; k < ways.size(); ++k)
        {
            Way& way = ways[(k + static_cast<std::size_t>(r)) % ways.size()];
            const auto t0 = Clock::now();
            Held p = way.make_present(bytes);
            way.series.seconds.push_back(seconds_since(t0));
        }
    }
    // The ways to choose from: all but the last, NdArray's own, which is shown to compare.
    const std::size_t candidates = ways.size() - 1;
    double best_median = ways.front().series.median();
    for (std::size_t k = 0; k < candidates; ++k)
    {
        best_median = std::min(best_median, ways[k].series.median());
    }
    const Way* chosen = nullptr;
    for (std::size_t k = 0; k < candidates; ++k)
    {
        const Way& w = ways[k];
        if (w.series.median() <= 1.2 * best_median &&
            (chosen == nullptr || worst(w.series) < worst(chosen->series)))
        {
            chosen = &w;
        }
    }
    char load[64] = "?";
    if (std::FILE* f = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fgets(load, sizeof load, f) == nullptr)
        {
            load[0] = 0;
        }
        load[std::strcspn(load, "\n")] = 0;
        std::fclose(f);
    }
    std::printf("making %lld MiB present, %d rounds (load average %s)\n", mib, rounds, load);
    for (const Way& w : ways)
    {
        const std::string what = "making " + std::to_string(mib) + " MiB present: " + w.name;
        const std::string text = figure(w.series) + (&w == chosen ? "; chosen" : "");
        std::printf("%-70s %s\n@ceiling|%s|%s\n", w.name.c_str(), text.c_str(), what.c_str(),
                    text.c_str());
    }
    std::printf("chosen (lowest worst case of the ways within 1.2x the best median %.3f s): %s\n",
                best_median, chosen != nullptr ? chosen->name.c_str() : "none");
    return 0;
}
