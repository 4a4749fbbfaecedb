/*
 * Builds a form's widgets from its table entry and turns what was typed into a typed payload. The
 * constructor makes one widget per row, so rows_ and the entry's rows share their indexes, and the
 * other methods rely on that. On apply, payload first runs check_row over every row and then
 * converts each with value_of, and only a complete payload is emitted. The helpers at the top
 * parse numbers, ranges and point lists, and turn bad text into a ValueError that names the field.
 */
#include "tavik/dialogs/hostforms.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gosurvey/survey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <cmath>

namespace tavik::dialogs::hostforms
{

using config::base::_;
using widgets::formkit::ButtonRow;
using widgets::formkit::ChoiceRow;
using widgets::formkit::CubeFrame;
using widgets::formkit::TextRow;

namespace
{

// `what` is the field's name for the message. A blank field gets its own wording, and a parser
// error is rethrown as a ValueError that quotes the text as typed.
double number_of(const QString& text, const std::string& what)
{
    const std::string typed = text.toStdString();
    if (strip(typed).empty())
    {
        throw ValueError("'" + what + "' needs a number");
    }
    try
    {
        return parse_double(strip(typed));
    }
    catch (const Error&)
    {
        throw ValueError("'" + what + "' needs a number, not '" + typed + "'");
    }
}

// Parses the text as a real and then requires it to be whole, so "12.0" gives 12 while "12.5" is
// refused.
std::int64_t whole_number_of(const QString& text, const std::string& what)
{
    const std::string typed = text.toStdString();
    const auto refuse = [&]
    {
        return ValueError("'" + what + "' needs a whole number, not '" + typed + "'");
    };
    if (strip(typed).empty())
    {
        throw ValueError("'" + what + "' needs a whole number");
    }
    double value = 0;
    try
    {
        value = parse_double(strip(typed));
    }
    catch (const Error&)
    {
        throw refuse();
    }
    // 9.0e15 lies just under 2^53, up to which a double holds every whole number exactly. Larger
    // or non-finite values become 0 here, so the comparison below refuses them: 1e16 is not equal
    // to 0, and NaN equals nothing.
    const std::int64_t n =
        std::isfinite(value) && std::fabs(value) < 9.0e15 ? trunc_to_int64(value) : 0;
    if (static_cast<double>(n) != value)
    {
        throw refuse();
    }
    return n;
}

// First, last and count of an axis typed as first, last and step; the last moves onto the grid.
std::array<double, 4> axis_of(QLineEdit* first, QLineEdit* last, QLineEdit* step,
                              const std::string& axis)
{
    const double f = number_of(first->text(), axis + " first");
    const double l = number_of(last->text(), axis + " last");
    const double s = number_of(step->text(), axis + " step");
    if (!std::isfinite(f) || !std::isfinite(l) || !std::isfinite(s))
    {
        throw ValueError("'" + axis + "' needs finite numbers");
    }
    if (s == 0)
    {
        throw ValueError("'" + axis + " step' cannot be 0");
    }
    // From 100 to 205 by 10 this is floor(10.5) = 10 steps, hence 11 positions and a last of 200.
    // A descending axis works with a negative step: 200 to 100 by -10 also gives 10.
    const double steps = std::floor((l - f) / s);
    // From 10 to 5 by 1 gives -5 and is refused, while equal ends give 0 steps and a count of 1.
    // The upper bound keeps the count exact as a double and within 64 bits.
    if (!(steps >= 0) || steps > 9.0e15)
    {
        throw ValueError("'" + axis + "' holds no step from first to last: the step " +
                         format_double(s) + " leads away from " + format_double(l));
    }
    const std::int64_t count = trunc_to_int64(steps) + 1;
    // The order is first, last, step, count; value_of picks the elements by these positions.
    return {f, f + s * static_cast<double>(count - 1), s, static_cast<double>(count)};
}

// A row without options gives nullopt, not an empty list of kinds.
gui::objtree::GeomKinds kinds_of(const RowSpec& row)
{
    if (row.options.empty())
    {
        return std::nullopt;
    }
    std::vector<std::string> kinds;
    for (const char* kind : row.options)
    {
        kinds.emplace_back(kind);
    }
    return kinds;
}

// "100 200; 110 210;" gives four values and the shape (2, 2). Text without any pair gives the
// shape (0, 2) and no error.
NdArray ln_table_of(const QString& text)
{
    std::vector<double> values;
    for (const QString& pair : text.split(';', Qt::SkipEmptyParts))
    {
        // simplified turns tabs and line breaks into single spaces, so pairs may be spread over
        // several lines.
        const QStringList words = pair.simplified().split(' ', Qt::SkipEmptyParts);
        // A part of spaces only, as in "1 2; ;3 4", is not empty for the split above and is passed
        // over here.
        if (words.isEmpty())
        {
            continue;
        }
        if (words.size() != 2)
        {
            throw ValueError("'Target points' needs pairs of inline and crossline numbers, not '" +
                             pair.toStdString() + "'");
        }
        values.push_back(number_of(words[0], "Target points"));
        values.push_back(number_of(words[1], "Target points"));
    }
    return NdArray::from_values(values, {static_cast<std::int64_t>(values.size() / 2), 2});
}

// Map coordinates and distances in metres, and azimuths in degrees, as a person reads them: in
// full, to the hundredth ("500000.00", never "5e+05").
QString number(double v)
{
    return QString::fromStdString(format_fixed(v, 2));
}

} // namespace

QString survey_summary(const gui::objtree::ObjectTree* tree)
{
    if (tree == nullptr || !tree->survey)
    {
        return _("The project has no survey.");
    }
    const gosurvey::survey::Survey& s = *tree->survey;
    QStringList lines{_("Survey: %1").arg(QString::fromStdString(s.name()))};
    const DictSgmt& g = s.geometry();
    // Each arg call fills the lowest placeholder numbers left, so a translation may move %1 to %5
    // about but must keep them all.
    const auto corner = [&](const char* name, std::int64_t il, std::int64_t xl, double x, double y)
    {
        lines << _("%1: inline %2, crossline %3, x %4, y %5")
                     .arg(QString::fromLatin1(name))
                     .arg(il)
                     .arg(xl)
                     .arg(number(x), number(y));
    };
    corner("P1", g.P1_ILNO, g.P1_XLNO, g.P1_CRSX, g.P1_CRSY);
    corner("P2", g.P2_ILNO, g.P2_XLNO, g.P2_CRSX, g.P2_CRSY);
    corner("P3", g.P3_ILNO, g.P3_XLNO, g.P3_CRSX, g.P3_CRSY);
    const auto& step = s.step();
    lines
        << _("Step between inlines: dx %1, dy %2").arg(number(step.iline[0]), number(step.iline[1]))
        << _("Step between crosslines: dx %1, dy %2")
               .arg(number(step.xline[0]), number(step.xline[1]))
        << _("Azimuth of inlines: %1, of crosslines: %2")
               .arg(number(s.azimuth().iline), number(s.azimuth().xline))
        << _("Handedness: %1").arg(QString::fromStdString(s.thumb()));
    return lines.join('\n');
}

// The table is searched twice because the base class needs the title before spec_ is bound. An
// unknown module therefore throws before any part of the dialog exists. spec_ refers to the table
// entry and does not copy it.
HostForm::HostForm(QWidget* parent, std::string_view module)
    : HandyDialog(parent, widgets::formkit::form_texts(_(form_spec(module).title)))
    , spec_(form_spec(module))
{
    for (const RowSpec& r : spec_.rows)
    {
        const QString label = _(r.label);
        const QString default_ = _(r.default_);
        QWidget* w = nullptr;
        // Each kind must set `w` to exactly one widget, of the type that edit and value_of later
        // cast to.
        switch (r.kind)
        {
        case RowKind::text:
        case RowKind::integer:
        case RowKind::real:
        case RowKind::ln_table:
        {
            TextRow* text = create_lineedit(label, default_);
            if (*r.placeholder != '\0')
            {
                text->edit->setPlaceholderText(_(r.placeholder));
            }
            w = text;
            break;
        }
        case RowKind::grab:
            w = create_grabob(label, default_, {}, kinds_of(r));
            break;
        case RowKind::open_file:
        case RowKind::save_file:
            w = create_browsefile(label, default_, {}, std::nullopt, r.kind == RowKind::save_file);
            break;
        case RowKind::directory:
            w = create_browsedir(label, default_);
            break;
        case RowKind::choice:
        {
            std::vector<widgets::formkit::Choice> choices;
            for (const char* c : r.options)
            {
                // The option text is left untranslated because value_of sends the box's current
                // text as the value.
                choices.push_back({QString(c), QString(c)});
            }
            w = create_combobox(label, choices);
            break;
        }
        case RowKind::flag:
        {
            auto* box = new QCheckBox(label, this);
            // Compares the raw table text, not the translated one; a default other than "1" leaves
            // the box clear.
            box->setChecked(std::string_view(r.default_) == "1");
            w = box;
            break;
        }
        case RowKind::survey:
        {
            // The summary is taken once, when the form is built; a later change of the survey does
            // not alter it.
            auto* text = new QPlainTextEdit(survey_summary(treebase), this);
            text->setReadOnly(true);
            w = text;
            break;
        }
        case RowKind::vidx:
        case RowKind::sidx:
        {
            CubeFrame* frame = create_cubeframe();
            // A surface index has no depth axis, so the same frame is used with its depth fields
            // disabled.
            if (r.kind == RowKind::sidx)
            {
                frame->le_dp_frst->setEnabled(false);
                frame->le_dp_last->setEnabled(false);
                frame->le_dp_ncrt->setEnabled(false);
            }
            w = frame;
            break;
        }
        }
        layout()->addWidget(w);
        rows_.push_back(w);
    }
    // Added after the loop, so the action buttons follow the last row.
    layout()->addWidget(create_action());
}

// Grab, file and directory rows are button rows that wrap a text row, so their edit lies one level
// deeper. Check boxes, choices, survey texts and cube frames have no single edit and end in the
// TypeError; an index past the rows throws from at().
QLineEdit* HostForm::edit(std::size_t index) const
{
    QWidget* w = rows_.at(index);
    if (auto* text = qobject_cast<TextRow*>(w))
    {
        return text->edit;
    }
    if (auto* button = qobject_cast<ButtonRow*>(w))
    {
        return button->lineedit->edit;
    }
    throw TypeError("row " + std::to_string(index) + " of '" + spec_.title + "' has no text");
}

FormValue HostForm::value_of(std::size_t index) const
{
    const RowSpec& r = spec_.rows.at(index);
    QWidget* w = rows_.at(index);
    // The type returned here selects the variant's alternative, and unpack asks for that exact
    // type: an integer row has to give an int64, since a double holding the same number would be
    // refused.
    switch (r.kind)
    {
    case RowKind::integer:
        return whole_number_of(edit(index)->text(), r.label);
    case RowKind::real:
        return number_of(edit(index)->text(), r.label);
    case RowKind::ln_table:
        return ln_table_of(edit(index)->text());
    case RowKind::survey:
        return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
    case RowKind::choice:
        return qobject_cast<ChoiceRow*>(w)->combobox->currentText();
    case RowKind::flag:
        return qobject_cast<QCheckBox*>(w)->isChecked();
    case RowKind::vidx:
    case RowKind::sidx:
    {
        auto* f = qobject_cast<CubeFrame*>(w);
        const auto il = axis_of(f->le_il_frst, f->le_il_last, f->le_il_ncrt, "Inline");
        const auto xl = axis_of(f->le_xl_frst, f->le_xl_last, f->le_xl_ncrt, "Crossline");
        // The whole-number test sees what axis_of returns, not the raw text: 100 to 205.5 by 10
        // passes with a last of 200, while a step of 2.5 is refused.
        if (r.kind == RowKind::sidx)
        {
            // A surface index holds line numbers: a fraction would be cut off and leave a
            // record whose count does not reach its last line.
            const auto whole = [&r](double value)
            {
                const std::int64_t n = trunc_to_int64(value);
                if (static_cast<double>(n) != value)
                {
                    throw ValueError(std::string("'") + r.label +
                                     "' needs whole line numbers and steps, not " +
                                     format_double(value));
                }
                return n;
            };
            DictSidx s;
            s.IL_FRST = whole(il[0]), s.IL_LAST = whole(il[1]);
            s.IL_NCRT = whole(il[2]), s.IL_AMNT = whole(il[3]);
            s.XL_FRST = whole(xl[0]), s.XL_LAST = whole(xl[1]);
            s.XL_NCRT = whole(xl[2]), s.XL_AMNT = whole(xl[3]);
            return s;
        }
        // Read only after the surface case has returned, so the disabled depth fields cannot make
        // a surface form fail.
        const auto dp = axis_of(f->le_dp_frst, f->le_dp_last, f->le_dp_ncrt, "Depth");
        return DictVidx{il[0], il[1], il[2], il[3], xl[0], xl[1],
                        xl[2], xl[3], dp[0], dp[1], dp[2], dp[3]};
    }
    // Text, grab, file and directory rows send their text exactly as typed, with surrounding
    // spaces kept.
    default:
        return edit(index)->text();
    }
}

void HostForm::check_row(std::size_t index) const
{
    const RowSpec& r = spec_.rows.at(index);
    // Grab rows are checked even without a stated need. A need may be given only to kinds that
    // edit can serve; on a check box, for example, the call below would throw TypeError.
    if (r.kind != RowKind::grab && r.need == Need::any)
    {
        return;
    }
    const std::string typed = edit(index)->text().toStdString();
    // Used as the registry of a form without a tree, where no name can count as taken.
    static const gui::objtree::ObjectData k_no_objects;
    const gui::objtree::ObjectData& registry =
        treebase != nullptr ? treebase->object_data : k_no_objects;
    if (r.kind == RowKind::grab)
    {
        // Without a tree a typed name cannot be looked up, so it passes, and only a blank one goes
        // to check_chosen.
        if (treebase != nullptr || strip(typed).empty())
        {
            check_chosen(registry, typed, r.label);
        }
    }
    else if (r.need == Need::free_name)
    {
        check_free_name(registry, typed, r.label);
    }
    else
    {
        check_filled(typed, r.label);
    }
}

Payload HostForm::payload() const
{
    // Every check comes before any value is sent, so that a refused form starts no work.
    for (std::size_t i = 0; i < rows_.size(); ++i)
    {
        check_row(i);
    }
    Payload values;
    for (std::size_t i = 0; i < rows_.size(); ++i)
    {
        // A conversion can still throw here, after all the checks have passed; the partly filled
        // list is then dropped and the caller gets no payload.
        values.push_back(value_of(i));
    }
    return values;
}

void HostForm::apply()
{
    if (spec_.signal == SignalKind::none)
    {
        return;
    }
    // Built in full before either signal is emitted, so an error leaves the receivers uncalled.
    const Payload values = payload();
    if (spec_.signal == SignalKind::sigApply)
    {
        Q_EMIT sigApply(values);
    }
    else
    {
        Q_EMIT sig_start(values);
    }
}

void HostForm::grab_object_rc()
{
    // Only the first grab row is filled, and a form without one returns with nothing changed.
    for (std::size_t i = 0; i < spec_.rows.size(); ++i)
    {
        if (spec_.rows[i].kind == RowKind::grab)
        {
            // The item the user right-clicked names the object; without one the tree's grab
            // asks.
            if (treebase != nullptr && treebase->itemRightClicked != nullptr)
            {
                object = treebase->object(treebase->itemRightClicked->text(0).toStdString());
                // Shows the name held by the object itself; both `object` and the field are set by
                // the time load_object runs.
                edit(i)->setText(QString::fromStdString(object->name));
                load_object();
                return;
            }
            grab_object(edit(i), kinds_of(spec_.rows[i]));
            // The grab may end without an object; the error then names the form by its title.
            if (!object)
            {
                throw ValueError("no object of the tree for '" + std::string(spec_.title) + "'");
            }
            return;
        }
    }
}

} // namespace tavik::dialogs::hostforms
