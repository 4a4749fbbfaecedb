#include "tavik/utils/sprigs.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs/sprigs_p.h"
#include "tavik/utils/worker_thread.h"
#include "tavik/widgets/formkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QThread>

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

void warn_if_replaced(const DataObject& object, const std::string& prop)
{
    if (object.prop.find(prop) != object.prop.end())
    {
        logger::logger.warning("Property '{}' of '{}' is replaced", prop, object.name);
    }
}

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

// How many consecutive inlines a thread takes at a time: enough for their results to span a few
// megabytes, so that a thread clears and writes pages of its own while they are still in its
// cache and two threads rarely fault on neighbouring pages, but no more than leaves each thread
// four such tasks.
std::int64_t inlines_per_task(std::int64_t NIL, std::int64_t threads, std::int64_t line_bytes)
{
    constexpr std::int64_t span = std::int64_t{6} << 20;
    const std::int64_t wanted =
        line_bytes >= span ? 1 : span / std::max<std::int64_t>(line_bytes, 1) + 1;
    const std::int64_t balanced =
        std::max<std::int64_t>(1, NIL / std::max<std::int64_t>(4 * threads, 1));
    return std::min(wanted, balanced);
}

// Runs `job(i)` for i = 0 … NIL − 1 on the threads of a task arena of `pool_threads` threads,
// `block` consecutive inlines per task. The tasks are handed out in order from one counter, so
// the inlines done form a prefix that grows steadily; `prefix_done(count)` is called on the calling
// thread with the length of that prefix whenever the calling thread has finished an inline, and
// once at the end. An inline's error stops the hand-out of further inlines; the inlines handed out
// before it are finished, and the error of the first failing inline is raised after the run.
void run_in_order(std::int64_t NIL, std::int64_t pool_threads, std::int64_t line_bytes,
                  const std::function<void(std::int64_t)>& job,
                  const std::function<void(std::int64_t)>& prefix_done)
{
    check_threads(pool_threads);
    // More threads than inlines would find nothing to do.
    const int threads = clamp_to_int(std::min(pool_threads, std::max<std::int64_t>(NIL, 1)));
    tbb::task_arena arena(threads);
    const std::int64_t block = inlines_per_task(NIL, threads, line_bytes);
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
        for (std::int64_t b = next.fetch_add(block); b < stop.load(); b = next.fetch_add(block))
        {
            for (std::int64_t i = b; i < std::min(b + block, NIL) && i < stop.load(); ++i)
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
                 std::int64_t line_bytes, const Progress& progress,
                 const std::function<void(std::int64_t)>& job)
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
    run_in_order(NIL, pool_threads > 0 ? pool_threads : nthread, line_bytes, job, prefix_done);
}

void run_pool(std::int64_t NIL, std::int64_t pool_threads, std::int64_t line_bytes,
              const std::function<void(std::int64_t)>& job, const Progress& progress)
{
    if (progress.set_range)
    {
        progress.set_range(0, clamp_to_int(NIL));
    }
    std::int64_t reported = 0;
    run_in_order(NIL, pool_threads, line_bytes, job,
                 [&](std::int64_t count)
                 {
                     if (count > reported && progress.set_value)
                     {
                         reported = count;
                         progress.set_value(clamp_to_int(count));
                     }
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
    // No form and no worker's report reaches the hub once its destruction has begun.
    context_.reset();
    alive_.reset();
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
    // The report goes to the GUI thread through the application, which outlives every hub; it
    // reaches the hub only while the hub is alive, which the GUI thread alone decides.
    const std::weak_ptr<int> alive = alive_;
    const auto ended = [this, alive](std::optional<QString> failure)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, failure]
            {
                if (!alive.expired())
                {
                    worker_ended(failure);
                }
            },
            Qt::QueuedConnection);
    };
    // The snapshot holds every object the worker may look up, so that a removal from the tree on
    // the GUI thread cannot free one under the running worker.
    auto thread = std::make_unique<worker_thread::WorkerThread>(
        [snapshot = registry_snapshot(), work = std::move(work), ended]
        {
            try
            {
                work(snapshot);
            }
            catch (...)
            {
                ended(widgets::formkit::user_error_text());
                throw;
            }
            ended(std::nullopt);
        },
        what);
    thread->start();
    workerThreads.push_back(std::move(thread));
    if (main != nullptr && running_workers_ == 0)
    {
        // A worker's own steps are not counted: the bar shows that work is going on.
        main->progress_bar->setRange(0, 0);
    }
    ++running_workers_;
}

void Dava::worker_ended(const std::optional<QString>& failure)
{
    if (--running_workers_ == 0)
    {
        reset_progress_bar();
    }
    if (failure)
    {
        widgets::formkit::show_failure(base, QString(), *failure);
    }
}

namespace
{

// How often a command on the GUI thread lets the window handle its pending events (paints of the
// bar among them): often enough for the bar to move smoothly, rarely enough to cost little. Where
// handling them takes long (a busy viewer), the pause grows so that they take about a tenth of the
// command's time, up to a quarter of a second. The first handling, at the start, is not counted:
// it takes what piled up before the command.
constexpr qint64 k_paint_interval_ms = 40;
constexpr qint64 k_longest_interval_ms = 250;
constexpr qint64 k_work_per_paint = 9;

struct PaintClock
{
    QElapsedTimer since_paint;
    qint64 interval_ms = k_paint_interval_ms;
};

} // namespace

Progress Dava::progress_bar() const
{
    if (main == nullptr)
    {
        return {};
    }
    const QPointer<QProgressBar> bar = main->progress_bar;
    auto clock = std::make_shared<PaintClock>();
    const auto show = [bar, clock](std::function<void()> set, bool paint_now)
    {
        if (bar.isNull())
        {
            return;
        }
        if (QThread::currentThread() != bar->thread())
        {
            QMetaObject::invokeMethod(bar.data(), std::move(set), Qt::QueuedConnection);
            return;
        }
        set();
        if (paint_now || !clock->since_paint.isValid() ||
            clock->since_paint.hasExpired(clock->interval_ms))
        {
            QElapsedTimer handling;
            handling.start();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!paint_now)
            {
                clock->interval_ms = std::clamp(k_work_per_paint * handling.elapsed(),
                                                k_paint_interval_ms, k_longest_interval_ms);
            }
            clock->since_paint.start();
        }
    };
    return {[bar, show](int low, int high)
            {
                show(
                    [bar, low, high]
                    {
                        if (!bar.isNull())
                        {
                            bar->setRange(low, high);
                        }
                    },
                    true);
            },
            [bar, show](int value)
            {
                show(
                    [bar, value]
                    {
                        if (!bar.isNull())
                        {
                            bar->setValue(value);
                        }
                    },
                    false);
            }};
}

void Dava::show_busy() const
{
    if (main == nullptr)
    {
        return;
    }
    main->progress_bar->setRange(0, 0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Dava::reset_progress_bar() const
{
    if (main == nullptr)
    {
        return;
    }
    if (running_workers_ > 0)
    {
        // A worker still runs: the bar goes back to showing that.
        main->progress_bar->setRange(0, 0);
        return;
    }
    if (main->progress_bar->maximum() == main->progress_bar->minimum())
    {
        // Leaving the busy state of a worker: a range is needed for an empty bar.
        main->progress_bar->setRange(0, 100);
    }
    main->progress_bar->reset();
}

} // namespace tavik::utils::sprigs
