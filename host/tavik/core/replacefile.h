// Replacing a file only once its new contents are complete: every writer of the system that
// replaces a user's file (the project file of "new project" and "save as", single-object files,
// the canvas picture, every export) writes into a temporary file of its own beside the target
// and renames it over the target at the end, through ReplacingFile. The temporary is named
// ".<target name>.tmp-<pid>-<n>-<tick>" (process id, a counter of the process, a clock tick),
// created with O_EXCL and never through a symbolic link, so two writers to one target never
// share a file and a file the user keeps beside the target is never touched: each run leaves the
// target a complete file of one write. A writer that was killed leaves its temporary behind; the
// next write into the folder removes it.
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
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// The process id of the writer that made the file `name` when it is named as a temporary file
// of this kind is (".<target>.tmp-<pid>-<n>-<tick>", or the SQLite journal of one, the same
// followed by "-journal"), else 0.
inline pid_t writer_of(std::string_view name)
{
    constexpr std::string_view journal = "-journal";
    constexpr std::string_view mark = ".tmp-";
    if (name.ends_with(journal))
    {
        name.remove_suffix(journal.size());
    }
    const std::size_t at = name.rfind(mark);
    // A dot and a target name of at least one character come first.
    if (!name.starts_with('.') || at == std::string_view::npos || at < 2)
    {
        return 0;
    }
    std::string_view rest = name.substr(at + mark.size());
    std::int64_t pid = 0;
    for (int part = 0; part < 3; ++part)
    {
        const std::size_t end = part < 2 ? rest.find('-') : rest.size();
        const std::string_view digits = rest.substr(0, end);
        if (end == std::string_view::npos || digits.empty() || digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c)
                         {
                             return c >= '0' && c <= '9';
                         }))
        {
            return 0;
        }
        if (part == 0)
        {
            if (digits.size() > 9)
            {
                return 0;
            }
            pid = std::stoll(std::string(digits));
        }
        rest = part < 2 ? rest.substr(end + 1) : std::string_view();
    }
    return static_cast<pid_t>(pid);
}

} // namespace replacefile_detail

/// Removes from `folder` the temporary files of writers that no longer run (killed during a
/// "save as" or an export): regular files named as the temporaries of ReplacingFile are (or
/// their SQLite journals) whose process no longer exists. A running writer's file (this
/// process's own included), a file of a process this one may not see, and anything that is no
/// regular file are left alone.
inline void remove_dead_temporaries(const std::filesystem::path& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
    {
        return;
    }
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
    {
        const pid_t pid = replacefile_detail::writer_of(entry->d_name);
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

/// "<program>, process <pid>" of the process that holds a flock on the file `st` describes ("this
/// program, process <pid>" for this one), or nothing when /proc does not say.
inline std::optional<std::string> flock_holder(const struct stat& st)
{
    std::ifstream locks("/proc/locks");
    std::ostringstream wanted;
    wanted << std::hex;
    wanted.width(2);
    wanted.fill('0');
    wanted << major(st.st_dev) << ':';
    wanted.width(2);
    wanted << minor(st.st_dev) << ':' << std::dec << st.st_ino;
    std::string line;
    while (std::getline(locks, line))
    {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, pid, file;
        fields >> number >> kind;
        if (kind == "->")
        {
            continue; // a waiter, not a holder
        }
        fields >> advisory >> mode >> pid >> file;
        if (kind != "FLOCK" || file != wanted.str())
        {
            continue;
        }
        std::string program;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::getline(comm, program);
        if (pid == std::to_string(::getpid()))
        {
            program = "this program";
        }
        return (program.empty() ? std::string("unknown program") : program) + ", process " + pid;
    }
    return std::nullopt;
}

namespace replacefile_detail
{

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
            throw OSError("cannot write '" + path + "': " + os_reason(ELOOP));
        }
        const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
        if (ec)
        {
            throw OSError("cannot write '" + path + "': " + ec.message());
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

/// A new file that replaces `target` when committed: the one way the system replaces a file.
/// The constructor refuses, before anything is written, what must not be replaced: a folder, a
/// named pipe, a device or anything else that is no regular file, a file the user may not write,
/// and a project open for writing in this or another program (held with an exclusive flock). A
/// symbolic link at the target is followed to the file it names. It then removes the temporaries
/// of writers into the folder that were killed and creates the temporary (mode of the existing
/// target, else 0666 less the umask). The file there is held (a shared flock) until the object
/// goes, so that no program opens it as a project for writing while it is being replaced.
/// Errors are OSError "cannot write '<target>': <reason>", naming the target as the user gave
/// it. A file never committed is removed by the destructor.
class ReplacingFile
{
public:
    explicit ReplacingFile(const std::string& target)
        : shown_(target)
    {
        namespace fs = std::filesystem;
        const auto refuse = [&target](const std::string& reason)
        {
            return OSError("cannot write '" + target + "': " + reason);
        };
        if (fs::path(target).filename().empty())
        {
            throw refuse(os_reason(EISDIR));
        }
        target_ = replacefile_detail::write_target(target);
        const fs::path folder = replacefile_detail::folder_of(target_);
        struct stat st
        {
        };
        const int found = ::stat(folder.c_str(), &st);
        if (found != 0 || !S_ISDIR(st.st_mode))
        {
            throw refuse(os_reason(found != 0 ? errno : ENOTDIR));
        }
        const bool exists = ::stat(target_.c_str(), &st) == 0;
        if (!exists && errno != ENOENT)
        {
            throw refuse(os_reason(errno));
        }
        if (exists)
        {
            hold_existing(st, refuse);
        }
        remove_dead_temporaries(folder);
        std::tie(temp_, fd_) =
            replacefile_detail::create_temporary(target_, "cannot write '" + target + "'");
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
    /// The file that is replaced: the target, or the file a symbolic link there names.
    const std::filesystem::path& target() const noexcept
    {
        return target_;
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
    // Refuses the existing file `st` describes when it must not be replaced, else holds it.
    template <class Refuse>
    void hold_existing(const struct stat& st, const Refuse& refuse)
    {
        if (S_ISDIR(st.st_mode))
        {
            throw refuse(os_reason(EISDIR));
        }
        // Renaming a new file over a named pipe or a device would put a regular file in its place.
        if (!S_ISREG(st.st_mode))
        {
            throw refuse("not a regular file");
        }
        // The rename would replace a file the user keeps read-only: it is left as it is.
        if (::access(target_.c_str(), W_OK) != 0)
        {
            throw refuse("the file there is not writable (" + os_reason(errno) +
                         "), so it is left as it is; choose another name");
        }
        // A file this process may not read cannot be a project open here; it is replaced unheld.
        held_.fd = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (held_.fd < 0)
        {
            return;
        }
        struct stat now
        {
        };
        if (::fstat(held_.fd, &now) != 0 || !S_ISREG(now.st_mode))
        {
            throw refuse("not a regular file");
        }
        if (::flock(held_.fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        {
            const auto holder = flock_holder(now);
            throw refuse("it is a project open for writing " +
                         (holder ? "(" + *holder + ")" : std::string("in another program")) +
                         ", so it is left as it is; choose another name");
        }
    }

    // A descriptor closed with its owner, also when the constructor throws.
    struct Descriptor
    {
        int fd = -1;
        Descriptor() = default;
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        ~Descriptor()
        {
            if (fd >= 0)
            {
                ::close(fd);
            }
        }
    };

    std::string shown_;
    std::filesystem::path target_;
    Descriptor held_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace tavik
