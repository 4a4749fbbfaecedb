// An in-memory file with a path, so that fuzz targets drive the readers through their public,
// path-taking functions without touching the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tavik::fuzz
{

class MemFile
{
public:
    explicit MemFile(const char* name)
        : fd_(::memfd_create(name, MFD_CLOEXEC))
        , path_("/proc/self/fd/" + std::to_string(fd_))
    {
        if (fd_ < 0)
        {
            __builtin_trap();
        }
    }
    /// Replaces the content with `size` bytes of `data`.
    void set(const std::uint8_t* data, std::size_t size)
    {
        if (::ftruncate(fd_, 0) != 0 ||
            (size > 0 && ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)))
        {
            __builtin_trap();
        }
    }
    std::string bytes() const
    {
        std::string out(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
        if (!out.empty() &&
            ::pread(fd_, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size()))
        {
            __builtin_trap();
        }
        return out;
    }
    const std::string& path() const
    {
        return path_;
    }

private:
    int fd_;
    std::string path_;
};

/// The readers print progress lines; a fuzz run does not need them.
inline void silence_stdout()
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
}

} // namespace tavik::fuzz
