// Speed of the property calculator against what a user would run instead, on the same 10 M
// values, rounds interleaved:
// - float32 source and target (every cube property is float32), each side as its user gets it:
//   numpy and numexpr make a new array, as "g = f * 2 + 1" does there; the calculator writes the
//   property in place, since nothing else holds it and no value can fail (it makes a new array
//   where either is not so): "g = f * 2 + 1" and a mix of functions,
//   "g = sqrt(abs(f)) * 2 + log(abs(f) + 1) - floor(f)", on one thread against numpy's ufuncs
//   and on 16 threads against numexpr on 16 threads (both keep float32 throughout; the
//   calculator works in float64 and rounds once);
// - "F = A * B + C * 0.5" (three float32 sources, a float32 target) on 16 threads against
//   numexpr on 16 threads (which computes in float64 because of the constant, and stores into a
//   float32 array, as the calculator does);
// - the functions sqrt, exp and sin of a float64 property on one thread against numpy's ufuncs
//   (one thread), each side writing into an existing float64 array: sqrt with a goal, exp and
//   sin for information (every packaged vector library was measured; see docs/design-notes.md).
//   Both read the same values, uniformly random over [0, 20): natural logs of impedances,
//   velocities or resistivities, and three periods of a sine (the functions' speed does not
//   depend on the range).
// The float32 sources are amplitudes, uniformly random over [-1, 1). The results are compared:
// float32 ones value by value (the same values where both sides round once, within the
// references' own float32 roundings elsewhere), the functions in float64 ulps (exp promises
// 1 ulp, sin and the others glibc's 4).
#include "bench_support.h"

#include "tavik/utils/logger.h"
#include "tavik/utils/propcalc.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace tavik;
using namespace tavik::bench;
namespace fs = std::filesystem;

constexpr std::int64_t k_values = 10'000'000;
constexpr int k_threads = 16;
// One more than the swinging rows' rounds, so that the median is one round's figure.
constexpr int k_rounds = k_swing_rounds + 1;

void write_raw(const fs::path& fn, const NdArray& a)
{
    save_raw(fn.string(), a.data(), static_cast<std::size_t>(a.nbytes()));
}

double ulps(double a, double b)
{
    if (a == b || (std::isnan(a) && std::isnan(b)))
    {
        return 0;
    }
    return std::fabs(a - b) / std::fabs(std::nextafter(b, HUGE_VAL) - b);
}

template <class T>
NdArray random_array(std::int64_t n, double lo, double hi, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    NdArray a = NdArray::uninitialized(dtype_of<T>(), {n});
    for (T& v : a.values<T>())
    {
        v = static_cast<T>(u(rng));
    }
    return a;
}

} // namespace

int main()
{
    utils::logger::logger.set_console(false);
    const fs::path dir =
        fs::temp_directory_path() / ("tavik-bench-propcalc-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("%lld values; float32 on one thread (numpy: one thread) and on %d threads "
                "(numexpr on %d), float64 functions on one thread (numpy: one thread); %d rounds "
                "each, interleaved\n",
                static_cast<long long>(k_values), k_threads, k_threads, k_rounds);

    PropMap prop;
    prop["A"].array1d = random_array<float>(k_values, -1, 1, 1);
    prop["B"].array1d = random_array<float>(k_values, -1, 1, 2);
    prop["C"].array1d = random_array<float>(k_values, -1, 1, 3);
    prop["f"].array1d = random_array<float>(k_values, -1, 1, 5);
    prop["F"].array1d = NdArray::zeros(DType::float32, {k_values});
    prop["g"].array1d = NdArray::zeros(DType::float32, {k_values});
    prop["X"].array1d = random_array<double>(k_values, 0, 20, 4);
    prop["Y"].array1d = NdArray::zeros(DType::float64, {k_values});
    write_raw(dir / "a.f4", *prop["A"].array1d);
    write_raw(dir / "b.f4", *prop["B"].array1d);
    write_raw(dir / "c.f4", *prop["C"].array1d);
    write_raw(dir / "f.f4", *prop["f"].array1d);
    write_raw(dir / "x.f8", *prop["X"].array1d);
    PythonReference ref(
        {TAVIK_BENCH_DIR "/bench_propcalc.py", dir.string(), std::to_string(k_threads)});

    bool all_met = true;
    // The largest difference of the calculator's float32 values from the reference's last ones.
    auto float32_difference = [&](const std::string& target, const std::string& note)
    {
        ref.run("save ref.f4");
        const auto want = load_raw<float>((dir / "ref.f4").string());
        const auto got = prop[target].array1d->values<const float>();
        std::int64_t differ = 0;
        double worst = 0;
        for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
        {
            differ += want[i] != got[i] ? 1 : 0;
            worst = std::max(worst, std::fabs(static_cast<double>(got[i]) - want[i]));
        }
        std::printf("%s: %lld of %zu values differ, by at most %.3g%s\n", note.c_str(),
                    static_cast<long long>(differ), want.size(), worst,
                    want.size() == got.size() ? "" : " (LENGTHS DIFFER)");
        return want.size() == got.size() ? worst : HUGE_VAL;
    };
    // numpy and numexpr round every operation to float32; the calculator rounds the whole
    // statement once. "f * 2 + 1" rounds once on both sides (f * 2 is exact), so the values are
    // the same; in the mix, the references round abs(f) + 1 to float32 before the log, which
    // loses up to half a float32 ulp of 1 (6e-8) in the log's argument, and round five more
    // operations on results below 4 (2.4e-7 a rounding at most).
    const struct
    {
        const char* what;
        const char* expr;
        double tolerance;
    } float32_cases[] = {
        {"g = f * 2 + 1", "f * 2 + 1", 0},
        {"mix of functions", "sqrt(abs(f)) * 2 + log(abs(f) + 1) - floor(f)", 2e-6},
    };
    for (const auto& c : float32_cases)
    {
        const std::string script = std::string("g = ") + c.expr;
        for (const int threads : {1, k_threads})
        {
            const bool one = threads == 1;
            const std::string on = one ? "one thread" : "16 threads";
            Series ours{"calculator, " + on, {}};
            Series theirs{(one ? "numpy, " : "numexpr, ") + on, {}};
            interleave(
                k_rounds, ours,
                [&]
                {
                    const auto t0 = Clock::now();
                    utils::propcalc::run(prop, "array1d", script, threads);
                    return seconds_since(t0);
                },
                theirs,
                [&]
                {
                    return ref.run((one ? "numpy " : "numexpr ") + std::string(c.expr));
                });
            const double worst = float32_difference(
                "g", std::string(c.what) + ", " + on + ", against " + (one ? "numpy" : "numexpr"));
            all_met &= worst <= c.tolerance;
            all_met &= verdict(std::string("calculator float32 ") + c.what + ", 10 M, " + on +
                                   (one ? ", vs numpy" : ", vs numexpr"),
                               ours, theirs, 1.0,
                               (one ? "both one thread" : "both 16 threads") +
                                   std::string("; reference: new float32 arrays, calculator: "
                                               "in place"));
        }
    }
    {
        Series ours{"calculator, 16 threads", {}};
        Series theirs{"numexpr, 16 threads", {}};
        interleave(
            k_rounds, ours,
            [&]
            {
                const auto t0 = Clock::now();
                utils::propcalc::run(prop, "array1d", "F = A * B + C * 0.5", k_threads);
                return seconds_since(t0);
            },
            theirs,
            [&]
            {
                return ref.run("float32");
            });
        // numexpr multiplies the two float32 arrays in float32 before it widens them; the
        // calculator works in float64 throughout and rounds once.
        float32_difference("F", "float32 target against numexpr");
        all_met &= verdict("calculator float32 target, 10 M, 16 threads, vs numexpr", ours, theirs,
                           1.0, "both 16 threads; float64 arithmetic stored as float32");
    }
    for (const char* fn : {"sqrt", "exp", "sin"})
    {
        Series ours{std::string("calculator ") + fn + ", one thread", {}};
        Series theirs{std::string("numpy ") + fn + ", one thread", {}};
        const std::string script = std::string("Y = ") + fn + "(X)";
        interleave(
            k_rounds, ours,
            [&]
            {
                const auto t0 = Clock::now();
                utils::propcalc::run(prop, "array1d", script, 1);
                return seconds_since(t0);
            },
            theirs,
            [&]
            {
                return ref.run(fn);
            });
        ref.run(std::string("save y_") + fn + ".f8");
        const auto want = load_raw<double>((dir / (std::string("y_") + fn + ".f8")).string());
        const auto got = prop["Y"].array1d->values<const double>();
        const auto x = prop["X"].array1d->values<const double>();
        double vs_numpy = 0;
        double vs_libm = 0;
        for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
        {
            const double c = std::string(fn) == "sqrt"  ? std::sqrt(x[i])
                             : std::string(fn) == "exp" ? std::exp(x[i])
                                                        : std::sin(x[i]);
            vs_numpy = std::max(vs_numpy, ulps(got[i], want[i]));
            vs_libm = std::max(vs_libm, ulps(got[i], c));
        }
        // exp comes from SLEEF's 1-ulp variants, sin from glibc's vector variants (4 ulp).
        const double promise = std::string(fn) == "sqrt" ? 0 : std::string(fn) == "exp" ? 1 : 4;
        std::printf("%s: largest difference %.2f ulp from numpy, %.2f ulp from the C library's "
                    "scalar %s (promised: %g)\n",
                    fn, vs_numpy, vs_libm, fn, promise);
        all_met &= vs_libm <= promise;
        const std::string kernel =
            std::string("calculator ") + fn + "(x), 10 M float64, one thread, vs numpy";
        if (std::string(fn) == "sqrt")
        {
            all_met &= verdict(kernel, ours, theirs, 1.0, "both one thread");
        }
        else
        {
            // numpy's own AVX-512 exp and sin against the fastest packaged vector libraries.
            info_row(kernel, ours, theirs, "both one thread; libraries measured: design notes");
        }
    }
    fs::remove_all(dir);
    return all_met ? 0 : 1;
}
