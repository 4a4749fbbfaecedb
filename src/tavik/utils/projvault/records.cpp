// Geometry records (one row per object) and the removal of an object's rows.
#include "tavik/utils/projvault.h"

#include "tavik/utils/logger.h"
#include "tavik/utils/projvault/projvault_p.h"

namespace tavik::utils::projvault
{

using dbapi::Params;
using dbapi::Row;
using dbapi::Value;
using logger::logger;
using namespace detail;

// ---------------------------------------------------------------------------------------------
// Records

void ProjVault::upsert(const char* insert_sql, const char* update_sql, const Params& keys,
                       const Params& values)
{
    // INSERT binds by position, so the keys come first and the values follow in column order. A
    // gsurf_index record gives 1 + 8 = 9 parameters for its nine placeholders.
    Params row = keys;
    row.insert(row.end(), values.begin(), values.end());
    try
    {
        // The insert is tried without a lookup, and the primary key reports a row that is already
        // there. Errors of other types go to the caller, with no update attempted.
        cur().execute(insert_sql, row);
    }
    catch (const IntegrityError&)
    {
        // The object has its row already: the same values go to it, the key last.
        Params update = values;
        // In the UPDATE texts the SET list stands before WHERE, which turns the order round: eight
        // index values bind to placeholders 1 to 8 and the object name to the ninth.
        update.insert(update.end(), keys.begin(), keys.end());
        cur().execute(update_sql, update);
    }
}

// Fetches one record by key and checks its width before anyone indexes it. `columns` counts what
// the SELECT returns, including the object name when the statement is `SELECT *`.
Row ProjVault::read_record(const char* select_sql, const Params& keys, std::size_t columns,
                           const std::string& what)
{
    dbapi::Cursor& c = cur();
    // Set before the statement runs, so that it already names this record if the execute or the
    // fetch fails. Without a cursor, cur() has thrown by now and reading_ keeps its former text.
    reading_ = what;
    c.execute(select_sql, keys);
    std::optional<Row> row = c.fetchone();
    if (!row)
    {
        // A missing row is an error and not an empty record, so a loader is for objects known to
        // have the record.
        throw TypeError("cannot load " + what + ": no row is stored");
    }
    // The loaders index the row without a check of their own. Because they mostly use `SELECT *`,
    // a table with a column too many is refused here as well as one with too few.
    if (row->size() != columns)
    {
        throw ValueError("cannot load " + what + ": the row has " + std::to_string(row->size()) +
                         " columns, expected " + std::to_string(columns));
    }
    // The move is spelled out because `row` is an optional: returning `*row` would copy the
    // values.
    return std::move(*row);
}

// A second save for the same object replaces its kind. The text is stored unchecked, but
// remove_dob knows only the kinds listed in kind_removals.
void ProjVault::save_geom(const std::string& object_name, const std::string& geometry_type)
{
    logger.info("Saving geometry type");
    upsert("INSERT INTO geometry_type VALUES (?,?)",
           "UPDATE geometry_type SET geometry_type = ? WHERE object_name = ?", {object_name},
           {geometry_type});
}

std::string ProjVault::load_geom(const std::string& object_name)
{
    logger.info("Loading geometry type");
    const std::string what = "geometry_type of " + quote_name(object_name);
    // This statement selects the kind alone, so one column is expected and the value is row[0]; in
    // the `SELECT *` records row[0] is the object name.
    const Row row = read_record("SELECT geometry_type FROM geometry_type WHERE "
                                "object_name = ?",
                                {object_name}, 1, what);
    return dbapi::as_text(row[0], what);
}

// Returns pairs of object name and kind; an empty table gives an empty list. The statement has no
// ORDER BY, so callers must not count on an order.
std::vector<std::pair<std::string, std::string>> ProjVault::load_geom_all()
{
    logger.info("Loading geometry type");
    dbapi::Cursor& c = cur();
    c.execute("SELECT * FROM geometry_type");
    std::vector<std::pair<std::string, std::string>> out;
    for (const Row& row : c.fetchall())
    {
        // Guards row[0] and row[1] below, since `SELECT *` returns whatever columns the table in
        // the file has.
        if (row.size() != 2)
        {
            throw ValueError("cannot list geometry_type: a row has " + std::to_string(row.size()) +
                             " columns, expected 2");
        }
        // The name is converted a second time for the error text, so a kind that is not text is
        // reported together with its object.
        out.emplace_back(dbapi::as_text(row[0], "geometry_type object_name"),
                         dbapi::as_text(row[1], "geometry_type of " + quote_name(dbapi::as_text(
                                                                          row[0], "object_name"))));
    }
    return out;
}

namespace
{

// One value column of a geometry record: its column name and the record field it holds.
template <class Rec>
struct Field
{
    const char* column;
    // The pointer's type also chooses the conversion on loading: as_int for an integer field,
    // as_real for a double.
    std::variant<std::int64_t Rec::*, double Rec::*> member;
};

// Describes a record table with one key column and N value columns, so the same templates can save
// and load records of different types. The three statements and `fields` must agree in number and
// order, which the compiler does not check.
template <class Rec, std::size_t N>
struct RecordLayout
{
    const char* table;
    const char* saving_text;
    const char* loading_text;
    // Needs N + 1 placeholders, the object name being the first.
    const char* insert_sql;
    // Needs N placeholders in the SET list and one more in WHERE, the order in which upsert binds
    // them.
    const char* update_sql;
    const char* select_sql;
    // In the order of the table's value columns, without object_name. Swapping two entries here
    // would store and read values under the wrong column.
    std::array<Field<Rec>, N> fields;
};

// Collects the fields of `rec` in layout order; the object name is not among them, as upsert takes
// it separately as the key.
template <class Rec, std::size_t N>
Params record_values(const RecordLayout<Rec, N>& layout, const Rec& rec)
{
    Params values;
    for (const Field<Rec>& f : layout.fields)
    {
        // visit resolves whether the member is an integer or a double, and the value is added with
        // that type.
        std::visit(
            [&](auto member)
            {
                values.emplace_back(rec.*member);
            },
            f.member);
    }
    return values;
}

// Names the record for error texts, for example: gsurf_index of 'H1'.
template <class Rec, std::size_t N>
std::string record_what(const RecordLayout<Rec, N>& layout, const std::string& object_name)
{
    return std::string(layout.table) + " of " + quote_name(object_name);
}

// The reverse of record_values. The row must have N + 1 columns, which read_record has checked
// when the loaders pass N + 1 as its width.
template <class Rec, std::size_t N>
Rec record_from_row(const RecordLayout<Rec, N>& layout, const Row& row, const std::string& what)
{
    Rec rec{};
    for (std::size_t i = 0; i < N; ++i)
    {
        const Field<Rec>& f = layout.fields[i];
        // Column 0 holds the object name, so field i sits at i + 1: in gsurf_index, ilfrst is
        // field 0 and is read from row[1].
        const Value& v = row[i + 1];
        // Adds the column name, so a value of the wrong type is reported with its table, object
        // and column.
        const std::string column = what + " " + f.column;
        // get_if gives null when the field is a double, which leads to the other branch.
        if (const auto* m = std::get_if<std::int64_t Rec::*>(&f.member))
        {
            // Reads as `rec.*(*m)`: m points to the member pointer inside the variant, so it is
            // dereferenced first and then applied to the record.
            rec.** m = dbapi::as_int(v, column);
        }
        else
        {
            rec.*std::get<double Rec::*>(f.member) = dbapi::as_real(v, column);
        }
    }
    return rec;
}

// Eight values and the key: nine placeholders in the INSERT, and eight plus one in the UPDATE. A
// change to the columns has to reach both texts, the field list and the CREATE TABLE text.
const RecordLayout<DictSidx, 8> k_sidx{
    "gsurf_index",
    "Saving gsurface index",
    "Loading gsurface index",
    "INSERT INTO gsurf_index VALUES (?,?,?,?,?,?,?,?,?)",
    "UPDATE gsurf_index SET "
    "ilfrst = ?, illast = ?, ilncrt = ?, ilamnt = ?, "
    "xlfrst = ?, xllast = ?, xlncrt = ?, xlamnt = ? "
    "WHERE object_name = ?",
    "SELECT * FROM gsurf_index WHERE object_name = ?",
    {{{"ilfrst", &DictSidx::IL_FRST},
      {"illast", &DictSidx::IL_LAST},
      {"ilncrt", &DictSidx::IL_NCRT},
      {"ilamnt", &DictSidx::IL_AMNT},
      {"xlfrst", &DictSidx::XL_FRST},
      {"xllast", &DictSidx::XL_LAST},
      {"xlncrt", &DictSidx::XL_NCRT},
      {"xlamnt", &DictSidx::XL_AMNT}}},
};

// As k_sidx with a third axis, the dp columns, which makes twelve values and thirteen
// placeholders.
const RecordLayout<DictVidx, 12> k_vidx{
    "cube_vidx",
    "Saving volume index",
    "Loading volume index",
    "INSERT INTO cube_vidx VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "UPDATE cube_vidx SET "
    "ilfrst = ?, illast = ?, ilncrt = ?, ilamnt = ?, "
    "xlfrst = ?, xllast = ?, xlncrt = ?, xlamnt = ?, "
    "dpfrst = ?, dplast = ?, dpncrt = ?, dpamnt = ? "
    "WHERE object_name = ?",
    "SELECT * FROM cube_vidx WHERE object_name = ?",
    {{{"ilfrst", &DictVidx::IL_FRST},
      {"illast", &DictVidx::IL_LAST},
      {"ilncrt", &DictVidx::IL_NCRT},
      {"ilamnt", &DictVidx::IL_AMNT},
      {"xlfrst", &DictVidx::XL_FRST},
      {"xllast", &DictVidx::XL_LAST},
      {"xlncrt", &DictVidx::XL_NCRT},
      {"xlamnt", &DictVidx::XL_AMNT},
      {"dpfrst", &DictVidx::DP_FRST},
      {"dplast", &DictVidx::DP_LAST},
      {"dpncrt", &DictVidx::DP_NCRT},
      {"dpamnt", &DictVidx::DP_AMNT}}},
};

// Origin, end of the depth axis, end of the crossline axis, end of the inline axis: the order
// of the stored columns.
const RecordLayout<DictVxyz, 12> k_vxyz{
    "cube_vxyz",
    "Saving volume xyz",
    "Loading volume xyz",
    "INSERT INTO cube_vxyz VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "UPDATE cube_vxyz SET "
    "orx = ?, ory = ?, orz = ?, dpx = ?, dpy = ?, dpz = ?, "
    "xlx = ?, xly = ?, xlz = ?, ilx = ?, ily = ?, ilz = ? "
    "WHERE object_name = ?",
    "SELECT * FROM cube_vxyz WHERE object_name = ?",
    {{{"orx", &DictVxyz::AXIS_ORX},
      {"ory", &DictVxyz::AXIS_ORY},
      {"orz", &DictVxyz::AXIS_ORZ},
      {"dpx", &DictVxyz::AXIS_DPX},
      {"dpy", &DictVxyz::AXIS_DPY},
      {"dpz", &DictVxyz::AXIS_DPZ},
      {"xlx", &DictVxyz::AXIS_XLX},
      {"xly", &DictVxyz::AXIS_XLY},
      {"xlz", &DictVxyz::AXIS_XLZ},
      {"ilx", &DictVxyz::AXIS_ILX},
      {"ily", &DictVxyz::AXIS_ILY},
      {"ilz", &DictVxyz::AXIS_ILZ}}},
};

// The column names differ from the member names, so this list is what ties ilno to iline, xlno to
// xline and dpno to depth.
const RecordLayout<SectionNumber, 3> k_secno{
    "cube_secno",
    "Saving volume section number",
    "Loading volume section number",
    "INSERT INTO cube_secno VALUES (?,?,?,?)",
    "UPDATE cube_secno SET "
    "ilno = ?, xlno = ?, dpno = ? "
    "WHERE object_name = ?",
    "SELECT * FROM cube_secno WHERE object_name = ?",
    {{{"ilno", &SectionNumber::iline},
      {"xlno", &SectionNumber::xline},
      {"dpno", &SectionNumber::depth}}},
};

// Three points with four columns apiece: two line numbers, then two coordinates. Point k starts at
// field 4 * (k - 1), so crsxP2 is field 4 + 2 = 6 and is read from row[7].
const RecordLayout<DictSgmt, 12> k_sgmt{
    "survey_geometry",
    "Saving survey geometry",
    "Loading survey geometry",
    "INSERT INTO survey_geometry VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "UPDATE survey_geometry SET "
    "ilnoP1 = ?, xlnoP1 = ?, crsxP1 = ?, crsyP1 = ?, "
    "ilnoP2 = ?, xlnoP2 = ?, crsxP2 = ?, crsyP2 = ?, "
    "ilnoP3 = ?, xlnoP3 = ?, crsxP3 = ?, crsyP3 = ? "
    "WHERE object_name = ?",
    "SELECT * FROM survey_geometry WHERE object_name = ?",
    {{{"ilnoP1", &DictSgmt::P1_ILNO},
      {"xlnoP1", &DictSgmt::P1_XLNO},
      {"crsxP1", &DictSgmt::P1_CRSX},
      {"crsyP1", &DictSgmt::P1_CRSY},
      {"ilnoP2", &DictSgmt::P2_ILNO},
      {"xlnoP2", &DictSgmt::P2_XLNO},
      {"crsxP2", &DictSgmt::P2_CRSX},
      {"crsyP2", &DictSgmt::P2_CRSY},
      {"ilnoP3", &DictSgmt::P3_ILNO},
      {"xlnoP3", &DictSgmt::P3_XLNO},
      {"crsxP3", &DictSgmt::P3_CRSX},
      {"crsyP3", &DictSgmt::P3_CRSY}}},
};

} // namespace

// Saving again for the same object overwrites all eight values, since the UPDATE sets the full
// list.
void ProjVault::save_sidx(const std::string& object_name, const DictSidx& dict_sidx)
{
    logger.info(k_sidx.saving_text);
    upsert(k_sidx.insert_sql, k_sidx.update_sql, {object_name}, record_values(k_sidx, dict_sidx));
}

DictSidx ProjVault::load_sidx(const std::string& object_name)
{
    logger.info(k_sidx.loading_text);
    const std::string what = record_what(k_sidx, object_name);
    // The width is taken from the layout, 8 + 1 = 9 here, so it follows the field list when that
    // changes. The same `what` serves the errors for a missing row and for a bad value.
    return record_from_row(
        k_sidx, read_record(k_sidx.select_sql, {object_name}, k_sidx.fields.size() + 1, what),
        what);
}

void ProjVault::save_vidx(const std::string& object_name, const DictVidx& dict_vidx)
{
    logger.info(k_vidx.saving_text);
    upsert(k_vidx.insert_sql, k_vidx.update_sql, {object_name}, record_values(k_vidx, dict_vidx));
}

// Expects 12 + 1 = 13 columns, and throws when the object has no cube_vidx row.
DictVidx ProjVault::load_vidx(const std::string& object_name)
{
    logger.info(k_vidx.loading_text);
    const std::string what = record_what(k_vidx, object_name);
    return record_from_row(
        k_vidx, read_record(k_vidx.select_sql, {object_name}, k_vidx.fields.size() + 1, what),
        what);
}

// Independent of save_vidx: a cube's index ranges and its axis points lie in separate tables, and
// one call does not write the other.
void ProjVault::save_vxyz(const std::string& object_name, const DictVxyz& dict_vxyz)
{
    logger.info(k_vxyz.saving_text);
    upsert(k_vxyz.insert_sql, k_vxyz.update_sql, {object_name}, record_values(k_vxyz, dict_vxyz));
}

DictVxyz ProjVault::load_vxyz(const std::string& object_name)
{
    logger.info(k_vxyz.loading_text);
    const std::string what = record_what(k_vxyz, object_name);
    return record_from_row(
        k_vxyz, read_record(k_vxyz.select_sql, {object_name}, k_vxyz.fields.size() + 1, what),
        what);
}

// The row written here outlives remove_dob; remove_secno or remove_everything_of deletes it.
void ProjVault::save_secno(const std::string& object_name, const SectionNumber& dictSecno)
{
    logger.info(k_secno.saving_text);
    upsert(k_secno.insert_sql, k_secno.update_sql, {object_name},
           record_values(k_secno, dictSecno));
}

SectionNumber ProjVault::load_secno(const std::string& object_name)
{
    logger.info(k_secno.loading_text);
    const std::string what = record_what(k_secno, object_name);
    // With three fields the row must have four columns, the object name among them.
    return record_from_row(
        k_secno, read_record(k_secno.select_sql, {object_name}, k_secno.fields.size() + 1, what),
        what);
}

void ProjVault::save_sgmt(const std::string& object_name, const DictSgmt& dict_sgmt)
{
    logger.info(k_sgmt.saving_text);
    upsert(k_sgmt.insert_sql, k_sgmt.update_sql, {object_name}, record_values(k_sgmt, dict_sgmt));
}

// Like the other record loaders, it converts column by column, and the first value that fails ends
// the load without a partial record being returned.
DictSgmt ProjVault::load_sgmt(const std::string& object_name)
{
    logger.info(k_sgmt.loading_text);
    const std::string what = record_what(k_sgmt, object_name);
    return record_from_row(
        k_sgmt, read_record(k_sgmt.select_sql, {object_name}, k_sgmt.fields.size() + 1, what),
        what);
}

// ---------------------------------------------------------------------------------------------
// Removal

void ProjVault::run_removal(const char* sql, const Params& params)
{
    // A DELETE that matches no row is not an error, so the removers can run for objects without
    // such rows and can be repeated. There is no commit here.
    cur().execute(sql, params);
}

// Takes away just the kind row; afterwards load_geom throws for this object and load_geom_all no
// longer lists it, while its other tables are untouched.
void ProjVault::remove_geom(const std::string& object_name)
{
    run_removal("DELETE FROM geometry_type WHERE object_name = ?", {object_name});
}

// For chunked arrays the DELETE text comes from the array's BlockLayout, next to the statements
// that write and read the same table. Point, Line, Tsurface and Label objects are cleared through
// this one.
void ProjVault::remove_vtx(const std::string& object_name)
{
    run_removal(k_vtx.delete_sql, {object_name});
}

void ProjVault::remove_lbl(const std::string& object_name)
{
    run_removal(k_lbl.delete_sql, {object_name});
}

void ProjVault::remove_lcon(const std::string& object_name)
{
    run_removal(k_lcon.delete_sql, {object_name});
}

void ProjVault::remove_tcon(const std::string& object_name)
{
    run_removal(k_tcon.delete_sql, {object_name});
}

void ProjVault::remove_gridz(const std::string& object_name)
{
    run_removal(k_gridz.delete_sql, {object_name});
}

void ProjVault::remove_sidx(const std::string& object_name)
{
    run_removal("DELETE FROM gsurf_index WHERE object_name = ?", {object_name});
}

void ProjVault::remove_sgmt(const std::string& object_name)
{
    run_removal("DELETE FROM survey_geometry WHERE object_name = ?", {object_name});
}

void ProjVault::remove_vidx(const std::string& object_name)
{
    run_removal("DELETE FROM cube_vidx WHERE object_name = ?", {object_name});
}

void ProjVault::remove_vxyz(const std::string& object_name)
{
    run_removal("DELETE FROM cube_vxyz WHERE object_name = ?", {object_name});
}

// Shared by the Point and Line kinds.
void ProjVault::remove_atom(const std::string& object_name)
{
    run_removal("DELETE FROM atom_style WHERE object_name = ?", {object_name});
}

void ProjVault::remove_lsty(const std::string& object_name)
{
    run_removal("DELETE FROM line_style WHERE object_name = ?", {object_name});
}

void ProjVault::remove_tsty(const std::string& object_name)
{
    run_removal("DELETE FROM text_style WHERE object_name = ?", {object_name});
}

// Shared by the Tsurface and Gsurface kinds.
void ProjVault::remove_ssty(const std::string& object_name)
{
    run_removal("DELETE FROM surf_style WHERE object_name = ?", {object_name});
}

// Clears which property is current for the object, not the property itself; remove_props does
// that.
void ProjVault::remove_cprop(const std::string& object_name)
{
    run_removal("DELETE FROM current_property WHERE object_name = ?", {object_name});
}

void ProjVault::remove_props(const std::string& object_name,
                             const std::optional<std::string>& prop_name)
{
    // No name means the whole object: the arrays, the settings and the colour ticks of its
    // properties are deleted by object name alone.
    if (!prop_name)
    {
        run_removal("DELETE from property_arrays WHERE object_name = ?", {object_name});
        run_removal("DELETE from properties WHERE object_name = ?", {object_name});
        run_removal("DELETE from color_gradient_ticks WHERE object_name = ?", {object_name});
        return;
    }
    remove_dob_prop(object_name, *prop_name);
}

// A property is spread over three tables, and the same two keys, object first, select its rows in
// each. The current_property row is separate and belongs to remove_cprop.
void ProjVault::remove_dob_prop(const std::string& object_name, const std::string& prop_name)
{
    const Params keys{object_name, prop_name};
    run_removal(k_prop.delete_sql, keys);
    run_removal("DELETE from properties WHERE object_name = ? AND prop_name = ?", keys);
    run_removal("DELETE from color_gradient_ticks WHERE object_name = ? AND "
                "prop_name = ?",
                keys);
}

namespace
{

using Remover = void (ProjVault::*)(const std::string&);

// What remove_dob does for one kind. Properties are a flag and not a remover because remove_props
// takes a second parameter and does not fit the Remover signature.
struct KindRemoval
{
    // Compared exactly, case included, with the kind that remove_dob is given.
    const char* kind;
    // Properties and the current property go first, for the kinds that carry them.
    bool properties;
    // Member functions of ProjVault, called on the store in list order.
    std::vector<Remover> removers;
};

// The tables each kind names, in the order they are cleared. A cube's section numbers and the
// property rows of a label or a survey are not among them and stay in the file.
const std::vector<KindRemoval>& kind_removals()
{
    // Built on the first call and shared from then on. A new kind needs an entry here, or
    // remove_dob deletes its kind row and then throws.
    static const std::vector<KindRemoval> table{
        {"Point", true, {&ProjVault::remove_atom, &ProjVault::remove_vtx}},
        {"Line",
         true,
         {&ProjVault::remove_atom, &ProjVault::remove_vtx, &ProjVault::remove_lsty,
          &ProjVault::remove_lcon}},
        {"Tsurface",
         true,
         {&ProjVault::remove_vtx, &ProjVault::remove_tcon, &ProjVault::remove_ssty}},
        {"Gsurface",
         true,
         {&ProjVault::remove_gridz, &ProjVault::remove_ssty, &ProjVault::remove_sidx}},
        {"Cube", true, {&ProjVault::remove_vidx, &ProjVault::remove_vxyz}},
        {"Label", false, {&ProjVault::remove_vtx, &ProjVault::remove_lbl, &ProjVault::remove_tsty}},
        {"Survey", false, {&ProjVault::remove_sgmt}},
    };
    return table;
}

} // namespace

// Not in the list of any kind above; of the removal methods here, remove_everything_of is the one
// that calls it.
void ProjVault::remove_secno(const std::string& object_name)
{
    run_removal("DELETE FROM cube_secno WHERE object_name = ?", {object_name});
}

// Clears more than remove_dob: the property rows of a Label or Survey, the section numbers of a
// Cube, and the shared tables of an object whose kind is unknown. For an unknown kind, rows in the
// tables tied to particular kinds stay.
void ProjVault::remove_everything_of(const std::string& object_name,
                                     const std::string& geometry_type)
{
    try
    {
        remove_dob(object_name, geometry_type);
    }
    catch (const ValueError&)
    {
        // A kind this program does not know: its kind row is gone, the shared tables follow.
    }
    // For a kind with properties, remove_dob has already done this and the next step, and the
    // repeated deletes simply match nothing.
    remove_props(object_name);
    remove_cprop(object_name);
    remove_secno(object_name);
}

// Lists the property names found in any of the three property tables, so a name with ticks or
// arrays but no settings row is still reported. An object without properties gives an empty list.
std::vector<std::string> ProjVault::stored_prop_names(const std::string& object_name)
{
    dbapi::Cursor& c = cur();
    // UNION drops duplicates, so a name present in all three tables comes back once. The
    // placeholders are positional, hence the object name is bound three times.
    c.execute("SELECT prop_name FROM properties WHERE object_name = ?"
              " UNION SELECT prop_name FROM property_arrays WHERE object_name = ?"
              " UNION SELECT prop_name FROM color_gradient_ticks WHERE object_name = ?",
              {object_name, object_name, object_name});
    std::vector<std::string> out;
    for (const Row& row : c.fetchall())
    {
        // SQLite allows NULL in a text column of a primary key, so a nameless row is possible; it
        // is skipped, since as a list of names the result has no entry for it.
        if (row.size() != 1 || std::holds_alternative<std::monostate>(row[0]))
        {
            continue;
        }
        out.push_back(dbapi::as_text(row[0], "prop_name of " + quote_name(object_name)));
    }
    return out;
}

void ProjVault::remove_dob(const std::string& object_name, const std::string& geometry_type)
{
    logger.info("Removing from DB: {}", object_name);
    // The kind row goes first, whatever the kind: an unknown kind leaves only that done.
    remove_geom(object_name);
    // At most one entry applies, and its steps run as separate statements, so a failure midway
    // leaves the later tables uncleared unless the caller rolls back.
    for (const KindRemoval& k : kind_removals())
    {
        if (geometry_type != k.kind)
        {
            continue;
        }
        // False for Label and Survey: their property rows, if there are some, are left alone here.
        if (k.properties)
        {
            remove_props(object_name);
            remove_cprop(object_name);
        }
        for (const Remover remover : k.removers)
        {
            (this->*remover)(object_name);
        }
        // Leaves before the throw below, which is therefore reached only when no kind matched.
        return;
    }
    // The kind row is already deleted at this point. remove_everything_of relies on the ValueError
    // type to carry on with the shared tables.
    throw ValueError("Unknown geometry type");
}

} // namespace tavik::utils::projvault
