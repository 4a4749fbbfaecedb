// A slider set and read in real units with a chosen number of decimal places, while the Qt
// slider underneath counts whole steps: a real value x stands for the position
// x × 10^decimals, truncated toward zero.
#pragma once

#include <QSlider>

namespace tavik::widgets::fracdial
{

/// The floating-point slider. The setters named after the base slider's take real units and hide
/// the base's whole-step versions; every other read-out (minimum, maximum, page step, tick
/// interval) and signal of the base stays in whole steps. GUI thread only.
class FracDial : public QSlider
{
    Q_OBJECT

public:
    /// A slider of the base's default orientation, bounds and steps, with 3 decimals.
    explicit FracDial(QWidget* parent = nullptr);
    explicit FracDial(Qt::Orientation orientation, QWidget* parent = nullptr);

    /// Sets the number of decimals: one real unit becomes 10^`decimals` steps (a negative count
    /// makes one step several units). The base keeps its whole-step state, so later reads use
    /// the new unit; nothing is emitted. Throws ValueError when 10^`decimals` is not a finite,
    /// non-zero real.
    void setDecimals(int decimals = 3);
    /// Steps per real unit.
    double multi() const noexcept
    {
        return multi_;
    }

    /// The position in real units.
    double value() const;
    /// The single step in real units.
    double singleStep() const;

    // Each setter scales its real value to whole steps, truncating toward zero. A value that is
    // not finite, or whose steps do not fit the base's int, throws ValueError and leaves the
    // slider untouched.
    void setMinimum(double value);
    void setMaximum(double value);
    /// `setMinimum` then `setMaximum`; both values are checked before either is set.
    void setRange(double minValue, double maxValue);
    void setTickInterval(double ti);
    void setSingleStep(double value);
    void setValue(double value);

public Q_SLOTS:
    /// Emits `doubleValueChanged` with the current position in real units.
    void emitDoubleValueChanged();

Q_SIGNALS:
    /// The position in real units, after every change of the base position.
    void doubleValueChanged(double value);

private:
    int scaled(double value, const char* what) const;

    double multi_ = 1000.0;
};

} // namespace tavik::widgets::fracdial
