// The project file as a file: what makes a file a project, and one program's hold on it while it
// is open there.
#include "tavik/utils/projvault.h"

#include "tavik/core/replacefile.h"
#include "tavik/core/textfile.h"

#include <array>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik::utils::projvault
{

namespace
{

constexpr std::size_t k_header_bytes = 100;
constexpr std::size_t k_application_id_offset = 68;
constexpr char k_magic[] = "SQLite format 3";

// The first `k_header_bytes` bytes of the file, fewer when it is shorter.
std::string read_header(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        throw OSError("cannot read '" + path + "': " + os_reason(errno));
    }
    std::string bytes(k_header_bytes, '\0');
    std::size_t got = 0;
    while (got < bytes.size())
    {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::int64_t data_version(dbapi::Connection& connection)
{
    const auto row = connection.execute("PRAGMA data_version")->fetchone();
    if (!row || row->empty())
    {
        throw DatabaseError("SQLite gave no data version");
    }
    return dbapi::as_int(row->at(0), "data_version");
}

} // namespace

std::optional<std::string> not_a_project(const std::string& path)
{
    const std::string header = read_header(path);
    if (header.empty())
    {
        return "it is empty";
    }
    if (header.size() < k_header_bytes ||
        header.compare(0, sizeof k_magic, k_magic, sizeof k_magic) != 0)
    {
        return "it is not an SQLite database";
    }
    std::int64_t id = 0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        id = (id << 8) | static_cast<unsigned char>(header[k_application_id_offset + i]);
    }
    if (id == k_application_id)
    {
        return std::nullopt;
    }
    if (id != 0)
    {
        return "it is the database of another program (application id " + std::to_string(id) + ")";
    }
    // A file without the id is a project of an earlier version when it has the kind table.
    // SQLite reads it as it lies on disk: an ordinary open would roll back a hot journal of a
    // foreign database, or make -wal and -shm files beside one in WAL mode, before the answer.
    // Projects are never in WAL mode (header bytes 18 and 19 are 2 there).
    if (header[18] == 2 || header[19] == 2)
    {
        return "it is an SQLite database in WAL mode, which tavik projects never are";
    }
    dbapi::Connection::Options options;
    options.inspect_only = true;
    try
    {
        auto connection = dbapi::Connection::open(path, options);
        const auto row = connection
                             ->execute("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                       "AND name = 'geometry_type'")
                             ->fetchone();
        const bool has_kinds = row && dbapi::as_int(row->at(0), "count") > 0;
        connection->close();
        if (!has_kinds)
        {
            return "it is an SQLite database without the project tables";
        }
        return std::nullopt;
    }
    catch (const DatabaseError& e)
    {
        return "SQLite cannot read it: " + std::string(e.what());
    }
}

std::optional<std::string> not_writable(const std::string& path)
{
    if (::access(path.c_str(), W_OK) != 0)
    {
        return "the file is not writable (" + os_reason(errno) + ")";
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
    {
        folder = ".";
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
    {
        return "its folder is not writable (" + os_reason(errno) +
               "), and a save keeps its journal there";
    }
    return std::nullopt;
}

ProjectGuard::ProjectGuard(std::string path, int fd)
    : path_(std::move(path))
    , fd_(fd)
{
}

ProjectGuard::~ProjectGuard()
{
    if (fd_ >= 0)
    {
        ::close(fd_);
    }
}

std::shared_ptr<ProjectGuard> ProjectGuard::take(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        throw OSError("cannot open project '" + path + "': " + os_reason(errno));
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        throw OSError("cannot open project '" + path + "': not a regular file");
    }
    // flock, not fcntl: an fcntl lock of this process would be dropped as soon as SQLite closed
    // any descriptor of the file, and fcntl byte ranges are SQLite's own.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
        {
            const auto holder = flock_holder(st);
            throw ProjectBusy(
                "cannot open project '" + path + "' for writing: it is open in another program" +
                (holder ? " (" + *holder + ")" : std::string()) + "; it can be opened read-only");
        }
        throw OSError("cannot lock project '" + path + "': " + os_reason(error));
    }
    return std::shared_ptr<ProjectGuard>(new ProjectGuard(path, fd));
}

std::shared_ptr<ProjectGuard> ProjectGuard::read_only(const std::string& path, std::string why)
{
    auto guard = std::shared_ptr<ProjectGuard>(new ProjectGuard(path, -1));
    guard->read_only_why_ = std::move(why);
    return guard;
}

void ProjectGuard::moved_to(std::string path)
{
    path_ = std::move(path);
}

std::optional<std::string> ProjectGuard::file_changed() const
{
    struct stat now
    {
    };
    if (::stat(path_.c_str(), &now) != 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
        {
            return "the file or its folder was deleted or moved since it was opened; save the "
                   "project under another name";
        }
        return os_reason(errno);
    }
    struct stat held
    {
    };
    if (fd_ >= 0 && ::fstat(fd_, &held) == 0 &&
        (held.st_dev != now.st_dev || held.st_ino != now.st_ino))
    {
        return "another file has taken its place since it was opened; save the project under "
               "another name";
    }
    return std::nullopt;
}

std::optional<ProjectGuard::Seen> ProjectGuard::seen_now(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
    {
        return std::nullopt;
    }
    return Seen{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                static_cast<std::int64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void ProjectGuard::mark_in_step(dbapi::Connection& connection)
{
    if (const auto changed = file_changed())
    {
        throw DatabaseError("project '" + path_ + "': " + *changed);
    }
    data_version_ = data_version(connection);
    seen_ = seen_now(path_);
}

void ProjectGuard::check_in_step(dbapi::Connection& connection) const
{
    const auto refuse = [this](const std::string& reason)
    {
        return DatabaseError("cannot save project '" + path_ + "': " + reason);
    };
    if (!writable())
    {
        throw refuse("it is open read-only (" + read_only_why_ + "); save it under another name");
    }
    if (const auto changed = file_changed())
    {
        throw refuse(*changed);
    }
    // The size and modification time see a file written by a program that knows nothing of
    // SQLite (a copy over it, even one with the same change counter, which SQLite reads as
    // unchanged); the data version a commit of another SQLite connection.
    if ((seen_ && seen_now(path_) != seen_) ||
        (data_version_ && data_version(connection) != *data_version_))
    {
        throw refuse("another program changed the file since it was opened or last saved here, "
                     "and a save now would mix its blocks with this program's; save the project "
                     "under another name, or open it again");
    }
}

} // namespace tavik::utils::projvault
