// Writing files with POSIX calls, every failure an OSError that names the file.
#pragma once

#include "tavik/core/error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

namespace tavik::utils::volbin
{

/// The value of a field read from `path`; throws KeyError "cannot read '<path>': <key> is
/// missing" when the file did not give it.
template <class T>
const T& need_in(const std::optional<T>& field, const char* key, const std::string& path)
{
    if (!field)
    {
        throw KeyError("cannot read '" + path + "': " + key + " is missing");
    }
    return *field;
}

/// Writes to an open file (a ReplacingFile's temporary, which keeps the descriptor). Errors
/// name `shown`, the path the user asked for.
class OutFile
{
public:
    OutFile(int fd, const std::string& shown);

    /// Writes all `n` bytes at byte `offset` of the file, leaving the file position; several
    /// threads may write disjoint ranges at once. Throws OSError "cannot write '<shown>':
    /// <reason>".
    void write_at(const void* data, std::size_t n, std::int64_t offset);
    /// Has the system start writing bytes [offset, offset + n) to the device, without waiting.
    void start_writeback(std::int64_t offset, std::int64_t n);
    /// Waits until bytes [offset, offset + n) are written to the device (file data only: the
    /// commit of the ReplacingFile makes the file durable).
    void wait_writeback(std::int64_t offset, std::int64_t n);

private:
    [[noreturn]] void fail(int error_number) const;

    std::string shown_;
    int fd_ = -1;
};

} // namespace tavik::utils::volbin
