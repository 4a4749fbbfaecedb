// The store's handle, its schema, the chunked array blocks, the geometry records and removal.
#include "tavik/utils/projvault.h"

#include "tavik/core/checked.h"
#include "tavik/utils/chunker.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault_p.h"
#include "tavik/utils/sqlite_array.h"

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

// The statement texts keep the layout the project files were always written with.
const BlockSpec k_vtx{
    "point_vertexes",
    "xyz",
    "Saving vertex array",
    "Skip saving vertex array",
    "Loading vertexes",
    "INSERT INTO point_vertexes VALUES             (?,?,?)",
    "DELETE from point_vertexes             WHERE object_name = ?",
    "SELECT chunkID, arr FROM point_vertexes             WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM point_vertexes WHERE object_name = ?",
};
// The texts fill the fields by position, so their order must follow BlockSpec. The second one,
// "label", is what the KeyError carries when an object to be saved has no label block.
const BlockSpec k_lbl{
    "text_labels",
    "label",
    "Saving label array",
    "Skip saving label array",
    "Loading labels",
    "INSERT INTO text_labels VALUES             (?,?,?)",
    "DELETE from text_labels             WHERE object_name = ?",
    "SELECT chunkID, arr FROM text_labels             WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM text_labels WHERE object_name = ?",
};
// The three placeholders take the object name, the chunk number and the encoded piece, in the
// order split_chunks builds its rows.
const BlockSpec k_lcon{
    "line_connection",
    "connect",
    "Saving line connection",
    "Skip saving line connection",
    "Loading line connection",
    "INSERT INTO line_connection VALUES             (?,?,?)",
    "DELETE from line_connection             WHERE object_name = ?",
    "SELECT chunkID, arr FROM line_connection             WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM line_connection WHERE object_name = ?",
};
// The select names the chunk number first and the array second. join_chunks depends on these two
// positions, so a changed column list here would break loading.
const BlockSpec k_tcon{
    "tsurf_connection",
    "ijk",
    "Saving tsurface connection",
    "Skip saving tsurface connection",
    "Loading tsurface connection",
    "INSERT INTO tsurf_connection VALUES             (?,?,?)",
    "DELETE from tsurf_connection             WHERE object_name = ?",
    "SELECT chunkID, arr FROM tsurf_connection             WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM tsurf_connection WHERE object_name = ?",
};
// The size statement sums the stored bytes of the pieces, their headers included, so the figure is
// somewhat above what the joined values take.
const BlockSpec k_gridz{
    "gsurf_gridz",
    "array",
    "Saving gsurface gridz",
    "Skip saving gsurface gridz",
    "Loading gsurface griz",
    "INSERT INTO gsurf_gridz VALUES             (?,?,?)",
    "DELETE FROM gsurf_gridz WHERE             object_name = ?",
    "SELECT chunkID, arr FROM gsurf_gridz             WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM gsurf_gridz WHERE object_name = ?",
};
// Property arrays are keyed by object and property name, hence four placeholders in the insert and
// two in the other statements. Its rows must be built with the second name given to split_chunks.
const BlockSpec k_prop{
    "property_arrays",
    "array",
    "Saving property array",
    "Skip saving property array",
    "",
    "INSERT INTO property_arrays VALUES (?,?,?,?)",
    "DELETE from property_arrays                 WHERE object_name = ? AND prop_name = ?",
    "SELECT chunkID, arr FROM property_arrays WHERE object_name = ? AND prop_name = ?",
    "SELECT SUM(length(arr)) FROM property_arrays WHERE object_name = ? AND prop_name = ?",
};

// Wraps a name for error texts and escapes nothing. The statements here bind names as parameters
// instead of pasting this result into SQL.
std::string quote_name(const std::string& name)
{
    return "'" + name + "'";
}

namespace
{

// Describes a value's type for an error text by using the variant index as a position in the list.
// The list must keep the order of Value's alternatives, and a new alternative needs an entry here
// or the index runs past the end.
const char* kind_of(const Value& value)
{
    constexpr const char* names[] = {"NULL",   "an integer", "a real",
                                     "a text", "a blob",     "an array"};
    return names[value.index()];
}

} // namespace

// Strict on purpose of type: a stored real is refused even when it is whole, so 3.0 raises the
// TypeError, which names the column through `what`.
std::int64_t column_int(const Value& value, const std::string& what)
{
    if (const auto* n = std::get_if<std::int64_t>(&value))
    {
        return *n;
    }
    throw TypeError(what + " is " + kind_of(value) + ", expected an integer");
}

// Accepts an integer as well as a real, so a stored 5 reads as 5.0. Text, blobs and arrays raise
// TypeError.
double column_real(const Value& value, const std::string& what)
{
    // SQLite keeps a NaN written to a REAL column as NULL: it reads back as NaN.
    if (std::holds_alternative<std::monostate>(value))
    {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (const auto* d = std::get_if<double>(&value))
    {
        return *d;
    }
    if (const auto* n = std::get_if<std::int64_t>(&value))
    {
        return static_cast<double>(*n);
    }
    throw TypeError(what + " is " + kind_of(value) + ", expected a number");
}

// Truncates towards zero, so 7.9 gives 7. A ValueError from the conversion is raised again with
// `what` in front, so that the message tells which value could not be converted.
std::int64_t to_integer(double value, const std::string& what)
{
    try
    {
        return trunc_to_int64(value);
    }
    catch (const ValueError& e)
    {
        throw ValueError(what + ": " + e.what());
    }
}

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Scalars

namespace
{

// Joins several lambdas into one callable by inheriting their call operators, which lets
// std::visit pick the branch for each alternative by ordinary overload resolution.
template <class... Fs>
struct Overloaded : Fs...
{
    using Fs::operator()...;
};
// The deduction guide lets the template arguments be taken from the lambdas in the braces; C++17
// does not deduce them for an aggregate without it.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Reads one element and widens it: an int32 becomes a 64-bit integer and a float32 a double, so
// callers meet just the wide types and text.
Native element_value(const ArrayElement& e)
{
    const NdArray& a = e.array;
    // Checked while the index is still signed. After the cast to std::size_t below, −1 would be a
    // huge position.
    if (e.flat < 0 || e.flat >= a.size())
    {
        throw IndexError("index " + std::to_string(e.flat) + " is out of bounds for size " +
                         std::to_string(a.size()));
    }
    const auto i = static_cast<std::size_t>(e.flat);
    switch (a.dtype())
    {
    case DType::int32:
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
    // Reached only when the dtype matches none of the cases, so a newly added type fails here
    // until it gets its own case.
    throw TypeError("unknown element type");
}

} // namespace

// Turns a value into a plain scalar: None and whole arrays are refused, an array element is read
// out of its array, and whatever else the variant can hold is passed on by the generic branch.
Native native_scalar(const AnyValue& a)
{
    // The branches state Native as their return type because std::visit needs one common type. The
    // generic lambda loses to the three specific ones when both match equally well.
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
    // Examples: "p.db" gives "", "/data/p.db" gives "/data", "/data//p.db" also gives "/data", and
    // "/p.db" gives "/".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        return "";
    }
    std::string head = path.substr(0, slash + 1);
    // A head made of separators alone must skip the trimming. The search would return npos there,
    // npos + 1 wraps to 0, and erasing from 0 would turn the root into an empty text.
    if (head.find_first_not_of('/') != std::string::npos)
    {
        head.erase(head.find_last_not_of('/') + 1);
    }
    return head;
}

// Sets the directory SQLite uses for its temporary files and replaces an earlier value. The
// variable belongs to the whole process, so the latest call decides for the other stores in it as
// well.
void set_sqlite_tmpdir(const std::string& dir)
{
    ::setenv("SQLITE_TMPDIR", dir.c_str(), 1);
}

} // namespace

// The arguments are applied from the general to the specific, each overriding what the one before
// set up: a file opens its own connection and cursor, a given connection replaces both, and a
// given cursor replaces that connection's cursor.
ProjVault::ProjVault(std::optional<std::string> file, std::shared_ptr<dbapi::Connection> connect_,
                     std::shared_ptr<dbapi::Cursor> cursor_, std::optional<std::string> tmpdir)
{
    if (file)
    {
        set_file(*file);
        set_sqlite_tmpdir(directory_part(*file));
    }
    if (connect_)
    {
        set_connect(std::move(connect_));
    }
    // Must come after the connection, because set_connect makes a fresh cursor and would overwrite
    // the given one.
    if (cursor_)
    {
        set_cursor(std::move(cursor_));
    }
    // Last, so that an explicit directory wins over the one derived from the file.
    if (tmpdir)
    {
        set_sqlite_tmpdir(*tmpdir);
    }
}

// Opens the file and switches the store to it. Objects saved or loaded afterwards go through the
// new cursor.
void ProjVault::set_file(const std::string& file)
{
    file_ = file;
    // The new connection and its cursor are held in locals until both exist, so a failure in
    // either step leaves the previous connection and cursor together as a pair.
    auto opened = dbapi::Connection::open(file);
    auto made = opened->cursor();
    connect = std::move(opened);
    cursor = std::move(made);
}

// Adopts a connection made elsewhere. The store shares its ownership, and the recorded file name
// is left as it was.
void ProjVault::set_connect(std::shared_ptr<dbapi::Connection> connection)
{
    if (!connection)
    {
        throw ValueError("cannot adopt a connection: none given");
    }
    connect = std::move(connection);
    // A cursor works on the connection that made it, so the old one must not stay when the
    // connection changes.
    cursor = connect->cursor();
}

// Takes the cursor as given, without checking that it belongs to the current connection. A null
// one is accepted here and shows up as a DatabaseError at the next statement, in cur().
void ProjVault::set_cursor(std::shared_ptr<dbapi::Cursor> given)
{
    cursor = std::move(given);
}

// The way the statements in this code reach the database. It turns a missing cursor into a
// readable error instead of a null dereference. The reference should not be kept across a call
// that replaces the cursor.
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
// position and read back by position.
constexpr TableSpec k_tables[] = {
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

// The statements say IF NOT EXISTS, so running this on an existing project is harmless. A table
// that is already there keeps its columns, even if they differ from the text here.
void ProjVault::create_table(const TableSpec& table)
{
    logger.info("Creating table {} (if not exists)", table.name);
    cur().execute(table.sql);
}

// Runs through the table list in order. A table added to the list is created here without further
// change, but gets no ct_ method of its own.
void ProjVault::create_tables()
{
    logger.info("Start create sqlite tables...");
    for (const TableSpec& t : k_tables)
    {
        create_table(t);
    }
    logger.info("Done create sqlite tables...");
}

// This method and its siblings below pick their entry by its position in k_tables. An entry
// inserted in the middle would shift the later positions and make those methods create the wrong
// tables; one added at the end leaves them intact.
void ProjVault::ct_project_config()
{
    create_table(k_tables[0]);
}

void ProjVault::ct_atom_style()
{
    create_table(k_tables[1]);
}

void ProjVault::ct_line_style()
{
    create_table(k_tables[2]);
}

void ProjVault::ct_text_style()
{
    create_table(k_tables[3]);
}

void ProjVault::ct_surf_style()
{
    create_table(k_tables[4]);
}

// The object name is the primary key here, as in the other record tables. That uniqueness is what
// makes a second insert fail and upsert turn to its update.
void ProjVault::ct_survey_geometry()
{
    create_table(k_tables[5]);
}

void ProjVault::ct_gsurf_index()
{
    create_table(k_tables[6]);
}

void ProjVault::ct_cube_vidx()
{
    create_table(k_tables[7]);
}

void ProjVault::ct_cube_vxyz()
{
    create_table(k_tables[8]);
}

void ProjVault::ct_cube_secno()
{
    create_table(k_tables[9]);
}

// One row per object, holding the kind name that load_geom returns and remove_dob is given.
void ProjVault::ct_geometry_type()
{
    create_table(k_tables[10]);
}

void ProjVault::ct_current_property()
{
    create_table(k_tables[11]);
}

// The array tables from here on are keyed by object name and chunk number together, so an array
// may take several rows but no chunk number can occur twice for one object.
void ProjVault::ct_point_vertexes()
{
    create_table(k_tables[12]);
}

void ProjVault::ct_text_labels()
{
    create_table(k_tables[13]);
}

void ProjVault::ct_gsurf_gridz()
{
    create_table(k_tables[14]);
}

void ProjVault::ct_line_connection()
{
    create_table(k_tables[15]);
}

void ProjVault::ct_tsurf_connection()
{
    create_table(k_tables[16]);
}

// The property name is part of the key, so several properties of one object keep their chunks
// apart, each numbered from 1.
void ProjVault::ct_property_arrays()
{
    create_table(k_tables[17]);
}

void ProjVault::ct_properties()
{
    create_table(k_tables[18]);
}

// The tick value belongs to the key: within one property's gradient, a given value can have a
// single colour.
void ProjVault::ct_color_gradient_ticks()
{
    create_table(k_tables[19]);
}

// This table has no key, so the database itself does not stop the same names from being stored
// twice.
void ProjVault::ct_viewer_displayed_objects()
{
    create_table(k_tables[20]);
}

// Has no key and no object name: the row describes the view as a whole, and nothing in the table
// limits it to a single row.
void ProjVault::ct_viewer_status()
{
    create_table(k_tables[21]);
}

// ---------------------------------------------------------------------------------------------
// Chunk rows

std::vector<Params> ProjVault::split_chunks(const std::string& name, const NdArray& array,
                                            const std::optional<std::string>& name2)
{
    // Cuts the array into pieces under the current SQLite length limit, read anew at each save,
    // and builds one parameter row per piece. With a second name the rows have four values,
    // otherwise three, to match the placeholders of the insert.
    const std::vector<NdArray> pieces = chunker::chunker(array, envars::SQLITE_LIMIT_LENGTH.load());
    std::vector<Params> rows;
    rows.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        Params row{name};
        if (name2)
        {
            row.emplace_back(*name2);
        }
        // Chunk numbers start at 1, not 0, and rise without gaps; join_chunks refuses anything
        // else. Three pieces get 1, 2 and 3.
        row.emplace_back(static_cast<std::int64_t>(i + 1));
        row.emplace_back(pieces[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace
{

// Chunk numbers are compared by value, as they were always checked: 2.0 is chunk 2.
bool is_chunk_number(const Value& value, std::int64_t expected)
{
    if (const auto* n = std::get_if<std::int64_t>(&value))
    {
        return *n == expected;
    }
    // The comparison is exact, so 2.5 matches no chunk. Values that are neither integer nor real
    // are never a chunk number.
    if (const auto* d = std::get_if<double>(&value))
    {
        return *d == static_cast<double>(expected);
    }
    return false;
}

} // namespace

// Rebuilds an array from the rows of a select that is already running on the cursor. The visitor
// joins each blob while its row is being read; the loop then checks the finished row. `what` names
// the array in error texts.
NdArray ProjVault::join_chunks(dbapi::Cursor& dbCursor, std::int64_t capacity_bytes,
                               const std::string& what)
{
    // Each piece is decoded from SQLite's own bytes straight into its place in the joined
    // array, so a load holds the array and one stored piece, never every piece at once.
    RowAppender joiner(capacity_bytes);
    // The number the next row must have. The visitor and the loop both compare against it, and the
    // loop alone moves it on, once a row has passed.
    std::int64_t expected = 1;
    // Set by the visitor when the current row delivered an array, and read by the loop to find
    // rows that did not.
    bool decoded = false;
    const dbapi::BlobVisitor decode =
        [&](const Row& earlier, std::size_t column, dbapi::BlobView bytes)
    {
        // Column 1 is the array and column 0 the chunk number. A blob in another column is not
        // joined; in column 0 it then fails the number check in the loop.
        if (column != 1)
        {
            return;
        }
        // The order is checked before the piece is joined.
        if (earlier.empty() || !is_chunk_number(earlier[0], expected))
        {
            throw AssertionError("Chunk order is wrong");
        }
        // The header gives type, text width and shape. The values begin data_offset bytes into the
        // blob, and the view is used here, inside the visit, without being kept.
        const sqlite_array::ArrayHeader h = sqlite_array::read_array_header(bytes);
        joiner.append(h.dtype, h.text_width, h.shape, bytes.data() + h.data_offset);
        decoded = true;
    };
    try
    {
        while (std::optional<Row> row = dbCursor.fetchone_blob_views(decode))
        {
            if (row->size() != 2)
            {
                throw ValueError("a chunk row has " + std::to_string(row->size()) +
                                 " columns, expected 2");
            }
            // Repeats the visitor's check for rows where it joined nothing, such as one with a
            // NULL array. A wrong number is thus reported as an order error before the missing
            // array is.
            if (!is_chunk_number((*row)[0], expected))
            {
                throw AssertionError("Chunk order is wrong");
            }
            if (!decoded)
            {
                throw ValueError("chunk " + std::to_string(expected) + " holds no array");
            }
            // Without this reset, a row with no array would pass whenever the row before it had
            // one.
            decoded = false;
            ++expected;
        }
    }
    catch (const AssertionError&)
    {
        // Leaves with its own text, unlike the ValueErrors below, which get the name of the array
        // put in front.
        throw;
    }
    catch (const ValueError& e)
    {
        throw ValueError("cannot load " + what + ": " + e.what());
    }
    // No rows at all is an error and not an empty array, so a caller can tell an object that was
    // never stored from a stored one.
    if (joiner.parts() == 0)
    {
        throw ValueError("cannot load " + what + ": no chunk rows are stored");
    }
    return joiner.finish();
}

// Runs two statements on the same cursor: first the total of the stored bytes, then the pieces
// themselves. The size row is fetched before the second execute, which replaces the first result.
NdArray ProjVault::read_array(const BlockSpec& spec, const Params& keys, const std::string& what)
{
    dbapi::Cursor& c = cur();
    std::int64_t capacity = 0;
    c.execute(spec.size_sql, keys);
    if (std::optional<Row> row = c.fetchone())
    {
        // SUM over no rows is NULL, not 0. The capacity then stays 0 and the missing rows are
        // reported by join_chunks.
        if (const auto* n = std::get_if<std::int64_t>(&row->at(0)))
        {
            capacity = *n;
        }
    }
    c.execute(spec.select_sql, keys);
    return join_chunks(c, capacity, what);
}

// Passes the block's texts, the object name as the one key, and a description such as
// "point_vertexes of 'TOP'" for errors. The other loaders below follow the same pattern with their
// own block.
NdArray ProjVault::load_vtx(const std::string& object_name)
{
    logger.info(k_vtx.loading_text);
    return read_array(k_vtx, {object_name}, "point_vertexes of " + quote_name(object_name));
}

// An object without stored labels raises the ValueError about missing chunk rows; there is no
// empty result to test for.
NdArray ProjVault::load_lbl(const std::string& object_name)
{
    logger.info(k_lbl.loading_text);
    return read_array(k_lbl, {object_name}, "text_labels of " + quote_name(object_name));
}

// Returns just the connection array. The vertexes it belongs to are loaded separately, and their
// lengths are not compared here.
NdArray ProjVault::load_lcon(const std::string& object_name)
{
    logger.info(k_lcon.loading_text);
    return read_array(k_lcon, {object_name}, "line_connection of " + quote_name(object_name));
}

// Returns the triangle array as stored; whether its indices fit the object's vertexes is not
// checked here.
NdArray ProjVault::load_tcon(const std::string& object_name)
{
    logger.info(k_tcon.loading_text);
    return read_array(k_tcon, {object_name}, "tsurf_connection of " + quote_name(object_name));
}

// The surface's index record is loaded by load_sidx. Nothing here compares the grid's shape with
// the counts in that record.
NdArray ProjVault::load_gridz(const std::string& object_name)
{
    logger.info(k_gridz.loading_text);
    return read_array(k_gridz, {object_name}, "gsurf_gridz of " + quote_name(object_name));
}

// ---------------------------------------------------------------------------------------------
// Saving array blocks

void ProjVault::write_array(const BlockSpec& spec, const std::string& object_name,
                            const std::optional<std::string>& prop_name, const NdArray& array)
{
    // Replaces the stored array as a whole. Nothing is committed in this function, so the delete
    // and the inserts become permanent when the surrounding transaction does.
    logger.info(spec.saving_text);
    Params keys{object_name};
    if (prop_name)
    {
        keys.emplace_back(*prop_name);
    }
    // The old rows go before the new ones are written. If 5 chunks were stored and the new array
    // needs 3, chunks 4 and 5 would otherwise remain and be joined to it, and chunks 1 to 3 would
    // clash with the primary key.
    cur().execute(spec.delete_sql, keys);
    const std::vector<Params> rows = split_chunks(object_name, array, prop_name);
    // The pieces are views of the array; each is encoded into one buffer that serves every
    // row, so a save holds the array and one encoded piece.
    std::size_t next = 0;
    // The callback is asked for one row at a time and ends the run by returning false.
    cur().executemany_streamed(spec.insert_sql,
                               [&](Params& row)
                               {
                                   if (next == rows.size())
                                   {
                                       return false;
                                   }
                                   const Params& chunk = rows[next++];
                                   // On the first call the row is empty: it gets the names, the
                                   // chunk number and an empty blob in the last place. Later calls
                                   // find it filled and reuse that blob's buffer.
                                   if (row.empty())
                                   {
                                       row.assign(chunk.begin(), chunk.end() - 1);
                                       row.emplace_back(dbapi::Blob{});
                                   }
                                   // Refreshes the names and the number but stops short of the
                                   // last value, which is the array. For the second chunk of a
                                   // vertex block just the number changes, from 1 to 2.
                                   std::copy(chunk.begin(), chunk.end() - 1, row.begin());
                                   // The last value of a chunk row is the array by construction in
                                   // split_chunks, and the last value of `row` is the blob made
                                   // above. A change to either layout would make these std::get
                                   // calls throw.
                                   sqlite_array::adapt_array_into(
                                       std::get<NdArray>(chunk.back()),
                                       std::get<dbapi::Blob>(row.back()));
                                   return true;
                               });
}

// Saves a block when it has changed since its last save. The unchanged case relies on the rows
// from that save still being in this store.
void ProjVault::save_block_to_project(const BlockSpec& spec, const std::string& object_name,
                                      Block* block)
{
    // A null pointer stands for a block the object does not have. The KeyError carries the block's
    // key, for example "connect".
    if (block == nullptr)
    {
        throw KeyError(spec.key);
    }
    if (!block->changed())
    {
        logger.info(spec.skip_text);
        return;
    }
    write_array(spec, object_name, std::nullopt, block->array);
    // The last-saved stamp moves only after every chunk row is in: a failure half-way leaves
    // the block counted as changed, so that the next project save writes it again.
    block->LST = now();
}

// Writes whether or not the block has changed, and leaves the last-saved stamp alone. A changed
// block therefore still counts as changed for the next project save.
void ProjVault::save_block_to_object(const BlockSpec& spec, const std::string& object_name,
                                     Block* block)
{
    if (block == nullptr)
    {
        throw KeyError(spec.key);
    }
    write_array(spec, object_name, std::nullopt, block->array);
}

namespace
{

// Bridges optional blocks to the save functions, which take a pointer and treat null as missing.
// The pointer is valid as long as the optional keeps its value.
Block* optional_block(std::optional<Block>& block)
{
    return block ? &*block : nullptr;
}

} // namespace

// The two flags are independent. With both set, the array is first saved if changed and then
// written again without that test through the same cursor; with neither, nothing happens. The
// other save pairs below work alike.
void ProjVault::save_vtx(const std::string& object_name, Vertexes& vertexes, bool to_project,
                         bool to_object)
{
    if (to_project)
    {
        save_vtx_to_project(object_name, vertexes);
    }
    if (to_object)
    {
        save_vtx_to_object(object_name, vertexes);
    }
}

// The coordinates are a plain member, so the pointer is never null and the KeyError cannot arise
// for this block.
void ProjVault::save_vtx_to_project(const std::string& object_name, Vertexes& vertexes)
{
    save_block_to_project(k_vtx, object_name, &vertexes.xyz);
}

void ProjVault::save_vtx_to_object(const std::string& object_name, Vertexes& vertexes)
{
    save_block_to_object(k_vtx, object_name, &vertexes.xyz);
}

void ProjVault::save_lbl(const std::string& object_name, Vertexes& vertexes, bool to_project,
                         bool to_object)
{
    if (to_project)
    {
        save_lbl_to_project(object_name, vertexes);
    }
    if (to_object)
    {
        save_lbl_to_object(object_name, vertexes);
    }
}

// Labels are optional in Vertexes. Calling this for vertexes without them raises KeyError("label")
// instead of skipping the save.
void ProjVault::save_lbl_to_project(const std::string& object_name, Vertexes& vertexes)
{
    save_block_to_project(k_lbl, object_name, optional_block(vertexes.label));
}

// Takes the vertexes by non-const reference because the shared helpers want a mutable block,
// although this path does not change it.
void ProjVault::save_lbl_to_object(const std::string& object_name, Vertexes& vertexes)
{
    save_block_to_object(k_lbl, object_name, optional_block(vertexes.label));
}

void ProjVault::save_lcon(const std::string& object_name, Vertexes& vertexes, bool to_project,
                          bool to_object)
{
    if (to_project)
    {
        save_lcon_to_project(object_name, vertexes);
    }
    if (to_object)
    {
        save_lcon_to_object(object_name, vertexes);
    }
}

// As with labels, vertexes without connection flags raise a KeyError, here with "connect", so the
// caller must know that the object is a line.
void ProjVault::save_lcon_to_project(const std::string& object_name, Vertexes& vertexes)
{
    save_block_to_project(k_lcon, object_name, optional_block(vertexes.connect));
}

void ProjVault::save_lcon_to_object(const std::string& object_name, Vertexes& vertexes)
{
    save_block_to_object(k_lcon, object_name, optional_block(vertexes.connect));
}

void ProjVault::save_tcon(const std::string& object_name, Triangles& triangles, bool to_project,
                          bool to_object)
{
    if (to_project)
    {
        save_tcon_to_project(object_name, triangles);
    }
    if (to_object)
    {
        save_tcon_to_object(object_name, triangles);
    }
}

// The triangle block carries its own change state, so moving a surface's vertexes without touching
// its triangles rewrites the vertex rows alone.
void ProjVault::save_tcon_to_project(const std::string& object_name, Triangles& triangles)
{
    save_block_to_project(k_tcon, object_name, &triangles.ijk);
}

void ProjVault::save_tcon_to_object(const std::string& object_name, Triangles& triangles)
{
    save_block_to_object(k_tcon, object_name, &triangles.ijk);
}

void ProjVault::save_gridz(const std::string& object_name, Gridz& gridz, bool to_project,
                           bool to_object)
{
    if (to_project)
    {
        save_gridz_to_project(object_name, gridz);
    }
    if (to_object)
    {
        save_gridz_to_object(object_name, gridz);
    }
}

// May move the grid block's last-saved stamp, which is why the grid is not const. The index record
// of the surface is saved apart from it, by save_sidx.
void ProjVault::save_gridz_to_project(const std::string& object_name, Gridz& gridz)
{
    save_block_to_project(k_gridz, object_name, &gridz.array);
}

void ProjVault::save_gridz_to_object(const std::string& object_name, Gridz& gridz)
{
    save_block_to_object(k_gridz, object_name, &gridz.array);
}

// ---------------------------------------------------------------------------------------------
// Records

void ProjVault::upsert(const char* insert_sql, const char* update_sql, const Params& keys,
                       const Params& values)
{
    // An insert binds the keys first, an update binds them last for its WHERE. With key "TOP" and
    // value "Line" the insert gets ("TOP", "Line") and the update ("Line", "TOP").
    Params row = keys;
    row.insert(row.end(), values.begin(), values.end());
    // The insert is tried first and the primary key decides: an object that already has a row
    // raises IntegrityError and is updated. Other errors pass through to the caller.
    try
    {
        cur().execute(insert_sql, row);
    }
    catch (const IntegrityError&)
    {
        // The object has its row already: the same values go to it, the key last.
        Params update = values;
        update.insert(update.end(), keys.begin(), keys.end());
        cur().execute(update_sql, update);
    }
}

// Fetches the one row of an object's record. A missing row is a TypeError and a wrong width a
// ValueError, so callers can tell an absent record from a table of another layout.
Row ProjVault::read_record(const char* select_sql, const Params& keys, std::size_t columns,
                           const std::string& what)
{
    dbapi::Cursor& c = cur();
    c.execute(select_sql, keys);
    std::optional<Row> row = c.fetchone();
    if (!row)
    {
        throw TypeError("cannot load " + what + ": no row is stored");
    }
    // Most record statements select * and are read by position, so the width is checked before the
    // values are indexed.
    if (row->size() != columns)
    {
        throw ValueError("cannot load " + what + ": the row has " + std::to_string(row->size()) +
                         " columns, expected " + std::to_string(columns));
    }
    // Moves the row out of the optional, which would otherwise be copied on return.
    return std::move(*row);
}

// Stores the kind under the object's name. Saving again with another kind overwrites the old one
// through the update.
void ProjVault::save_geom(const std::string& object_name, const std::string& geometry_type)
{
    logger.info("Saving geometry type");
    upsert("INSERT INTO geometry_type VALUES                 (?,?)",
           "UPDATE geometry_type                 SET geometry_type = ? WHERE object_name = ?",
           {object_name}, {geometry_type});
}

std::string ProjVault::load_geom(const std::string& object_name)
{
    logger.info("Loading geometry type");
    const std::string what = "geometry_type of " + quote_name(object_name);
    // Names the single column it wants, so the expected width is 1 and the kind is at index 0,
    // unlike the select * records, where index 0 is the object name.
    const Row row = read_record("SELECT geometry_type FROM geometry_type             WHERE "
                                "object_name = ?",
                                {object_name}, 1, what);
    return dbapi::as_text(row[0], what);
}

// Lists the stored objects as (name, kind) pairs. An empty table gives an empty list, while one
// row of the wrong width or type makes the whole call throw.
std::vector<std::pair<std::string, std::string>> ProjVault::load_geom_all()
{
    logger.info("Loading geometry type");
    dbapi::Cursor& c = cur();
    c.execute("SELECT * FROM geometry_type");
    std::vector<std::pair<std::string, std::string>> out;
    for (const Row& row : c.fetchall())
    {
        if (row.size() != 2)
        {
            throw ValueError("cannot list geometry_type: a row has " + std::to_string(row.size()) +
                             " columns, expected 2");
        }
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
    // The member pointer's type decides how the column is read back: a 64-bit integer member goes
    // through column_int, a double member through column_real.
    const char* column;
    std::variant<std::int64_t Rec::*, double Rec::*> member;
};

// Ties a record type to its table. The fields must stand in the order of the table's value columns
// and of the SET list in the update, because one list serves for writing and reading. N does not
// count the object name, so the insert has N + 1 placeholders.
template <class Rec, std::size_t N>
struct RecordSpec
{
    const char* table;
    const char* saving_text;
    const char* loading_text;
    const char* insert_sql;
    const char* update_sql;
    const char* select_sql;
    std::array<Field<Rec>, N> fields;
};

// Collects the values in field order, without the object name, which upsert adds at the front or
// the back. Visiting the member pointer keeps integers as integers and doubles as reals.
template <class Rec, std::size_t N>
Params record_values(const RecordSpec<Rec, N>& spec, const Rec& rec)
{
    Params values;
    for (const Field<Rec>& f : spec.fields)
    {
        std::visit(
            [&](auto member)
            {
                values.emplace_back(rec.*member);
            },
            f.member);
    }
    return values;
}

// Gives the text used in errors, for example "cube_vidx of 'AMP'".
template <class Rec, std::size_t N>
std::string record_what(const RecordSpec<Rec, N>& spec, const std::string& object_name)
{
    return std::string(spec.table) + " of " + quote_name(object_name);
}

// Expects a row of N + 1 values; read_record has checked that before the row gets here.
template <class Rec, std::size_t N>
Rec record_from_row(const RecordSpec<Rec, N>& spec, const Row& row, const std::string& what)
{
    Rec rec{};
    for (std::size_t i = 0; i < N; ++i)
    {
        const Field<Rec>& f = spec.fields[i];
        // Index 0 of the row is the object name, so field i sits at i + 1: the first field is read
        // from 1, the last of eight from 8.
        const Value& v = row[i + 1];
        const std::string column = what + " " + f.column;
        if (const auto* m = std::get_if<std::int64_t Rec::*>(&f.member))
        {
            rec.** m = column_int(v, column);
        }
        else
        {
            rec.*std::get<double Rec::*>(f.member) = column_real(v, column);
        }
    }
    return rec;
}

// Eight values and the name make the nine placeholders. A new field would need a change in the
// table, the insert, the update and this list together.
const RecordSpec<DictSidx, 8> k_sidx{
    "gsurf_index",
    "Saving gsurface index",
    "Loading gsurface index",
    "INSERT INTO gsurf_index VALUES                 (?,?,?,?,?,?,?,?,?)",
    "UPDATE gsurf_index SET                 "
    "ilfrst = ?, illast = ?, ilncrt = ?, ilamnt = ?,                 "
    "xlfrst = ?, xllast = ?, xlncrt = ?, xlamnt = ?                 "
    "WHERE object_name = ?",
    "SELECT * FROM gsurf_index WHERE             object_name = ?",
    {{{"ilfrst", &DictSidx::IL_FRST},
      {"illast", &DictSidx::IL_LAST},
      {"ilncrt", &DictSidx::IL_NCRT},
      {"ilamnt", &DictSidx::IL_AMNT},
      {"xlfrst", &DictSidx::XL_FRST},
      {"xllast", &DictSidx::XL_LAST},
      {"xlncrt", &DictSidx::XL_NCRT},
      {"xlamnt", &DictSidx::XL_AMNT}}},
};

// Twelve values, thirteen placeholders. The table declares these columns REAL, the counts
// included.
const RecordSpec<DictVidx, 12> k_vidx{
    "cube_vidx",
    "Saving volume index",
    "Loading volume index",
    "INSERT INTO cube_vidx VALUES                 (?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "UPDATE cube_vidx SET                 "
    "ilfrst = ?, illast = ?, ilncrt = ?, ilamnt = ?,                 "
    "xlfrst = ?, xllast = ?, xlncrt = ?, xlamnt = ?,                 "
    "dpfrst = ?, dplast = ?, dpncrt = ?, dpamnt = ?                 "
    "WHERE object_name = ?",
    "SELECT * FROM cube_vidx WHERE             object_name = ?",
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
const RecordSpec<DictVxyz, 12> k_vxyz{
    "cube_vxyz",
    "Saving volume xyz",
    "Loading volume xyz",
    "INSERT INTO cube_vxyz VALUES                 (?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "UPDATE cube_vxyz SET                 "
    "orx = ?, ory = ?, orz = ?, dpx = ?, dpy = ?, dpz = ?,                 "
    "xlx = ?, xly = ?, xlz = ?, ilx = ?, ily = ?, ilz = ?                 "
    "WHERE object_name = ?",
    "SELECT * FROM cube_vxyz WHERE             object_name = ?",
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

// Three section positions and the name give four placeholders, in the order inline, crossline,
// depth.
const RecordSpec<SectionNumber, 3> k_secno{
    "cube_secno",
    "Saving volume section number",
    "Loading volume section number",
    "INSERT INTO cube_secno VALUES                 (?,?,?,?)",
    "UPDATE cube_secno SET                 "
    "ilno = ?, xlno = ?, dpno = ?                 "
    "WHERE object_name = ?",
    "SELECT * FROM cube_secno WHERE             object_name = ?",
    {{{"ilno", &SectionNumber::iline},
      {"xlno", &SectionNumber::xline},
      {"dpno", &SectionNumber::depth}}},
};

// Three points with four values each: inline number, crossline number, x and y. The list runs
// point by point, as the table's columns do.
const RecordSpec<DictSgmt, 12> k_sgmt{
    "survey_geometry",
    "Saving survey geometry",
    "Loading survey geometry",
    "INSERT INTO survey_geometry VALUES                 (?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "UPDATE survey_geometry SET                 "
    "ilnoP1 = ?, xlnoP1 = ?, crsxP1 = ?, crsyP1 = ?,                 "
    "ilnoP2 = ?, xlnoP2 = ?, crsxP2 = ?, crsyP2 = ?,                 "
    "ilnoP3 = ?, xlnoP3 = ?, crsxP3 = ?, crsyP3 = ?                 "
    "WHERE object_name = ?",
    "SELECT * FROM survey_geometry WHERE             object_name = ?",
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

// The first save of an object inserts its row and later ones update it, so the caller need not
// know which applies. The other record savers below work the same way.
void ProjVault::save_sidx(const std::string& object_name, const DictSidx& dict_sidx)
{
    logger.info(k_sidx.saving_text);
    upsert(k_sidx.insert_sql, k_sidx.update_sql, {object_name}, record_values(k_sidx, dict_sidx));
}

DictSidx ProjVault::load_sidx(const std::string& object_name)
{
    logger.info(k_sidx.loading_text);
    const std::string what = record_what(k_sidx, object_name);
    // The expected width is the number of fields plus the name, here 9. The check happens in
    // read_record, before record_from_row indexes the row.
    return record_from_row(
        k_sidx, read_record(k_sidx.select_sql, {object_name}, k_sidx.fields.size() + 1, what),
        what);
}

void ProjVault::save_vidx(const std::string& object_name, const DictVidx& dict_vidx)
{
    logger.info(k_vidx.saving_text);
    upsert(k_vidx.insert_sql, k_vidx.update_sql, {object_name}, record_values(k_vidx, dict_vidx));
}

// A NULL in one of the real columns comes back as NaN, through column_real, and does not raise an
// error.
DictVidx ProjVault::load_vidx(const std::string& object_name)
{
    logger.info(k_vidx.loading_text);
    const std::string what = record_what(k_vidx, object_name);
    return record_from_row(
        k_vidx, read_record(k_vidx.select_sql, {object_name}, k_vidx.fields.size() + 1, what),
        what);
}

void ProjVault::save_vxyz(const std::string& object_name, const DictVxyz& dict_vxyz)
{
    logger.info(k_vxyz.saving_text);
    upsert(k_vxyz.insert_sql, k_vxyz.update_sql, {object_name}, record_values(k_vxyz, dict_vxyz));
}

// The columns are matched by position, so the order in k_vxyz decides which stored value becomes
// which corner coordinate.
DictVxyz ProjVault::load_vxyz(const std::string& object_name)
{
    logger.info(k_vxyz.loading_text);
    const std::string what = record_what(k_vxyz, object_name);
    return record_from_row(
        k_vxyz, read_record(k_vxyz.select_sql, {object_name}, k_vxyz.fields.size() + 1, what),
        what);
}

void ProjVault::save_secno(const std::string& object_name, const SectionNumber& dictSecno)
{
    logger.info(k_secno.saving_text);
    upsert(k_secno.insert_sql, k_secno.update_sql, {object_name},
           record_values(k_secno, dictSecno));
}

// A cube whose section numbers were never saved raises the TypeError of read_record; no default
// position is made up here.
SectionNumber ProjVault::load_secno(const std::string& object_name)
{
    logger.info(k_secno.loading_text);
    const std::string what = record_what(k_secno, object_name);
    return record_from_row(
        k_secno, read_record(k_secno.select_sql, {object_name}, k_secno.fields.size() + 1, what),
        what);
}

void ProjVault::save_sgmt(const std::string& object_name, const DictSgmt& dict_sgmt)
{
    logger.info(k_sgmt.saving_text);
    upsert(k_sgmt.insert_sql, k_sgmt.update_sql, {object_name}, record_values(k_sgmt, dict_sgmt));
}

// Error texts name the column as well as the object, for example "survey_geometry of 'S1' ilnoP1".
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
    // The removers below go through here. A DELETE that matches no row is not an error, so they
    // may be run for objects without rows in the table. Nothing is committed here.
    cur().execute(sql, params);
}

void ProjVault::remove_geom(const std::string& object_name)
{
    run_removal("DELETE FROM geometry_type WHERE             object_name = ?", {object_name});
}

// Uses the same statement with which write_array clears the old chunks, so one text covers both
// replacing and removing.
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

// Clears the index record alone; the grid values of the surface are in another table and go with
// remove_gridz.
void ProjVault::remove_sidx(const std::string& object_name)
{
    run_removal("DELETE FROM gsurf_index WHERE             object_name = ?", {object_name});
}

void ProjVault::remove_sgmt(const std::string& object_name)
{
    run_removal("DELETE FROM survey_geometry WHERE             object_name = ?", {object_name});
}

// The index record and the corner coordinates of a cube are two tables, so removing a cube takes
// this call and remove_vxyz.
void ProjVault::remove_vidx(const std::string& object_name)
{
    run_removal("DELETE FROM cube_vidx WHERE             object_name = ?", {object_name});
}

void ProjVault::remove_vxyz(const std::string& object_name)
{
    run_removal("DELETE FROM cube_vxyz WHERE             object_name = ?", {object_name});
}

void ProjVault::remove_atom(const std::string& object_name)
{
    run_removal("DELETE FROM atom_style WHERE             object_name = ?", {object_name});
}

void ProjVault::remove_lsty(const std::string& object_name)
{
    run_removal("DELETE FROM line_style WHERE             object_name = ?", {object_name});
}

void ProjVault::remove_tsty(const std::string& object_name)
{
    run_removal("DELETE FROM text_style WHERE             object_name = ?", {object_name});
}

void ProjVault::remove_ssty(const std::string& object_name)
{
    run_removal("DELETE FROM surf_style WHERE             object_name = ?", {object_name});
}

// Forgets which property was current, without touching the properties themselves.
void ProjVault::remove_cprop(const std::string& object_name)
{
    run_removal("DELETE FROM current_property WHERE             object_name = ?", {object_name});
}

// Without a property name it clears the properties of the object altogether; with one, just that
// property. The object's current_property row is left in both cases.
void ProjVault::remove_props(const std::string& object_name,
                             const std::optional<std::string>& prop_name)
{
    if (!prop_name)
    {
        run_removal("DELETE from property_arrays                 WHERE object_name = ?",
                    {object_name});
        run_removal("DELETE from properties                 WHERE object_name = ?", {object_name});
        run_removal("DELETE from color_gradient_ticks                 WHERE object_name = ?",
                    {object_name});
        return;
    }
    remove_dob_prop(object_name, *prop_name);
}

// One property is spread over three tables: its array chunks, its clip and gradient mode, and its
// gradient ticks. The three are cleared together so that a later property of the same name does
// not meet leftover rows.
void ProjVault::remove_dob_prop(const std::string& object_name, const std::string& prop_name)
{
    const Params keys{object_name, prop_name};
    run_removal(k_prop.delete_sql, keys);
    run_removal("DELETE from properties                 WHERE object_name = ? AND prop_name = ?",
                keys);
    run_removal("DELETE from color_gradient_ticks                 WHERE object_name = ? AND "
                "prop_name = ?",
                keys);
}

namespace
{

using Remover = void (ProjVault::*)(const std::string&);

// Describes how an object of one kind is taken out of the store, so that remove_dob needs no
// branch per kind.
struct KindRemoval
{
    const char* kind;
    // Properties and the current property go first, for the kinds that carry them.
    bool properties;
    // Pointers to member functions that take just the object name, called in list order on the
    // store doing the removal.
    std::vector<Remover> removers;
};

// The tables each kind names, in the order they are cleared. A cube's section numbers and the
// property rows of a label or a survey are not among them and stay in the file.
const std::vector<KindRemoval>& kind_removals()
{
    // Built once, at the first call, and shared afterwards. A new kind needs an entry here, or
    // remove_dob ends in its ValueError for it.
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

// Takes the kind from the caller and does not look it up. A caller that reads it with load_geom
// must do so before this call, since the row holding it is the first to go.
void ProjVault::remove_dob(const std::string& object_name, const std::string& geometry_type)
{
    logger.info("Removing from DB: {}", object_name);
    // The kind row goes first, whatever the kind: an unknown kind leaves only that done.
    remove_geom(object_name);
    for (const KindRemoval& k : kind_removals())
    {
        // The names are compared by content and must match exactly, so "point" would not be found.
        if (geometry_type != k.kind)
        {
            continue;
        }
        if (k.properties)
        {
            // Called without a property name, which clears the object's properties as a whole. For
            // a Line this and the current property go first, then symbol style, vertexes, line
            // style and connection.
            remove_props(object_name);
            remove_cprop(object_name);
        }
        for (const Remover remover : k.removers)
        {
            (this->*remover)(object_name);
        }
        // A kind has one entry, so the search ends here; falling out of the loop means that no
        // entry matched.
        return;
    }
    throw ValueError("Unknown geometry type");
}

} // namespace tavik::utils::projvault
