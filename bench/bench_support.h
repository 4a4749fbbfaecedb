// What every benchmark shares: rounds that alternate between ours and the reference, their
// minimum and median, a verdict against the goal, and one machine-readable row per verdict
// ("@row|kernel|ours|reference|ratio|goal|met") that scripts/bench.sh --report gathers into
// docs/performance.md.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavik::bench
{

/// At least this many rounds of each side, so that the median means something.
constexpr int k_min_rounds = 5;

/// Rounds of each side for rows whose ratio lies near its goal and has fallen on either side of
/// it between runs: their median is taken over twice as many rounds.
constexpr int k_swing_rounds = 2 * k_min_rounds;

/// Writes `bytes` bytes from `data` to `path` as they lie in memory, for a reference script to
/// read (numpy.fromfile).
/// The folder a benchmark writes its files in: its first argument, else the folder of the
/// program itself.
inline std::filesystem::path bench_folder(int argc, char** argv)
{
    return argc > 1 ? std::filesystem::path(argv[1])
                    : std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

inline void save_raw(const std::string& path, const void* data, std::size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

/// The values of type T in the file `path`, as a reference script wrote them (ndarray.tofile).
template <class T>
std::vector<T> load_raw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    std::vector<T> v(size > 0 ? static_cast<std::size_t>(size) / sizeof(T) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
    return v;
}

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

/// The times of one side's rounds.
struct Series
{
    std::string name;
    std::vector<double> seconds;

    double min() const
    {
        return seconds.empty() ? 0.0 : *std::min_element(seconds.begin(), seconds.end());
    }
    double median() const
    {
        if (seconds.empty())
        {
            return 0.0;
        }
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        return n % 2 == 1 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
};

/// Runs `rounds` rounds of each side in turn (A B A B ...); each function returns the seconds
/// of its timed work (a negative time: the side could not run, and its series stays empty).
inline void interleave(int rounds, Series& a, const std::function<double()>& run_a, Series& b,
                       const std::function<double()>& run_b)
{
    for (int r = 0; r < rounds; ++r)
    {
        for (auto [series, run] : {std::pair{&a, &run_a}, std::pair{&b, &run_b}})
        {
            const double s = (*run)();
            if (s >= 0)
            {
                series->seconds.push_back(s);
            }
        }
    }
}

/// The same for any number of sides, each round taking every side once in the order given.
inline void interleave(int rounds,
                       const std::vector<std::pair<Series*, std::function<double()>>>& sides)
{
    for (int r = 0; r < rounds; ++r)
    {
        for (const auto& [series, run] : sides)
        {
            const double s = run();
            if (s >= 0)
            {
                series->seconds.push_back(s);
            }
        }
    }
}

/// Prints one row of the report table.
inline void report_row(const std::string& kernel, const std::string& ours,
                       const std::string& reference, const std::string& ratio,
                       const std::string& goal, bool met)
{
    std::printf("@row|%s|%s|%s|%s|%s|%s\n", kernel.c_str(), ours.c_str(), reference.c_str(),
                ratio.c_str(), goal.c_str(), met ? "yes" : "NO");
}

inline std::string seconds_text(const Series& s)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.4f s (min %.4f)", s.median(), s.min());
    return buf;
}

/// The verdict of a ratio against its goal, both printed for people and as a report row.
/// `at_most`: the ratio (ours / reference) may be at most `goal`; else the ratio (reference /
/// ours) must be at least `goal`.
inline bool judge(const std::string& kernel, const Series& ours, const Series& reference,
                  double goal, bool at_most, const std::string& note)
{
    const char* sign = at_most ? "<=" : ">=";
    char goal_text[32];
    std::snprintf(goal_text, sizeof goal_text, "%s %gx", sign, goal);
    if (ours.seconds.empty() || reference.seconds.empty())
    {
        std::printf("%s: NOT RUN (%s has no rounds)\n", kernel.c_str(),
                    ours.seconds.empty() ? ours.name.c_str() : reference.name.c_str());
        report_row(kernel, ours.seconds.empty() ? "not run" : seconds_text(ours),
                   reference.seconds.empty() ? "not run" : seconds_text(reference), "-", goal_text,
                   false);
        return false;
    }
    const double ratio =
        at_most ? ours.median() / reference.median() : reference.median() / ours.median();
    const double ratio_min = at_most ? ours.min() / reference.min() : reference.min() / ours.min();
    const bool met = at_most ? ratio <= goal : ratio >= goal;
    std::printf("%s\n  %-34s median %9.4f s  min %9.4f s  (%zu rounds)\n"
                "  %-34s median %9.4f s  min %9.4f s  (%zu rounds)\n"
                "  %s %.2fx (min/min %.2fx), goal %s: %s%s%s\n",
                kernel.c_str(), ours.name.c_str(), ours.median(), ours.min(), ours.seconds.size(),
                reference.name.c_str(), reference.median(), reference.min(),
                reference.seconds.size(), at_most ? "ours / reference" : "ratio", ratio, ratio_min,
                goal_text, met ? "met" : "MISSED", note.empty() ? "" : "; ", note.c_str());
    char ratio_text[32];
    std::snprintf(ratio_text, sizeof ratio_text, "%.2fx", ratio);
    report_row(kernel, ours.name + ": " + seconds_text(ours),
               reference.name + ": " + seconds_text(reference), ratio_text,
               goal_text + (note.empty() ? std::string() : " (" + note + ")"), met);
    return met;
}

/// Compares the medians: ratio = reference median / our median (above 1: ours is faster). Prints
/// both sides' minimum and median, the ratio, and the verdict against `goal` (the least ratio);
/// `note` says what differs between the sides (threads, what is timed). Returns whether met.
inline bool verdict(const std::string& kernel, const Series& ours, const Series& reference,
                    double goal, const std::string& note = {})
{
    return judge(kernel, ours, reference, goal, false, note);
}

/// A verdict on a cost: ours may take at most `limit` times the reference (a larger whole that
/// holds the reference, or a bound). Prints ratio = our median / reference median. Returns
/// whether met.
inline bool cost_verdict(const std::string& kernel, const Series& ours, const Series& reference,
                         double limit, const std::string& note = {})
{
    return judge(kernel, ours, reference, limit, true, note);
}

/// A row for information: both sides and their ratio (reference / ours), no goal and no verdict.
inline void info_row(const std::string& kernel, const Series& ours, const Series& reference,
                     const std::string& note = {})
{
    if (ours.seconds.empty() || reference.seconds.empty())
    {
        return;
    }
    const double ratio = reference.median() / ours.median();
    std::printf("%s (information)\n  %-34s median %9.4f s\n  %-34s median %9.4f s\n"
                "  ratio %.2fx%s%s\n",
                kernel.c_str(), ours.name.c_str(), ours.median(), reference.name.c_str(),
                reference.median(), ratio, note.empty() ? "" : "; ", note.c_str());
    char ratio_text[32];
    std::snprintf(ratio_text, sizeof ratio_text, "%.2fx", ratio);
    std::printf(
        "@row|%s|%s|%s|%s|%s|%s\n", kernel.c_str(), (ours.name + ": " + seconds_text(ours)).c_str(),
        (reference.name + ": " + seconds_text(reference)).c_str(), ratio_text,
        note.empty() ? "information, no goal" : ("information, no goal (" + note + ")").c_str(),
        "-");
}

/// A memory verdict: `peak_mib` of ours (a peak, or a peak above a start) against `limit` times
/// `base_mib`.
inline bool memory_verdict(const std::string& kernel, double peak_mib, double base_mib,
                           const std::string& base_name, double limit)
{
    const double ratio = peak_mib / base_mib;
    const bool met = ratio <= limit;
    std::printf("%s: %.0f MiB = %.3fx %s (%.0f MiB), goal <= %.2fx: %s\n", kernel.c_str(), peak_mib,
                ratio, base_name.c_str(), base_mib, limit, met ? "met" : "MISSED");
    char ours[64];
    char base[96];
    char ratio_text[32];
    char goal[32];
    std::snprintf(ours, sizeof ours, "%.0f MiB", peak_mib);
    std::snprintf(base, sizeof base, "%s: %.0f MiB", base_name.c_str(), base_mib);
    std::snprintf(ratio_text, sizeof ratio_text, "%.3fx", ratio);
    std::snprintf(goal, sizeof goal, "<= %gx", limit);
    report_row(kernel, ours, base, ratio_text, goal, met);
    return met;
}

/// What a child process reports: the seconds it timed itself and its peak resident memory.
struct ChildResult
{
    double seconds = -1;     ///< timed inside the child, around the work alone
    double wall = -1;        ///< timed from outside: fork to exit, less the check's time
    double peak_mib = 0;     ///< the child's peak resident memory
    std::uint64_t check = 0; ///< a value the work returns, compared by the caller
};

ChildResult
in_child_checked(const std::function<std::tuple<double, std::uint64_t, double>()>& work);

/// Runs `work` in a forked child (its standard output to /dev/null), so that its peak memory is
/// its own. `work` returns {seconds, check}; `check` (which may be slow) runs after it in the
/// child and its time is taken off the wall time.
inline ChildResult in_child(const std::function<std::pair<double, std::uint64_t>()>& work)
{
    return in_child_checked(
        [&]
        {
            const std::pair<double, std::uint64_t> r = work();
            return std::tuple{r.first, r.second, 0.0};
        });
}

/// The same, for a `work` that returns {seconds, check, seconds spent on the check}.
inline ChildResult
in_child_checked(const std::function<std::tuple<double, std::uint64_t, double>()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
    {
        return {};
    }
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        const std::tuple<double, std::uint64_t, double> r = work();
        const bool ok = ::write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        ::_exit(ok ? 0 : 2);
    }
    ::close(fds[1]);
    std::tuple<double, std::uint64_t, double> r{-1, 0, 0};
    const bool got = ::read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    ::close(fds[0]);
    int status = 0;
    struct rusage ru
    {
    };
    ::wait4(pid, &status, 0, &ru);
    ChildResult out;
    out.wall = seconds_since(t0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "measurement failed\n");
        return {};
    }
    out.seconds = std::get<0>(r);
    out.check = std::get<1>(r);
    out.wall -= std::get<2>(r);
    out.peak_mib = static_cast<double>(ru.ru_maxrss) / 1024;
    return out;
}

/// Runs a program (argv[0] a full path), its output thrown away, timed from outside: the whole
/// process, start-up included. Negative when it could not run or failed.
inline double run_program(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
    {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double s = seconds_since(t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

/// A Python reference kept running between rounds, so that rounds alternate with ours without
/// its start-up in the figures: each request is one line ("<kernel> [args]") on its standard
/// input, and the answer one line holding the seconds it timed around the kernel alone (or
/// "error ..."). The script stops at the end of its input.
class PythonReference
{
public:
    explicit PythonReference(const std::vector<std::string>& args)
    {
        int to_child[2];
        int from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0)
        {
            return;
        }
        std::vector<std::string> argv = {"/usr/bin/python3"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> c_args;
        for (const std::string& a : argv)
        {
            c_args.push_back(const_cast<char*>(a.c_str()));
        }
        c_args.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0)
        {
            ::dup2(to_child[0], STDIN_FILENO);
            ::dup2(from_child[1], STDOUT_FILENO);
            ::close(to_child[1]);
            ::close(from_child[0]);
            ::execv(c_args[0], c_args.data());
            ::_exit(127);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        in_ = ::fdopen(to_child[1], "w");
        out_ = ::fdopen(from_child[0], "r");
    }
    ~PythonReference()
    {
        if (in_ != nullptr)
        {
            std::fclose(in_);
        }
        if (out_ != nullptr)
        {
            std::fclose(out_);
        }
        if (pid_ > 0)
        {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    PythonReference(const PythonReference&) = delete;
    PythonReference& operator=(const PythonReference&) = delete;

    /// Sends one request; the seconds of the answer, or -1 when the reference failed (the
    /// reason on standard error).
    double run(const std::string& request)
    {
        const std::string line = ask(request);
        double s = -1;
        if (!line.empty() && std::sscanf(line.c_str(), "%lf", &s) != 1)
        {
            std::fprintf(stderr, "python reference: %s", line.c_str());
            return -1;
        }
        return s;
    }

    /// Sends one request and returns the line of the answer (empty when the reference ended).
    std::string ask(const std::string& request)
    {
        if (in_ == nullptr || out_ == nullptr || failed_)
        {
            return {};
        }
        std::fprintf(in_, "%s\n", request.c_str());
        std::fflush(in_);
        char line[512];
        if (std::fgets(line, sizeof line, out_) == nullptr)
        {
            std::fprintf(stderr, "python reference ended (python3 with numpy/scipy installed?)\n");
            failed_ = true;
            return {};
        }
        return line;
    }

private:
    pid_t pid_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    bool failed_ = false;
};

} // namespace tavik::bench
