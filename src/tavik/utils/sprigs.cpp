#include "tavik/utils/sprigs.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/utils/sprigs_p.h"
#include "tavik/utils/worker_thread.h"

#include <QObject>
#include <QProgressBar>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace tavik::utils::sprigs
{

std::vector<std::string> split_names_text(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find(',', start);
        std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
        const auto first = piece.find_first_not_of(" \t\r\n\f\v");
        const auto last = piece.find_last_not_of(" \t\r\n\f\v");
        names.push_back(first == std::string::npos ? std::string()
                                                   : piece.substr(first, last - first + 1));
        if (end == std::string::npos)
        {
            return names;
        }
        start = end + 1;
    }
}

std::vector<double> depth_axis(double first, double last, std::int64_t amount)
{
    if (amount < 1)
    {
        throw ValueError("cannot build a depth axis of " + std::to_string(amount) + " samples");
    }
    std::vector<double> axis(static_cast<std::size_t>(amount));
    if (amount == 1)
    {
        axis[0] = first;
        return axis;
    }
    const double step = (last - first) / static_cast<double>(amount - 1);
    for (std::int64_t k = 0; k < amount; ++k)
    {
        axis[static_cast<std::size_t>(k)] = first + static_cast<double>(k) * step;
    }
    // Both ends exactly as given, whatever the rounding of the steps in between.
    axis.back() = last;
    return axis;
}

std::int64_t checked_count(double value, const char* what)
{
    const std::int64_t count = trunc_to_int64(value);
    if (static_cast<double>(count) != value || count < 1)
    {
        throw ValueError(std::string("invalid count ") + what + " = " + std::to_string(value) +
                         ": a whole number of at least 1 is needed");
    }
    return count;
}

void check_threads(std::int64_t nthread)
{
    if (nthread < 1)
    {
        throw ValueError("Invalid number of threads.");
    }
}

namespace detail
{

int clamp_to_int(std::int64_t value) noexcept
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

void run_serial(std::int64_t NIL, const Progress& progress,
                const std::function<void(std::int64_t)>& job)
{
    if (progress.set_range)
    {
        progress.set_range(0, clamp_to_int(NIL));
    }
    for (std::int64_t i = 0; i < NIL; ++i)
    {
        if (progress.set_value)
        {
            progress.set_value(clamp_to_int(i + 1));
        }
        job(i);
    }
}

namespace
{

// Runs `job(i)` for i = 0 … NIL − 1 on the threads of a task arena of `pool_threads` threads.
// The inlines are handed out in order from one counter, so the inlines done form a prefix that
// grows steadily; `prefix_done(count)` is called on the calling thread with the length of that
// prefix whenever the calling thread has finished an inline, and once at the end. An inline's
// error stops the hand-out of further inlines; the inlines handed out before it are finished, and
// the error of the first failing inline is raised after the run.
void run_in_order(std::int64_t NIL, std::int64_t pool_threads,
                  const std::function<void(std::int64_t)>& job,
                  const std::function<void(std::int64_t)>& prefix_done)
{
    check_threads(pool_threads);
    // More threads than inlines would find nothing to do.
    const int threads = clamp_to_int(std::min(pool_threads, std::max<std::int64_t>(NIL, 1)));
    tbb::task_arena arena(threads);
    std::vector<std::atomic<bool>> done(static_cast<std::size_t>(NIL));
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> stop{NIL};
    std::mutex error_mutex;
    std::int64_t error_at = NIL;
    std::exception_ptr error;
    const auto fail = [&](std::int64_t at)
    {
        const std::lock_guard lock(error_mutex);
        if (at < error_at)
        {
            error_at = at;
            error = std::current_exception();
        }
        std::int64_t limit = stop.load();
        while (at < limit && !stop.compare_exchange_weak(limit, at))
        {
        }
    };
    std::int64_t prefix = 0;
    const auto report = [&]
    {
        while (prefix < NIL && done[static_cast<std::size_t>(prefix)].load())
        {
            ++prefix;
        }
        prefix_done(prefix);
    };
    const std::thread::id caller = std::this_thread::get_id();
    const auto take_inlines = [&]
    {
        for (std::int64_t i = next.fetch_add(1); i < stop.load(); i = next.fetch_add(1))
        {
            try
            {
                job(i);
                done[static_cast<std::size_t>(i)].store(true);
            }
            catch (...)
            {
                fail(i);
            }
            if (std::this_thread::get_id() == caller)
            {
                try
                {
                    report();
                }
                catch (...)
                {
                    // A failing report stops everything and is what the run raises.
                    fail(-1);
                }
            }
        }
    };
    arena.execute(
        [&]
        {
            tbb::parallel_for(
                tbb::blocked_range<int>(0, threads, 1),
                [&](const tbb::blocked_range<int>& r)
                {
                    for (int t = r.begin(); t != r.end(); ++t)
                    {
                        take_inlines();
                    }
                },
                tbb::simple_partitioner());
        });
    if (error)
    {
        if (error_at >= 0)
        {
            report();
        }
        std::rethrow_exception(error);
    }
    report();
}

} // namespace

void run_batches(std::int64_t NIL, std::int64_t nthread, std::int64_t pool_threads,
                 const Progress& progress, const std::function<void(std::int64_t)>& job)
{
    check_threads(nthread);
    if (progress.set_range)
    {
        progress.set_range(0, clamp_to_int(NIL));
    }
    // The bar moves once per batch of `nthread` inlines, to the inlines done, once every inline
    // of the batch is done: the batches' values in order, whichever thread finished which inline.
    std::int64_t reported = 0;
    const auto prefix_done = [&](std::int64_t count)
    {
        while (reported < NIL)
        {
            const std::int64_t batch_end = NIL - reported > nthread ? reported + nthread : NIL;
            if (batch_end > count)
            {
                return;
            }
            reported = batch_end;
            if (progress.set_value)
            {
                progress.set_value(clamp_to_int(reported));
            }
        }
    };
    run_in_order(NIL, pool_threads > 0 ? pool_threads : nthread, job, prefix_done);
}

void run_pool(std::int64_t NIL, std::int64_t pool_threads,
              const std::function<void(std::int64_t)>& job)
{
    run_in_order(NIL, pool_threads, job, [](std::int64_t) {});
}

void make_present(std::byte* data, std::int64_t bytes, std::int64_t pool_threads)
{
    // Huge pages are 2 MiB: a chunk is touched by one thread, so that no two threads fault on the
    // same page (the kernel would clear it twice and keep one).
    constexpr std::uintptr_t chunk = std::uintptr_t{1} << 21;
    constexpr std::int64_t page = 4096;
    if (bytes <= 0)
    {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = begin / chunk;
    const std::uintptr_t last = (begin + static_cast<std::uintptr_t>(bytes) - 1) / chunk;
    volatile std::byte* const base = data;
    const auto chunks = static_cast<std::int64_t>(last - first + 1);
    tbb::task_arena arena(clamp_to_int(std::clamp<std::int64_t>(pool_threads, 1, chunks)));
    arena.execute(
        [&]
        {
            tbb::parallel_for(
                tbb::blocked_range<std::uintptr_t>(first, last + 1, 1),
                [&](const tbb::blocked_range<std::uintptr_t>& r)
                {
                    for (std::uintptr_t c = r.begin(); c != r.end(); ++c)
                    {
                        const auto lo =
                            static_cast<std::int64_t>(std::max(begin, c * chunk) - begin);
                        const auto hi =
                            std::min(bytes, static_cast<std::int64_t>((c + 1) * chunk - begin));
                        for (std::int64_t o = lo; o < hi; o += page)
                        {
                            base[o] = std::byte{0};
                        }
                    }
                },
                tbb::simple_partitioner());
        });
}

} // namespace detail

Dava::Dava(ObjectTree* treebase)
    : base(treebase)
    , main(treebase == nullptr ? nullptr : treebase->main)
    , context_(std::make_unique<QObject>())
{
    if (treebase == nullptr)
    {
        throw ValueError("cannot make the operations hub: no object tree given");
    }
}

Dava::~Dava()
{
    // No form reaches the hub once its destruction has begun.
    context_.reset();
    for (const auto& thread : workerThreads)
    {
        thread->wait();
    }
}

namespace
{

// A cube that shares the arrays of `cube` (no copy of the samples) but owns its own property map
// and records, so that the GUI thread may add, rename or remove properties of the cube while a
// worker reads this one.
std::shared_ptr<gocube::cube::Cube> detached_cube(const gocube::cube::Cube& cube)
{
    auto copy = std::make_shared<gocube::cube::Cube>(cube.name);
    copy->dict_vidx = cube.dict_vidx;
    copy->dict_vxyz = cube.dict_vxyz;
    copy->dict_parm = cube.dict_parm;
    copy->section_number = cube.section_number;
    copy->prop = cube.prop;
    copy->current_property = cube.current_property;
    copy->survey = cube.survey;
    return copy;
}

} // namespace

ObjectData Dava::registry_snapshot() const
{
    ObjectData snapshot;
    for (const auto& [name, object] : base->object_data)
    {
        const auto* cube = dynamic_cast<const gocube::cube::Cube*>(object.get());
        snapshot.insert({name, cube != nullptr ? detached_cube(*cube) : object});
    }
    return snapshot;
}

void Dava::start_worker(const std::string& what, std::function<void(const ObjectData&)> work)
{
    // The snapshot holds every object the worker may look up, so that a removal from the tree on
    // the GUI thread cannot free one under the running worker.
    auto thread = std::make_unique<worker_thread::WorkerThread>(
        [snapshot = registry_snapshot(), work = std::move(work)]
        {
            work(snapshot);
        },
        what);
    thread->start();
    workerThreads.push_back(std::move(thread));
}

Progress Dava::progress_bar() const
{
    if (main == nullptr)
    {
        return {};
    }
    QProgressBar* bar = main->progress_bar;
    return {[bar](int low, int high)
            {
                bar->setRange(low, high);
            },
            [bar](int value)
            {
                bar->setValue(value);
            }};
}

} // namespace tavik::utils::sprigs
