// Writing files with POSIX calls, every failure an OSError that names the file.
#pragma once

#include "tavik/core/error.h"

#include <cstddef>
#include <optional>
#include <cstdint>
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

/// A file open for writing. Errors name `shown`, the path the user asked for (which differs from
/// the path written when that is a temporary file). The destructor closes a file still open
/// without reporting; callers that need the data call `close` (and `sync`) themselves.
class OutFile
{
public:
    /// Opens `path` with `flags` (O_WRONLY | O_CREAT | O_TRUNC by default). Throws OSError
    /// "cannot open '<shown>' for writing: <reason>".
    explicit OutFile(const std::string& path, int flags = -1, const std::string& shown = {});
    /// Writes through `fd`, which stays the caller's (never closed here).
    OutFile(int fd, const std::string& shown);
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    /// Writes all `n` bytes; throws OSError "cannot write '<shown>': <reason>".
    void write(const void* data, std::size_t n);
    /// Writes all `n` bytes at byte `offset` of the file, leaving the file position; several
    /// threads may write disjoint ranges at once. Throws as `write`.
    void write_at(const void* data, std::size_t n, std::int64_t offset);
    /// Has the system start writing bytes [offset, offset + n) to the device, without waiting.
    void start_writeback(std::int64_t offset, std::int64_t n);
    /// Waits until bytes [offset, offset + n) are written to the device (file data only: `sync`
    /// makes the file durable).
    void wait_writeback(std::int64_t offset, std::int64_t n);
    /// Has the system commit the data written so far to the device.
    void sync();
    /// Closes the file; a failure to close (data not written) throws OSError.
    void close();
    int fd() const noexcept
    {
        return fd_;
    }

private:
    [[noreturn]] void fail(int error_number) const;

    std::string shown_;
    int fd_ = -1;
    bool owned_ = true;
};

} // namespace tavik::utils::volbin
