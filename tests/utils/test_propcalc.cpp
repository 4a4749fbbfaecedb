/*
 * Checks the property calculator, whose run() takes a property map, the name of the array to work
 * on and a script of assignments, and writes the results back into the map. The small cases use a
 * fixture with arrays of three values, which loops over scripts build anew by calling SetUp()
 * between the rounds; the larger ones fill thousands of elements, so that results cross blocks and
 * threads. Results are compared with plain C++ arithmetic, and refused scripts by their messages.
 * Inside a test the runs often build on each other, so the order of the calls matters to the
 * expected numbers.
 */
#include "tavik/utils/propcalc.h"

#include "tavik/core/error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

using namespace tavik;
using tavik::utils::propcalc::Limits;
using tavik::utils::propcalc::run;

// Makes a property that counts as saved. Equal stamps count as changed, so the save stamp is moved
// LMT_LST_DELTA past the change stamp; a stamp set by run() can then be told from this state.
PropEntry entry(NdArray a)
{
    PropEntry e;
    e.array1d = std::move(a);
    e.arrayLMT = e.arrayLST = now(); // as after a save: not changed
    e.arrayLST = e.arrayLMT + utils::envars::LMT_LST_DELTA;
    return e;
}

// Copies the values out, so a result stays as it was even if a later run() writes into the same
// storage. The property has to be float64.
std::vector<double> d(const PropMap& p, const std::string& name)
{
    const auto v = p.at(name).array("array1d").values<const double>();
    return {v.begin(), v.end()};
}

// The names and types are chosen for the language: "A" is the beginning of "AB", "two way" can
// only be written in backquotes, and "I" and "F" are targets narrower than the float64 in which
// most results are computed.
class PropCalc : public ::testing::Test
{
protected:
    // Also called in the middle of tests to undo what a script did. It replaces these five
    // entries, arrays and stamps, but does not remove properties that a test has added.
    void SetUp() override
    {
        prop["A"] = entry(NdArray::from_values<double>({1, 2, 3}));
        prop["AB"] = entry(NdArray::from_values<double>({10, 20, 30}));
        prop["I"] = entry(NdArray::from_values<std::int32_t>({0, 0, 0}));
        prop["F"] = entry(NdArray::from_values<float>({0, 0, 0}));
        prop["two way"] = entry(NdArray::from_values<double>({5, 6, 7}));
    }
    PropMap prop;
};

TEST_F(PropCalc, AssignsWithWholeTokensAndStampsTheChange)
{
    // Without this the check of the stamps at the end would prove nothing, since the entry might
    // have counted as changed from the start.
    ASSERT_FALSE(stamps_changed(prop.at("A").arrayLMT, prop.at("A").arrayLST));
    // Statements run in order and are separated by a semicolon or a line end. For the first
    // element, A = 10 + 1 * 2 = 12 and then AB = 10 / 10 = 1. The power binds tighter than the
    // minus sign, so 5 gives -25 and not 25.
    run(prop, "array1d", "A = AB + A * 2; AB = AB / 10\n`two way` = -`two way` ^ 2");
    EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(12, 24, 36));
    EXPECT_THAT(d(prop, "AB"), ::testing::ElementsAre(1, 2, 3)); // "A" never rewrote "AB"
    EXPECT_THAT(d(prop, "two way"), ::testing::ElementsAre(-25, -36, -49));
    EXPECT_TRUE(stamps_changed(prop.at("A").arrayLMT, prop.at("A").arrayLST));
    EXPECT_EQ(prop.size(), 5u);
}

TEST_F(PropCalc, WhoeverHoldsAnArrayKeepsItsValues)
{
    // A reader (an export on a worker thread) holds the arrays it was given; every target type
    // gets a new array, and the held one keeps every old value.
    prop["L"] = entry(NdArray::from_values<std::int64_t>({1, 2, 3}));
    struct Held
    {
        const char* name;
        // This member shares its storage with the property and so plays the reader, while
        // values_before is a copy of its own to compare with.
        NdArray array;
        NdArray values_before;
    };
    std::vector<Held> held;
    for (const char* name : {"A", "I", "F", "L"})
    {
        const NdArray& a = prop.at(name).array("array1d");
        held.push_back({name, a, a.copy()});
    }
    // The second and third statement read the A just made, {2, 3, 4}, while the held array still
    // shows {1, 2, 3}.
    run(prop, "array1d", "A = A + 1; I = A * 2; F = A / 2; L = L * 3", 4);
    for (const Held& h : held)
    {
        EXPECT_TRUE(h.array == h.values_before) << h.name;
        EXPECT_FALSE(h.array == prop.at(h.name).array("array1d")) << h.name;
    }
    // A float64 array that nobody else holds is written where it is: no second copy of a
    // large property.
    const std::byte* storage = prop.at("AB").array("array1d").data();
    run(prop, "array1d", "AB = AB / 10 + A");
    EXPECT_EQ(storage, prop.at("AB").array("array1d").data());
    // A is {2, 3, 4} from the run before, so the first element is 10 / 10 + 2 = 3.
    EXPECT_THAT(d(prop, "AB"), ::testing::ElementsAre(3, 5, 7));
}

TEST_F(PropCalc, WholeNumbersStayExact)
{
    // 2^53 + 1 is no float64; integer arithmetic keeps it, and every value of the range.
    constexpr std::int64_t big = (std::int64_t{1} << 53) + 1;
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    auto longs = [&](const PropMap& p, const std::string& name)
    {
        const auto v = p.at(name).array("array1d").values<const std::int64_t>();
        return std::vector<std::int64_t>(v.begin(), v.end());
    };
    struct Case
    {
        const char* script;
        std::vector<std::int64_t> want;
    };
    // The values sit at the edges of int64. The remainder takes the sign of the divisor, so
    // bottom, which ends in 808, gives 2 for % 10 and 192 for % 1000. In the fourth script 1 is
    // added before abs(), because the absolute value of bottom itself does not fit. clip() brings
    // top down to big5 and bottom up to -5, and sign() then adds 1 or -1, which gives big + 1 and
    // -6. The last script shows that a literal is not passed through float64 either.
    const std::vector<Case> cases{
        {"L = L", {big, top, bottom}},
        {"L = L * 1 - 0", {big, top, bottom}},
        {"k = L; L = where(L > 0, k, 7) - 1", {big - 1, top - 1, 6}},
        {"L = L % 10 + abs(min(L, 0) + 1) * 0", {3, 7, 2}},
        {"L = clip(L, -5, big5) + sign(L)", {big + 1, big + 1, -6}}, // big5 = 2^53 + 1
        {"L = L == big5", {1, 0, 0}},
        {"L = floor(L) - trunc(L) + round(L) + ceil(L) * 0", {big, top, bottom}},
        {"I = L % 1000", {993, 807, 192}},
        {"L = 9007199254740993", {big, big, big}},
    };
    for (const Case& c : cases)
    {
        // The scripts overwrite their own inputs, so all three properties are built anew for each
        // case.
        prop["L"] = entry(NdArray::from_values<std::int64_t>({big, top, bottom}));
        prop["big5"] = entry(NdArray::from_values<std::int64_t>({big, big, big}));
        prop["I"] = entry(NdArray::from_values<std::int32_t>({0, 0, 0}));
        run(prop, "array1d", c.script);
        // Picks the property to read by the first letter of the script. The one that begins with k
        // still ends in L, so it belongs to the other branch.
        if (std::string(c.script).starts_with("I"))
        {
            const auto v = prop.at("I").array("array1d").values<const std::int32_t>();
            EXPECT_EQ(std::vector<std::int64_t>(v.begin(), v.end()), c.want) << c.script;
        }
        else
        {
            EXPECT_EQ(longs(prop, "L"), c.want) << c.script;
        }
    }
    // Integer arithmetic that leaves the range is refused, naming the element and the operator;
    // a float64 operation (division, power) leaves integer arithmetic as numpy does.
    prop["L"] = entry(NdArray::from_values<std::int64_t>({big, top, bottom}));
    try
    {
        // Element 0 is 2^53 + 1 and can take one more; element 1 is the largest int64 and cannot.
        // Position 7 is the plus sign, counted from 1.
        run(prop, "array1d", "L = L + 1");
        ADD_FAILURE();
    }
    catch (const ValueError& e)
    {
        EXPECT_STREQ(e.what(), "property calculator: integer overflow at element 1 at position 7");
    }
    // Negating the smallest int64 would give 2^63, one more than the largest value.
    EXPECT_THROW(run(prop, "array1d", "L = -L"), ValueError);
    // Integers have no NaN or infinity to stand for a remainder by zero, so this is an error and
    // not a value.
    EXPECT_THROW(run(prop, "array1d", "L = L % (L - L)"), ZeroDivisionError);
    EXPECT_EQ(longs(prop, "L"), (std::vector<std::int64_t>{big, top, bottom}));
    // The two extreme values are replaced, because the division goes through float64: top would
    // round up to 2^63, which does not fit int64 any more.
    prop["L"] = entry(NdArray::from_values<std::int64_t>({big, 1, 2}));
    run(prop, "array1d", "L = L / 1");
    EXPECT_EQ(longs(prop, "L")[0], big - 1); // through float64: 2^53
}

TEST_F(PropCalc, NamesThatAreNoPropertyAreReturned)
{
    // Names come back once each, in the order of their first assignment, although Z2 is assigned
    // twice. A takes the first Z2, twice its old value, and not the later one.
    EXPECT_THAT(run(prop, "array1d", "Z2 = A * 2; A = Z2; k = 1; Z2 = k"),
                ::testing::ElementsAre("Z2", "k"));
    EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(2, 4, 6));
    EXPECT_TRUE(run(prop, "array1d", "A = 1").empty());
}

TEST_F(PropCalc, FunctionsOfBlocksMatchTheCLibrary)
{
    // Every value of a sweep (with a tail shorter than a vector), through the block path and
    // against the scalar function: the exact functions give the same bits, exp stays within
    // 1 ulp, the others within glibc's bound for its vector variants.
    const std::int64_t n = 20011;
    std::vector<double> x(n);
    for (std::int64_t i = 0; i < n; ++i)
    {
        // Runs from -700 to about 700, where exp, sinh and cosh stay finite. The small term that
        // repeats every 13 elements makes the spacing of the arguments uneven.
        x[i] = -700 + 1400.0 * static_cast<double>(i) / static_cast<double>(n) + 1e-3 * (i % 13);
    }
    x[0] = std::numeric_limits<double>::quiet_NaN();
    x[1] = std::numeric_limits<double>::infinity();
    x[2] = -0.0;
    // Distance between two results in steps of double at b.
    auto ulps = [](double a, double b)
    {
        if (std::isnan(a) || std::isnan(b))
        {
            // A NaN agrees only with another NaN; 1e300 is larger than each bound in the table, so
            // a NaN on one side alone fails the check.
            return std::isnan(a) && std::isnan(b) ? 0.0 : 1e300;
        }
        // Equal values are settled first, which matters for infinities: their difference would be
        // NaN and not 0.
        if (a == b)
        {
            return 0.0;
        }
        // The direction 2 * b + 1 also works for b = 0, where it leads to the smallest subnormal
        // and so keeps the divisor from being 0.
        return std::fabs(a - b) / std::fabs(std::nextafter(b, 2 * b + 1) - b);
    };
    struct Case
    {
        const char* name;
        double (*f)(double);
        double scale; // of the argument, into the function's domain
        // Largest distance allowed, in the units of ulps(). 0 asks for equal values.
        double bound;
    };
    // asin and acos get the sweep scaled by 1e-3, which brings it to about -0.7 to 0.7 and so
    // inside their domain of -1 to 1.
    const std::vector<Case> cases{
        {"sqrt", std::sqrt, 1, 0},    {"abs", std::fabs, 1, 0},     {"floor", std::floor, 1, 0},
        {"ceil", std::ceil, 1, 0},    {"trunc", std::trunc, 1, 0},  {"exp", std::exp, 1, 1},
        {"log", std::log, 1, 4},      {"log10", std::log10, 1, 4},  {"log2", std::log2, 1, 4},
        {"sin", std::sin, 1, 4},      {"cos", std::cos, 1, 4},      {"tan", std::tan, 1, 4},
        {"asin", std::asin, 1e-3, 4}, {"acos", std::acos, 1e-3, 4}, {"atan", std::atan, 1, 4},
        {"sinh", std::sinh, 1, 4},    {"cosh", std::cosh, 1, 4},    {"tanh", std::tanh, 1, 4},
    };
    for (const Case& c : cases)
    {
        std::vector<double> arg(x);
        for (double& v : arg)
        {
            v *= c.scale;
        }
        PropMap p;
        p["x"] = entry(NdArray::from_values(arg));
        // The target has to exist as a property; otherwise y would be a value of the script's own
        // and nothing could be read back.
        p["y"] = entry(NdArray::zeros(DType::float64, {n}));
        run(p, "array1d", std::string("y = ") + c.name + "(x)", 3);
        const auto y = p.at("y").array("array1d").values<const double>();
        double worst = 0;
        for (std::int64_t i = 0; i < n; ++i)
        {
            // Arguments outside a domain, such as the negative half for sqrt and log, give NaN on
            // both sides and count as distance 0, so the sweep need not be cut for them.
            worst = std::max(worst, ulps(y[i], c.f(arg[i])));
        }
        EXPECT_LE(worst, c.bound) << c.name;
    }
    // exp where results become subnormal, zero or infinite, and arguments no sweep reaches.
    const double inf = std::numeric_limits<double>::infinity();
    // The numbers lie on both sides of the limits: exp(-708.39) is still a normal number and
    // exp(-708.4) is subnormal, exp(-745.1) is the smallest subnormal and exp(-745.2) is 0,
    // exp(709.78) is finite and exp(709.79) is infinite.
    const std::vector<double> edges{-inf,    inf,    std::numeric_limits<double>::quiet_NaN(),
                                    -1e300,  1e300,  -1000,
                                    -745.2,  -745.1, -744.44,
                                    -740,    -720.5, -708.4,
                                    -708.39, 709.78, 709.79,
                                    710,     -0.0,   5e-324,
                                    -1e-300, 1e-17,  0.5,
                                    -1,      1,      std::log(2.0)};
    PropMap p;
    p["x"] = entry(NdArray::from_values(edges));
    p["y"] = entry(NdArray::zeros(DType::float64, {static_cast<std::int64_t>(edges.size())}));
    run(p, "array1d", "y = exp(x)", 1);
    const auto y = p.at("y").array("array1d").values<const double>();
    for (std::size_t i = 0; i < edges.size(); ++i)
    {
        EXPECT_LE(ulps(y[i], std::exp(edges[i])), 1) << "exp(" << edges[i] << ") = " << y[i];
    }
}

TEST_F(PropCalc, OperatorsFunctionsAndOwnValues)
{
    struct Case
    {
        const char* script;
        std::vector<double> want;
    };
    // With A = {1, 2, 3}: (1 - 5) % 3 is -4 % 3 = 2, since the result takes the sign of the
    // divisor. Powers group from the right, so 2 ** 3 ** 0 is 2 ** 1 = 2 and the sum is 4 + 2 = 6;
    // grouped from the left it would be 5. The clip line gives 1.5 + 1 + 0.5 = 3 for the first
    // element. !A is 0 for values other than zero and adds nothing.
    const std::vector<Case> cases{
        {"A = A > 1 && A != 3", {0, 1, 0}},
        {"A = where(A >= 2, 100, -1)", {-1, 100, 100}},
        {"A = (A - 5) % 3", {2, 0, 1}}, // the sign of the divisor, as numpy
        {"A = clip(A, 1.5, 2.5) + min(1, 2) + max(0, .5)", {3, 3.5, 4}},
        {"k = 2.5e1; m = A * k; A = m - 1", {24, 49, 74}},
        {"A = round(A * 1.5) + !A", {2, 3, 4}}, // 1.5 and 4.5 round to even
        {"A = sqrt(AB * 0 + 16) + 2 ** 3 ** 0", {6, 6, 6}},
        {"A = 7", {7, 7, 7}},
        {"B = A * 3", {1, 2, 3}}, // a value of the script's own creates no property
    };
    for (const Case& c : cases)
    {
        // Each script starts from the original A, which the one before has overwritten.
        SetUp();
        run(prop, "array1d", c.script);
        EXPECT_THAT(d(prop, "A"), ::testing::Pointwise(::testing::DoubleEq(), c.want)) << c.script;
        EXPECT_FALSE(prop.contains("B"));
    }
}

TEST_F(PropCalc, IntegerAndFloat32TargetsTakeOnlyWhatFits)
{
    // Values going into an integer property are cut, not rounded: 2.7, 5.4 and 8.1 become 2, 5 and
    // 8.
    run(prop, "array1d", "I = A * 2.7; F = A / 4");
    const auto i = prop.at("I").array("array1d").values<const std::int32_t>();
    EXPECT_THAT(std::vector<std::int32_t>(i.begin(), i.end()), ::testing::ElementsAre(2, 5, 8));
    EXPECT_FLOAT_EQ(prop.at("F").array("array1d").values<const float>()[1], 0.5f);

    struct Case
    {
        const char* script;
        const char* message;
    };
    // A is {2, 3, 4} when these run. 2 / 0 * 0 is infinity times zero, hence nan; 2 * 1e10 is
    // beyond the int32 limit of 2147483647; and 2e300 is beyond float32.
    const std::vector<Case> bad{
        {"I = A / 0 * 0", "value nan at element 0 does not fit the int32 property 'I' at "
                          "position 1"},
        {"I = A * 1e10", "value 2e+10 at element 0 does not fit the int32 property 'I'"},
        {"F = A * 1e300", "does not fit the float32 property 'F'"},
    };
    // A statement that may give a value beyond the target's range goes either into a new array
    // or, for a large one that nothing else holds, in place after a pass that finds every value
    // fits.
    Limits in_place;
    // A threshold of 0 bytes makes even three elements count as large, so the same cases also take
    // the way that writes in place.
    in_place.in_place_bytes = 0;
    for (const Limits& limits : {Limits{}, in_place})
    {
        for (const Case& c : bad)
        {
            SetUp();
            // An address and not an array, so that F is still held by nothing but the map.
            const std::byte* storage = prop.at("F").array("array1d").data();
            try
            {
                // The added statement succeeds first, which shows that an error stops the script
                // but does not take back what was done before it.
                run(prop, "array1d", std::string("A = A + 1; ") + c.script, 2, limits);
                ADD_FAILURE() << c.script;
            }
            catch (const ValueError& e)
            {
                // The messages are matched as parts of the full text. "position 1" therefore also
                // fits positions of two digits that begin with 1; the second statement starts at
                // position 12.
                EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
            }
            // The statement before keeps its effect; the failing one wrote nothing.
            EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(2, 3, 4));
            EXPECT_EQ(prop.at("I").array("array1d").values<const std::int32_t>()[0], 0);
            EXPECT_EQ(prop.at("F").array("array1d").values<const float>()[0], 0.0f);
            EXPECT_FALSE(stamps_changed(prop.at("I").arrayLMT, prop.at("I").arrayLST));
            // The same properties can still be written after the refusal. A[2] is 4, which gives 4
            // / 8 = 0.5 and -4.
            run(prop, "array1d", "F = A / 8; I = -A", 2, limits);
            EXPECT_EQ(prop.at("F").array("array1d").values<const float>()[2], 0.5f);
            EXPECT_EQ(prop.at("I").array("array1d").values<const std::int32_t>()[2], -4);
            // No value of A / 8 can fall beyond float32's range: F, which nothing else holds,
            // is written in place.
            EXPECT_EQ(storage, prop.at("F").array("array1d").data());
        }
    }
}

TEST(PropCalcFloat32, ValuesRoundOnceWhereverTheyFallInABlock)
{
    // Two blocks and a short third: every position of the vector loops and their tails.
    const std::int64_t n = 2053;
    const double flt_max = std::numeric_limits<float>::max();
    // The last two lie exactly halfway between neighbouring float32 values, where rounding goes to
    // the even one: 1 + 2^-24 falls to 1, while 1 + 2^-23 + 2^-24 rises to 1 + 2^-22. 1e-40 is
    // subnormal in float32.
    const double special[] = {flt_max,
                              -flt_max,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              -0.0,
                              1e-40,
                              1.0 + 0x1p-24,
                              1.0 + 0x1p-23 + 0x1p-24};
    std::vector<double> x(n);
    for (std::int64_t i = 0; i < n; ++i)
    {
        // Every third element is one of the nine special values, so the pattern repeats after 27
        // elements and falls on different places in each block.
        x[i] = i % 3 == 0 ? special[(i / 3) % std::size(special)] : std::sin(i) * 1e5;
    }
    PropMap prop;
    prop["X"] = entry(NdArray::from_values(x));
    prop["F"] = entry(NdArray::zeros(DType::float32, {n}));
    prop["G"] = entry(NdArray::zeros(DType::float32, {n}));
    for (const int threads : {1, 4})
    {
        // G reads F after it has been rounded to float32, so its expected value starts from the
        // rounded number and not from X.
        run(prop, "array1d", "F = X; G = F / 2 - 1", threads);
        const auto f = prop.at("F").array("array1d").values<const float>();
        const auto g = prop.at("G").array("array1d").values<const float>();
        for (std::int64_t i = 0; i < n; ++i)
        {
            const float want = static_cast<float>(x[i]);
            const float want_g = static_cast<float>(static_cast<double>(want) / 2 - 1);
            // Comparing bytes tells -0.0 from 0.0, which == would not. NaN is checked separately,
            // since its bits may differ.
            ASSERT_TRUE(std::memcmp(&f[i], &want, sizeof want) == 0 ||
                        (std::isnan(f[i]) && std::isnan(want)))
                << i;
            ASSERT_TRUE(g[i] == want_g || (std::isnan(g[i]) && std::isnan(want_g))) << i;
        }
    }
    // A finite value beyond float32 is refused wherever it falls, naming the first; the
    // property keeps its values.
    for (const std::int64_t at : {std::int64_t{0}, std::int64_t{1029}, n - 1})
    {
        const std::vector<float> before(prop.at("F").array("array1d").values<const float>().begin(),
                                        prop.at("F").array("array1d").values<const float>().end());
        std::vector<double> beyond(n, 1.0);
        beyond[static_cast<std::size_t>(at)] = -3.5e38;
        // The last element is out of range as well. Wherever the first one lies, and whichever of
        // the four threads meets its value sooner, the message has to name the lower index.
        beyond.back() = 4e38;
        prop["Y"] = entry(NdArray::from_values(beyond));
        try
        {
            run(prop, "array1d", "F = Y", 4);
            ADD_FAILURE() << at;
        }
        catch (const ValueError& e)
        {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("at element " + std::to_string(at) +
                                                       " does not fit the float32 property"));
        }
        // The refused statement must not leave a part of its results behind, so all the bytes are
        // compared with the copy made before.
        const auto after = prop.at("F").array("array1d").values<const float>();
        EXPECT_TRUE(std::memcmp(before.data(), after.data(), before.size() * sizeof(float)) == 0);
    }
}

TEST(PropCalcFloat32, EveryPathGivesTheStatementInFloat64RoundedOnce)
{
    // Statements of one input and numbers, of several inputs, and of functions, written in place
    // (the target held by nothing else, where no value can fall beyond float32) and into a new
    // array (the target held): the values of float64 arithmetic rounded once, or, where a value
    // falls beyond float32, the first such element named and the target unchanged. Two blocks
    // and a short third, with infinities, NaN and float32's largest values among the inputs.
    const std::int64_t n = 2053;
    const float flt_max = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    const float special[] = {flt_max,       -flt_max, inf,    -inf,
                             std::nanf(""), -0.0f,    1e-40f, 1.0f + 0x1p-23f};
    auto inputs = [&](bool with_max)
    {
        std::vector<float> f(n);
        std::vector<double> x(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            // Every fifth element is special. With with_max all eight values are used; without it
            // the index is moved by 2 and skips the two largest float32 values, so that statements
            // such as f * 2 + 1 stay in range.
            f[i] = i % 5 == 0 ? special[(i / 5) % (with_max ? 8 : 6) + (with_max ? 0 : 2)]
                              : static_cast<float>(std::sin(i) * 1e5);
            x[i] = std::cos(i) * 1e3;
        }
        return std::make_pair(f, x);
    };
    struct Case
    {
        const char* expression;
        // The same expression in C++. Its arguments are double, so the reference is computed in
        // float64 and rounded to float32 once, by the caller.
        double (*value)(double f, double x);
    };
    // float32's largest value does not make each of these fail: f * 2 + 1 leaves the range with
    // it, 1 - f / 3 does not. Ordinary inputs stay below 1e5 in size, so even f * 1e30 reaches
    // only 1e35 and fits.
    const Case cases[] = {
        {"f * 2 + 1",
         [](double f, double)
         {
             return f * 2 + 1;
         }},
        {"1 - f / 3",
         [](double f, double)
         {
             return 1 - f / 3;
         }},
        {"-f * 0.1 - 7",
         [](double f, double)
         {
             return -f * 0.1 - 7;
         }},
        {"f * 1e30",
         [](double f, double)
         {
             return f * 1e30;
         }},
        {"2 * f + X",
         [](double f, double x)
         {
             return 2 * f + x;
         }},
        {"f * f - f / 3",
         [](double f, double)
         {
             return f * f - f / 3;
         }},
        {"(f + 1) * (X - 2) / X",
         [](double f, double x)
         {
             return (f + 1) * (x - 2) / x;
         }},
        {"sqrt(abs(f)) - floor(f)",
         [](double f, double)
         {
             return std::sqrt(std::fabs(f)) - std::floor(f);
         }},
    };
    for (const bool with_max : {false, true})
    {
        const auto [f, x] = inputs(with_max);
        for (const Case& c : cases)
        {
            std::int64_t first_beyond = -1;
            std::vector<float> want(n);
            // Going backwards leaves the lowest index in first_beyond without a test for whether
            // it is already set.
            for (std::int64_t i = n - 1; i >= 0; --i)
            {
                const double v = c.value(f[i], x[i]);
                // Infinity and NaN exist in float32 and may be stored; only a finite value that is
                // too large is refused.
                first_beyond = std::isfinite(v) && std::fabs(v) > flt_max ? i : first_beyond;
                // Converting a double beyond float's range is undefined in C++, so a 0 takes its
                // place. It is not used in the comparison, because the whole target is then
                // expected to be unchanged.
                want[i] = std::fabs(v) > flt_max && std::isfinite(v) ? 0 : static_cast<float>(v);
            }
            for (const bool held : {false, true})
            {
                for (const int threads : {1, 4})
                {
                    PropMap prop;
                    prop["f"] = entry(NdArray::from_values(f));
                    prop["X"] = entry(NdArray::from_values(x));
                    // 5 marks a target that was not written.
                    prop["G"] = entry(NdArray::from_values(std::vector<float>(n, 5.0f)));
                    // Sharing the storage forces run() to make a new array; an empty NdArray
                    // leaves G to the map alone. It has to live until run() has returned, so it is
                    // declared outside the try block.
                    const NdArray holder = held ? prop.at("G").array("array1d") : NdArray();
                    const std::string what = std::string(c.expression) + (held ? ", held" : "") +
                                             ", " + std::to_string(threads) + " threads" +
                                             (with_max ? ", float32's largest" : "");
                    try
                    {
                        run(prop, "array1d", std::string("G = ") + c.expression, threads);
                        // Reached only when nothing was thrown, which is right only if no element
                        // lies beyond the range.
                        EXPECT_EQ(first_beyond, -1) << what;
                    }
                    catch (const ValueError& e)
                    {
                        // If run() throws although all values fit, first_beyond is -1 and no
                        // message can match "element -1", so this fails as well.
                        EXPECT_THAT(e.what(), ::testing::HasSubstr(
                                                  "at element " + std::to_string(first_beyond) +
                                                  " does not fit the float32 property 'G'"))
                            << what;
                    }
                    const auto g = prop.at("G").array("array1d").values<const float>();
                    for (std::int64_t i = 0; i < n; ++i)
                    {
                        const float w = first_beyond >= 0 ? 5.0f : want[i];
                        ASSERT_TRUE(std::memcmp(&g[i], &w, sizeof w) == 0 ||
                                    (std::isnan(g[i]) && std::isnan(w)))
                            << what << ", element " << i << ": " << g[i] << " against " << w;
                    }
                }
            }
        }
    }
}

TEST_F(PropCalc, RefusesTextThatIsNotOfTheLanguage)
{
    struct Case
    {
        std::string script;
        std::string message;
    };
    // Positions count from 1 and may lie one past the end: "A = " has four characters and misses
    // its expression at position 5, and the open bracket of "A = (A + 1" is missed at 11. A
    // function or a number is reported where it begins.
    const std::vector<Case> cases{
        {"A = A + Z", "property calculator: unknown name 'Z' at position 9"},
        {"A = system(1)", "unknown function 'system' at position 5"},
        {"A = (A + 1", "')' expected at position 11"},
        {"A = A $ 2", "unexpected character '$' at position 7"},
        {"A = `two way", "unterminated name in backquotes at position 5"},
        {"A = 1 < A < 2", "comparisons cannot be chained at position 11"},
        {"A = sqrt(1, 2)", "function 'sqrt' takes 1 argument(s), not 2 at position 5"},
        {"A + 1 = 2", "only a name can be assigned at position 7"},
        {"A = 1e999", "number '1e999' out of range at position 5"},
        {"A = 12abc", "malformed number"},
        {"A = ", "expression expected at position 5"},
        {"x = A; A = x + AB[0]", "unexpected character '['"},
    };
    for (const Case& c : cases)
    {
        SetUp();
        try
        {
            run(prop, "array1d", c.script);
            ADD_FAILURE() << c.script;
        }
        catch (const ValueError& e)
        {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message)) << c.script;
        }
        // Refused text must leave the property alone. In the last case this holds although the
        // statement before the faulty one is correct.
        EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(1, 2, 3)) << c.script;
    }
}

TEST_F(PropCalc, ShapesAndLimits)
{
    prop["G"] = entry(NdArray::from_values<double>({1, 2, 3, 4}, {2, 2}));
    // A has the shape {3} and G the shape {2, 2}. Neither assigning one to the other nor combining
    // them is allowed, while G * 2 below keeps its two dimensions.
    EXPECT_THROW(run(prop, "array1d", "A = G"), ValueError);
    EXPECT_THROW(run(prop, "array1d", "A = A + G"), ValueError);
    run(prop, "array1d", "G = G * 2");
    EXPECT_EQ(prop.at("G").array("array1d").shape(), (Shape{2, 2}));

    Limits small;
    // The script has 13 characters, three more than allowed here.
    small.max_length = 10;
    EXPECT_THROW(run(prop, "array1d", "A = A + 1 + 1", 1, small), ValueError);
    EXPECT_THROW(run(prop, "array1d", std::string(100, '(') + "1" + std::string(100, ')')),
                 ValueError);
    // Nesting counts brackets, calls and unary operators inside one another: 64 are taken,
    // the 65th is refused.
    auto nested = [](int depth)
    {
        return "A = " + std::string(static_cast<std::size_t>(depth), '(') + "A + 1" +
               std::string(static_cast<std::size_t>(depth), ')');
    };
    run(prop, "array1d", nested(10));
    run(prop, "array1d", nested(64));
    EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(3, 4, 5));
    try
    {
        run(prop, "array1d", nested(65));
        ADD_FAILURE();
    }
    catch (const ValueError& e)
    {
        // The text before the brackets takes four characters, so the 65th bracket stands at
        // position 69.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("nested deeper than 64 at position 69"));
    }
    // Mixes calls, brackets and signs within the limit. min() takes A, since 2 * (1 + A) is
    // larger, and the two minus signs cancel, so the square roots of 3, 4 and 5 remain.
    run(prop, "array1d", "A = sqrt(abs(-(-(min(A, 2 * (1 + A))))))");
    EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(std::sqrt(3), 2, std::sqrt(5)));

    // Restores the defaults first; with the length limit still at 10 the next script would be
    // refused for its length and not for its three statements.
    small = Limits{};
    small.max_statements = 2;
    EXPECT_THROW(run(prop, "array1d", "A = 1; A = 2; A = 3", 1, small), ValueError);
    // An array of texts cannot be calculated with. That is an error of type and not of value, even
    // though its three elements would fit A.
    prop["L"].array1d = NdArray::from_texts({"a", "b", "c"});
    EXPECT_THROW(run(prop, "array1d", "A = L"), TypeError);
}

TEST_F(PropCalc, OwnValuesAreHeldOnlyWhileALaterStatementReadsThem)
{
    // Each value of 3 float64 takes 24 bytes; the bound is what the script's own values held at
    // one time may take, the one being made included.
    auto bound = [](std::int64_t values)
    {
        Limits l;
        l.max_value_bytes = 24 * values;
        return l;
    };
    // Repeats a line for k from 1 to count, with # standing for k and @ for k - 1. The inner loops
    // end because the digits put in contain neither mark.
    auto numbered = [](const std::string& pattern, int count)
    {
        std::string script;
        for (int k = 1; k <= count; ++k)
        {
            std::string line = pattern;
            for (std::size_t at; (at = line.find('#')) != std::string::npos;)
            {
                line.replace(at, 1, std::to_string(k));
            }
            for (std::size_t at; (at = line.find('@')) != std::string::npos;)
            {
                line.replace(at, 1, std::to_string(k - 1));
            }
            script += line + "\n";
        }
        return script;
    };
    // 250 values that nothing reads are never made: not even one is held.
    const auto names = run(prop, "array1d", numbered("t# = A * # + 1", 250), 1, bound(0));
    EXPECT_EQ(names.size(), 250u);
    // A chain of 250 holds two at a time: the one read and the one made from it.
    run(prop, "array1d", "t0 = A\n" + numbered("t# = t@ + 1", 250) + "A = t250", 1, bound(2));
    EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(251, 252, 253));
    // A value read again later stays; one assigned again without being read goes.
    run(prop, "array1d", "a = A; b = A; c = A; a = A * 2; A = a + b + c", 1, bound(3));
    EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(1004, 1008, 1012));

    // Beyond the bound, the statement is refused before its value is made: its integer
    // overflow is never reached, and the property keeps its values.
    const struct
    {
        const char* script;
        const char* message;
    } refused[] = {
        {"a = I; b = I; c = I; d = I + 9223372036854775807 + 1; I = a + b + c + d",
         "property calculator: the script's own values would take 96 bytes with 'd', more than "
         "the limit of 72 bytes at position 22"},
        {"a = A; b = A; c = A; c = c + 1; A = a + b + c",
         "property calculator: the script's own values would take 96 bytes with 'c', more than "
         "the limit of 72 bytes at position 22"},
    };
    for (const auto& c : refused)
    {
        try
        {
            run(prop, "array1d", c.script, 1, bound(3));
            ADD_FAILURE() << c.script;
        }
        catch (const ValueError& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(1004, 1008, 1012));

    // A value that is not made is checked as a bare expression is: names and shapes, not its
    // values. Once read, the integer overflow is found.
    prop["G"] = entry(NdArray::from_values<double>({1, 2, 3, 4}, {2, 2}));
    // k would overflow but is never read, so it is not made and raises nothing. Only a is held,
    // for F and for the bare expression at the end, and one value is enough.
    run(prop, "array1d", "k = I + 9223372036854775807 + 1; a = A; F = a; a + 1", 1, bound(1));
    // The bare expression has no target, yet the shapes {3} and {2, 2} are still compared and
    // refused.
    EXPECT_THROW(run(prop, "array1d", "a = A * 2; a + G"), ValueError);
    EXPECT_THROW(run(prop, "array1d", "k = I + 9223372036854775807 + 1; I = k"), ValueError);
}

TEST(PropCalcThreads, ManyThreadsGiveTheSameValues)
{
    // The count is no multiple of six, so the threads cannot all get equal shares.
    const std::int64_t n = 100003;
    std::vector<double> a(n), b(n), c(n);
    for (std::int64_t i = 0; i < n; ++i)
    {
        a[i] = 0.5 * i;
        b[i] = std::sin(i);
        c[i] = i % 7;
    }
    PropMap one;
    PropMap many;
    // Each map gets arrays of its own, so the second run does not start from the results of the
    // first.
    for (PropMap* p : {&one, &many})
    {
        (*p)["a"] = entry(NdArray::from_values(a));
        (*p)["b"] = entry(NdArray::from_values(b));
        (*p)["c"] = entry(NdArray::from_values(c));
        (*p)["i"] = entry(NdArray::zeros(DType::int64, {n}));
    }
    // c is both input and target: its old value goes into c / 3, and the second statement reads
    // the new one. The comparison adds 1 to i from element 21 on, where a is 10.5.
    const char* script = "c = a * b + c / 3; i = floor(c) + (a > 10)";
    run(one, "array1d", script, 1);
    run(many, "array1d", script, 6);
    // Compared exactly, without a tolerance: how the work is divided must not change a value.
    EXPECT_TRUE(one.at("c").array("array1d") == many.at("c").array("array1d"));
    EXPECT_TRUE(one.at("i").array("array1d") == many.at("i").array("array1d"));
    // Two runs that are wrong in the same way would still agree, so one element is worked out by
    // hand. At index 5, a is 2.5 and the old c is 5.
    EXPECT_DOUBLE_EQ(one.at("c").array("array1d").values<const double>()[5],
                     2.5 * std::sin(5) + 5.0 / 3);
}

} // namespace
