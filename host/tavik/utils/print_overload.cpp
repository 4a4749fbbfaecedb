/*
 * Writes a line, its newline and the flush under one process-wide lock, so that concurrent callers
 * take turns.
 */
#include "tavik/utils/print_overload.h"

#include <cstdio>
#include <mutex>

namespace tavik::utils::print_overload
{

void print_line(std::string_view line)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace tavik::utils::print_overload
