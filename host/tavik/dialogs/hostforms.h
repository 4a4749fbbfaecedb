// The host's operation forms and style pages that the operations hub opens, as one form class and
// one page class driven by tables: each form entry gives the module path the hub knows the form
// by, its title, its rows and what its request signal carries. A form reads its rows in order and
// emits them as one payload; the hub unpacks the payload into its receiver's parameters. Each
// page entry gives the page's title, icon and the style record its rows edit.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"
#include "tavik/widgets/formkit.h"
#include "tavik/widgets/lookpane.h"

#include <QMetaType>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

class QCheckBox;

namespace tavik::dialogs::hostforms
{

/// One value of a payload: a text, an integer, a real, a flag, a volume index, a surface index or
/// an array.
using FormValue = std::variant<QString, std::int64_t, double, bool, DictVidx, DictSidx, NdArray>;
/// A form's request: its values in the order of its rows.
using Payload = std::vector<FormValue>;

/// What a row holds and how its text becomes a value.
enum class RowKind
{
    text,    ///< a text, as typed
    integer, ///< a whole number (ValueError otherwise)
    real,    ///< a number (ValueError otherwise)
    grab,    ///< an object name grabbed from the tree
    open_file,
    save_file,
    directory,
    choice,   ///< one of `choices`, the first current
    flag,     ///< a check box
    vidx,     ///< first, last, step of inline, crossline and depth: a volume index
    sidx,     ///< first, last, step of inline and crossline: a surface index
    ln_table, ///< inline, crossline pairs "il xl; il xl; ...": a float64 (N, 2) array
    survey,   ///< read only: the tree's current survey, its corners and what derives from them
};

/// What a row's value must be before the form sends its request; checked by `payload`, so that
/// a refused form stays open with what was typed and no work starts.
enum class Need
{
    any,       ///< anything the kind converts (a grab row: the name of an object of the tree)
    filled,    ///< a text that is not empty
    free_name, ///< the name of a new object: not empty and not held by the tree
};

/// One row of a form.
struct RowSpec
{
    RowKind kind;
    const char* label;
    const char* default_ = "";
    /// The kinds a grab row accepts, comma-separated ("" for any); the choices of a choice row.
    std::vector<const char*> options = {};
    Need need = Need::any;
    /// A hint shown in the empty field (a text row), never sent as its value.
    const char* placeholder = "";
};

/// What a form emits.
enum class SignalKind
{
    none,      ///< no request signal
    sig_start, ///< `sig_start` with the payload
    sigApply,  ///< `sigApply` with the payload
};

/// One host form: the dotted path of its module, the hub's name for its class, its title, rows
/// and signal.
struct FormSpec
{
    const char* module;
    const char* hub_name;
    const char* title;
    std::vector<RowSpec> rows;
    SignalKind signal = SignalKind::sig_start;
};

// The checks of what a user typed (check_filled, check_chosen, check_free_name) are the form
// template's.
using widgets::formkit::check_chosen;
using widgets::formkit::check_filled;
using widgets::formkit::check_free_name;

/// Every host form, in the order of the table.
const std::vector<FormSpec>& form_specs();
/// The form of `module`; KeyError naming it when the table has none.
const FormSpec& form_spec(std::string_view module);

/// A host form built from its table entry. Constructed with the object tree as its parent; shown
/// modeless; OK applies and closes, Apply applies. GUI thread only.
class HostForm : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The form of `module` (see `form_spec`) with `parent` (the object tree) as its parent.
    HostForm(QWidget* parent, std::string_view module);

    const FormSpec& spec() const noexcept
    {
        return spec_;
    }
    /// The rows' values in row order. Throws ValueError in words about the row, naming it: a
    /// number row that holds no number ("'Seed' needs a whole number, not 'abc'"), a range that
    /// is not whole steps, an empty grab row or one naming an object the tree does not hold, an
    /// empty required row, a new object's name that is empty or taken.
    Payload payload() const;
    /// Emits the payload through the form's signal (nothing for a form without one).
    void apply() override;
    /// Fills the first grab row with the object the tree hands over (its grab). Throws
    /// ValueError when the tree hands over none.
    void grab_object_rc();
    /// Colour-bar editor: writes the current property of the grabbed object into the
    /// "Property" row (nothing when no object was grabbed or it has no current property).
    void load_property();
    /// Camera form: writes the azimuth and elevation in degrees of the current viewer's camera
    /// (its view direction, from the camera towards the focal point) into the "Azimuth" and
    /// "Elevation" rows. Logs an error and keeps the rows without a current viewer.
    void load_from_viewer();

    /// The edit of row `index` (text-like rows), for tests and the hub's preparation calls.
    QLineEdit* edit(std::size_t index) const;
    /// The widgets of row `index`.
    QWidget* row(std::size_t index) const
    {
        return rows_.at(index);
    }

Q_SIGNALS:
    void sig_start(const tavik::dialogs::hostforms::Payload& payload);
    void sigApply(const tavik::dialogs::hostforms::Payload& payload);

private:
    FormValue value_of(std::size_t index) const;
    /// Throws the row's refusal when its value does not meet the row's need.
    void check_row(std::size_t index) const;
    const FormSpec& spec_;
    std::vector<QWidget*> rows_;
};

/// The text a survey row shows: the survey's name, its three corners (line numbers and map
/// coordinates), the map steps between neighbouring inlines and crosslines, the azimuths and the
/// handedness; "The project has no survey." for none.
QString survey_summary(const gui::objtree::ObjectTree* tree);

using widgets::lookpane::ConfigDialog;

/// How a style row shows its value and which texts it takes.
enum class StyleKind
{
    real,    ///< a finite number
    channel, ///< a whole number from 0 to 255 (an opacity)
    symbol,  ///< a marker name, as typed, not empty
    flag,    ///< a check box
    rgb,     ///< three whole numbers from 0 to 255: "r, g, b"
    rgba,    ///< four fractions from 0 to 1: "r, g, b, a"
};

/// One value of a style row: a number, a flag, a name or a colour.
using StyleValue = std::variant<double, bool, std::string, std::vector<double>>;

/// One row of a graphics page.
struct StyleRow
{
    const char* label;
    StyleKind kind;
};

/// What a graphics page edits of its object: its rows, the rows' values as the object's style
/// record holds them (none for an object that carries no such record), and the write of new
/// values into that record, which then restyles the object's visuals. `write` gets one value per
/// row, already converted and checked by kind; it may refuse values that only together are wrong
/// (ValueError), before it changes anything.
struct StyleRecord
{
    std::vector<StyleRow> rows;
    std::function<std::optional<std::vector<StyleValue>>(const api::dataobject::DataObject&)> read;
    std::function<void(api::dataobject::DataObject&, const std::vector<StyleValue>&)> write;
};

/// One host style page: its module, the hub's name for it, its title, its icon name and the
/// style record it edits (none for an information page).
struct PageSpec
{
    const char* module;
    const char* hub_name;
    const char* NAME;
    const char* ICON;
    const StyleRecord* record = nullptr;
};

/// The nine host style pages.
const std::vector<PageSpec>& page_specs();
/// The page the hub calls `hub_name`; KeyError naming it when the table has none.
const PageSpec& page_spec(std::string_view hub_name);

/// A host style page built from its table entry, on the style-page protocol: made with the style
/// dialog, bound to the dialog's object, set up and filled by `initialize`, written back by
/// `apply_changes`. A graphics page shows one row per value of its style record; an information
/// page shows the object's name and kind. GUI thread only.
class HostPage : public widgets::lookpane::LookPane
{
    Q_OBJECT

public:
    /// The page `hub_name` (see `page_spec`) of the style dialog `parent`. Throws KeyError for
    /// an unknown page, and as LookPane does for an object the dialog's tree does not hold.
    HostPage(ConfigDialog* parent, std::string_view hub_name);

    const PageSpec& spec() const noexcept
    {
        return spec_;
    }
    /// The row widgets of a graphics page, in row order: a QCheckBox for a flag, a QLineEdit
    /// for anything else. Empty for an information page and for an object without the record,
    /// which shows a note instead.
    std::vector<QWidget*> fields;

    /// Builds the rows (a graphics page) or the object's name and kind (an information page).
    void setup_page() override;
    /// Shows the values of the object's style record in the rows.
    void load_style() override;
    /// Converts every row, then writes the values into the object's style record and restyles
    /// its visuals. Throws ValueError naming the row whose text does not convert, or from the
    /// record's own checks; the record is then unchanged. An information page writes nothing.
    void apply_changes() override;

    /// The translated title and the icon of the table entry.
    const std::optional<QString>& get_name() const override
    {
        return name_;
    }
    const std::optional<QIcon>& get_icon() const override
    {
        return icon_;
    }

private:
    bool edits_record() const;
    const PageSpec& spec_;
    std::optional<QString> name_;
    std::optional<QIcon> icon_;
};

/// The values of `payload` as `T...`: TypeError when the count or a type differs.
template <class... T>
std::tuple<T...> unpack(const Payload& payload)
{
    if (payload.size() != sizeof...(T))
    {
        throw TypeError("the form sent " + std::to_string(payload.size()) + " values, the " +
                        "receiver takes " + std::to_string(sizeof...(T)));
    }
    std::size_t n = 0;
    const auto take = [&]<class V>() -> V
    {
        const FormValue& value = payload[n++];
        if (const V* typed = std::get_if<V>(&value))
        {
            return *typed;
        }
        throw TypeError("value " + std::to_string(n) + " of the form is not of the type the " +
                        "receiver takes");
    };
    return std::tuple<T...>{take.template operator()<T>()...};
}

} // namespace tavik::dialogs::hostforms

Q_DECLARE_METATYPE(tavik::dialogs::hostforms::Payload)
