/*
 * Passes each logged line to the captures, then to the listeners, then to an spdlog logger on
 * standard error. A registry behind one mutex holds shared pointers to the state of each live
 * CaptureSink and LineListener; their constructors add the state and their destructors remove it.
 * Where the registry lock and a capture's own lock are both needed, the registry lock is taken
 * first. The line reaches captures under the registry lock, but listeners run from a copied list
 * after it is released.
 */
#include "tavik/utils/logger.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace tavik::utils::logger
{

Logger logger;

struct CaptureSink::State
{
    mutable std::mutex mutex;
    std::vector<Record> records;
};

struct LineListener::State
{
    std::mutex mutex;
    std::function<void(const Record&)> listener;
};

namespace
{

struct Sinks
{
    std::mutex mutex;
    std::vector<std::shared_ptr<CaptureSink::State>> captures;
    std::vector<std::shared_ptr<LineListener::State>> listeners;
};

Sinks& sinks()
{
    // Built on first use, so a sink with static storage in another source file can register during
    // start-up; the registry is then also destroyed after that sink.
    static Sinks s;
    return s;
}

// Made on first use, so that loading the module starts nothing.
spdlog::logger& backend()
{
    static std::shared_ptr<spdlog::logger> log = []
    {
        auto l = std::make_shared<spdlog::logger>(
            "tavik", std::make_shared<spdlog::sinks::stderr_sink_mt>());
        l->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *log;
}

spdlog::level::level_enum to_spdlog(Level level)
{
    switch (level)
    {
    case Level::info:
        return spdlog::level::info;
    case Level::warning:
        return spdlog::level::warn;
    case Level::error:
        return spdlog::level::err;
    }
    return spdlog::level::info;
}

} // namespace

void Logger::set_console(bool on)
{
    backend().set_level(on ? spdlog::level::info : spdlog::level::off);
}

void Logger::log(Level level, std::string_view line)
{
    std::vector<std::shared_ptr<LineListener::State>> listeners;
    {
        // Holding the registry lock across the loop gives all captures the same line order,
        // whichever threads are logging.
        std::lock_guard lock(sinks().mutex);
        for (const auto& capture : sinks().captures)
        {
            std::lock_guard inner(capture->mutex);
            capture->records.push_back({level, std::string(line)});
        }
        // The copied shared pointers keep each state alive even if its LineListener is destroyed
        // before the loop below reaches it.
        listeners = sinks().listeners;
    }
    // Listeners run outside the registry's lock, so that one may be added or removed meanwhile.
    if (!listeners.empty())
    {
        const Record record{level, std::string(line)};
        for (const auto& state : listeners)
        {
            // Held during the call, so the destructor can wait on it. The mutex is not recursive:
            // a listener that logged or destroyed its own LineListener would block on it.
            std::lock_guard inner(state->mutex);
            // Empty when the destructor ran after the list was copied.
            if (state->listener)
            {
                state->listener(record);
            }
        }
    }
    // The line goes in as an argument, so braces in its text are not read as format fields.
    backend().log(to_spdlog(level), "{}", line);
}

CaptureSink::CaptureSink()
    : state_(std::make_shared<State>())
{
    std::lock_guard lock(sinks().mutex);
    sinks().captures.push_back(state_);
}

CaptureSink::~CaptureSink()
{
    std::lock_guard lock(sinks().mutex);
    auto& v = sinks().captures;
    v.erase(std::remove(v.begin(), v.end(), state_), v.end());
}

LineListener::LineListener(std::function<void(const Record&)> listener)
    : state_(std::make_shared<State>())
{
    // Set before the state is registered, while no other thread can see it, so no lock is needed.
    state_->listener = std::move(listener);
    std::lock_guard lock(sinks().mutex);
    sinks().listeners.push_back(state_);
}

LineListener::~LineListener()
{
    {
        std::lock_guard lock(sinks().mutex);
        auto& v = sinks().listeners;
        v.erase(std::remove(v.begin(), v.end(), state_), v.end());
    }
    // A log call on another thread may still hold a copy of the state: wait until it is done.
    std::lock_guard inner(state_->mutex);
    state_->listener = nullptr;
}

std::vector<Record> CaptureSink::records() const
{
    std::lock_guard lock(state_->mutex);
    return state_->records;
}

std::vector<std::string> CaptureSink::texts() const
{
    std::vector<std::string> out;
    // Walks a copy, so the capture's lock is not held while the texts are gathered.
    for (const auto& r : records())
    {
        out.push_back(r.text);
    }
    return out;
}

std::vector<std::string> CaptureSink::texts(Level level) const
{
    std::vector<std::string> out;
    for (const auto& r : records())
    {
        if (r.level == level)
        {
            out.push_back(r.text);
        }
    }
    return out;
}

void CaptureSink::clear()
{
    std::lock_guard lock(state_->mutex);
    state_->records.clear();
}

} // namespace tavik::utils::logger
