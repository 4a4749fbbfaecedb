// Openers of the hub's point, line and object commands on the host's forms.
#include "tavik/utils/sprigs.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/config/base.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs/open_p.h"
#include "tavik/utils/sprigs/sprigs_p.h"

#include <QLineEdit>
#include <QStringList>
#include <QTreeWidgetItem>

namespace tavik::utils::sprigs
{

using detail::grab_right_clicked;
using detail::relay;
using detail::text;
using dialogs::hostforms::HostForm;
using dialogs::hostforms::Payload;
using dialogs::hostforms::unpack;

namespace
{

/// Rows of three numbers typed as "a b c; a b c" (blanks or commas between numbers, ";" or new
/// lines between rows): float64 (N, 3). Throws ValueError naming the row that is not three
/// numbers.
NdArray parse_coordinates(const QString& typed)
{
    // Collects all numbers in one flat list, row after row: "1 2 3; 4,5,6" gives six values and
    // the shape (2, 3). Text without numbers gives (0, 3), not an error.
    std::vector<double> values;
    // New lines become ";" so that one split serves both separators, and a trailing ";" leaves no
    // empty row. The copy is needed because replace changes the string it is called on.
    const QStringList rows = QString(typed).replace('\n', ';').split(';', Qt::SkipEmptyParts);
    for (const QString& row : rows)
    {
        // Commas become blanks and simplified() shrinks runs of blanks to one, so "1, 2  3" gives
        // three words.
        const QStringList words =
            QString(row).replace(',', ' ').simplified().split(' ', Qt::SkipEmptyParts);
        // A row of blanks or commas alone passes the first split, as it is not empty text; it is
        // skipped here and not reported as a bad row.
        if (words.empty())
        {
            continue;
        }
        if (words.size() != 3)
        {
            throw ValueError("'Coordinates' needs 3 numbers a row, not '" +
                             row.trimmed().toStdString() + "'");
        }
        // The parser's error is replaced by one that names the form's field and the word that
        // failed.
        for (const QString& w : words)
        {
            try
            {
                values.push_back(parse_double(w.toStdString()));
            }
            catch (const ValueError&)
            {
                throw ValueError("'Coordinates' needs numbers, not '" + w.toStdString() + "'");
            }
        }
    }
    // Each accepted row added exactly three values, so the division leaves no remainder.
    return NdArray::from_values(values, {static_cast<std::int64_t>(values.size() / 3), 3});
}

// Shared by the point and the line opener. The payload holds the name, the typed rows and the
// kind, in that order; any kind other than "IL XL Z" means that the rows are not line numbers.
CoordinatePayload coordinates(const Payload& p)
{
    const auto [name, typed, kind] = unpack<QString, QString, QString>(p);
    return {text(name), parse_coordinates(typed), kind == "IL XL Z"};
}

/// Decimals per column from "3" or "3, 0, 2": one value for every column or one per column.
std::vector<int> decimals(const QString& typed, std::size_t columns)
{
    // Each piece is parsed and checked on its own, so the error names the piece that is wrong. The
    // number of pieces is not compared with the number of columns here.
    std::vector<int> out;
    for (const std::string& piece : split_names_text(text(typed)))
    {
        std::int64_t d = 0;
        try
        {
            d = parse_int(piece);
        }
        catch (const ValueError&)
        {
            throw ValueError("'Decimals' needs whole numbers, not '" + piece + "'");
        }
        // The range is tested on the 64-bit value, so the cast to int below cannot cut off digits.
        // Both ends, -1 and 17, are accepted.
        if (d < -1 || d > 17)
        {
            throw ValueError("'Decimals' must lie between -1 and 17, not " + piece);
        }
        out.push_back(static_cast<int>(d));
    }
    if (out.size() == 1 && columns > 1)
    {
        out.assign(columns, out.front());
    }
    return out;
}

// "'a', 'b'": names as a person reads them in a question or a log line.
std::string quoted(const std::vector<std::string>& names)
{
    // While the result is empty the next name goes in without a comma before it. An empty list
    // gives an empty text.
    std::string out;
    for (const std::string& name : names)
    {
        out += (out.empty() ? "'" : ", '") + name + "'";
    }
    return out;
}

// Asks the user, through the dialog provider, whether `what` may go: a question with "Remove"
// and "Keep", "Keep" the default and what Escape presses, so that nothing goes by accident.
bool confirm_removal(QWidget* parent, const QString& title, const std::string& what)
{
    using config::base::_;
    // Kept in a variable because the answer comes back as the button's text and is compared with
    // this same translated string.
    const QString remove = _("Remove");
    // The 1 is the index of "Keep" in the list of buttons, so the order of the two texts must not
    // change without it.
    const QString chosen = gui::dialogs::provider().question(
        parent, title, _("Remove %1 from the project?").arg(QString::fromStdString(what)),
        {remove, _("Keep")}, 1);
    // Any answer other than the remove text counts as a refusal.
    return chosen == remove;
}

// The remove forms' receivers: every name is checked, the user confirms naming what goes, then
// the tree removes it.
std::function<void(const Payload&)> remove_objects(ObjectTree* tree)
{
    // The receiver runs long after this function has returned, so it holds the tree by pointer and
    // no reference to anything local.
    return [tree](const Payload& p)
    {
        const auto [names] = unpack<QString>(p);
        // The field is checked as a whole before it is split into names.
        widgets::formkit::check_filled(text(names), "Objects");
        std::vector<std::string> list;
        for (const std::string& name :
             gui::objtree::object_names(text(names), tree->object_data, split_names_text))
        {
            // All names are checked before the question is asked, so an exception over one name
            // stops the whole removal with no object gone.
            widgets::formkit::check_chosen(tree->object_data, name, "Objects");
            list.push_back(name);
        }
        const std::string what = (list.size() == 1 ? "the object " : "the objects ") + quoted(list);
        // Declining is an ordinary end and not an error: it is logged and the receiver returns
        // without touching the tree.
        if (!confirm_removal(tree, config::base::_("Remove object"), what))
        {
            logger::logger.info("Nothing removed: {} kept", what);
            return;
        }
        // The confirmed names go to the tree in one call, and the log line follows only if that
        // call returns.
        tree->remove_objects(list);
        logger::logger.info("Removed {} from the project", what);
    };
}

// The split list serves the wording of the question and the log, with the singular for one name.
// The tree is given the object and the property text as they were typed.
std::function<void(const Payload&)> remove_properties(ObjectTree* tree)
{
    return [tree](const Payload& p)
    {
        const auto [object, props] = unpack<QString, QString>(p);
        const std::vector<std::string> list = split_names_text(text(props));
        const std::string what = (list.size() == 1 ? "the property " : "the properties ") +
                                 quoted(list) + " of '" + text(object) + "'";
        if (!confirm_removal(tree, config::base::_("Remove property"), what))
        {
            logger::logger.info("Nothing removed: {} kept", what);
            return;
        }
        tree->remove_property(object, props);
        logger::logger.info("Removed {}", what);
    };
}

// The management forms' receivers: the tree's slot, then one line saying what changed.
std::function<void(const Payload&)> rename_object(ObjectTree* tree)
{
    // The log line comes after the slot, so a rename that throws is not logged as done. The copy
    // and property receivers below keep the same order.
    return [tree](const Payload& p)
    {
        const auto [from, to] = unpack<QString, QString>(p);
        tree->rename_object(from, to);
        logger::logger.info("Renamed object '{}' to '{}'", text(from), text(to));
    };
}

std::function<void(const Payload&)> copy_object(ObjectTree* tree)
{
    return [tree](const Payload& p)
    {
        const auto [from, to] = unpack<QString, QString>(p);
        tree->copy_object(from, to);
        logger::logger.info("Copied object '{}' to '{}'", text(from), text(to));
    };
}

// The payload gives the object first, then the old and the new property name; the log text puts
// them in another order, so the arguments there are not in payload order.
std::function<void(const Payload&)> rename_property(ObjectTree* tree)
{
    return [tree](const Payload& p)
    {
        const auto [object, from, to] = unpack<QString, QString, QString>(p);
        tree->rename_property(object, from, to);
        logger::logger.info("Renamed property '{}' of '{}' to '{}'", text(from), text(object),
                            text(to));
    };
}

std::function<void(const Payload&)> create_property(ObjectTree* tree)
{
    return [tree](const Payload& p)
    {
        const auto [object, prop, value] = unpack<QString, QString, double>(p);
        // The warning must come before the property is made: afterwards the name would exist in
        // any case, and a replaced property could not be told from a new one.
        detail::warn_if_replaced(*tree->object(text(object)), text(prop));
        tree->create_property_value(object, prop, value);
        logger::logger.info("Made property '{}' of '{}' holding {} everywhere", text(prop),
                            text(object), format_double(value));
    };
}

} // namespace

void Dava::point_cross_plot()
{
    open_host_form("tavik.gopoint.tool.cross_plot", "point_cross_plot_worker",
                   relay(this, &Dava::point_cross_plot_worker));
}

// The worker takes one structure and not separate parameters, so the payload is unpacked here by
// hand and relay is not used. The types must follow the order in which the form sends its six
// values.
void Dava::point_export_ascii()
{
    open_host_form("tavik.gopoint.expt.dialog_ascii", "point_export_ascii_manager",
                   [this](const Payload& p)
                   {
                       const auto [fn, point, props, formats, delimiter, headers] =
                           unpack<QString, QString, QString, QString, QString, bool>(p);
                       // Split before the structure is built, because the number of names is also
                       // the number of columns that decimals works with.
                       const std::vector<std::string> names = split_names_text(text(props));
                       point_export_ascii_manager({text(fn), text(point), names,
                                                   decimals(formats, names.size()), text(delimiter),
                                                   headers});
                   });
}

// Nine values arrive in a fixed order: name, count, the low and high pairs for x, y and z, and the
// seed. They are regrouped into the one structure that the worker takes.
void Dava::point_new_from_random_numbers()
{
    open_host_form("tavik.gopoint.new.from_random_numbers", "point_new_from_random_worker",
                   [this](const Payload& p)
                   {
                       const auto [name, count, x0, x1, y0, y1, z0, z1, seed] =
                           unpack<QString, std::int64_t, double, double, double, double, double,
                                  double, std::int64_t>(p);
                       // The payload carries a signed seed but the worker takes an unsigned one.
                       // Without this test the cast would turn -1 into 18446744073709551615 and go
                       // on.
                       if (seed < 0)
                       {
                           throw ValueError("'Seed' must not be negative");
                       }
                       point_new_from_random_worker({text(name), count, x0, x1, y0, y1, z0, z1,
                                                     static_cast<std::uint64_t>(seed)});
                   });
}

// The typed rows are parsed inside the receiver, so a bad row is raised under the form's guard and
// the worker is not called.
void Dava::point_new_from_coord()
{
    open_host_form("tavik.gopoint.new.from_coordinate", "point_new_from_coord_worker",
                   [this](const Payload& p)
                   {
                       point_new_from_coord_worker(coordinates(p));
                   });
}

// Uses the same parser as the point form, so both accept the same text; only the worker that takes
// the result differs.
void Dava::line_new_from_coord()
{
    open_host_form("tavik.goline.new.from_coordinate", "line_new_from_coord_worker",
                   [this](const Payload& p)
                   {
                       line_new_from_coord_worker(coordinates(p));
                   });
}

void Dava::point_subset_from_prop_range()
{
    open_host_form("tavik.gopoint.new.subset_from_prop_range",
                   "point_subset_from_prop_range_worker",
                   relay(this, &Dava::point_subset_from_prop_range_worker));
}

void Dava::point_clip_by_prop_range()
{
    open_host_form("tavik.gopoint.edit.clip_by_prop_range", "point_clip_by_prop_range_worker",
                   relay(this, &Dava::point_clip_by_prop_range_worker));
}

void Dava::point_new_from_surf()
{
    open_host_form("tavik.gopoint.new.from_surface", "point_new_from_surf_worker",
                   relay(this, &Dava::point_new_from_surf_worker));
}

void Dava::point_separate_vertexes_near_fault()
{
    open_host_form("tavik.gopoint.edit.separate_vertexes_near_fault",
                   "point_separate_near_fault_worker",
                   relay(this, &Dava::point_separate_near_fault_worker));
}

// relay turns the two names into std::string and passes the closed flag as it is, so the form must
// send text, text and bool in that order.
void Dava::line_new_from_point()
{
    open_host_form("tavik.goline.new.from_point", "line_new_from_point_worker",
                   relay(this, &Dava::line_new_from_point_worker));
}

void Dava::select_target_lines()
{
    // This one form is shown before it is connected.
    auto* form = new HostForm(base, "tavik.dialogs.select_target_lines");
    form->show();
    // Only the apply signal is connected, so a start signal from this form does nothing here. The
    // guard is set up by hand, as open_host_form is not used.
    QObject::connect(form, &HostForm::sigApply, slot_context(),
                     [this, form](const Payload& p)
                     {
                         detail::receive_guarded(form, "update_target_lines",
                                                 [&]
                                                 {
                                                     const auto [points] = unpack<NdArray>(p);
                                                     // The worker keeps one target object by its fixed
                                                     // name, so applying again updates that line and does
                                                     // not add another.
                                                     update_target_lines(points);
                                                 });
                     });
}

// The empty receiver makes open_host_form skip both connections: the form is shown and nothing it
// sends comes back to the hub. The colour bar and camera forms below are opened the same way.
void Dava::view_survey()
{
    open_host_form("tavik.dialogs.survey_geometry", "view_survey", {});
}

void Dava::open_colorbar_editor()
{
    open_host_form("tavik.dialogs.colorbar_editor", "open_colorbar_editor", {});
}

void Dava::open_colorbar_editor_rc()
{
    open_host_form("tavik.dialogs.colorbar_editor", "open_colorbar_editor_rc", {},
                   [](HostForm& form)
                   {
                       // The object is set before its property is loaded, since load_property
                       // takes no argument that would say which object is meant. Both steps are
                       // done before the form is shown.
                       form.grab_object_rc();
                       form.load_property();
                   });
}

// The object name and the script are passed on each start or apply, so the stamps are noted afresh
// for each run.
void Dava::open_property_operator()
{
    open_host_form("tavik.dialogs.property_operator", "property_operation",
                   relay(this, &Dava::property_operation));
}

void Dava::open_camera_operator()
{
    open_host_form("tavik.dialogs.camera_operator", "open_camera_operator", {},
                   [](HostForm& form)
                   {
                       // Done as preparation, so the form already holds the viewer's values when
                       // it appears.
                       form.load_from_viewer();
                   });
}

void Dava::open_rename_object()
{
    open_host_form("tavik.dialogs.rename_object", "rename_object", rename_object(base));
}

// Same form and receiver as open_rename_object; only the preparation differs, which takes the
// object from the tree's right-clicked item. The other openers ending in _rc that pass
// grab_right_clicked follow this pattern.
void Dava::rename_object_rc()
{
    open_host_form("tavik.dialogs.rename_object", "rename_object", rename_object(base),
                   grab_right_clicked);
}

void Dava::open_copy_object()
{
    open_host_form("tavik.dialogs.copy_object", "copy_object", copy_object(base));
}

void Dava::copy_object_rc()
{
    open_host_form("tavik.dialogs.copy_object", "copy_object", copy_object(base),
                   grab_right_clicked);
}

void Dava::open_remove_object()
{
    open_host_form("tavik.dialogs.remove_object", "remove_object_worker", remove_objects(base));
}

void Dava::remove_object_rc()
{
    // A local copy lets the preparation capture the tree pointer and not the hub.
    ObjectTree* tree = base;
    open_host_form("tavik.dialogs.remove_object", "remove_object_worker", remove_objects(base),
                   [tree](HostForm& form)
                   {
                       // The item pointer is null when nothing was right-clicked and is read just
                       // below. The exception leaves open_host_form before the form is shown, and
                       // it goes to the caller of this opener, because the guard covers only the
                       // receiver.
                       if (tree->itemRightClicked == nullptr)
                       {
                           throw ValueError("no object of the tree was right-clicked");
                       }
                       // The name is written into the first edit field as text, in place of the
                       // grab_object_rc call that the other right-click openers use.
                       form.edit(0)->setText(tree->itemRightClicked->text(0));
                   });
}

void Dava::open_rename_property()
{
    open_host_form("tavik.dialogs.rename_property", "rename_property", rename_property(base));
}

void Dava::open_copy_property()
{
    open_host_form("tavik.dialogs.copy_property", "copy_property",
                   [this](const Payload& p)
                   {
                       // relay is built and called on the spot to run the worker, then the payload
                       // is unpacked a second time for the log. If the worker throws, the log line
                       // is not reached.
                       relay(this, &Dava::copy_property)(p);
                       const auto [from, from_prop, to, to_prop] =
                           unpack<QString, QString, QString, QString>(p);
                       logger::logger.info("Copied property '{}' of '{}' to '{}' of '{}'",
                                           text(from_prop), text(from), text(to_prop), text(to));
                   });
}

void Dava::open_remove_property()
{
    open_host_form("tavik.dialogs.remove_property", "remove_property", remove_properties(base));
}

void Dava::open_create_property()
{
    open_host_form("tavik.dialogs.create_property", "create_property", create_property(base));
}

// Opens the same form with the same receiver as open_create_property, with the right-clicked
// object already set. The warning about a replaced property therefore applies here too.
void Dava::create_property_rc()
{
    open_host_form("tavik.dialogs.create_property", "create_property", create_property(base),
                   grab_right_clicked);
}

// The payload must be the object name followed by the x, y and z shifts as doubles. The worker
// writes its own log line, so plain relay is enough here.
void Dava::object_translate_xyz()
{
    open_host_form("tavik.dialogs.translate_xyz", "object_translate_xyz_worker",
                   relay(this, &Dava::object_translate_xyz_worker));
}

void Dava::object_flip_depth()
{
    open_host_form("tavik.dialogs.flip_depth", "object_flip_depth_worker",
                   [this](const Payload& p)
                   {
                       // The flip worker logs nothing itself, so the receiver adds the line once
                       // the worker has returned. For a kind that cannot be flipped the worker
                       // throws and no line is written.
                       relay(this, &Dava::object_flip_depth_worker)(p);
                       const auto [name] = unpack<QString>(p);
                       logger::logger.info("Turned the depths of '{}' over", text(name));
                   });
}

} // namespace tavik::utils::sprigs
