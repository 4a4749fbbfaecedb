// read_seis and write_seis of a 1 GiB cube, side by side with a plain read and write of the
// same bytes and with numpy reading the file as big-endian float32, in one run.
// Goals: read >= 0.6 of the plain read and >= 5x numpy; write >= 0.5 of the plain write; peak
// memory <= 1.1x the cube.
//
// Every measurement runs in a child process of its own, so that its peak resident memory is
// its own. Reads run twice: with the file in the page cache ("warm") and after the file's pages
// were dropped from it ("cold", the disk's speed). The plain write, like write_seis, ends with
// an fsync. Usage: bench_volbin [folder] [MiB]; the folder defaults to the program's own.
#include "tavik/utils/volbin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace tavik;
using Clock = std::chrono::steady_clock;

constexpr int k_rounds = 5;
constexpr std::size_t k_io_block = 16u << 20;

struct Result
{
    double seconds = 0;
    std::uint32_t checksum = 0; ///< XOR of the native float bits
    long peak_kib = 0;
};

// Deterministic, varied values: every byte position differs, so a missing swap shows.
float value_at(std::uint64_t i)
{
    std::uint64_t x = i * 0x9E3779B97F4A7C15ULL;
    x ^= x >> 29;
    return static_cast<float>(static_cast<std::int64_t>(x % 2000001) - 1000000) * 0.001F;
}

std::uint32_t bits(float f)
{
    std::uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}

std::uint32_t xor_native(const float* v, std::size_t n)
{
    std::uint32_t x = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        x ^= bits(v[i]);
    }
    return x;
}

void fill(float* v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        v[i] = value_at(i);
    }
}

void drop_cache(const std::string& fn)
{
    const int fd = ::open(fn.c_str(), O_RDONLY);
    if (fd >= 0)
    {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void write_all(int fd, const char* p, std::size_t n)
{
    while (n > 0)
    {
        const ssize_t w = ::write(fd, p, std::min(n, k_io_block));
        if (w <= 0)
        {
            std::perror("write");
            std::exit(2);
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Runs `work` in a child process; it returns the timed seconds and a checksum.
Result in_child(const std::function<Result()>& work)
{
    int pipefd[2];
    if (::pipe(pipefd) != 0)
    {
        std::exit(2);
    }
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(pipefd[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        const Result r = work();
        if (::write(pipefd[1], &r, sizeof r) != sizeof r)
        {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(pipefd[1]);
    Result r;
    const bool got = ::read(pipefd[0], &r, sizeof r) == sizeof r;
    ::close(pipefd[0]);
    int status = 0;
    struct rusage ru
    {
    };
    ::wait4(pid, &status, 0, &ru);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "measurement failed\n");
        std::exit(2);
    }
    r.peak_kib = ru.ru_maxrss;
    return r;
}

// numpy in Debian's python3, timed inside python; its peak memory from the process's usage.
Result numpy_read(const std::string& fn)
{
    int pipefd[2];
    if (::pipe(pipefd) != 0)
    {
        std::exit(2);
    }
    const std::string script = "import sys, time, numpy as np\n"
                               "t = time.perf_counter()\n"
                               "a = np.fromfile(sys.argv[1], '>f4').astype('float32')\n"
                               "t = time.perf_counter() - t\n"
                               "print(t, int(np.bitwise_xor.reduce(a.view(np.uint32))))\n";
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(pipefd[1], STDOUT_FILENO);
        ::close(pipefd[0]);
        ::execl("/usr/bin/python3", "python3", "-c", script.c_str(), fn.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipefd[1]);
    std::string out;
    char buf[256];
    ssize_t n = 0;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
    {
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipefd[0]);
    int status = 0;
    struct rusage ru
    {
    };
    ::wait4(pid, &status, 0, &ru);
    Result r;
    unsigned long long sum = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(out.c_str(), "%lf %llu", &r.seconds, &sum) != 2)
    {
        std::fprintf(stderr, "numpy failed (python3-numpy installed?): %s\n", out.c_str());
        r.seconds = -1;
        return r;
    }
    r.checksum = static_cast<std::uint32_t>(sum);
    r.peak_kib = ru.ru_maxrss;
    return r;
}

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

Result plain_read(const std::string& fn, std::size_t bytes)
{
    const auto t0 = Clock::now();
    // The same kind of buffer read_seis fills, so that only the reading differs.
    NdArray buf = NdArray::uninitialized(DType::float32, {static_cast<std::int64_t>(bytes / 4)});
    char* p = reinterpret_cast<char*>(buf.data());
    const int fd = ::open(fn.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (done < bytes)
    {
        const ssize_t n = ::read(fd, p + done, std::min(bytes - done, k_io_block));
        if (n <= 0)
        {
            std::exit(2);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    Result r{seconds_since(t0), 0, 0};
    // The bytes are big-endian: XOR them raw, then swap the result once.
    std::uint32_t x = 0;
    for (std::size_t i = 0; i < bytes; i += 4)
    {
        std::uint32_t u = 0;
        std::memcpy(&u, p + i, 4);
        x ^= u;
    }
    r.checksum = __builtin_bswap32(x);
    return r;
}

Result ours_read(const std::string& fn, std::int64_t np, std::int64_t nt, std::int64_t ns)
{
    const auto t0 = Clock::now();
    const NdArray a = utils::volbin::read_seis(fn, np, nt, ns);
    Result r{seconds_since(t0), 0, 0};
    r.checksum = xor_native(a.values<float>().data(), static_cast<std::size_t>(a.size()));
    return r;
}

Result plain_write(const std::string& fn, std::size_t n)
{
    std::vector<std::uint32_t> be(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        be[i] = __builtin_bswap32(bits(value_at(i)));
    }
    const auto t0 = Clock::now();
    const int fd = ::open(fn.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    write_all(fd, reinterpret_cast<const char*>(be.data()), n * 4);
    ::fsync(fd);
    ::close(fd);
    return {seconds_since(t0), 0, 0};
}

Result ours_write(const std::string& fn, std::int64_t np, std::int64_t nt, std::int64_t ns)
{
    NdArray a = NdArray::uninitialized(DType::float32, {np, nt, ns});
    fill(a.values<float>().data(), static_cast<std::size_t>(a.size()));
    const auto t0 = Clock::now();
    utils::volbin::write_seis(fn, a);
    return {seconds_since(t0), 0, 0};
}

bool same_files(const std::string& a, const std::string& b)
{
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    std::vector<char> ba(k_io_block);
    std::vector<char> bb(k_io_block);
    bool same = fa != nullptr && fb != nullptr;
    while (same)
    {
        const std::size_t na = std::fread(ba.data(), 1, ba.size(), fa);
        const std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
        same = na == nb && std::memcmp(ba.data(), bb.data(), na) == 0;
        if (na == 0)
        {
            break;
        }
    }
    if (fa != nullptr)
    {
        std::fclose(fa);
    }
    if (fb != nullptr)
    {
        std::fclose(fb);
    }
    return same;
}

struct Row
{
    std::string name;
    std::vector<Result> runs;
    double best() const
    {
        double b = 1e300;
        for (const Result& r : runs)
        {
            b = std::min(b, r.seconds);
        }
        return b;
    }
    double median() const
    {
        std::vector<double> t;
        for (const Result& r : runs)
        {
            t.push_back(r.seconds);
        }
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
    long peak() const
    {
        long p = 0;
        for (const Result& r : runs)
        {
            p = std::max(p, r.peak_kib);
        }
        return p;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::int64_t mib = argc > 2 ? std::stoll(argv[2]) : 1024;
    const std::int64_t ns = 1024;
    const std::int64_t nt = 256;
    const std::int64_t np = mib; // 1 MiB per panel
    const auto n = static_cast<std::size_t>(np * nt * ns);
    const std::size_t bytes = n * 4;
    const double cube_mib = static_cast<double>(bytes) / (1 << 20);
    const std::string plain_fn = (folder / "bench_volbin_plain.seis").string();
    const std::string ours_fn = (folder / "bench_volbin_ours.seis").string();

    std::uint32_t expected = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        expected ^= bits(value_at(i));
    }
    std::printf("cube: %lld x %lld x %lld float32 = %.0f MiB, files in %s\n",
                static_cast<long long>(np), static_cast<long long>(nt), static_cast<long long>(ns),
                cube_mib, folder.c_str());

    Row wplain{"plain write + fsync", {}};
    Row wours{"write_seis", {}};
    for (int round = 0; round < k_rounds; ++round)
    {
        wplain.runs.push_back(in_child(
            [&]
            {
                return plain_write(plain_fn, n);
            }));
        wours.runs.push_back(in_child(
            [&]
            {
                return ours_write(ours_fn, np, nt, ns);
            }));
    }
    const bool same = same_files(plain_fn, ours_fn);

    Row rows[2][3] = {{{"plain read (warm)", {}}, {"read_seis (warm)", {}}, {"numpy (warm)", {}}},
                      {{"plain read (cold)", {}}, {"read_seis (cold)", {}}, {"numpy (cold)", {}}}};
    bool sums_agree = true;
    for (int cold = 0; cold < 2; ++cold)
    {
        for (int round = 0; round < k_rounds; ++round)
        {
            std::function<Result()> readers[3] = {[&]
                                                  {
                                                      return in_child(
                                                          [&]
                                                          {
                                                              return plain_read(ours_fn, bytes);
                                                          });
                                                  },
                                                  [&]
                                                  {
                                                      return in_child(
                                                          [&]
                                                          {
                                                              return ours_read(ours_fn, np, nt, ns);
                                                          });
                                                  },
                                                  [&]
                                                  {
                                                      return numpy_read(ours_fn);
                                                  }};
            for (int k = 0; k < 3; ++k)
            {
                if (cold == 1)
                {
                    drop_cache(ours_fn);
                }
                const Result r = readers[k]();
                if (r.seconds < 0)
                {
                    continue;
                }
                sums_agree = sums_agree && r.checksum == expected;
                rows[cold][k].runs.push_back(r);
            }
        }
    }
    std::filesystem::remove(plain_fn);
    std::filesystem::remove(ours_fn);

    const auto line = [&](const Row& r, const Row& ref, const char* goal)
    {
        if (r.runs.empty())
        {
            std::printf("%-20s (not run)\n", r.name.c_str());
            return;
        }
        const double s = r.best();
        std::printf("%-20s %7.3f s (median %6.3f) %6.2f GiB/s  x%5.2f (median x%5.2f) of %-20s "
                    "peak %5.0f MiB = %.3f x cube  %s\n",
                    r.name.c_str(), s, r.median(), cube_mib / 1024 / s, ref.best() / s,
                    ref.median() / r.median(), ref.name.c_str(),
                    static_cast<double>(r.peak()) / 1024,
                    static_cast<double>(r.peak()) / 1024 / cube_mib, goal);
    };
    std::printf("best (and median) of %d runs; ratio = reference time / this time\n", k_rounds);
    line(wplain, wplain, "");
    line(wours, wplain, "(goal: ratio >= 0.5, peak <= 1.1)");
    for (int cold = 0; cold < 2; ++cold)
    {
        line(rows[cold][0], rows[cold][0], "");
        line(rows[cold][1], rows[cold][0], "(goal: ratio >= 0.6, peak <= 1.1)");
        line(rows[cold][2], rows[cold][0], "");
        if (!rows[cold][2].runs.empty())
        {
            std::printf("%-20s x%5.2f (median x%5.2f) faster than numpy (goal: >= 5)\n",
                        rows[cold][1].name.c_str(), rows[cold][2].best() / rows[cold][1].best(),
                        rows[cold][2].median() / rows[cold][1].median());
        }
    }
    std::printf("written files identical: %s; checksums of every read agree: %s\n",
                same ? "yes" : "NO", sums_agree ? "yes" : "NO");
    return same && sums_agree ? 0 : 1;
}
