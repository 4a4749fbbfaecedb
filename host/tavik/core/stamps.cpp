#include "tavik/core/stamps.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

namespace tavik
{

Stamp now()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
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
