// The store's per-object display state (styles, current property, properties) and the
// project's own state (configuration, viewer status, displayed items).
#include "tavik/utils/projvault.h"

#include "tavik/core/numtext.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault/projvault_p.h"

#include <algorithm>

namespace tavik::utils::projvault
{

using dbapi::Params;
using dbapi::Row;
using dbapi::Value;
using logger::logger;
using namespace detail;

namespace
{

// Maps an absent optional to an empty Value, which binds as SQL NULL, and a present one to its
// text. stored_optional_text reverses this on load, so "no value" and an empty string stay
// distinct in the database.
Value optional_text(const std::optional<std::string>& text)
{
    return text ? Value{*text} : Value{};
}

// Counterpart of optional_text. `what` names the column for as_text, so the NULL case has to be
// settled first: a NULL here is a legitimate "not set", while any other value must convert to
// text.
std::optional<std::string> stored_optional_text(const Value& value, const std::string& what)
{
    if (std::holds_alternative<std::monostate>(value))
    {
        return std::nullopt;
    }
    return dbapi::as_text(value, what);
}

// Looks a property up without inserting, so an unknown name ends in a KeyError instead of a blank
// entry that would then be written to the database. The returned reference points into the map and
// lasts only as long as the entry does.
const PropEntry& entry_of(const PropMap& prop, const std::string& prop_name)
{
    const auto it = prop.find(prop_name);
    if (it == prop.end())
    {
        throw KeyError(prop_name);
    }
    return it->second;
}

// Writable overload, needed by save_props to update a save stamp in place. It reaches the entry
// through the iterator's value(), where the const overload reads it->second.
PropEntry& entry_of(PropMap& prop, const std::string& prop_name)
{
    auto it = prop.find(prop_name);
    if (it == prop.end())
    {
        throw KeyError(prop_name);
    }
    return it.value();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Properties

void ProjVault::save_props(const std::string& object_name, PropMap& prop,
                           const std::string& prop_array_key, bool to_project, bool to_object)
{
    // Name order, so that files do not depend on how a map grew.
    for (const std::string& name : sorted_prop_names(prop))
    {
        // Each property is saved in a fixed sequence: clip row, gradient ticks, then the array if
        // a target asks for it. The clip and gradient are rewritten on every call; only the array
        // is guarded by stamps.
        logger.info("Saving property: {}", name);
        save_prop_clip(prop, name, object_name);
        save_prop_color_gradient(prop, name, object_name);
        // Fetched as a mutable reference because arrayLST is updated below. The helpers called in
        // between take the map as const, so they cannot add or move entries and the reference
        // stays valid.
        PropEntry& entry = entry_of(prop, name);
        if (to_project)
        {
            // arrayLMT and arrayLST are compared so that an array already saved to the project is
            // not written again. The stamp moves only after save_prop_array returns; if that call
            // throws, arrayLST keeps its old value and the next save tries again.
            if (stamps_changed(entry.arrayLMT, entry.arrayLST))
            {
                save_prop_array(prop, name, prop_array_key, object_name);
                // Only once every chunk row is in does the array count as saved.
                entry.arrayLST = now();
            }
            else
            {
                logger.info(k_prop.skip_text);
            }
        }
        // This path neither reads nor updates the stamps, so the array is written even when the
        // project branch has just skipped it. Leaving arrayLST alone means an object export does
        // not make the project's copy look up to date.
        if (to_object)
        {
            save_prop_array(prop, name, prop_array_key, object_name);
        }
    }
}

// Writes the property's single row in the properties table: both clip limits and the gradient
// mode, with an unset mode stored as NULL. The ticks of the same gradient go to their own table
// through save_prop_color_gradient.
void ProjVault::save_prop_clip(const PropMap& prop, const std::string& prop_name,
                               const std::string& object_name)
{
    logger.info("Saving property clip");
    const PropEntry& entry = entry_of(prop, prop_name);
    // The key and the values are passed separately because the two statements order them
    // differently: the INSERT takes object_name and prop_name first, the UPDATE takes them last in
    // its WHERE clause. The value list must follow the column order clipMin, clipMax,
    // colorGradientMode in both.
    upsert("INSERT INTO properties VALUES (?,?,?,?,?)",
           "UPDATE properties SET clipMin = ?, clipMax = ?, colorGradientMode = ? "
           "WHERE object_name = ? AND prop_name = ?",
           {object_name, prop_name},
           {entry.colorClip[0], entry.colorClip[1], optional_text(entry.colorGradient.mode)});
}

// Replaces the whole set of ticks for one property instead of updating rows, since the number of
// ticks can change between saves. Going from five ticks to three, for instance, leaves no stale
// fourth and fifth row behind.
void ProjVault::save_prop_color_gradient(const PropMap& prop, const std::string& prop_name,
                                         const std::string& object_name)
{
    logger.info("Saving property color gradient");
    const PropEntry& entry = entry_of(prop, prop_name);
    // Every tick is converted before the old ticks go, so a bad colour leaves them in place.
    std::vector<Params> rows;
    for (const ColorTick& tick : entry.colorGradient.ticks)
    {
        // A row is the two key columns, the tick value and the colour components. With four
        // components that makes 2 + 1 + 4 = 7 entries, matching the seven placeholders of the
        // INSERT and the width load_props checks for.
        Params row{object_name, prop_name, tick.value};
        for (const double component : tick.color)
        {
            row.emplace_back(to_integer(component, "cannot save the colour gradient of " +
                                                       quote_name(prop_name) + ": a tick colour"));
        }
        rows.push_back(std::move(row));
    }
    cur().execute("DELETE from color_gradient_ticks WHERE object_name = ? AND prop_name = ?",
                  {object_name, prop_name});
    // A gradient without ticks ends with the DELETE alone, so it is stored as having no rows and
    // loads back with an empty tick list.
    if (!rows.empty())
    {
        cur().executemany("INSERT INTO color_gradient_ticks VALUES (?,?,?,?,?,?, ?)", rows);
    }
}

// Selects the array stored under prop_array_key within the entry and hands it to write_array with
// the k_prop description. The key itself is not passed on, so the stored rows are identified by
// object and property name only.
void ProjVault::save_prop_array(const PropMap& prop, const std::string& prop_name,
                                const std::string& prop_array_key, const std::string& object_name)
{
    logger.info(k_prop.saving_text);
    const NdArray& array = entry_of(prop, prop_name).array(prop_array_key);
    write_array(k_prop, object_name, prop_name, array);
}

// Rebuilds one PropPack per row of the properties table, then adds the ticks and the array found
// under the same key. An object with no properties gives an empty vector. The packs follow the
// order in which the database returns the rows, as the query asks for none.
std::vector<PropPack> ProjVault::load_props(const std::string& object_name)
{
    dbapi::Cursor& c = cur();
    c.execute("SELECT * FROM properties WHERE object_name = ?", {object_name});
    // All rows are fetched into a vector before the loop because the same cursor runs the tick
    // query for each property. Iterating over a live result instead would lose the remaining
    // properties at the first inner execute.
    const std::vector<Row> rows = c.fetchall();
    std::vector<PropPack> packs;
    for (const Row& row : rows)
    {
        const std::string what = "properties of " + quote_name(object_name);
        // SELECT * is read by position, so the width is checked before any index is used. A table
        // with a different number of columns raises an error that names the object instead of
        // reading past the row.
        if (row.size() != 5)
        {
            throw ValueError("cannot load " + what + ": a row has " + std::to_string(row.size()) +
                             " columns, expected 5");
        }
        PropPack pack;
        pack.name = dbapi::as_text(row[1], what + " prop_name");
        const std::string prop_what = what + ", " + quote_name(pack.name);
        pack.clip = {dbapi::as_real(row[2], prop_what + " clipMin"),
                     dbapi::as_real(row[3], prop_what + " clipMax")};
        pack.gradient.mode = stored_optional_text(row[4], prop_what + " colorGradientMode");
        logger.info("Loading property: {}", pack.name);

        // Reuses the stored object_name and prop_name values as the key for both the ticks and the
        // array, so the lookups match exactly what the properties row holds.
        const Params key{row[0], row[1]};
        c.execute("SELECT * FROM color_gradient_ticks WHERE object_name = ? AND prop_name = ?",
                  key);
        for (const Row& tick : c.fetchall())
        {
            const std::string tick_what =
                "color_gradient_ticks of " + quote_name(object_name) + ", " + quote_name(pack.name);
            if (tick.size() != 7)
            {
                throw ValueError("cannot load " + tick_what + ": a row has " +
                                 std::to_string(tick.size()) + " columns, expected 7");
            }
            ColorTick t;
            t.value = dbapi::as_real(tick[2], tick_what + " tickv");
            for (std::size_t i = 0; i < 4; ++i)
            {
                // Columns 0 to 2 hold the key and the tick value, so the colour occupies columns 3
                // to 6. The components were stored as integers and become doubles again here, for
                // example 255 to 255.0.
                t.color[i] = static_cast<double>(dbapi::as_int(tick[3 + i], tick_what + " colour"));
            }
            pack.gradient.ticks.push_back(t);
        }
        pack.array = read_array(k_prop, key,
                                "property_arrays of " + quote_name(object_name) + ", " +
                                    quote_name(pack.name));
        packs.push_back(std::move(pack));
    }
    return packs;
}

// ---------------------------------------------------------------------------------------------
// Current property

void ProjVault::save_cprop(const std::string& object_name,
                           const std::optional<std::string>& current_property)
{
    logger.info("Saving current property");
    // An unset current property is written as a row holding NULL, not by deleting the row.
    // load_cprop can therefore find the record and return nullopt for it.
    upsert("INSERT INTO current_property VALUES (?,?)",
           "UPDATE current_property SET current_property = ? WHERE object_name = ?", {object_name},
           {optional_text(current_property)});
}

std::optional<std::string> ProjVault::load_cprop(const std::string& object_name)
{
    logger.info("Loading current property");
    const std::string what = "current_property of " + quote_name(object_name);
    // The query selects a single column, so the expected width is 1 and the value sits at index 0.
    // NULL in that column means that no current property was chosen.
    const Row row =
        read_record("SELECT current_property FROM current_property WHERE object_name = ?",
                    {object_name}, 1, what);
    return stored_optional_text(row[0], what);
}

// ---------------------------------------------------------------------------------------------
// Styles

namespace
{

// The first three components of a colour; a style colour may carry a fourth (its alpha),
// which is never stored: the stored alpha is the style's opacity.
std::array<double, 3> rgb_of(const std::vector<double>& color, const char* what)
{
    // Guards the three index reads below. A colour of {10, 20, 30, 255} gives {10, 20, 30}, while
    // one with two components is refused before anything is written.
    if (color.size() < 3)
    {
        throw ValueError(std::string("cannot save ") + what + ": the colour has " +
                         std::to_string(color.size()) + " components, expected at least 3");
    }
    return {color[0], color[1], color[2]};
}

// Colour components and opacity as the integers the style tables hold.
void append_rgba(Params& values, const std::array<double, 3>& rgb, double opacity, const char* what)
{
    const std::string context = std::string("cannot save ") + what;
    // Appends exactly four values, red, green, blue and then opacity, so a caller must already
    // have pushed the columns that precede colorR. Conversion happens before the caller's upsert,
    // so a value that cannot be converted leaves the stored row as it was.
    for (const double component : rgb)
    {
        values.emplace_back(to_integer(component, context + ": a colour component"));
    }
    values.emplace_back(to_integer(opacity, context + ": the opacity"));
}

// Reads four consecutive columns starting at `first` without checking the row's width, which
// callers establish through the column count they give read_record. For atom_style, first = 5
// covers columns 5 to 8, the last of its nine.
std::vector<double> rgba_from(const Row& row, std::size_t first, const std::string& what)
{
    std::vector<double> color;
    for (std::size_t i = first; i < first + 4; ++i)
    {
        color.push_back(dbapi::as_real(row[i], what));
    }
    return color;
}

// Treats NULL as false and any non-zero number as true, so a flag column that was never filled in
// loads as switched off instead of raising an error.
bool stored_flag(const Value& value, const std::string& what)
{
    if (std::holds_alternative<std::monostate>(value))
    {
        return false;
    }
    return dbapi::as_real(value, what) != 0.0;
}

} // namespace

void ProjVault::save_atom(const std::string& object_name, const plotting::AtomStyle& atom_style)
{
    logger.info("Saving atom style");
    constexpr const char* what = "atom style";
    const std::string context = std::string("cannot save ") + what;
    const std::array<double, 3> rgb = rgb_of(atom_style.face_color, what);
    const std::int64_t size = to_integer(atom_style.size, context + ": size");
    const std::int64_t coloring = to_integer(atom_style.coloring, context + ": coloring");
    const std::int64_t edge_width = to_integer(atom_style.edge_width, context + ": edge_width");
    // The order follows the table's columns, where edge_width comes before coloring, and not the
    // order of the conversions above. Swapping the two would store each under the other's column
    // without any error if both are valid integers.
    Params values{atom_style.symbol, size, edge_width, coloring};
    append_rgba(values, rgb, atom_style.opacity, what);
    upsert("INSERT INTO atom_style VALUES (?,?,?,?,?,?,?,?,?)",
           "UPDATE atom_style SET symbol = ?, size = ?, edge_width = ?, coloring = ?, "
           "colorR = ?, colorG = ?, colorB = ?, colorA = ? WHERE object_name = ?",
           {object_name}, values);
}

plotting::AtomStyle ProjVault::load_atom(const std::string& object_name)
{
    logger.info("Loading atom style");
    const std::string what = "atom_style of " + quote_name(object_name);
    const Row row =
        read_record("SELECT * FROM atom_style WHERE object_name = ?", {object_name}, 9, what);
    // Starts from the default style, so any member not assigned below keeps its ATOM_STYLE value.
    plotting::AtomStyle style = plotting::ATOM_STYLE;
    style.symbol = dbapi::as_text(row[1], what + " symbol");
    style.size = dbapi::as_real(row[2], what + " size");
    // Column 4 is coloring and column 3 is edge_width, mirroring the order in which save_atom
    // builds its values.
    style.coloring = dbapi::as_real(row[4], what + " coloring");
    style.edge_width = dbapi::as_real(row[3], what + " edge_width");
    style.face_color = rgba_from(row, 5, what + " colour");
    // The stored alpha ends up both as the fourth component of face_color and as opacity. On the
    // next save only opacity counts, because rgb_of drops the fourth component.
    style.opacity = style.face_color[3];
    return style;
}

void ProjVault::save_lsty(const std::string& object_name, const plotting::LineStyle& line_style)
{
    logger.info("Saving line style");
    constexpr const char* what = "line style";
    const std::int64_t width =
        to_integer(line_style.width, std::string("cannot save ") + what + ": width");
    // Width comes first, followed by the four colour values. Together with the object name that
    // fills the six columns load_lsty expects.
    Params values{width};
    append_rgba(values, rgb_of(line_style.color, what), line_style.opacity, what);
    upsert("INSERT INTO line_style VALUES (?,?,?,?,?,?)",
           "UPDATE line_style SET width = ?, colorR = ?, colorG = ?, colorB = ?, colorA = ? "
           "WHERE object_name = ?",
           {object_name}, values);
}

plotting::LineStyle ProjVault::load_lsty(const std::string& object_name)
{
    logger.info("Loading line style");
    const std::string what = "line_style of " + quote_name(object_name);
    const Row row =
        read_record("SELECT * FROM line_style WHERE object_name = ?", {object_name}, 6, what);
    plotting::LineStyle style = plotting::LINE_STYLE;
    style.width = dbapi::as_real(row[1], what + " width");
    // The colour starts at column 2, right after object_name and width, and runs to column 5. Its
    // last component is the opacity given to save_lsty.
    style.color = rgba_from(row, 2, what + " colour");
    style.opacity = style.color[3];
    return style;
}

void ProjVault::save_tsty(const std::string& object_name, const plotting::TextStyle& text_style)
{
    logger.info("Saving text style");
    constexpr const char* what = "text style";
    // Font size, angle and both anchors are passed on as they are, unlike the width of a line or
    // the size of an atom, which go through to_integer. Only the colour and opacity appended next
    // are converted.
    Params values{text_style.font_size, text_style.angle, text_style.anchor[0],
                  text_style.anchor[1]};
    append_rgba(values, rgb_of(text_style.color, what), text_style.opacity, what);
    upsert("INSERT INTO text_style VALUES (?,?,?,?,?,?,?,?,?)",
           "UPDATE text_style SET size = ?, angle = ?, anchorX = ?, anchorY = ?, colorR = ?, "
           "colorG = ?, colorB = ?, colorA = ? WHERE object_name = ?",
           {object_name}, values);
}

plotting::TextStyle ProjVault::load_tsty(const std::string& object_name)
{
    logger.info("Loading text style");
    const std::string what = "text_style of " + quote_name(object_name);
    const Row row =
        read_record("SELECT * FROM text_style WHERE object_name = ?", {object_name}, 9, what);
    plotting::TextStyle style = plotting::TEXT_STYLE;
    style.font_size = dbapi::as_real(row[1], what + " size");
    style.angle = dbapi::as_real(row[2], what + " angle");
    style.anchor = {dbapi::as_real(row[3], what + " anchorX"),
                    dbapi::as_real(row[4], what + " anchorY")};
    // Four scalar columns follow the name, so the colour occupies columns 5 to 8, with the opacity
    // in the last of them.
    style.color = rgba_from(row, 5, what + " colour");
    style.opacity = style.color[3];
    return style;
}

void ProjVault::save_ssty(const std::string& object_name, const plotting::SurfStyle& options)
{
    logger.info("Saving surface style");
    // Flags are stored as integers 1 and 0, which stored_flag turns back into booleans.
    Params values{std::int64_t{options.face_pure ? 1 : 0}, std::int64_t{options.draw_edge ? 1 : 0},
                  std::int64_t{options.draw_face ? 1 : 0}};
    // Both colours go in with their own alpha and without integer conversion, as a surface style
    // takes no separate opacity here. The statement needs four components from each: 1 name + 3
    // flags + 4 + 4 gives the 12 placeholders.
    values.insert(values.end(), options.face_color.begin(), options.face_color.end());
    values.insert(values.end(), options.edge_color.begin(), options.edge_color.end());
    upsert("INSERT INTO surf_style VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
           "UPDATE surf_style SET face_pure = ?, draw_edge = ?, draw_face = ?, fr = ?, fg = ?, "
           "fb = ?, fa = ?, er = ?, eg = ?, eb = ?, ea = ? WHERE object_name = ?",
           {object_name}, values);
}

plotting::SurfStyle ProjVault::load_ssty(const std::string& object_name)
{
    logger.info("Loading surface style");
    const std::string what = "surf_style of " + quote_name(object_name);
    const Row row =
        read_record("SELECT * FROM surf_style WHERE object_name = ?", {object_name}, 12, what);
    plotting::SurfStyle style = plotting::SURF_STYLE;
    style.face_pure = stored_flag(row[1], what + " face_pure");
    style.draw_edge = stored_flag(row[2], what + " draw_edge");
    style.draw_face = stored_flag(row[3], what + " draw_face");
    // One loop fills both colours, since their columns are adjacent blocks of four: face at 4 to 7
    // and edge at 8 to 11.
    for (std::size_t i = 0; i < 4; ++i)
    {
        style.face_color[i] = dbapi::as_real(row[4 + i], what + " face colour");
        style.edge_color[i] = dbapi::as_real(row[8 + i], what + " edge colour");
    }
    return style;
}

// ---------------------------------------------------------------------------------------------
// Project configuration

namespace
{

// Flattens a configuration value to text, because the table keeps one text column for all kinds.
// The kind is not recorded, so the integer 1 and the string "1" are stored alike, and
// load_project_config returns plain text.
std::string config_text(const ConfigValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
    {
        return *text;
    }
    if (const auto* flag = std::get_if<bool>(&value))
    {
        return *flag ? "True" : "False";
    }
    if (const auto* n = std::get_if<std::int64_t>(&value))
    {
        return format_int(*n);
    }
    // Reached once text, flag and integer are ruled out. std::get would throw if the variant held
    // some further alternative, so a new kind of ConfigValue needs its own branch above.
    return format_double(std::get<double>(value));
}

} // namespace

void ProjVault::save_project_config(const ProjectConfig& projectConfig)
{
    logger.info("Saving project config");
    // Options are upserted one at a time and nothing is deleted, so an option already in the table
    // but absent from projectConfig keeps its stored value.
    for (const auto& [option, value] : projectConfig)
    {
        upsert("INSERT INTO project_config VALUES (?,?)",
               "UPDATE project_config SET value = ? WHERE option = ?", {option},
               {config_text(value)});
    }
}

ProjectConfigText ProjVault::load_project_config()
{
    logger.info("Loading project config");
    dbapi::Cursor& c = cur();
    c.execute("SELECT * FROM project_config");
    ProjectConfigText config;
    for (const Row& row : c.fetchall())
    {
        if (row.size() != 2)
        {
            throw ValueError("cannot load project_config: a row has " + std::to_string(row.size()) +
                             " columns, expected 2");
        }
        const std::string& option = dbapi::as_text(row[0], "project_config option");
        // Assigning through operator[] means that if an option name occurred in two rows, the one
        // read later would win.
        config[option] = dbapi::as_text(row[1], "project_config value of " + quote_name(option));
    }
    return config;
}

// ---------------------------------------------------------------------------------------------
// Viewer state

void ProjVault::save_viewer_status(const ViewerOptions& viewer_options)
{
    logger.info("Saving viewer status");
    const ViewerOptions& v = viewer_options;
    // The table has no key for the viewer state, so the old row is removed before the new one goes
    // in. This keeps it at one row, which load_viewer_status reads without a WHERE clause.
    cur().execute("DELETE from viewer_status");
    cur().execute("INSERT INTO viewer_status VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                  {v.distance, v.elevation, v.azimuth, v.fov, v.center[0], v.center[1], v.center[2],
                   v.bgcolor[0], v.bgcolor[1], v.bgcolor[2], v.bgcolor[3]});
}

ViewerOptions ProjVault::load_viewer_status()
{
    logger.info("Loading viewer status");
    const std::string what = "viewer_status";
    const Row row = read_record("SELECT * FROM viewer_status", {}, 11, what);
    // The eleven columns are read into a flat array first: 4 camera numbers, 3 for the centre and
    // 4 for the background colour.
    std::array<double, 11> x{};
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        x[i] = dbapi::as_real(row[i], what);
    }
    // Positional initialisation, so it depends on ViewerOptions declaring its members in the same
    // order as the INSERT in save_viewer_status. Indices 0 to 3 are distance, elevation, azimuth
    // and fov, 4 to 6 the centre, 7 to 10 the background.
    return {x[0], x[1], x[2], x[3], {x[4], x[5], x[6]}, {x[7], x[8], x[9], x[10]}};
}

void ProjVault::save_viewer_items(const DisplayState& dpState)
{
    logger.info("Saving viewer items");
    // The previous list is cleared even when dpState turns out to have no leaves, so saving an
    // empty state leaves the table empty.
    cur().execute("DELETE from viewer_displayed_objects");
    std::vector<Params> rows;
    for (const auto& [object, children] : dpState)
    {
        for (const auto& [child, grandchildren] : children)
        {
            // Every leaf is stored, whatever its flag: a stored item is a shown item.
            for (const auto& [grandchild, shown] : grandchildren)
            {
                // Only full three-level paths become rows. An object or child with an empty map
                // beneath it produces none, and so does not reappear after loading.
                rows.push_back({object, child, grandchild});
            }
        }
    }
    if (!rows.empty())
    {
        cur().executemany("INSERT INTO viewer_displayed_objects VALUES (?,?,?)", rows);
    }
}

DisplayState ProjVault::load_viewer_items()
{
    logger.info("Loading viewer items");
    dbapi::Cursor& c = cur();
    c.execute("SELECT * FROM viewer_displayed_objects");
    DisplayState state;
    for (const Row& row : c.fetchall())
    {
        const std::string what = "viewer_displayed_objects";
        if (row.size() != 3)
        {
            throw ValueError("cannot load " + what + ": a row has " + std::to_string(row.size()) +
                             " columns, expected 3");
        }
        // Each operator[] creates the level it needs, so rows sharing an object or child merge
        // into one branch, and a repeated row has no further effect. Every leaf is set to true,
        // since the table has no column for the flag.
        state[dbapi::as_text(row[0], what + " object_name")][dbapi::as_text(
            row[1], what + " childName")][dbapi::as_text(row[2], what + " grandchildName")] = true;
    }
    return state;
}

} // namespace tavik::utils::projvault
