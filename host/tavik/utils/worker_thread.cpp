/*
 * Runs a callable once on its own thread through slot_guard, whose result becomes the success
 * flag.
 */
#include "tavik/utils/worker_thread.h"

#include "tavik/core/error.h"
#include "tavik/gui/slotguard.h"

#include <utility>

namespace tavik::utils::worker_thread
{

WorkerThread::WorkerThread(std::function<void()> work, std::string name)
    : work_(std::move(work))
    , name_(std::move(name))
{
    if (!work_)
    {
        throw ValueError("cannot make a worker thread: no work given");
    }
}

WorkerThread::~WorkerThread()
{
    wait();
}

void WorkerThread::start()
{
    if (started_)
    {
        throw ValueError("worker thread " + name_ + " was started already");
    }
    thread_ = std::thread(
        [this]
        {
            // The result is stored before finished_, so whoever sees isFinished return true also
            // reads the final value from succeeded.
            ok_ = gui::slotguard::slot_guard(name_, work_);
            finished_ = true;
        });
    started_ = true;
}

void WorkerThread::wait()
{
    // Not joinable when never started or already joined, so the destructor can wait again after an
    // explicit wait.
    if (thread_.joinable())
    {
        thread_.join();
    }
}

} // namespace tavik::utils::worker_thread
