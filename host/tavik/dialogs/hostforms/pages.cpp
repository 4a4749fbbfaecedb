// The host's style pages: the table of the nine pages, the style records their graphics pages
// edit (the marker of point sets and lines, the line style, the surface style, the colour clip of
// a cube's current property) and the one page class that shows and writes them.
#include "tavik/dialogs/hostforms.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/utils/icon_manager.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <cmath>

namespace tavik::dialogs::hostforms
{

using api::dataobject::DataObject;
using api::dataobject::VisualUpdate;
using config::base::_;

namespace
{

using Values = std::vector<StyleValue>;
using S = StyleKind;

/// Restyles every visual of the object, 2-D and 3-D, with `values`.
void restyle(DataObject& dob, const VisualUpdate& values)
{
    for (auto* visuals : {&dob.vs2d, &dob.vs3d})
    {
        for (const auto& [key, visual] : *visuals)
        {
            if (visual != nullptr)
            {
                visual->handy_update(values);
            }
        }
    }
}

/// The first three components of a stored colour, missing ones as 0.
std::vector<double> rgb_of(const std::vector<double>& color)
{
    // Starting from zeros covers a short or empty colour: {0.5} gives {0.5, 0, 0}. A fourth
    // component, the alpha, is dropped because the opacity has a row of its own.
    std::vector<double> rgb(3, 0.0);
    for (std::size_t i = 0; i < 3 && i < color.size(); ++i)
    {
        rgb[i] = color[i];
    }
    return rgb;
}

/// A colour as the store keeps it: red, green and blue with the opacity as alpha.
std::vector<double> with_alpha(const std::vector<double>& rgb, double opacity)
{
    // at() throws std::out_of_range on fewer than three components; an rgb row gets past color()
    // only with exactly three. With rgb {255, 128, 0} and opacity 200 the result is {255, 128, 0,
    // 200}.
    return {rgb.at(0), rgb.at(1), rgb.at(2), opacity};
}

const std::vector<double>& color_at(const Values& v, std::size_t i)
{
    return std::get<std::vector<double>>(v.at(i));
}

// ---- Marker of a point set or a line -------------------------------------------------------

const StyleRecord k_atom_style{
    {{"Symbol", S::symbol},
     {"Size", S::real},
     {"Edge width", S::real},
     {"Face color", S::rgb},
     {"Opacity", S::channel}},
    [](const DataObject& dob) -> std::optional<Values>
    {
        const auto* point = dynamic_cast<const gopoint::point::Point*>(&dob);
        if (point == nullptr)
        {
            return std::nullopt;
        }
        const auto& s = point->atom_style;
        // The order here is that of the rows above, and the write function takes the values back
        // by the same positions: 3 is the face colour, 4 the opacity. A row added or moved has to
        // change in all three places.
        return Values{s.symbol, s.size, s.edge_width, rgb_of(s.face_color), s.opacity};
    },
    [](DataObject& dob, const Values& v)
    {
        auto& point = dynamic_cast<gopoint::point::Point&>(dob);
        // A copy is filled first, so a value of the wrong type throws before the point's own style
        // has been touched.
        utils::plotting::AtomStyle s = point.atom_style;
        s.symbol = std::get<std::string>(v.at(0));
        s.size = std::get<double>(v.at(1));
        s.edge_width = std::get<double>(v.at(2));
        s.opacity = std::get<double>(v.at(4));
        s.face_color = with_alpha(color_at(v, 3), s.opacity);
        point.set_atom_style(s);
        // The marker is asked for only after set_atom_style(), so that the visuals get what the
        // point derives with its new style.
        const gopoint::point::AtomMarker marker = point.prepare_atom_style();
        VisualUpdate values;
        values.symbol = marker.symbol;
        values.marker_size = marker.size;
        values.edge_width = marker.edge_width;
        values.face_color = marker.face_color;
        restyle(point, values);
    },
};

// ---- Line style -------------------------------------------------------------------------------

const StyleRecord k_line_style{
    {{"Width", S::real}, {"Color", S::rgb}, {"Opacity", S::channel}, {"Closed", S::flag}},
    [](const DataObject& dob) -> std::optional<Values>
    {
        const auto* line = dynamic_cast<const goline::line::Line*>(&dob);
        // A line without a style record also reads as having no settings; the write function
        // relies on that, as it dereferences the record.
        if (line == nullptr || line->line_style == nullptr)
        {
            return std::nullopt;
        }
        const auto& s = *line->line_style;
        return Values{s.width, rgb_of(s.color), s.opacity, s.closed};
    },
    [](DataObject& dob, const Values& v)
    {
        auto& line = dynamic_cast<goline::line::Line&>(dob);
        // The line's own record is edited, as whoever shares it expects.
        utils::plotting::LineStyle& s = *line.line_style;
        s.width = std::get<double>(v.at(0));
        s.opacity = std::get<double>(v.at(2));
        // Both forms of the colour have to stay in step: red at opacity 128 is stored as {255, 0,
        // 0} in colorRGB and as {255, 0, 0, 128} in color.
        s.colorRGB = color_at(v, 1);
        s.color = with_alpha(s.colorRGB, s.opacity);
        s.closed = std::get<bool>(v.at(3));
        // The edits above went through a reference, which calls nothing on the line, so the same
        // record is handed back to it through its setter.
        line.set_line_style(line.line_style, true);
    },
};

// ---- Surface style of a tsurf or a gsurf ------------------------------------------------------

const utils::plotting::SurfStyle* surf_style_of(const DataObject& dob)
{
    if (const auto* tsurf = dynamic_cast<const gotsurf::surface::Tsurface*>(&dob))
    {
        return &tsurf->surf_style;
    }
    if (const auto* gsurf = dynamic_cast<const gogsurf::surface::Gsurface*>(&dob))
    {
        return &gsurf->surf_style;
    }
    return nullptr;
}

std::vector<double> to_vector(const std::array<double, 4>& color)
{
    return {color.begin(), color.end()};
}

std::array<double, 4> to_array(const std::vector<double>& color)
{
    return {color.at(0), color.at(1), color.at(2), color.at(3)};
}

const StyleRecord k_surf_style{
    {{"Draw faces", S::flag},
     {"Draw edges", S::flag},
     {"Single face color", S::flag},
     {"Face color", S::rgba},
     {"Edge color", S::rgba}},
    [](const DataObject& dob) -> std::optional<Values>
    {
        const auto* s = surf_style_of(dob);
        if (s == nullptr)
        {
            return std::nullopt;
        }
        // Surface colours run from 0 to 1 and carry their own alpha, so this record has no opacity
        // row, unlike markers and lines.
        return Values{s->draw_face, s->draw_edge, s->face_pure, to_vector(s->face_color),
                      to_vector(s->edge_color)};
    },
    [](DataObject& dob, const Values& v)
    {
        // Needs an object that the read function accepts, since surf_style_of() gives null for
        // others. The changes go into a copy, which reaches the object only through its setter
        // below.
        utils::plotting::SurfStyle s = *surf_style_of(dob);
        s.draw_face = std::get<bool>(v.at(0));
        s.draw_edge = std::get<bool>(v.at(1));
        s.face_pure = std::get<bool>(v.at(2));
        s.face_color = to_array(color_at(v, 3));
        s.edge_color = to_array(color_at(v, 4));
        if (auto* tsurf = dynamic_cast<gotsurf::surface::Tsurface*>(&dob))
        {
            tsurf->set_surf_style(s);
        }
        else
        {
            dynamic_cast<gogsurf::surface::Gsurface&>(dob).set_surf_style(s);
        }
        VisualUpdate values;
        values.face_color = color_at(v, 3);
        values.color = color_at(v, 4);
        restyle(dob, values);
    },
};

// ---- Colour clip of a cube's current property -------------------------------------------------

/// The entry of a cube's current property; none for another kind or without one.
const PropEntry* current_entry(const DataObject& dob)
{
    if (dynamic_cast<const gocube::cube::Cube*>(&dob) == nullptr || !dob.current_property)
    {
        return nullptr;
    }
    const auto found = dob.prop.find(*dob.current_property);
    return found == dob.prop.end() ? nullptr : &found->second;
}

// These rows belong to a property entry, not to the cube as a whole, so what they show and change
// depends on which property is current at the moment of the call.
const StyleRecord k_cube_clip{
    {{"Clip minimum", S::real}, {"Clip maximum", S::real}},
    [](const DataObject& dob) -> std::optional<Values>
    {
        const PropEntry* entry = current_entry(dob);
        if (entry == nullptr)
        {
            return std::nullopt;
        }
        return Values{entry->colorClip[0], entry->colorClip[1]};
    },
    [](DataObject& dob, const Values& v)
    {
        const double low = std::get<double>(v.at(0));
        const double high = std::get<double>(v.at(1));
        // Equal bounds pass. Both checks come before anything is changed, so a refused clip such
        // as 5 to 2 leaves the entry as it was.
        if (low > high)
        {
            throw ValueError("the clip minimum " + format_real(low) +
                             " is above the clip maximum " + format_real(high));
        }
        if (current_entry(dob) == nullptr)
        {
            throw ValueError("cube '" + dob.name + "' has no current property to clip");
        }
        api::dataobject::set_user_clip(dob.prop.find(*dob.current_property).value(), low, high);
        restyle(dob, {});
    },
};

// ---- Row texts --------------------------------------------------------------------------------

[[noreturn]] void refuse(const StyleRow& row, const QString& text, const char* needs)
{
    // A row labelled Size with the text abc gives: 'Size' needs a number, not 'abc'. As this never
    // returns, callers need no return after it.
    throw ValueError(std::string("'") + row.label + "' needs " + needs + ", not '" +
                     text.toStdString() + "'");
}

/// A finite number typed as `text`, part of the row's whole text `whole`, which an error shows.
double number(const StyleRow& row, const QString& whole, const QString& text, const char* needs)
{
    double value = 0;
    try
    {
        value = parse_double(text.toStdString());
    }
    catch (const ValueError&)
    {
        refuse(row, whole, needs);
    }
    // Infinity and NaN are refused here because a NaN would slip past later comparisons, such as
    // the 0 to 1 check in color(), which are false for it.
    if (!std::isfinite(value))
    {
        refuse(row, whole, needs);
    }
    return value;
}

/// A whole number from 0 to 255 typed as `text`, part of the row's whole text `whole`.
double channel(const StyleRow& row, const QString& whole, const QString& text, const char* needs)
{
    const double value = number(row, whole, text, needs);
    // Both ends are allowed. 128 passes, 127.5 fails the floor comparison, and 256 and -1 fail the
    // range.
    if (value < 0 || value > 255 || value != std::floor(value))
    {
        refuse(row, whole, needs);
    }
    return value;
}

std::vector<double> color(const StyleRow& row, const QString& text)
{
    const bool rgb = row.kind == S::rgb;
    const char* needs = rgb ? "three whole numbers from 0 to 255 (r, g, b)"
                            : "four numbers from 0 to 1 (r, g, b, a)";
    const QStringList parts = text.split(',');
    // Empty parts count: an empty text is one part and "1, 2, 3," is four, so both are refused for
    // an rgb row.
    if (parts.size() != (rgb ? 3 : 4))
    {
        refuse(row, text, needs);
    }
    std::vector<double> values;
    for (const QString& part : parts)
    {
        if (rgb)
        {
            values.push_back(channel(row, text, part, needs));
            continue;
        }
        const double value = number(row, text, part, needs);
        if (value < 0 || value > 1)
        {
            refuse(row, text, needs);
        }
        values.push_back(value);
    }
    return values;
}

QString color_text(const std::vector<double>& values)
{
    QStringList parts;
    for (double value : values)
    {
        parts << QString::fromStdString(format_double(value));
    }
    return parts.join(", ");
}

StyleValue value_of(const StyleRow& row, QWidget* field)
{
    if (row.kind == S::flag)
    {
        // The casts rely on setup_page() having made a check box for a flag row and a line edit
        // for the rest; another widget would give null.
        return qobject_cast<QCheckBox*>(field)->isChecked();
    }
    const QString text = qobject_cast<QLineEdit*>(field)->text();
    switch (row.kind)
    {
    case S::real:
        return number(row, text, text, "a number");
    case S::channel:
        return channel(row, text, text, "a whole number from 0 to 255");
    case S::symbol:
    {
        // Surrounding blanks are dropped, so a text of blanks alone counts as empty. Only
        // emptiness is tested here, not whether the marker exists.
        const std::string symbol(strip(text.toStdString()));
        if (symbol.empty())
        {
            refuse(row, text, "a marker name");
        }
        return symbol;
    }
    default:
        return color(row, text);
    }
}

void show_value(const StyleRow& row, QWidget* field, const StyleValue& value)
{
    if (row.kind == S::flag)
    {
        qobject_cast<QCheckBox*>(field)->setChecked(std::get<bool>(value));
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(field);
    switch (row.kind)
    {
    case S::real:
        edit->setText(QString::fromStdString(format_real(std::get<double>(value))));
        break;
    case S::channel:
        edit->setText(QString::fromStdString(format_double(std::get<double>(value))));
        break;
    case S::symbol:
        edit->setText(QString::fromStdString(std::get<std::string>(value)));
        break;
    default:
        edit->setText(color_text(std::get<std::vector<double>>(value)));
    }
}

QLabel* plain_label(const QString& text)
{
    auto* label = new QLabel(text);
    // Without this a label guesses the format, and an object name that looks like markup would be
    // rendered instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

const std::vector<PageSpec>& page_specs()
{
    // Built on the first call and never changed, so references from page_spec() stay good.
    // Information pages leave the record out, and setup_page() then shows the object's name and
    // type.
    static const std::vector<PageSpec> k_pages{
        {"tavik.gopoint.looksheets", "ptGraphicsPage", "Graphics", "genprefs", &k_atom_style},
        {"tavik.gopoint.looksheets", "ptDataInfoPage", "Information", "DataInformation"},
        {"tavik.goline.looksheets", "lnGraphicsPage", "Graphics", "genprefs", &k_line_style},
        {"tavik.goline.looksheets", "lnDataInfoPage", "Information", "DataInformation"},
        {"tavik.gotsurf.looksheets", "tsGraphicsPage", "Graphics", "genprefs", &k_surf_style},
        {"tavik.gotsurf.looksheets", "tsDataInfoPage", "Information", "DataInformation"},
        {"tavik.gogsurf.looksheets", "gsDataInfoPage", "Information", "DataInformation"},
        {"tavik.gocube.looksheets", "cbGraphicsPage", "Graphics", "genprefs", &k_cube_clip},
        {"tavik.gocube.looksheets", "cbDataInfoPage", "Information", "DataInformation"},
    };
    return k_pages;
}

const PageSpec& page_spec(std::string_view hub_name)
{
    for (const PageSpec& p : page_specs())
    {
        if (hub_name == p.hub_name)
        {
            return p;
        }
    }
    throw KeyError(std::string(hub_name));
}

// Looks up its entry and takes name and icon from it, so an unknown hub name throws KeyError out
// of the constructor. The rows are not made here but in setup_page().
HostPage::HostPage(ConfigDialog* parent, std::string_view hub_name)
    : LookPane(parent)
    , spec_(page_spec(hub_name))
    , name_(_(spec_.NAME))
    , icon_(utils::icon_manager::icon(spec_.ICON))
{
    setWindowTitle(*name_);
}

// Runs the record's read function just to see whether it yields values, so the answer can change
// with the object, for instance when a cube gets a current property.
bool HostPage::edits_record() const
{
    return spec_.record != nullptr && spec_.record->read(data_object()).has_value();
}

// Builds one of three pages: name and type without a record, a single note when the record does
// not fit, or one field per row. Only the last fills `fields`, and an empty `fields` is what makes
// load_style() and apply_changes() do nothing. It has to run before them.
void HostPage::setup_page()
{
    auto* form = new QFormLayout(this);
    const DataObject& object = data_object();
    if (spec_.record == nullptr)
    {
        form->addRow(_("Object name"), plain_label(QString::fromStdString(object.name)));
        form->addRow(_("Object type"), plain_label(QString::fromStdString(object.geometry_type())));
        return;
    }
    if (!edits_record())
    {
        form->addRow(plain_label(_("This page has no settings for this object.")));
        return;
    }
    for (const StyleRow& row : spec_.record->rows)
    {
        QWidget* field = nullptr;
        if (row.kind == S::flag)
        {
            field = new QCheckBox(this);
        }
        else
        {
            field = new QLineEdit(this);
        }
        form->addRow(_(row.label), field);
        // Fields are added in row order because the later steps pair fields[i] with rows[i].
        fields.push_back(field);
    }
}

void HostPage::load_style()
{
    if (fields.empty())
    {
        return;
    }
    const std::optional<Values> values = spec_.record->read(data_object());
    // The object may have changed since setup_page(), for instance a cube that lost its current
    // property. The test comes before `values` is dereferenced and before any field is altered.
    if (!values || values->size() != fields.size())
    {
        throw ValueError("style page '" + std::string(spec_.hub_name) + "' no longer fits '" +
                         data_object().name + "'");
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        show_value(spec_.record->rows[i], fields[i], (*values)[i]);
    }
}

void HostPage::apply_changes()
{
    if (fields.empty())
    {
        return;
    }
    // Every row converts before the record changes, so that a bad text leaves it as it was.
    Values values;
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        values.push_back(value_of(spec_.record->rows[i], fields[i]));
    }
    // The values are in row order, as the write function expects. It can still refuse them: a clip
    // minimum above the maximum is only found there.
    spec_.record->write(data_object(), values);
}

} // namespace tavik::dialogs::hostforms
