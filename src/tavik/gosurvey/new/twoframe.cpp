/*
 * Collects a survey's name, three map corners and line-number ranges as text and sends them out as
 * typed values. One table drives the page: it fixes which field each row fills, its label and its
 * place from top to bottom. On apply, each text except the name passes through a converter that
 * throws with the row's own label, and the signal goes out only after the last conversion. No
 * survey is built here.
 */
#include "tavik/gosurvey/new/twoframe.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/widgets/standalone.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace tavik::gosurvey::new_::twoframe
{

using config::base::_;
using widgets::formkit::TextRow;

namespace
{

// Ties a row to the Dialog field that will hold it. The table is a compile-time constant, so the
// labels stay untranslated in it and pass through the translation call when the rows are built.
struct RowSpec
{
    TextRow* Dialog::*member;
    const char* label;
};

// The rows top to bottom: the name, the six coordinates, the four line numbers.
constexpr std::array<RowSpec, 11> k_rows{{
    {&Dialog::name, "Name"},
    {&Dialog::xOrigin, "X of origin"},
    {&Dialog::yOrigin, "Y of origin"},
    {&Dialog::xInlineEnd, "X of far end of first inline"},
    {&Dialog::yInlineEnd, "Y of far end of first inline"},
    {&Dialog::xCrosslineEnd, "X of far end of first crossline"},
    {&Dialog::yCrosslineEnd, "Y of far end of first crossline"},
    {&Dialog::ilMin, "Minimum inline number"},
    {&Dialog::ilMax, "Maximum inline number"},
    {&Dialog::xlMin, "Minimum crossline number"},
    {&Dialog::xlMax, "Maximum crossline number"},
}};

std::string row_text(const TextRow* row)
{
    return row->edit->text().toStdString();
}

double coordinate(const TextRow* row)
{
    const std::string text = row_text(row);
    const double value = parse_double(text);
    // A survey corner at NaN or infinity would poison every position computed from it.
    if (!std::isfinite(value))
    {
        throw ValueError(row->label->text().toStdString() + ": '" + text +
                         "' is not a finite number");
    }
    return value;
}

int line_number(const TextRow* row)
{
    const std::string text = row_text(row);
    const std::int64_t value = parse_int(text);
    // Tested before the cast, while the value is still 64 bits wide: with a 32-bit int, 2147483648
    // parses but is one above the largest int.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    {
        throw ValueError(row->label->text().toStdString() + ": '" + text + "' is out of range");
    }
    return static_cast<int>(value);
}

} // namespace

const QString& Dialog::NAME()
{
    static const QString title = _("New survey from two coordinate systems");
    return title;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    for (std::size_t i = 0; i < k_rows.size(); ++i)
    {
        // Only the name's label may break onto a second line.
        const bool wrap = i == 0;
        // Fills the Dialog field through its member pointer; apply reads these fields, so a field
        // left out of the table would still be null there.
        this->*k_rows[i].member =
            create_lineedit(_(k_rows[i].label), {}, {}, Qt::Horizontal, {}, wrap);
    }
    for (const RowSpec& row : k_rows)
    {
        layout()->addWidget(this->*row.member);
    }
    layout()->addWidget(create_action());
}

void Dialog::apply()
{
    // Converted in separate statements rather than inside the emit: C++ leaves the evaluation
    // order of call arguments open, and this order decides which of several bad rows is reported.
    const QString survey_name = name->edit->text();
    const double x_origin = coordinate(xOrigin);
    const double y_origin = coordinate(yOrigin);
    const double x_inline_end = coordinate(xInlineEnd);
    const double y_inline_end = coordinate(yInlineEnd);
    const double x_crossline_end = coordinate(xCrosslineEnd);
    const double y_crossline_end = coordinate(yCrosslineEnd);
    const int il_min = line_number(ilMin);
    const int il_max = line_number(ilMax);
    const int xl_min = line_number(xlMin);
    const int xl_max = line_number(xlMax);
    Q_EMIT sig_start(survey_name, x_origin, y_origin, x_inline_end, y_inline_end, x_crossline_end,
                     y_crossline_end, il_min, il_max, xl_min, xl_max);
}

} // namespace tavik::gosurvey::new_::twoframe

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gosurvey::new_::twoframe::Dialog>(
        argc, argv);
}
