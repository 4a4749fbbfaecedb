// The form that describes a new seismic survey by tying its two coordinate systems together: the
// map coordinates of three corners and the ranges of the inline and crossline numbers, with the
// survey's name. The host opens it and receives `sig_start`.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::gosurvey::new_::twoframe
{

/// The new-survey-from-two-coordinate-systems form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "New survey from two coordinate systems", made once on first use.
    static const QString& NAME();

    /// Builds the eleven rows, all empty; `parent` is the widget it is opened from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Name".
    widgets::formkit::TextRow* name = nullptr;
    /// "X of origin", "Y of origin": the corner where the first inline and crossline meet.
    widgets::formkit::TextRow* xOrigin = nullptr;
    widgets::formkit::TextRow* yOrigin = nullptr;
    /// "X of far end of first inline", "Y of far end of first inline".
    widgets::formkit::TextRow* xInlineEnd = nullptr;
    widgets::formkit::TextRow* yInlineEnd = nullptr;
    /// "X of far end of first crossline", "Y of far end of first crossline".
    widgets::formkit::TextRow* xCrosslineEnd = nullptr;
    widgets::formkit::TextRow* yCrosslineEnd = nullptr;
    /// "Minimum inline number", "Maximum inline number".
    widgets::formkit::TextRow* ilMin = nullptr;
    widgets::formkit::TextRow* ilMax = nullptr;
    /// "Minimum crossline number", "Maximum crossline number".
    widgets::formkit::TextRow* xlMin = nullptr;
    widgets::formkit::TextRow* xlMax = nullptr;

    /// Converts the six coordinates (decimal reals, point as separator, blanks around allowed)
    /// and the four line numbers (decimal whole numbers) and emits `sig_start` once. Throws
    /// ValueError at the first row that does not convert (coordinates first), and for a
    /// coordinate that is not finite ("nan", "inf", too large) or a line number beyond the int
    /// range; nothing is emitted then.
    void apply() override;

Q_SIGNALS:
    /// Payload: the survey's name (as typed), the map X and Y of the origin, of the far end of
    /// the first inline and of the far end of the first crossline, then the smallest and largest
    /// inline numbers and the smallest and largest crossline numbers. The first inline and
    /// crossline are those of the smallest numbers; the values are not compared.
    void sig_start(const QString& name, double xOrigin, double yOrigin, double xInlineEnd,
                   double yInlineEnd, double xCrosslineEnd, double yCrosslineEnd, int ilMin,
                   int ilMax, int xlMin, int xlMax);

private:
    void setup_page();
};

} // namespace tavik::gosurvey::new_::twoframe
