#include "tavik/core/stamps.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <ctime>

namespace tavik
{

Stamp now()
{
    // Strictly increasing across the process, even when the wall clock is set back: a change
    // stamped before the last save would be skipped by the next project save and lost.
    static std::atomic<std::int64_t> last{0};
    std::int64_t t =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now())
            .time_since_epoch()
            .count();
    std::int64_t prev = last.load(std::memory_order_relaxed);
    while (true)
    {
        const std::int64_t next = t > prev ? t : prev + 1;
        if (last.compare_exchange_weak(prev, next, std::memory_order_relaxed))
        {
            return Stamp(std::chrono::microseconds(next));
        }
    }
}

std::string stamp_text(Stamp stamp)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(stamp);
    const auto micros = (stamp - seconds).count();
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return fmt::format("{:%Y-%m-%d %H:%M:%S}.{:06d}", local, micros);
}

} // namespace tavik
