// The process log: one line per step at info, warning or error level, from any thread.
#pragma once

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::utils::logger
{

enum class Level
{
    info,
    warning,
    error,
};

/// The logger of the whole application. Thread-safe; writes to standard error through spdlog
/// and to every live CaptureSink.
class Logger
{
public:
    void log(Level level, std::string_view line);
    /// Turns the standard-error output on or off (capture sinks see every line either way);
    /// fuzzers and benchmarks turn it off.
    void set_console(bool on);

    void info(std::string_view line)
    {
        log(Level::info, line);
    }
    void warning(std::string_view line)
    {
        log(Level::warning, line);
    }
    void error(std::string_view line)
    {
        log(Level::error, line);
    }
    /// Formatted forms: `logger.info("Saving property: {}", name)`.
    template <class... Args>
    void info(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Level::info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void warning(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Level::warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void error(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Level::error, fmt::format(format, std::forward<Args>(args)...));
    }
};

/// The one logger.
extern Logger logger;

/// One captured log line.
struct Record
{
    Level level;
    std::string text;
    bool operator==(const Record&) const = default;
};

/// Records every line logged while it lives (for tests and for the process-log dock).
class CaptureSink
{
public:
    CaptureSink();
    ~CaptureSink();
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    /// The lines so far, in logging order.
    std::vector<Record> records() const;
    /// The texts so far, whatever their level.
    std::vector<std::string> texts() const;
    /// The texts logged at `level`.
    std::vector<std::string> texts(Level level) const;
    void clear();

    struct State;

private:
    std::shared_ptr<State> state_;
};

/// Hands every line logged while it lives to `listener`, on the thread that logs it (which may be
/// any thread). The listener must not log itself. Once the destructor has returned, the listener
/// is not running and is never called again.
class LineListener
{
public:
    explicit LineListener(std::function<void(const Record&)> listener);
    ~LineListener();
    LineListener(const LineListener&) = delete;
    LineListener& operator=(const LineListener&) = delete;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tavik::utils::logger
