// Project save and load of a large float32 property through ProjVault, next to a plain SQLite
// program that inserts and selects the same bytes as blobs in one transaction.
//
// Each half runs in a child process of its own, so that its peak resident memory can be read
// from the kernel; rounds alternate (plain save, ours, plain load, ours ...), every save into a
// new file, both sides on one thread. Goals: at least 0.8 of the plain program's speed both
// ways (medians); extra memory during a save at most two chunks beyond the array, and a load's
// peak at most the array plus two chunks (the largest of the rounds).
//
// Usage: bench_projvault [MiB] 2>/dev/null   (default 1024 MiB, files in $TMPDIR or /tmp; the
// store's log goes to standard error)
#include "bench_support.h"
#include "tavik/core/ndarray.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"

#include <sqlite3.h>
// sqlite3.h names one of its limits like the store's chunk limit; only the latter is used here.
#undef SQLITE_LIMIT_LENGTH

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace tavik;
using tavik::bench::Clock;
constexpr double k_mib = 1024.0 * 1024.0;

struct Figures
{
    double seconds = 0;
    // Peak resident memory above the figure taken just before the timed part, and the peak
    // itself, in MiB.
    double extra_mib = 0;
    double peak_mib = 0;
    bool agrees = true;
};

double maxrss_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The same values in every half, so that a load can check what it read.
NdArray make_array(std::int64_t bytes)
{
    NdArray a = NdArray::uninitialized(DType::float32, {bytes / 4});
    auto v = a.values<float>();
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        v[i] = static_cast<float>(i % 1000003);
    }
    return a;
}

bool same_as_made(const NdArray& a, std::int64_t bytes)
{
    if (a.dtype() != DType::float32 || a.nbytes() != bytes)
    {
        return false;
    }
    auto v = a.values<float>();
    for (std::size_t i = 0; i < v.size(); i += 4099)
    {
        if (v[i] != static_cast<float>(i % 1000003))
        {
            return false;
        }
    }
    return v.back() == static_cast<float>((v.size() - 1) % 1000003);
}

// Runs `half` in a child process and returns what it measured.
Figures in_child(const std::function<Figures()>& half)
{
    // What an earlier half left for the disk must not slow this one down.
    sync();
    int fds[2];
    if (pipe(fds) != 0)
    {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        Figures f;
        try
        {
            f = half();
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "failed: %s\n", e.what());
            _exit(2);
        }
        const bool written = write(fds[1], &f, sizeof f) == sizeof f;
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    Figures f;
    const bool got = read(fds[0], &f, sizeof f) == sizeof f;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        throw std::runtime_error("a benchmark half failed");
    }
    return f;
}

template <class F>
Figures timed(F&& work)
{
    Figures f;
    const double before = maxrss_mib();
    const auto t0 = Clock::now();
    f.agrees = work();
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.peak_mib = maxrss_mib();
    f.extra_mib = f.peak_mib - before;
    return f;
}

// ---- ProjVault ----

Figures store_save(const std::string& file, std::int64_t bytes)
{
    utils::sqlite_array::register_codec();
    PropMap prop;
    prop["amplitude"].array1d = make_array(bytes);
    utils::projvault::ProjVault store(file);
    store.create_tables();
    store.connect->commit();
    return timed(
        [&]
        {
            store.save_props("cube", prop, "array1d", true, false);
            store.connect->commit();
            return true;
        });
}

Figures store_load(const std::string& file, std::int64_t bytes)
{
    utils::sqlite_array::register_codec();
    utils::projvault::ProjVault store(file);
    return timed(
        [&]
        {
            const auto packs = store.load_props("cube");
            return packs.size() == 1 && same_as_made(packs[0].array, bytes);
        });
}

// ---- The plain SQLite program ----

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

Figures raw_save(const std::string& file, std::int64_t bytes, std::int64_t chunk)
{
    const NdArray a = make_array(bytes);
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db);
    check(sqlite3_exec(db,
                       "CREATE TABLE blobs (object_name TEXT, prop_name TEXT, chunkID INTEGER, "
                       "arr BLOB, PRIMARY KEY (object_name, prop_name, chunkID))",
                       nullptr, nullptr, nullptr),
          db);
    Figures f = timed(
        [&]
        {
            check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(db, "INSERT INTO blobs VALUES ('cube', 'amplitude', ?, ?)", -1,
                                     &st, nullptr),
                  db);
            for (std::int64_t off = 0, n = 1; off < bytes; off += chunk, ++n)
            {
                const auto len = static_cast<int>(std::min(chunk, bytes - off));
                sqlite3_bind_int64(st, 1, n);
                sqlite3_bind_blob(st, 2, a.data() + off, len, SQLITE_STATIC);
                check(sqlite3_step(st), db);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
            return true;
        });
    sqlite3_close(db);
    return f;
}

Figures raw_load(const std::string& file, std::int64_t bytes)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db);
    Figures f = timed(
        [&]
        {
            // The same destination as the store's: one array of the whole size.
            NdArray out = NdArray::uninitialized(DType::float32, {bytes / 4});
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(db,
                                     "SELECT chunkID, arr FROM blobs WHERE object_name = "
                                     "'cube' AND prop_name = 'amplitude'",
                                     -1, &st, nullptr),
                  db);
            std::int64_t off = 0;
            while (sqlite3_step(st) == SQLITE_ROW)
            {
                const auto len = sqlite3_column_bytes(st, 1);
                if (off + len > bytes)
                {
                    return false;
                }
                std::memcpy(out.data() + off, sqlite3_column_blob(st, 1),
                            static_cast<std::size_t>(len));
                off += len;
            }
            sqlite3_finalize(st);
            return off == bytes && same_as_made(out, bytes);
        });
    sqlite3_close(db);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const std::int64_t bytes = mib * 1024 * 1024;
    const std::int64_t chunk = utils::envars::SQLITE_LIMIT_LENGTH.load();
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                                      ("tavik-bench-projvault-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string ours_file = (dir / "project.db").string();
    const std::string raw_file = (dir / "raw.db").string();

    std::printf("float32 property of %lld MiB, chunks of %.0f MiB, files in %s\n",
                static_cast<long long>(mib), static_cast<double>(chunk) / k_mib, dir.c_str());
    std::fflush(stdout);
    int status = 0;
    try
    {
        using bench::Series;
        Series raw_save_s{"plain SQLite save", {}};
        Series ours_save_s{"ProjVault save", {}};
        Series raw_load_s{"plain SQLite load", {}};
        Series ours_load_s{"ProjVault load", {}};
        double save_extra = 0;
        double load_extra = 0;
        bool agrees = true;
        for (int r = 0; r < bench::k_min_rounds; ++r)
        {
            std::filesystem::remove(raw_file);
            raw_save_s.seconds.push_back(in_child(
                                             [&]
                                             {
                                                 return raw_save(raw_file, bytes, chunk);
                                             })
                                             .seconds);
            std::filesystem::remove(ours_file);
            const Figures s = in_child(
                [&]
                {
                    return store_save(ours_file, bytes);
                });
            ours_save_s.seconds.push_back(s.seconds);
            save_extra = std::max(save_extra, s.extra_mib);
            const Figures rl = in_child(
                [&]
                {
                    return raw_load(raw_file, bytes);
                });
            raw_load_s.seconds.push_back(rl.seconds);
            const Figures l = in_child(
                [&]
                {
                    return store_load(ours_file, bytes);
                });
            ours_load_s.seconds.push_back(l.seconds);
            load_extra = std::max(load_extra, l.extra_mib);
            agrees = agrees && rl.agrees && l.agrees;
        }
        const std::string size = std::to_string(mib) + " MiB";
        bool met = bench::verdict("project save " + size, ours_save_s, raw_save_s, 0.8,
                                  "both on one thread");
        met &= bench::verdict("project load " + size, ours_load_s, raw_load_s, 0.8,
                              "both on one thread");
        const double two_chunks = 2.0 * static_cast<double>(chunk) / k_mib;
        met &= bench::memory_verdict("project save, memory above the array", save_extra, two_chunks,
                                     "two chunks", 1.0);
        met &= bench::memory_verdict("project load, peak above the process before", load_extra,
                                     static_cast<double>(mib) + two_chunks,
                                     "the array + two chunks", 1.0);
        std::printf("loaded arrays agree with the saved one: %s\n", agrees ? "yes" : "NO");
        status = agrees && met ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    std::filesystem::remove_all(dir);
    return status;
}
