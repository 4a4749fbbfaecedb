// The host's worker thread: runs one callable on a thread of its own, so that long exports and
// builds leave the GUI thread free. An error of the callable is logged at error level, never lost
// and never fatal; a thread is always waited for before it is destroyed.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tavik::utils::worker_thread
{

/// One run of a callable on its own thread. Made, started and waited for on one thread (the GUI
/// thread); `isFinished` may be asked from any thread.
class WorkerThread
{
public:
    /// A thread that will run `work` once `start` is called; `name` prefixes its error lines.
    explicit WorkerThread(std::function<void()> work, std::string name = "WorkerThread");
    /// Waits for the thread when it was started.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /// Starts the thread and returns at once. Throws ValueError when started
    /// twice; a thread that cannot be made throws the system's error.
    void start();
    /// Returns once the callable has returned (at once when never started).
    void wait();
    /// True once the callable has returned or failed.
    bool isFinished() const noexcept
    {
        return finished_.load();
    }
    /// True between `start` and the callable's end.
    bool isRunning() const noexcept
    {
        return started_ && !finished_.load();
    }
    /// False when the callable ended with an error (which was logged).
    bool succeeded() const noexcept
    {
        return ok_.load();
    }
    const std::string& name() const noexcept
    {
        return name_;
    }

private:
    std::function<void()> work_;
    std::string name_;
    std::thread thread_;
    bool started_ = false;
    std::atomic<bool> finished_{false};
    std::atomic<bool> ok_{true};
};

} // namespace tavik::utils::worker_thread
