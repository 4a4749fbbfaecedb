// Replacing a file only once its new contents are complete: every writer of the system that
// replaces a user's file writes into a temporary file of its own beside the target and renames
// it over the target at the end. The temporary is named ".<target name>.tmp-<pid>-<n>-<tick>"
// (process id, a counter of the process, a clock tick), created with O_EXCL and never through a
// symbolic link, so two writers to one target never share a file and a file the user keeps
// beside the target is never touched: each run leaves the target a complete file of one write.
#pragma once

#include "tavik/core/error.h"
#include "tavik/core/textfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik
{

namespace replacefile_detail
{

inline std::string temporary_prefix(const std::filesystem::path& target)
{
    return "." + target.filename().string() + ".tmp-";
}

inline std::atomic<unsigned>& counter()
{
    static std::atomic<unsigned> n{0};
    return n;
}

inline std::filesystem::path folder_of(const std::filesystem::path& target)
{
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// Removes the temporary files of `target` left by writers that were killed: those whose process
// no longer exists. A live writer's file (this process's own included) is left alone, and so is
// anything that is no regular file.
inline void remove_stale_temporaries(const std::filesystem::path& target)
{
    const std::string prefix = temporary_prefix(target);
    DIR* dir = ::opendir(folder_of(target).c_str());
    if (dir == nullptr)
    {
        return;
    }
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix))
        {
            continue;
        }
        const std::string_view rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || dash > 9 ||
            !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(dash),
                         [](char c)
                         {
                             return c >= '0' && c <= '9';
                         }))
        {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
        {
            continue;
        }
        struct stat st
        {
        };
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        {
            ::unlinkat(dir_fd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// The file a write to `path` lands in: a symbolic link at the target is followed (a relative one
// from its own folder), so that the link keeps pointing where it did and its target gets the
// data.
inline std::filesystem::path write_target(const std::string& path)
{
    std::filesystem::path target(path);
    for (int depth = 0;; ++depth)
    {
        std::error_code ec;
        if (!std::filesystem::is_symlink(target, ec))
        {
            return target;
        }
        if (depth == 40)
        {
            throw OSError("cannot open '" + path + "' for writing: " + os_reason(ELOOP));
        }
        const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
        if (ec)
        {
            throw OSError("cannot open '" + path + "' for writing: " + ec.message());
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
}

// Creates a new temporary file of `target` beside it, for this process alone, and returns its
// path and its descriptor open for writing (mode 0666 less the umask). A name taken by anything
// (a file, a link, another writer) is passed over: O_EXCL with O_NOFOLLOW never opens what is
// already there. Throws OSError "<what>: <reason>".
inline std::pair<std::string, int> create_temporary(const std::filesystem::path& target,
                                                    const std::string& what)
{
    const std::string prefix = temporary_prefix(target);
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0;; ++attempt)
    {
        const std::string name = prefix + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter()++) + "-" + std::to_string(tick % 1000000);
        std::string path = (target.parent_path() / name).string();
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            return {std::move(path), fd};
        }
        if (errno != EEXIST || attempt == 1000)
        {
            throw OSError(what + ": " + os_reason(errno));
        }
    }
}

} // namespace replacefile_detail

/// Writes all `n` bytes of `data` to `fd`: at its position when `offset` is negative, else at
/// byte `offset` (leaving the position). Throws OSError "cannot write '<shown>': <reason>".
inline void write_all(int fd, const void* data, std::size_t n, std::int64_t offset,
                      const std::string& shown)
{
    const auto* p = static_cast<const char*>(data);
    while (n > 0)
    {
        const ssize_t w = offset < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, offset);
        if (w < 0 && errno == EINTR)
        {
            continue;
        }
        if (w < 0)
        {
            throw OSError("cannot write '" + shown + "': " + os_reason(errno));
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        offset = offset < 0 ? offset : offset + w;
    }
}

/// Reads up to `size` bytes at byte `offset` of `fd` into `dest`, as many as the file holds
/// there: returns the count read (less than `size` only where the file ends). Throws OSError
/// "<what>: <reason>" when reading fails.
inline std::int64_t read_at(int fd, void* dest, std::int64_t size, std::int64_t offset,
                            const std::string& what)
{
    auto* p = static_cast<char*>(dest);
    std::int64_t done = 0;
    while (done < size)
    {
        const ssize_t r = ::pread(fd, p + done, static_cast<std::size_t>(size - done),
                                  static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR)
        {
            continue;
        }
        if (r < 0)
        {
            throw OSError(what + ": " + os_reason(errno));
        }
        if (r == 0)
        {
            break;
        }
        done += r;
    }
    return done;
}

/// A new file that replaces `target` when committed. The constructor checks the target (an
/// existing one must be a regular file the user may write and that no program holds with an
/// exclusive flock, as an open project is held; a symbolic link at the target is followed to the
/// file it names), removes the temporaries of writers of the target that were
/// killed, and creates the temporary (mode of the existing target, else 0666 less the umask).
/// Errors are OSError naming the target as the user gave it. A file never committed is removed
/// by the destructor.
class ReplacingFile
{
public:
    explicit ReplacingFile(const std::string& target)
        : shown_(target)
    {
        namespace fs = std::filesystem;
        if (fs::path(target).filename().empty())
        {
            throw OSError("cannot open '" + target + "' for writing: " + os_reason(EISDIR));
        }
        target_ = replacefile_detail::write_target(target);
        const fs::path folder = replacefile_detail::folder_of(target_);
        struct stat st
        {
        };
        const int found = ::stat(folder.c_str(), &st);
        if (found != 0 || !S_ISDIR(st.st_mode))
        {
            const int e = found != 0 ? errno : ENOTDIR;
            throw OSError("cannot open '" + target + "' for writing: " + os_reason(e));
        }
        const bool exists = ::stat(target_.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
        {
            throw OSError("cannot open '" + target + "' for writing: " + os_reason(EISDIR));
        }
        // Renaming a new file over a named pipe or a device would put a regular file in its place.
        if (exists && !S_ISREG(st.st_mode))
        {
            throw OSError("cannot write '" + target + "': not a regular file");
        }
        if (exists && ::access(target_.c_str(), W_OK) != 0)
        {
            throw OSError("cannot open '" + target + "' for writing: " + os_reason(EACCES));
        }
        // A project open for writing is held with flock (here or in another program): an export
        // named like it must not take its place under the program that edits it.
        if (exists)
        {
            const int held = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const bool busy =
                held >= 0 && ::flock(held, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (held >= 0)
            {
                ::close(held);
            }
            if (busy)
            {
                throw OSError("cannot write '" + target +
                              "': a program holds it open (a project open for writing), so it is "
                              "left as it is");
            }
        }
        replacefile_detail::remove_stale_temporaries(target_);
        std::tie(temp_, fd_) = replacefile_detail::create_temporary(
            target_, "cannot open '" + target + "' for writing");
        if (exists)
        {
            ::fchmod(fd_, st.st_mode & 07777);
        }
    }
    ~ReplacingFile()
    {
        if (fd_ >= 0)
        {
            ::close(fd_);
        }
        if (!temp_.empty() && !committed_)
        {
            ::unlink(temp_.c_str());
        }
    }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// The descriptor of the temporary, open for writing.
    int fd() const noexcept
    {
        return fd_;
    }
    /// The temporary's path.
    const std::string& temp_path() const noexcept
    {
        return temp_;
    }
    /// The target as the caller named it.
    const std::string& shown() const noexcept
    {
        return shown_;
    }

    /// True when `temp_path()` still names the file this object created (no one put another file
    /// or a link in its place): for writers that must open the temporary again by name.
    bool temp_is_ours() const
    {
        struct stat mine
        {
        };
        struct stat named
        {
        };
        return ::fstat(fd_, &mine) == 0 && ::lstat(temp_.c_str(), &named) == 0 &&
               S_ISREG(named.st_mode) && mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    }

    /// Writes all `n` bytes at the temporary's position. Throws OSError naming the target.
    void write(const void* data, std::size_t n)
    {
        write_all(fd_, data, n, -1, shown_);
    }
    /// Writes all `n` bytes at byte `offset`; several threads may write disjoint ranges at once.
    void write_at(const void* data, std::size_t n, std::int64_t offset)
    {
        write_all(fd_, data, n, offset, shown_);
    }

    /// Makes the temporary durable and closes it (the first step of a commit). Throws OSError
    /// naming the target.
    void finish()
    {
        if (fd_ < 0)
        {
            return;
        }
        if (!temp_is_ours())
        {
            throw OSError("cannot write '" + shown_ + "': its temporary file '" + temp_ +
                          "' was replaced while it was written");
        }
        if (::fsync(fd_) != 0)
        {
            throw OSError("cannot write '" + shown_ + "': " + os_reason(errno));
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
        {
            throw OSError("cannot write '" + shown_ + "': " + os_reason(errno));
        }
    }

    /// Renames the complete temporary over the target.
    void commit()
    {
        commit_all({this});
    }

    /// Commits several files that belong together (a header and its data files): each is
    /// finished first, then all are renamed in order while the target folder is locked against
    /// other commits of this kind, so that two writers of the same files leave all of them
    /// from one writer. The files must share one folder.
    static void commit_all(const std::vector<ReplacingFile*>& files)
    {
        for (ReplacingFile* f : files)
        {
            f->finish();
        }
        if (files.empty())
        {
            return;
        }
        const std::filesystem::path folder = replacefile_detail::folder_of(files[0]->target_);
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0)
        {
            while (::flock(dir, LOCK_EX) != 0 && errno == EINTR)
            {
            }
        }
        int error_number = 0;
        const ReplacingFile* failed = nullptr;
        for (ReplacingFile* f : files)
        {
            if (::rename(f->temp_.c_str(), f->target_.c_str()) != 0)
            {
                error_number = errno;
                failed = f;
                break;
            }
            f->committed_ = true;
        }
        if (dir >= 0)
        {
            ::fsync(dir);
            ::close(dir);
        }
        if (failed != nullptr)
        {
            throw OSError("cannot write '" + failed->shown_ + "': " + os_reason(error_number));
        }
    }

private:
    std::string shown_;
    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace tavik
