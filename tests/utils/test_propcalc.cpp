#include "tavik/utils/propcalc.h"

#include "tavik/core/error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace tavik;
using tavik::utils::propcalc::Limits;
using tavik::utils::propcalc::run;

PropEntry entry(NdArray a)
{
    PropEntry e;
    e.array1d = std::move(a);
    e.arrayLMT = e.arrayLST = now(); // as after a save: not changed
    e.arrayLST = e.arrayLMT + utils::envars::LMT_LST_DELTA;
    return e;
}

std::vector<double> d(const PropMap& p, const std::string& name)
{
    const auto v = p.at(name).array("array1d").values<const double>();
    return {v.begin(), v.end()};
}

class PropCalc : public ::testing::Test
{
protected:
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

TEST_F(PropCalc, AssignsInPlaceWithWholeTokensAndStampsTheChange)
{
    const NdArray before = prop.at("A").array("array1d");
    ASSERT_FALSE(stamps_changed(prop.at("A").arrayLMT, prop.at("A").arrayLST));
    run(prop, "array1d", "A = AB + A * 2; AB = AB / 10\n`two way` = -`two way` ^ 2");
    EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(12, 24, 36));
    EXPECT_THAT(d(prop, "AB"), ::testing::ElementsAre(1, 2, 3)); // "A" never rewrote "AB"
    EXPECT_THAT(d(prop, "two way"), ::testing::ElementsAre(-25, -36, -49));
    // The same storage holds the new values, and the next save writes them.
    EXPECT_EQ(before.data(), prop.at("A").array("array1d").data());
    EXPECT_TRUE(stamps_changed(prop.at("A").arrayLMT, prop.at("A").arrayLST));
    EXPECT_EQ(prop.size(), 5u);
}

TEST_F(PropCalc, OperatorsFunctionsAndOwnValues)
{
    struct Case
    {
        const char* script;
        std::vector<double> want;
    };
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
        SetUp();
        run(prop, "array1d", c.script);
        EXPECT_THAT(d(prop, "A"), ::testing::Pointwise(::testing::DoubleEq(), c.want)) << c.script;
        EXPECT_FALSE(prop.contains("B"));
    }
}

TEST_F(PropCalc, IntegerAndFloat32TargetsTakeOnlyWhatFits)
{
    run(prop, "array1d", "I = A * 2.7; F = A / 4");
    const auto i = prop.at("I").array("array1d").values<const std::int32_t>();
    EXPECT_THAT(std::vector<std::int32_t>(i.begin(), i.end()), ::testing::ElementsAre(2, 5, 8));
    EXPECT_FLOAT_EQ(prop.at("F").array("array1d").values<const float>()[1], 0.5f);

    struct Case
    {
        const char* script;
        const char* message;
    };
    const std::vector<Case> bad{
        {"I = A / 0 * 0", "value nan at element 0 does not fit the int32 property 'I' at "
                          "position 1"},
        {"I = A * 1e10", "value 2e+10 at element 0 does not fit the int32 property 'I'"},
        {"F = A * 1e300", "does not fit the float32 property 'F'"},
    };
    for (const Case& c : bad)
    {
        SetUp();
        try
        {
            run(prop, "array1d", std::string("A = A + 1; ") + c.script);
            ADD_FAILURE() << c.script;
        }
        catch (const ValueError& e)
        {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
        }
        // The statement before keeps its effect; the failing one wrote nothing.
        EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(2, 3, 4));
        EXPECT_EQ(prop.at("I").array("array1d").values<const std::int32_t>()[0], 0);
        EXPECT_EQ(prop.at("F").array("array1d").values<const float>()[0], 0.0f);
        EXPECT_FALSE(stamps_changed(prop.at("I").arrayLMT, prop.at("I").arrayLST));
    }
}

TEST_F(PropCalc, RefusesTextThatIsNotOfTheLanguage)
{
    struct Case
    {
        std::string script;
        std::string message;
    };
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
        EXPECT_THAT(d(prop, "A"), ::testing::ElementsAre(1, 2, 3)) << c.script;
    }
}

TEST_F(PropCalc, ShapesAndLimits)
{
    prop["G"] = entry(NdArray::from_values<double>({1, 2, 3, 4}, {2, 2}));
    EXPECT_THROW(run(prop, "array1d", "A = G"), ValueError);
    EXPECT_THROW(run(prop, "array1d", "A = A + G"), ValueError);
    run(prop, "array1d", "G = G * 2");
    EXPECT_EQ(prop.at("G").array("array1d").shape(), (Shape{2, 2}));

    Limits small;
    small.max_length = 10;
    EXPECT_THROW(run(prop, "array1d", "A = A + 1 + 1", 1, small), ValueError);
    EXPECT_THROW(run(prop, "array1d", std::string(100, '(') + "1" + std::string(100, ')')),
                 ValueError);
    small = Limits{};
    small.max_statements = 2;
    EXPECT_THROW(run(prop, "array1d", "A = 1; A = 2; A = 3", 1, small), ValueError);
    prop["L"].array1d = NdArray::from_texts({"a", "b", "c"});
    EXPECT_THROW(run(prop, "array1d", "A = L"), TypeError);
}

TEST(PropCalcThreads, ManyThreadsGiveTheSameValues)
{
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
    for (PropMap* p : {&one, &many})
    {
        (*p)["a"] = entry(NdArray::from_values(a));
        (*p)["b"] = entry(NdArray::from_values(b));
        (*p)["c"] = entry(NdArray::from_values(c));
        (*p)["i"] = entry(NdArray::zeros(DType::int64, {n}));
    }
    const char* script = "c = a * b + c / 3; i = floor(c) + (a > 10)";
    run(one, "array1d", script, 1);
    run(many, "array1d", script, 6);
    EXPECT_TRUE(one.at("c").array("array1d") == many.at("c").array("array1d"));
    EXPECT_TRUE(one.at("i").array("array1d") == many.at("i").array("array1d"));
    EXPECT_DOUBLE_EQ(one.at("c").array("array1d").values<const double>()[5],
                     2.5 * std::sin(5) + 5.0 / 3);
}

} // namespace
