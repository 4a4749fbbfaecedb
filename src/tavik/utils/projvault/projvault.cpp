// The store's handle and its schema, and the helpers every part of the store shares.
#include "tavik/utils/projvault.h"

#include "tavik/core/checked.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault/projvault_p.h"

#include <cstdlib>
#include <limits>
#include <string_view>

namespace tavik::utils::projvault
{

using dbapi::Params;
using dbapi::Row;
using dbapi::Value;
using logger::logger;

namespace detail
{

// Holds the project store's connection and cursor, turns loosely typed values into plain scalars,
// and defines the schema of a project file. set_file opens a database and replaces connection and
// cursor together, while set_connect and set_cursor adopt existing ones. Statements run through
// cur(), which throws without a cursor, so one must be in place before tables are created or the
// application id is stamped. The CREATE TABLE texts sit in one constant list, which create_tables
// runs from top to bottom and the single-table creators search by name.
std::string quote_name(const std::string& name)
{
    return "'" + name + "'";
}

// For example 2.9 becomes 2 and -2.9 becomes -2; trunc_to_int64 does the conversion and reports
// what it cannot represent.
std::int64_t to_integer(double value, const std::string& what)
{
    try
    {
        return trunc_to_int64(value);
    }
    catch (const ValueError& e)
    {
        // trunc_to_int64 gets just the number, so `what` is put in front here to tell the user
        // which value was bad.
        throw ValueError(what + ": " + e.what());
    }
}

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Scalars

namespace
{

// Merges several lambdas into one callable: the using-declaration puts their call operators into
// one overload set, from which std::visit picks by the type held.
template <class... Fs>
struct Overloaded : Fs...
{
    using Fs::operator()...;
};
// Lets `Overloaded{...}` deduce its bases from the lambdas, whose types have no names to write
// out.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Reads one element of an array as a plain scalar. The element is a reference to its array plus a
// flat index, so the bounds are checked here, before the raw values are indexed.
Native element_value(const ArrayElement& e)
{
    const NdArray& a = e.array;
    // A negative index is refused too and does not count from the end: with size 3, the indexes 0
    // to 2 pass, while -1 and 3 throw.
    if (e.flat < 0 || e.flat >= a.size())
    {
        throw IndexError("index " + std::to_string(e.flat) + " is out of bounds for size " +
                         std::to_string(a.size()));
    }
    const auto i = static_cast<std::size_t>(e.flat);
    switch (a.dtype())
    {
    case DType::int32:
        // 32-bit elements are widened, int32 to int64 and float32 to double, so callers deal with
        // one integer and one floating type. Both conversions are exact.
        return std::int64_t{a.values<std::int32_t>()[i]};
    case DType::int64:
        return a.values<std::int64_t>()[i];
    case DType::float32:
        return double{a.values<float>()[i]};
    case DType::float64:
        return a.values<double>()[i];
    case DType::text:
        return a.text_at(e.flat);
    }
    // Reached when dtype() matches none of the cases above; a new element type needs its own case
    // there.
    throw TypeError("unknown element type");
}

} // namespace

// Unwraps a value into a scalar, or throws TypeError for nothing and for a whole array. The
// generic lambda takes the remaining alternatives; for the three named types overload resolution
// prefers the non-template lambdas, so an array cannot slip through as plain.
Native native_scalar(const AnyValue& a)
{
    return std::visit(
        Overloaded{
            [](std::monostate) -> Native
            {
                throw TypeError("Input type NoneType is not scalar");
            },
            [](const NdArray&) -> Native
            {
                throw TypeError("Input type NdArray is not scalar");
            },
            [](const ArrayElement& e) -> Native
            {
                return element_value(e);
            },
            [](const auto& plain) -> Native
            {
                return plain;
            },
        },
        a);
}

// ---------------------------------------------------------------------------------------------
// Handle

namespace
{

// The directory part of a path as the environment variable takes it: "" for a bare name, the
// root for a file in the root, trailing separators dropped.
std::string directory_part(const std::string& path)
{
    // Only '/' counts as a separator.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        return "";
    }
    // The slash is kept at first, so that a file in the root still yields "/" and not an empty
    // string.
    std::string head = path.substr(0, slash + 1);
    // A head made of slashes alone is the root and stays as it is. Otherwise the trailing ones go:
    // "/a/b//c.db" gives "/a/b//" and then "/a/b", while "/c.db" stays at "/".
    if (head.find_first_not_of('/') != std::string::npos)
    {
        head.erase(head.find_last_not_of('/') + 1);
    }
    return head;
}

// SQLite looks at SQLITE_TMPDIR when it chooses a directory for temporary files. The variable
// belongs to the process, so the last call decides for other connections as well; the 1 overwrites
// an earlier value.
void set_sqlite_tmpdir(const std::string& dir)
{
    ::setenv("SQLITE_TMPDIR", dir.c_str(), 1);
}

} // namespace

// The arguments are applied in order, and later ones win: a given connection replaces the one
// opened for `file`, and a given cursor replaces the one that came with either. With no arguments
// the store starts without a cursor, and cur() throws until one is set.
ProjVault::ProjVault(std::optional<std::string> file, std::shared_ptr<dbapi::Connection> connect_,
                     std::shared_ptr<dbapi::Cursor> cursor_, std::optional<std::string> tmpdir)
{
    if (file)
    {
        set_file(*file);
        // Done after set_file, so a file that fails to open leaves the environment as it was.
        set_sqlite_tmpdir(directory_part(*file));
    }
    if (connect_)
    {
        set_connect(std::move(connect_));
    }
    if (cursor_)
    {
        set_cursor(std::move(cursor_));
    }
    // Comes last so that an explicit directory overrides the one taken from the file: "/data/p.db"
    // with tmpdir "/scratch" ends with "/scratch".
    if (tmpdir)
    {
        set_sqlite_tmpdir(*tmpdir);
    }
}

// Opens with default-constructed options; the overload below does the work.
void ProjVault::set_file(const std::string& file)
{
    set_file(file, dbapi::Connection::Options{});
}

// Writes the id that not_a_project reads from the header. With it in place a file is accepted by
// its header alone, without the search for the geometry_type table.
void ProjVault::stamp_application_id()
{
    static_assert(k_application_id == 1414941520);
    cur().execute("PRAGMA application_id = 1414941520");
}

// Opens `file` and makes a cursor on it, giving up the store's share of the earlier connection and
// cursor.
void ProjVault::set_file(const std::string& file, const dbapi::Connection::Options& options)
{
    file_ = file;
    // Connection and cursor are made as locals first, so a failure in either step leaves the
    // members `connect` and `cursor` on the earlier connection.
    auto opened = dbapi::Connection::open(file, options);
    auto made = opened->cursor();
    connect = std::move(opened);
    cursor = std::move(made);
}

// Takes a share in a connection opened elsewhere. file_ is not touched.
void ProjVault::set_connect(std::shared_ptr<dbapi::Connection> connection)
{
    // Checked before the member changes, so a refused call keeps the current connection; the
    // cursor call below would otherwise go through a null pointer.
    if (!connection)
    {
        throw ValueError("cannot adopt a connection: none given");
    }
    connect = std::move(connection);
    // The old cursor belongs to the old connection, so a new one is made from the connection just
    // adopted.
    cursor = connect->cursor();
}

// A null cursor is accepted here and shows up as a DatabaseError at the next cur().
void ProjVault::set_cursor(std::shared_ptr<dbapi::Cursor> given)
{
    cursor = std::move(given);
}

// Gives the cursor that statements run on. The reference is good while the store, or another
// owner, keeps that cursor, so fetch it again after set_file, set_connect or set_cursor.
dbapi::Cursor& ProjVault::cur()
{
    if (!cursor)
    {
        throw DatabaseError("the project store has no cursor: open a file or give it a "
                            "connection first");
    }
    return *cursor;
}

// ---------------------------------------------------------------------------------------------
// Schema

namespace
{

// In the order create_tables makes them. Column order is the file format: rows are written by
// position and read back by position. SQLite keeps each CREATE TABLE text in the file's schema
// as it is written, so these texts keep the layout of the files made so far.
constexpr TableDef k_tables[] = {
    {"project_config", "\n            CREATE TABLE IF NOT EXISTS project_config"
                       "\n            (option TEXT PRIMARY KEY, value TEXT)"
                       "\n            "},
    {"atom_style", "\n            CREATE TABLE IF NOT EXISTS atom_style"
                   "\n            (object_name TEXT PRIMARY KEY,"
                   "\n            symbol TEXT, size INTEGER, edge_width INTEGER, coloring INTEGER,"
                   "\n            colorR INTEGER, colorG INTEGER, colorB INTEGER, colorA INTEGER)"
                   "\n            "},
    {"line_style", "\n            CREATE TABLE IF NOT EXISTS line_style"
                   "\n            (object_name TEXT PRIMARY KEY, width INTEGER,"
                   "\n            colorR INTEGER, colorG INTEGER, colorB INTEGER, colorA INTEGER)"
                   "\n            "},
    {"text_style", "\n            CREATE TABLE IF NOT EXISTS text_style"
                   "\n            (object_name TEXT PRIMARY KEY,"
                   "\n            size INTEGER, angle REAL, anchorX REAL, anchorY REAL,"
                   "\n            colorR INTEGER, colorG INTEGER, colorB INTEGER, colorA INTEGER)"
                   "\n            "},
    {"surf_style", "\n            CREATE TABLE IF NOT EXISTS surf_style"
                   "\n            (object_name TEXT PRIMARY KEY,"
                   "\n            face_pure INTEGER, draw_edge INTEGER, draw_face INTEGER,"
                   "\n            fr REAL, fg REAL, fb REAL, fa REAL,"
                   "\n            er REAL, eg REAL, eb REAL, ea REAL)"
                   "\n            "},
    {"survey_geometry", "\n            CREATE TABLE IF NOT EXISTS survey_geometry"
                        "\n            (object_name TEXT PRIMARY KEY,"
                        "\n            ilnoP1 INTEGER, xlnoP1 INTEGER, crsxP1 REAL, crsyP1 REAL,"
                        "\n            ilnoP2 INTEGER, xlnoP2 INTEGER, crsxP2 REAL, crsyP2 REAL,"
                        "\n            ilnoP3 INTEGER, xlnoP3 INTEGER, crsxP3 REAL, crsyP3 REAL)"
                        "\n            "},
    {"gsurf_index", "\n            CREATE TABLE IF NOT EXISTS gsurf_index"
                    "\n            (object_name TEXT PRIMARY KEY,"
                    "\n            ilfrst INTEGER, illast INTEGER, ilncrt INTEGER, ilamnt INTEGER,"
                    "\n            xlfrst INTEGER, xllast INTEGER, xlncrt INTEGER, xlamnt INTEGER)"
                    "\n            "},
    {"cube_vidx", "\n            CREATE TABLE IF NOT EXISTS cube_vidx"
                  "\n            (object_name TEXT PRIMARY KEY,"
                  "\n            ilfrst REAL, illast REAL, ilncrt REAL, ilamnt REAL,"
                  "\n            xlfrst REAL, xllast REAL, xlncrt REAL, xlamnt REAL,"
                  "\n            dpfrst REAL, dplast REAL, dpncrt REAL, dpamnt REAL)"
                  "\n            "},
    {"cube_vxyz", "\n            CREATE TABLE IF NOT EXISTS cube_vxyz"
                  "\n            (object_name TEXT PRIMARY KEY,"
                  "\n            orx REAL, ory REAL, orz REAL, dpx REAL, dpy REAL, dpz REAL,"
                  "\n            xlx REAL, xly REAL, xlz REAL, ilx REAL, ily REAL, ilz REAL)"
                  "\n            "},
    {"cube_secno", "\n            CREATE TABLE IF NOT EXISTS cube_secno"
                   "\n            (object_name TEXT PRIMARY KEY,"
                   "\n            ilno REAL, xlno REAL, dpno REAL)"
                   "\n            "},
    {"geometry_type", "\n            CREATE TABLE IF NOT EXISTS geometry_type"
                      "\n            (object_name TEXT PRIMARY KEY, geometry_type TEXT)"
                      "\n            "},
    {"current_property", "\n            CREATE TABLE IF NOT EXISTS current_property"
                         "\n            (object_name TEXT PRIMARY KEY, current_property TEXT)"
                         "\n            "},
    {"point_vertexes", "\n            CREATE TABLE IF NOT EXISTS point_vertexes"
                       "\n            (object_name TEXT, chunkID INTEGER, arr ARRAY,"
                       "\n            PRIMARY KEY (object_name, chunkID))"
                       "\n            "},
    {"text_labels", "\n            CREATE TABLE IF NOT EXISTS text_labels"
                    "\n            (object_name TEXT, chunkID INTEGER, arr ARRAY,"
                    "\n            PRIMARY KEY (object_name, chunkID))"
                    "\n            "},
    {"gsurf_gridz", "\n            CREATE TABLE IF NOT EXISTS gsurf_gridz"
                    "\n            (object_name TEXT, chunkID INTEGER, arr ARRAY,"
                    "\n            PRIMARY KEY (object_name, chunkID))"
                    "\n            "},
    {"line_connection", "\n            CREATE TABLE IF NOT EXISTS line_connection"
                        "\n            (object_name TEXT, chunkID INTEGER, arr ARRAY,"
                        "\n            PRIMARY KEY (object_name, chunkID))"
                        "\n            "},
    {"tsurf_connection", "\n            CREATE TABLE IF NOT EXISTS tsurf_connection"
                         "\n            (object_name TEXT, chunkID INTEGER, arr ARRAY,"
                         "\n            PRIMARY KEY (object_name, chunkID))"
                         "\n            "},
    {"property_arrays",
     "\n            CREATE TABLE IF NOT EXISTS property_arrays"
     "\n            (object_name TEXT, prop_name TEXT, chunkID INTEGER, arr ARRAY,"
     "\n            PRIMARY KEY (object_name, prop_name, chunkID))"
     "\n            "},
    {"properties", "\n            CREATE TABLE IF NOT EXISTS properties"
                   "\n            (object_name TEXT, prop_name TEXT,"
                   "\n            clipMin REAL, clipMax REAL, colorGradientMode TEXT,"
                   "\n            PRIMARY KEY (object_name, prop_name))"
                   "\n            "},
    {"color_gradient_ticks",
     "\n            CREATE TABLE IF NOT EXISTS color_gradient_ticks"
     "\n            (object_name TEXT, prop_name TEXT, tickv REAL,"
     "\n            tickr INTEGER, tickg INTEGER, tickb INTEGER, ticka INTEGER,"
     "\n            PRIMARY KEY (object_name, prop_name, tickv))"
     "\n            "},
    {"viewer_displayed_objects",
     "\n            CREATE TABLE IF NOT EXISTS viewer_displayed_objects"
     "\n            (object_name TEXT, childName TEXT, grandchildName TEXT)"
     "\n            "},
    {"viewer_status", "\n            CREATE TABLE IF NOT EXISTS viewer_status"
                      "\n            (distance REAL, elevation REAL, azimuth REAL, fov REAL,"
                      "\n            centerX REAL, centerY REAL, centerZ REAL,"
                      "\n            bgcolorR REAL, bgcolorG REAL, bgcolorB REAL, bgcolorA REAL)"
                      "\n            "},
};

} // namespace

namespace
{

// Each creator names its table: reordering the list can never swap two of them.
const TableDef& table_named(std::string_view name)
{
    // A linear search is enough for a list this short. The comparison is by content, because
    // `name` is a string_view.
    for (const TableDef& t : k_tables)
    {
        if (name == t.name)
        {
            return t;
        }
    }
    // The names are literals in the creators below, so a miss means that a literal and the list
    // disagree, not that the file is bad.
    throw AssertionError("no table " + std::string(name) + " in the project schema");
}

} // namespace

// IF NOT EXISTS leaves a table that is already there as it is, rows and columns included; changing
// a text in k_tables therefore affects new files only. The log line appears in both cases.
void ProjVault::create_table(const TableDef& table)
{
    logger.info("Creating table {} (if not exists)", table.name);
    cur().execute(table.sql);
}

// Safe to repeat on a file that has part of the tables, as existing ones are passed over. An error
// ends the loop, and the tables further down the list are not attempted.
void ProjVault::create_tables()
{
    logger.info("Start create sqlite tables...");
    for (const TableDef& t : k_tables)
    {
        create_table(t);
    }
    logger.info("Done create sqlite tables...");
}

// Settings as option and value pairs, both text; the primary key allows one value per option.
void ProjVault::ct_project_config()
{
    create_table(table_named("project_config"));
}

void ProjVault::ct_atom_style()
{
    create_table(table_named("atom_style"));
}

void ProjVault::ct_line_style()
{
    create_table(table_named("line_style"));
}

void ProjVault::ct_text_style()
{
    create_table(table_named("text_style"));
}

// Face and edge colours are REAL here, while the atom, line and text styles keep theirs as
// INTEGER.
void ProjVault::ct_surf_style()
{
    create_table(table_named("surf_style"));
}

void ProjVault::ct_survey_geometry()
{
    create_table(table_named("survey_geometry"));
}

void ProjVault::ct_gsurf_index()
{
    create_table(table_named("gsurf_index"));
}

// Twelve REAL values per object, where gsurf_index has eight INTEGER ones: the cube adds a third
// axis.
void ProjVault::ct_cube_vidx()
{
    create_table(table_named("cube_vidx"));
}

void ProjVault::ct_cube_vxyz()
{
    create_table(table_named("cube_vxyz"));
}

void ProjVault::ct_cube_secno()
{
    create_table(table_named("cube_secno"));
}

// This table has a second role: not_a_project looks for it by name in a file without an
// application id, so renaming it would make such projects unrecognised.
void ProjVault::ct_geometry_type()
{
    create_table(table_named("geometry_type"));
}

void ProjVault::ct_current_property()
{
    create_table(table_named("current_property"));
}

// Here and in the other array tables chunkID is part of the key, so one object's array can be
// spread over several rows.
void ProjVault::ct_point_vertexes()
{
    create_table(table_named("point_vertexes"));
}

void ProjVault::ct_text_labels()
{
    create_table(table_named("text_labels"));
}

void ProjVault::ct_gsurf_gridz()
{
    create_table(table_named("gsurf_gridz"));
}

void ProjVault::ct_line_connection()
{
    create_table(table_named("line_connection"));
}

void ProjVault::ct_tsurf_connection()
{
    create_table(table_named("tsurf_connection"));
}

// The property name joins the key, so arrays of different properties of one object can use the
// same chunk numbers.
void ProjVault::ct_property_arrays()
{
    create_table(table_named("property_arrays"));
}

void ProjVault::ct_properties()
{
    create_table(table_named("properties"));
}

// tickv is part of the key: one property cannot hold two ticks at the same value.
void ProjVault::ct_color_gradient_ticks()
{
    create_table(table_named("color_gradient_ticks"));
}

// No key is declared, so inserting the same names again adds a second row instead of failing.
void ProjVault::ct_viewer_displayed_objects()
{
    create_table(table_named("viewer_displayed_objects"));
}

// There is neither a key nor an object name, so SQLite itself does not limit this table to one
// row.
void ProjVault::ct_viewer_status()
{
    create_table(table_named("viewer_status"));
}

} // namespace tavik::utils::projvault
