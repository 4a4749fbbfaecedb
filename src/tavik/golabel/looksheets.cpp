/*
 * Provides two style editor pages for a label object, one to edit the look of its texts and one to
 * show its name and label count. On the graphics page setup_page builds the widgets, load_style
 * binds the label's style and fills them, and apply_changes writes everything back; calling these
 * out of order throws. In between, the pickers change only the working font and colour, while
 * dragging the opacity bar also recolours the drawn texts. Both pages reach their object through
 * label_of.
 */
#include "tavik/golabel/looksheets.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/icon_manager.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace tavik::golabel::looksheets
{

using config::base::_;
namespace ima = utils::icon_manager;

namespace
{

/// A caption showing `text` as typed, never as rich text.
QLabel* plain_label(const QString& text)
{
    auto* caption = new QLabel(text);
    // By default a QLabel guesses the format, so an object name containing markup would be
    // rendered instead of shown.
    caption->setTextFormat(Qt::PlainText);
    return caption;
}

/// A colour channel or opacity of a stored style, checked before it reaches Qt.
int channel(double value, const char* what)
{
    // The range test is negated so that NaN, for which both comparisons are false, is refused too.
    // 255 passes and 127.5 fails the floor test. Checking comes before the cast because converting
    // an out-of-range double to int is undefined.
    if (!(value >= 0 && value <= 255) || value != std::floor(value))
    {
        throw ValueError(std::string("text style ") + what +
                         " must be a whole number from 0 to 255, not " + format_real(value));
    }
    return static_cast<int>(value);
}

// A cast of a null pointer just gives null, so the null test comes before the kind test to tell a
// page without an object from one with the wrong kind. The returned reference is borrowed from
// `dob` and does not keep the label alive.
label::Label& label_of(const std::shared_ptr<api::dataobject::DataObject>& dob,
                       const std::optional<QString>& page)
{
    auto* found = dynamic_cast<label::Label*>(dob.get());
    if (dob == nullptr)
    {
        throw ValueError("style page '" + page.value_or(QString()).toStdString() +
                         "' was made without a style dialog and has no object");
    }
    if (found == nullptr)
    {
        throw TypeError("style page '" + page.value_or(QString()).toStdString() +
                        "' needs a Label object, not " + dob->geometry_type());
    }
    return *found;
}

/// The anchor text "x, y": one number for each comma-separated part, blanks around parts
/// allowed. Exactly two are kept; the style of a label holds a pair.
std::array<double, 2> parse_anchor(const QString& text)
{
    std::vector<double> parts;
    // split keeps empty parts, so "1, 2," has three parts and is not taken for a pair, while "1.5,
    // 2" gives {1.5, 2}.
    for (const QString& part : text.split(','))
    {
        parts.push_back(parse_double(part.toStdString()));
    }
    if (parts.size() != 2)
    {
        throw ValueError("anchor needs two numbers x, y, not " + std::to_string(parts.size()) +
                         ": '" + text.toStdString() + "'");
    }
    return {parts[0], parts[1]};
}

// Makes a slot without parameters, so Qt drops the signal's own arguments. `where` is captured as
// a bare pointer and must outlive the connection, which string literals do.
template <class Body>
auto guarded(const char* where, Body body)
{
    return [where, body]
    {
        gui::slotguard::slot_guard(where, body);
    };
}

} // namespace

const std::optional<QString>& GraphicsPage::NAME()
{
    static const std::optional<QString> name = _("Graphics");
    return name;
}

const std::optional<QIcon>& GraphicsPage::ICON()
{
    static const std::optional<QIcon> icon = ima::icon("genprefs");
    return icon;
}

label::Label& GraphicsPage::label() const
{
    return label_of(dob, get_name());
}

void GraphicsPage::check_built() const
{
    // The three pointers start as null and are set in setup_page, so this test guards the
    // dereferences in the methods that call it.
    if (opacity == nullptr || angle == nullptr || anchor == nullptr)
    {
        throw ValueError("the graphics page is used before `setup_page` built its widgets");
    }
}

void GraphicsPage::setup_page()
{
    opacity = new QScrollBar(Qt::Horizontal);
    // With the scroll bar's default minimum of 0 this is exactly the alpha range, so its value can
    // go to setAlpha unchecked.
    opacity->setMaximum(255);
    // sliderMoved reports only dragging, so setValue in load_style does not recolour the label. A
    // value reached another way still counts in apply_changes, which reads the bar itself.
    connect(opacity, &QScrollBar::sliderMoved, this,
            guarded("Graphics: opacity",
                    [this]
                    {
                        opacity_changed();
                    }));
    auto* pick_color = new QPushButton(_("Pick color"));
    connect(pick_color, &QPushButton::clicked, this,
            guarded("Graphics: Pick color",
                    [this]
                    {
                        color_picker();
                    }));
    auto* pick_font = new QPushButton(_("Pick font"));
    connect(pick_font, &QPushButton::clicked, this,
            guarded("Graphics: Pick font",
                    [this]
                    {
                        font_picker();
                    }));
    auto* text_form = new QFormLayout;
    text_form->addRow(plain_label(_("Opacity")), opacity);
    text_form->addRow(pick_color, pick_font);
    auto* text_group = new QGroupBox(_("Text"));
    text_group->setLayout(text_form);

    angle = new QLineEdit;
    anchor = new QLineEdit;
    auto* geometry_form = new QFormLayout;
    geometry_form->addRow(plain_label(_("Angle")), angle);
    geometry_form->addRow(plain_label(_("Anchor")), anchor);
    for (const char* caption : {"Text Width", "Border", "Fill"})
    {
        geometry_form->addRow(plain_label(_(caption)), plain_label(_("TODO")));
    }
    auto* geometry_group = new QGroupBox(_("Geometry"));
    geometry_group->setLayout(geometry_form);

    auto* column = new QVBoxLayout;
    column->addWidget(text_group);
    column->addWidget(geometry_group);
    setLayout(column);
}

void GraphicsPage::load_style()
{
    check_built();
    // This points into the label itself, so it is valid only as long as the label is.
    text_style = &label().text_style;
    font = text_style->qfont;
    const int alpha = channel(text_style->opacity, "opacity");
    opacity->setValue(alpha);
    const std::vector<double>& color = text_style->color;
    if (color.size() != 4)
    {
        throw ValueError("text style color needs four components r, g, b, a, not " +
                         std::to_string(color.size()));
    }
    // The alpha comes from the opacity, and color[3] is not read. Colour {10, 20, 30, 255} with
    // opacity 128 becomes (10, 20, 30, 128).
    qcolor = QColor(channel(color[0], "red"), channel(color[1], "green"), channel(color[2], "blue"),
                    alpha);
    angle->setText(QString::fromStdString(format_real(text_style->angle)));
    anchor->setText(QString::fromStdString(format_real(text_style->anchor[0]) + ", " +
                                           format_real(text_style->anchor[1])));
}

void GraphicsPage::apply_changes()
{
    label::Label& target = label();
    check_built();
    if (text_style == nullptr)
    {
        throw ValueError("the graphics page applies only after its style was loaded");
    }
    const QString angle_text = angle->text();
    const QString anchor_text = anchor->text();
    const int value = opacity->value();
    const double new_angle = parse_double(angle_text.toStdString());
    // The working colour takes the bar's alpha before the anchor is parsed and keeps it if that
    // fails; the style stays untouched until both texts are converted.
    qcolor.setAlpha(value);
    const std::array<double, 2> new_anchor = parse_anchor(anchor_text);

    text_style->angle = new_angle;
    text_style->anchor = new_anchor;
    // The opacity is held in three places, as the fourth colour component, as `opacity` and as the
    // alpha of `qcolor`; they are written together so that they agree.
    text_style->color = {static_cast<double>(qcolor.red()), static_cast<double>(qcolor.green()),
                         static_cast<double>(qcolor.blue()), static_cast<double>(value)};
    text_style->opacity = value;
    text_style->qcolor = qcolor;
    text_style->qfont = font;
    text_style->font_size = font.pointSize();
    // The writes above already changed the label's style through the pointer; this call makes the
    // label and its displays follow.
    target.set_text_style(*text_style, true);
}

void GraphicsPage::opacity_changed()
{
    check_built();
    qcolor.setAlpha(opacity->value());
    // The texts get the whole working colour, so a colour picked but not yet applied becomes
    // visible with the first drag.
    for (const auto& item : label().pg2d_labels)
    {
        item->setColor(qcolor);
    }
}

void GraphicsPage::color_picker()
{
    const QColor chosen = gui::dialogs::provider().color(qcolor);
    // A cancelled choice arrives as an invalid colour. A valid one replaces the alpha as well,
    // until opacity_changed or apply_changes sets it from the bar again.
    if (chosen.isValid())
    {
        qcolor = chosen;
    }
}

void GraphicsPage::font_picker()
{
    // QFont has no invalid state to signal a cancel, so an empty optional does.
    const std::optional<QFont> chosen = gui::dialogs::provider().font(font);
    if (chosen)
    {
        font = *chosen;
    }
}

const std::optional<QString>& DataInfoPage::NAME()
{
    static const std::optional<QString> name = QString("Information");
    return name;
}

const std::optional<QIcon>& DataInfoPage::ICON()
{
    static const std::optional<QIcon> icon = ima::icon("DataInformation");
    return icon;
}

void DataInfoPage::setup_page()
{
    // The object is checked before any widget is made, so a failure leaves the page without a
    // layout.
    const label::Label& target = label_of(dob, get_name());
    auto* rows = new QFormLayout;
    rows->addRow(plain_label(_("Object name")), plain_label(QString::fromStdString(target.name)));
    rows->addRow(plain_label(_("Number of labels")),
                 plain_label(QString::fromStdString(format_int(target.n_vertexes()))));
    auto* column = new QVBoxLayout;
    column->addLayout(rows);
    setLayout(column);
}

} // namespace tavik::golabel::looksheets
