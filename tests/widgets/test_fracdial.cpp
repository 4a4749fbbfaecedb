// The floating-point slider: scaling to whole steps, read-back, signals and refused values.
#include "qt_app.h"

#include "tavik/core/error.h"
#include "tavik/widgets/fracdial.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using widgets::fracdial::FracDial;

// Pins down how FracDial lays real numbers over QSlider's integer positions. A real value is
// multiplied by multi(), truncated to a step count and handed to the base class, and reads divide
// the stored count by multi() again. The tests therefore look at both sides: dial.value() for the
// real number and dial.QSlider::value() for the raw steps. The fixture asks for the Qt application
// before each test body, since a widget cannot be built without one.
class FracDialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qt_app();
    }
};

TEST_F(FracDialTest, NewSliderCountsAThousandStepsPerUnit)
{
    FracDial dial(Qt::Horizontal);
    EXPECT_EQ(dial.orientation(), Qt::Horizontal);
    EXPECT_EQ(dial.multi(), 1000.0);
    EXPECT_EQ(dial.value(), 0.0);
    EXPECT_EQ(dial.singleStep(), 0.001);
    // The bounds are still QSlider's own default in raw steps, so a fresh dial reaches no further
    // than 0.099 until a range is set.
    EXPECT_EQ(dial.QSlider::maximum(), 99);
}

TEST_F(FracDialTest, RealValuesAreTruncatedTowardZeroToWholeSteps)
{
    struct Case
    {
        int decimals;
        double value;
        int steps;
        double read_back;
    };
    // With -1 decimals the unit is 0.1 step per whole number: 125 × 0.1 = 12.5, truncated to 12,
    // which reads back as 12 / 0.1 = 120.
    const Case cases[] = {
        {3, 1.2345, 1234, 1.234}, {3, -1.2345, -1234, -1.234}, {3, 0.0009, 0, 0.0},
        {3, -0.0009, 0, 0.0},     {2, 4.35, 434, 4.34}, // 4.35 × 100 is a hair below 435
        {3, 1.005, 1004, 1.004},                        // likewise 1004.9999999999999
        {0, 7.9, 7, 7.0},         {-1, 125.0, 12, 120.0},
    };
    for (const Case& c : cases)
    {
        FracDial dial;
        dial.setDecimals(c.decimals);
        // Set in raw steps so that the bounds do not depend on the decimals under test; under the
        // default maximum of 99 a count such as 1234 would be clamped.
        dial.QSlider::setRange(-100000, 100000);
        dial.setValue(c.value);
        EXPECT_EQ(dial.QSlider::value(), c.steps) << c.value;
        EXPECT_DOUBLE_EQ(dial.value(), c.read_back) << c.value;
    }
    FracDial dial;
    dial.setTickInterval(0.25);
    // 0.0105 × 1000 = 10.5, cut to 10 steps, hence 0.01 on reading back.
    dial.setSingleStep(0.0105);
    EXPECT_EQ(dial.tickInterval(), 250);
    EXPECT_EQ(dial.QSlider::singleStep(), 10);
    EXPECT_DOUBLE_EQ(dial.singleStep(), 0.01);
}

TEST_F(FracDialTest, DecimalsChangeOnlyTheUnitOfLaterReads)
{
    FracDial dial;
    dial.setRange(-2.0, 2.0);
    dial.setValue(1.5);
    QSignalSpy spy(&dial, &FracDial::doubleValueChanged);
    // The stored counts are not rescaled: 1500 steps meant 1.5 at 1000 per unit and mean 15 at 100
    // per unit. As the raw position does not move, no signal follows.
    dial.setDecimals(2);
    EXPECT_EQ(dial.multi(), 100.0);
    EXPECT_EQ(dial.QSlider::minimum(), -2000);
    EXPECT_EQ(dial.QSlider::maximum(), 2000);
    EXPECT_EQ(dial.QSlider::value(), 1500);
    EXPECT_DOUBLE_EQ(dial.value(), 15.0);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(FracDialTest, EveryPositionChangeEmitsTheRealPositionOnce)
{
    FracDial dial;
    dial.setRange(0.0, 10.0);
    QSignalSpy spy(&dial, &FracDial::doubleValueChanged);
    std::vector<double> read_at_emission;
    QObject::connect(&dial, &FracDial::doubleValueChanged,
                     [&](double)
                     {
                         // Reading the dial inside the slot shows that the new position is already
                         // stored when the signal goes out.
                         read_at_emission.push_back(dial.value());
                     });

    dial.setValue(2.5);
    dial.setValue(2.5);    // same step: nothing
    dial.setValue(2.5004); // truncates to the same step: nothing
    dial.setValue(20.0);   // clamped to the maximum
    dial.setMaximum(4.0);  // moves the position into the new bounds
    // Goes past FracDial's own setter, so the real-valued signal has to follow the base class's
    // position change and not the call to setValue.
    dial.QSlider::setValue(1234);
    ASSERT_EQ(spy.count(), 4);
    const double expected[] = {2.5, 10.0, 4.0, 1.234};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ(spy.at(i).at(0).toDouble(), expected[i]);
        EXPECT_DOUBLE_EQ(read_at_emission[static_cast<std::size_t>(i)], expected[i]);
    }
    // Emits on request, although the position has not moved since the last signal.
    dial.emitDoubleValueChanged();
    EXPECT_EQ(spy.count(), 5);
    // It is a slot: reachable by name, as string-based connections need.
    EXPECT_TRUE(QMetaObject::invokeMethod(&dial, "emitDoubleValueChanged"));
    EXPECT_EQ(spy.count(), 6);
}

TEST_F(FracDialTest, SetRangeEqualsMinimumThenMaximum)
{
    // The reversed pair tells the two routes apart. QSlider::setRange(5000, 1000) would leave both
    // ends at 5000, whereas setting the minimum and then the maximum pulls the minimum down to
    // 1000.
    const std::pair<double, double> ranges[] = {{1.0, 5.0}, {200.0, 300.0}, {5.0, 1.0}};
    for (const auto& [low, high] : ranges)
    {
        FracDial by_range;
        FracDial by_bounds;
        by_range.setRange(low, high);
        by_bounds.setMinimum(low);
        by_bounds.setMaximum(high);
        EXPECT_EQ(by_range.QSlider::minimum(), by_bounds.QSlider::minimum()) << low;
        EXPECT_EQ(by_range.QSlider::maximum(), by_bounds.QSlider::maximum()) << low;
        EXPECT_EQ(by_range.QSlider::value(), by_bounds.QSlider::value()) << low;
    }
}

TEST_F(FracDialTest, ValuesWithoutAFittingStepCountAreRefusedUntouched)
{
    FracDial dial;
    dial.setRange(-1.0, 1.0);
    dial.setValue(0.5);
    dial.setSingleStep(0.01);
    QSignalSpy spy(&dial, &FracDial::doubleValueChanged);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // Finite input can still fail after scaling: 3e6 × 1000 = 3e9 exceeds the largest int, and
    // 1e308 × 1000 overflows to infinity. In the setRange case the lower bound is valid, so both
    // bounds must be checked before either is applied.
    const Case cases[] = {
        {[&]
         {
             dial.setValue(nan);
         },
         "cannot set the slider's value to nan: not a finite number"},
        {[&]
         {
             dial.setValue(-inf);
         },
         "cannot set the slider's value to -inf: not a finite number"},
        {[&]
         {
             dial.setValue(3e6);
         },
         "cannot set the slider's value to 3e+06: 3e+09 steps do not fit the slider"},
        {[&]
         {
             dial.setMaximum(1e308);
         },
         "cannot set the slider's maximum to 1e+308: inf steps do not fit the slider"},
        {[&]
         {
             dial.setMinimum(-3e6);
         },
         "cannot set the slider's minimum to -3e+06: -3e+09 steps do not fit the slider"},
        {[&]
         {
             dial.setRange(-0.5, inf);
         },
         "cannot set the slider's maximum to inf: not a finite number"},
        {[&]
         {
             dial.setTickInterval(nan);
         },
         "cannot set the slider's tick interval to nan: not a finite number"},
        {[&]
         {
             dial.setSingleStep(inf);
         },
         "cannot set the slider's single step to inf: not a finite number"},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.call();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for: " << c.message;
        }
        catch (const ValueError& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A minimum of -500 here would mean that the refused setRange(-0.5, inf) had applied its first
    // half.
    EXPECT_EQ(dial.QSlider::minimum(), -1000);
    EXPECT_EQ(dial.QSlider::maximum(), 1000);
    EXPECT_EQ(dial.QSlider::value(), 500);
    EXPECT_EQ(dial.QSlider::singleStep(), 10);
    EXPECT_EQ(dial.tickInterval(), 0);
    EXPECT_EQ(spy.count(), 0);
    // The largest count that fits is taken.
    dial.QSlider::setMaximum(std::numeric_limits<int>::max());
    dial.setValue(2147483.647);
    EXPECT_EQ(dial.QSlider::value(), 2147483647);

    // Ten to the power 400 overflows a double and ten to the power -400 underflows to zero;
    // neither can serve as a scale, so the old one stays.
    EXPECT_THROW(dial.setDecimals(400), ValueError);
    EXPECT_THROW(dial.setDecimals(-400), ValueError);
    EXPECT_EQ(dial.multi(), 1000.0);
}

} // namespace
