/*
 * Converts between real units and the whole steps of the Qt slider underneath through a single
 * factor, `multi_`. The setters that take real units pass through `scaled`, which checks the
 * result before the base is touched, and the reads divide by the same factor. Both constructors
 * wire the base's `valueChanged` to `emitDoubleValueChanged`, so a moved handle and a set value
 * are announced alike. Since `setDecimals` leaves the stored steps alone, call it before setting
 * bounds and value.
 */
#include "tavik/widgets/fracdial.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"

#include <cmath>
#include <limits>
#include <string>

namespace tavik::widgets::fracdial
{

FracDial::FracDial(QWidget* parent)
    : QSlider(parent)
{
    setDecimals();
    connect(this, &QSlider::valueChanged, this, &FracDial::emitDoubleValueChanged);
}

FracDial::FracDial(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
    setDecimals();
    connect(this, &QSlider::valueChanged, this, &FracDial::emitDoubleValueChanged);
}

void FracDial::setDecimals(int decimals)
{
    // Held in a local until checked, so a refused count leaves the old factor. 400 decimals give
    // infinity and -400 give 0, which would make the reads divide by zero.
    const double multi = std::pow(10.0, decimals);
    if (!std::isfinite(multi) || multi == 0.0)
    {
        throw ValueError("cannot use " + std::to_string(decimals) +
                         " decimals on a slider: the step size is out of range");
    }
    multi_ = multi;
}

int FracDial::scaled(double value, const char* what) const
{
    if (!std::isfinite(value))
    {
        throw ValueError(std::string("cannot set the slider's ") + what + " to " +
                         format_double(value) + ": not a finite number");
    }
    // A finite value may still scale beyond every real (1e308 at 3 decimals): it does not fit.
    const double steps = std::trunc(value * multi_);
    // Compared as doubles before the cast, because converting a double outside int's range is
    // undefined. At 3 decimals 1.2345 becomes 1234 steps, while 3000000.0 would need 3000000000
    // and is refused.
    if (!(steps >= std::numeric_limits<int>::min() && steps <= std::numeric_limits<int>::max()))
    {
        throw ValueError(std::string("cannot set the slider's ") + what + " to " +
                         format_double(value) + ": " + format_double(steps) +
                         " steps do not fit the slider");
    }
    return static_cast<int>(steps);
}

void FracDial::emitDoubleValueChanged()
{
    Q_EMIT doubleValueChanged(value());
}

double FracDial::value() const
{
    return static_cast<double>(QSlider::value()) / multi_;
}

double FracDial::singleStep() const
{
    return static_cast<double>(QSlider::singleStep()) / multi_;
}

void FracDial::setMinimum(double value)
{
    QSlider::setMinimum(scaled(value, "minimum"));
}

void FracDial::setMaximum(double value)
{
    QSlider::setMaximum(scaled(value, "maximum"));
}

void FracDial::setRange(double minValue, double maxValue)
{
    // Both bounds are checked first, so that a refused maximum leaves the minimum as it was.
    scaled(minValue, "minimum");
    scaled(maxValue, "maximum");
    setMinimum(minValue);
    // Set last, so the maximum wins over a larger minimum: the base lowers the minimum to keep the
    // range valid, and `setRange(5, 2)` ends with both bounds at 2.
    setMaximum(maxValue);
}

void FracDial::setTickInterval(double ti)
{
    QSlider::setTickInterval(scaled(ti, "tick interval"));
}

void FracDial::setSingleStep(double value)
{
    QSlider::setSingleStep(scaled(value, "single step"));
}

void FracDial::setValue(double value)
{
    QSlider::setValue(scaled(value, "value"));
}

} // namespace tavik::widgets::fracdial
