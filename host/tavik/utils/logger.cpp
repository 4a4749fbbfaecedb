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

namespace
{

struct Sinks
{
    std::mutex mutex;
    std::vector<std::shared_ptr<CaptureSink::State>> captures;
};

Sinks& sinks()
{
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
    {
        std::lock_guard lock(sinks().mutex);
        for (const auto& capture : sinks().captures)
        {
            std::lock_guard inner(capture->mutex);
            capture->records.push_back({level, std::string(line)});
        }
    }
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

std::vector<Record> CaptureSink::records() const
{
    std::lock_guard lock(state_->mutex);
    return state_->records;
}

std::vector<std::string> CaptureSink::texts() const
{
    std::vector<std::string> out;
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
