// The project store: one SQLite file holding every object of a project (or one object of a
// single-object file) in 22 tables: geometry records, large arrays as numbered chunk rows with
// change tracking, display styles, properties, the project configuration and the viewer state.
//
// Rules of the whole API: every operation runs its statements on the store's one cursor, with
// names and values bound as parameters; a row-changing statement opens a transaction that stays
// open, and the store never commits, rolls back or closes (its owner does, through `connect`).
// Failures are exceptions (DatabaseError and IntegrityError from SQLite, ValueError, TypeError,
// KeyError, AssertionError with the texts given below); nothing is caught but the integrity
// error that turns a record insert into an update. One store serves one caller at a time.
#pragma once

#include "tavik/core/blocks.h"
#include "tavik/core/error.h"
#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"
#include "tavik/utils/dbapi.h"
#include "tavik/utils/plotting.h"

#include <tsl/ordered_map.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tavik::utils::projvault
{

namespace detail
{
struct BlockLayout;
struct TableDef;
} // namespace detail

/// One element of a numeric array, as a value in its own right (the array and the row-major
/// index of the element).
struct ArrayElement
{
    NdArray array;
    std::int64_t flat = 0;
};

/// A value handed where the store expects a single value: nothing, a plain boolean, integer,
/// real or text, one element of an array, or a whole array.
using AnyValue =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, ArrayElement, NdArray>;

/// A plain single value, as the store binds it.
using Native = std::variant<bool, std::int64_t, double, std::string>;

/// The plain value equal to `a`: an array element of an integer type becomes an int64, of a
/// real type a double (a float32 is widened exactly), of a text type its text; a plain value
/// comes back unchanged. Throws TypeError "Input type {} is not scalar" (with "NoneType" or
/// "NdArray") for nothing and for an array of any shape, and IndexError for an element index
/// outside its array.
Native native_scalar(const AnyValue& a);

/// A configuration value: a text, or a single value with a text form.
using ConfigValue = std::variant<std::string, bool, std::int64_t, double>;
/// The project configuration handed to a save: option name to value, in insertion order.
using ProjectConfig = tsl::ordered_map<std::string, ConfigValue>;
/// The project configuration read back: option name to its stored text.
using ProjectConfigText = tsl::ordered_map<std::string, std::string>;

/// Camera and background of the project's viewer.
struct ViewerOptions
{
    double distance = 0;
    double elevation = 0;
    double azimuth = 0;
    double fov = 0;
    std::array<double, 3> center{};
    /// (red, green, blue, alpha), unscaled.
    std::array<double, 4> bgcolor{};
    bool operator==(const ViewerOptions&) const = default;
};

/// What the viewer shows: object name → child name → grandchild name → shown flag.
using DisplayState =
    tsl::ordered_map<std::string,
                     tsl::ordered_map<std::string, tsl::ordered_map<std::string, bool>>>;

/// One stored property of an object as it is read back: its name, its array, its colour clip
/// (minimum, maximum) and its colour gradient. Stamps and array key are the caller's.
struct PropPack
{
    std::string name;
    NdArray array;
    std::array<double, 2> clip{};
    ColorGradient gradient;
};

/// The application id (SQLite header, `PRAGMA application_id`) that project files made by this
/// program carry: "TVKP".
inline constexpr std::int64_t k_application_id = 0x54564B50;

/// Why the file `path` is not a project file, or nothing when it is one: an SQLite database
/// that carries `k_application_id`, or no application id, no WAL mode and a `geometry_type`
/// table (projects and single-object files made before the id was written). Reads the file only
/// and as it lies on disk: a journal or `-wal` file beside it is neither used nor rolled back nor
/// made, so the file and its folder stay as they were. Throws OSError when the file cannot be
/// read.
std::optional<std::string> not_a_project(const std::string& path);

/// Why this program cannot write the project file `path`, or nothing when it can: the file
/// itself is not writable for it (read-only file, read-only file system), or its folder is not,
/// where SQLite keeps the journal of every save.
std::optional<std::string> not_writable(const std::string& path);

/// Refused for writing: another program (or another store of this one) holds the project, or
/// this program cannot write its file or folder. The project can still be opened read-only.
class ProjectBusy : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

/// One program's hold on a project file, kept as long as the project is open in it.
///
/// Taken for writing, it holds an exclusive `flock` on the file itself (released when the guard
/// goes, also when the program dies), so that a second program, or a second store of this one,
/// opening the project for writing is refused. It also remembers which file it took, that
/// file's device, inode, size and modification time, and what SQLite's `PRAGMA data_version`
/// said after the last load or save: before a save of the store it guards, `check_in_step`
/// refuses a file deleted, moved or replaced since, or changed by another program (also one
/// that copied another project over it), whose blocks the change stamps would no longer
/// describe. Taken read-only, it holds no lock and refuses every save. Not thread-safe; GUI
/// thread in the application.
class ProjectGuard
{
public:
    /// Takes `path` for writing. Throws ProjectBusy "cannot open project '<path>' for writing:
    /// it is open in another program (<program>, process <pid>); it can be opened read-only"
    /// when another holds it, OSError when the file cannot be opened.
    static std::shared_ptr<ProjectGuard> take(const std::string& path);
    /// A guard of a project opened read-only: no lock, every save refused, saying `why` ("the
    /// file is not writable ...", "another program held it when it was opened").
    static std::shared_ptr<ProjectGuard> read_only(const std::string& path, std::string why);
    ~ProjectGuard();
    ProjectGuard(const ProjectGuard&) = delete;
    ProjectGuard& operator=(const ProjectGuard&) = delete;

    const std::string& path() const noexcept
    {
        return path_;
    }
    bool writable() const noexcept
    {
        return fd_ >= 0;
    }
    /// The held file is now found at `path` (renamed there by this program).
    void moved_to(std::string path);
    /// Records the file as `connection` sees it now as the state the change stamps describe:
    /// after a load and after each committed save. Throws DatabaseError when the path no longer
    /// names the held file.
    void mark_in_step(dbapi::Connection& connection);
    /// Throws DatabaseError "cannot save project '<path>': <reason>" when the project is open
    /// read-only, when the path no longer names the held file (deleted, moved, replaced), when
    /// its size or modification time differ from those `mark_in_step` saw (written by another
    /// program, whatever SQLite's change counter says) or when another connection committed to
    /// it since.
    void check_in_step(dbapi::Connection& connection) const;

private:
    ProjectGuard(std::string path, int fd);
    /// Nothing when the path still names the held file, else what happened to it.
    std::optional<std::string> file_changed() const;

    /// What the file was at `mark_in_step`.
    struct Seen
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtime_ns = 0;
        bool operator==(const Seen&) const = default;
    };
    /// The file at `path` now; nothing when it cannot be looked at.
    static std::optional<Seen> seen_now(const std::string& path);

    std::string path_;
    int fd_ = -1;
    std::optional<std::int64_t> data_version_;
    std::optional<Seen> seen_;
    std::string read_only_why_;
};

/// The handle on one project or single-object database file.
///
/// The store holds one connection (`connect`, absent when it was given only a cursor) and one
/// cursor (`cursor`); the setters may replace them at any time. Operations on a store without a
/// cursor throw DatabaseError and change nothing.
class ProjVault
{
public:
    /// Opens or adopts, in this order: `file` through set_file, after which SQLITE_TMPDIR is
    /// set to the file's directory part (the empty text for a bare file name); `connect`
    /// through set_connect; `cursor` through set_cursor; finally SQLITE_TMPDIR is set to
    /// `tmpdir`. Each step runs only when its argument is given (an empty text is given), and a
    /// later step overwrites what an earlier one set. Throws DatabaseError when the file cannot
    /// be opened, before SQLITE_TMPDIR is touched.
    explicit ProjVault(std::optional<std::string> file = std::nullopt,
                       std::shared_ptr<dbapi::Connection> connect = nullptr,
                       std::shared_ptr<dbapi::Cursor> cursor = nullptr,
                       std::optional<std::string> tmpdir = std::nullopt);

    /// The connection the store opened or was given; the owner commits and closes it.
    std::shared_ptr<dbapi::Connection> connect;
    /// The one cursor on which every operation runs.
    std::shared_ptr<dbapi::Cursor> cursor;
    /// The application's hold on the project file, when it opened it as a project; none for
    /// stores made otherwise (single-object files, tests), which are saved without the checks.
    std::shared_ptr<ProjectGuard> guard;

    /// What the last read of a stored array or record was of ("point_vertexes of 'p'"), kept
    /// when that read failed: names the table for an error whose own text does not.
    const std::string& reading() const noexcept
    {
        return reading_;
    }

    /// The path last passed to set_file; absent before.
    const std::optional<std::string>& file() const noexcept
    {
        return file_;
    }

    /// Remembers `file`, opens it for reading and writing (created when missing; ARRAY columns
    /// read through the registered codec; usable from any thread; waits up to 5 s for another
    /// connection's lock) and makes a new cursor on it. On failure `connect` and `cursor` keep
    /// their previous values. Leaves SQLITE_TMPDIR alone.
    void set_file(const std::string& file);
    /// The same with the connection's options (`read_only` among them).
    void set_file(const std::string& file, const dbapi::Connection::Options& options);
    /// Writes `k_application_id` into the file's header (committed at once; outside a
    /// transaction only): marks a new file as a project.
    void stamp_application_id();
    /// Adopts `connect` as it is and makes a new cursor on it. Throws DatabaseError (with
    /// `connect` already replaced) when no cursor can be made, e.g. on a closed connection.
    void set_connect(std::shared_ptr<dbapi::Connection> connect);
    /// Adopts `cursor`; `connect` stays as it was.
    void set_cursor(std::shared_ptr<dbapi::Cursor> cursor);

    // ---- Schema. Each creator logs "Creating table <name> (if not exists)" and then runs its
    // CREATE TABLE IF NOT EXISTS; an existing table is left as it is. ----

    /// Creates the 22 tables of a project file in their fixed order, between the lines "Start
    /// create sqlite tables..." and "Done create sqlite tables...". A creator that fails stops
    /// it; the tables made before stay.
    void create_tables();
    void ct_project_config();
    void ct_atom_style();
    void ct_line_style();
    void ct_text_style();
    void ct_surf_style();
    void ct_survey_geometry();
    void ct_gsurf_index();
    void ct_cube_vidx();
    void ct_cube_vxyz();
    void ct_cube_secno();
    void ct_geometry_type();
    void ct_current_property();
    void ct_point_vertexes();
    void ct_text_labels();
    void ct_gsurf_gridz();
    void ct_line_connection();
    void ct_tsurf_connection();
    void ct_property_arrays();
    void ct_properties();
    void ct_color_gradient_ticks();
    void ct_viewer_displayed_objects();
    void ct_viewer_status();

    // ---- Array blocks. A save entry runs the project save when `to_project` is true, then
    // the single-object save when `to_object` is true. A project save writes the block only
    // when it changed (LMT not earlier than LST; otherwise it logs the skip text) and, after
    // every chunk row is in, sets LST to now. A single-object save always writes and leaves the
    // stamps alone. Writing deletes the object's rows of the block's table and inserts one row
    // per piece of at most SQLITE_LIMIT_LENGTH bytes, numbered from 1. A record without the
    // block (`label`, `connect`) throws KeyError naming it. ----

    /// Vertex coordinates `xyz` → point_vertexes ("Saving vertex array").
    void save_vtx(const std::string& object_name, Vertexes& vertexes, bool to_project = false,
                  bool to_object = false);
    void save_vtx_to_project(const std::string& object_name, Vertexes& vertexes);
    void save_vtx_to_object(const std::string& object_name, Vertexes& vertexes);
    /// Labels `label` → text_labels ("Saving label array").
    void save_lbl(const std::string& object_name, Vertexes& vertexes, bool to_project = false,
                  bool to_object = false);
    void save_lbl_to_project(const std::string& object_name, Vertexes& vertexes);
    void save_lbl_to_object(const std::string& object_name, Vertexes& vertexes);
    /// Connection flags `connect` → line_connection ("Saving line connection").
    void save_lcon(const std::string& object_name, Vertexes& vertexes, bool to_project = false,
                   bool to_object = false);
    void save_lcon_to_project(const std::string& object_name, Vertexes& vertexes);
    void save_lcon_to_object(const std::string& object_name, Vertexes& vertexes);
    /// Triangles `ijk` → tsurf_connection ("Saving tsurface connection").
    void save_tcon(const std::string& object_name, Triangles& triangles, bool to_project = false,
                   bool to_object = false);
    void save_tcon_to_project(const std::string& object_name, Triangles& triangles);
    void save_tcon_to_object(const std::string& object_name, Triangles& triangles);
    /// Depth grid `array` → gsurf_gridz ("Saving gsurface gridz").
    void save_gridz(const std::string& object_name, Gridz& gridz, bool to_project = false,
                    bool to_object = false);
    void save_gridz_to_project(const std::string& object_name, Gridz& gridz);
    void save_gridz_to_object(const std::string& object_name, Gridz& gridz);

    /// The stored array of a block, its chunk rows joined in fetch order. Throws
    /// AssertionError "Chunk order is wrong" unless the rows come numbered 1, 2, 3, ...;
    /// ValueError naming the table and object when there is no row, when a stored piece is
    /// corrupt, or when the pieces differ in element type or trailing shape.
    NdArray load_vtx(const std::string& object_name);
    NdArray load_lbl(const std::string& object_name);
    NdArray load_lcon(const std::string& object_name);
    NdArray load_tcon(const std::string& object_name);
    NdArray load_gridz(const std::string& object_name);

    // ---- Records: one row per object. A save inserts the row, or updates it when the object
    // has one; a load throws TypeError when the object has no row and ValueError when the row
    // does not have the table's columns. ----

    /// Stores the object's kind ("Point", "Line", ...; any text is kept as given).
    void save_geom(const std::string& object_name, const std::string& geometry_type);
    /// The object's kind.
    std::string load_geom(const std::string& object_name);
    /// Every (object name, kind) of the file, in the order the database returns them.
    std::vector<std::pair<std::string, std::string>> load_geom_all();

    /// A gridded surface's inline/crossline index (stored as integers).
    void save_sidx(const std::string& object_name, const DictSidx& dict_sidx);
    DictSidx load_sidx(const std::string& object_name);
    /// A cube's volume index (stored as reals).
    void save_vidx(const std::string& object_name, const DictVidx& dict_vidx);
    DictVidx load_vidx(const std::string& object_name);
    /// A cube's corners (stored as reals).
    void save_vxyz(const std::string& object_name, const DictVxyz& dict_vxyz);
    DictVxyz load_vxyz(const std::string& object_name);
    /// A cube's shown section numbers (stored as reals). No operation removes them.
    void save_secno(const std::string& object_name, const SectionNumber& dictSecno);
    SectionNumber load_secno(const std::string& object_name);
    /// A survey's three-corner geometry (line numbers as integers, coordinates as reals).
    void save_sgmt(const std::string& object_name, const DictSgmt& dict_sgmt);
    DictSgmt load_sgmt(const std::string& object_name);

    // ---- Removal. The single removers delete the object's rows of one table and log nothing;
    // deleting rows that do not exist is no error. ----

    void remove_geom(const std::string& object_name);
    void remove_vtx(const std::string& object_name);
    void remove_lbl(const std::string& object_name);
    void remove_lcon(const std::string& object_name);
    void remove_tcon(const std::string& object_name);
    void remove_gridz(const std::string& object_name);
    void remove_sidx(const std::string& object_name);
    void remove_sgmt(const std::string& object_name);
    void remove_vidx(const std::string& object_name);
    void remove_vxyz(const std::string& object_name);
    void remove_atom(const std::string& object_name);
    void remove_lsty(const std::string& object_name);
    void remove_tsty(const std::string& object_name);
    void remove_ssty(const std::string& object_name);
    void remove_cprop(const std::string& object_name);
    /// Deletes the rows of every property of the object, or of `prop_name` only, from
    /// property_arrays, properties and color_gradient_ticks, in this order.
    void remove_props(const std::string& object_name,
                      const std::optional<std::string>& prop_name = std::nullopt);
    /// Deletes the rows of one property (as remove_props with a name).
    void remove_dob_prop(const std::string& object_name, const std::string& prop_name);
    /// Deletes an object by its kind: logs "Removing from DB: {}", deletes its kind row, then
    /// the rows of the tables its kind names ("Point", "Line", "Tsurface", "Gsurface", "Cube",
    /// "Label", "Survey"). A cube's section numbers, and properties of a label or a survey,
    /// stay. Any other kind throws ValueError "Unknown geometry type" after the kind row is
    /// gone.
    void remove_dob(const std::string& object_name, const std::string& geometry_type);

    /// Deletes the object's section numbers (cube_secno).
    void remove_secno(const std::string& object_name);
    /// Deletes every row the file holds of the object: `remove_dob` of `geometry_type` (an
    /// unknown kind is no error here), then its properties, current property and section
    /// numbers, which `remove_dob` leaves for some kinds.
    void remove_everything_of(const std::string& object_name, const std::string& geometry_type);
    /// The names of the properties the file holds rows of for the object (in any of the three
    /// property tables), in no particular order.
    std::vector<std::string> stored_prop_names(const std::string& object_name);

    // ---- Properties. ----

    /// Writes every property of `prop` in ascending name order: logs "Saving property: {}",
    /// upserts its clip and gradient mode, replaces its gradient ticks, and writes its array
    /// (the entry's array under `prop_array_key`) by the block rule: project save when
    /// changed, then LST = now ("Skip saving property array" otherwise); single-object save
    /// always. Properties no longer in `prop` keep their rows.
    void save_props(const std::string& object_name, PropMap& prop,
                    const std::string& prop_array_key, bool to_project = false,
                    bool to_object = false);
    /// Upserts the properties row (clip minimum, maximum, gradient mode) of one property.
    /// Throws KeyError when `prop` has no `prop_name`.
    void save_prop_clip(const PropMap& prop, const std::string& prop_name,
                        const std::string& object_name);
    /// Replaces the gradient ticks of one property (colour components truncated to integers;
    /// ValueError for a NaN or infinite one). Two ticks of one value throw IntegrityError.
    void save_prop_color_gradient(const PropMap& prop, const std::string& prop_name,
                                  const std::string& object_name);
    /// Replaces the chunk rows of one property's array.
    void save_prop_array(const PropMap& prop, const std::string& prop_name,
                         const std::string& prop_array_key, const std::string& object_name);
    /// Every stored property of the object, in the order the database returns them, each
    /// logged as "Loading property: {}". Fails like load_vtx when a property's chunk rows are
    /// missing, out of order or corrupt.
    std::vector<PropPack> load_props(const std::string& object_name);

    /// Stores the object's current property (absent is stored as NULL).
    void save_cprop(const std::string& object_name,
                    const std::optional<std::string>& current_property);
    /// The stored current property; absent where NULL is stored.
    std::optional<std::string> load_cprop(const std::string& object_name);

    // ---- Styles. Integer columns take numbers truncated toward zero (ValueError for NaN, an
    // infinity or a value out of range); a colour's alpha is always the style's `opacity`. A
    // load starts from a copy of the default style and overwrites the stored keys. ----

    /// Symbol, size, edge width, colouring and face colour with opacity → atom_style. Throws
    /// ValueError when `face_color` has fewer than three components.
    void save_atom(const std::string& object_name, const plotting::AtomStyle& atom_style);
    /// ATOM_STYLE with the stored values; `face_color` has four components, the fourth equal
    /// to `opacity`.
    plotting::AtomStyle load_atom(const std::string& object_name);
    /// Width and colour with opacity → line_style. Throws ValueError when `color` has fewer
    /// than three components.
    void save_lsty(const std::string& object_name, const plotting::LineStyle& line_style);
    /// LINE_STYLE with the stored width, colour (four components) and opacity.
    plotting::LineStyle load_lsty(const std::string& object_name);
    /// Font size, angle and anchor (reals) and colour with opacity → text_style. Throws
    /// ValueError when `color` has fewer than three components.
    void save_tsty(const std::string& object_name, const plotting::TextStyle& text_style);
    /// TEXT_STYLE with the stored values.
    plotting::TextStyle load_tsty(const std::string& object_name);
    /// Flags (1 or 0) and face and edge colours (four reals each, unscaled) → surf_style.
    void save_ssty(const std::string& object_name, const plotting::SurfStyle& options);
    /// SURF_STYLE with the stored values; a flag is true when its stored value is nonzero.
    plotting::SurfStyle load_ssty(const std::string& object_name);

    // ---- Project configuration and viewer state. ----

    /// Stores every option of `projectConfig` as text (numbers locale-free, flags "True" or
    /// "False"); options not in the map keep their stored values.
    void save_project_config(const ProjectConfig& projectConfig);
    /// Every stored option with its text, in the order the database returns them.
    ProjectConfigText load_project_config();
    /// Replaces the one row of viewer_status.
    void save_viewer_status(const ViewerOptions& viewer_options);
    /// The stored viewer status. Throws TypeError when none is stored.
    ViewerOptions load_viewer_status();
    /// Replaces viewer_displayed_objects with one row per leaf of `dpState` (flags are not
    /// stored).
    void save_viewer_items(const DisplayState& dpState);
    /// The stored display state; every leaf is true.
    DisplayState load_viewer_items();

private:
    dbapi::Cursor& cur();
    void create_table(const detail::TableDef& table);
    void run_removal(const char* sql, const dbapi::Params& params);
    void upsert(const char* insert_sql, const char* update_sql, const dbapi::Params& keys,
                const dbapi::Params& values);
    dbapi::Row read_record(const char* select_sql, const dbapi::Params& keys, std::size_t columns,
                           const std::string& what);
    void save_block_to_project(const detail::BlockLayout& layout, const std::string& object_name,
                               Block* block);
    void save_block_to_object(const detail::BlockLayout& layout, const std::string& object_name,
                              Block* block);
    void write_array(const detail::BlockLayout& layout, const std::string& object_name,
                     const std::optional<std::string>& prop_name, const NdArray& array);
    NdArray read_array(const detail::BlockLayout& layout, const dbapi::Params& keys,
                       const std::string& what);

    /// Cuts `array` into chunk rows (name[, name2], chunk number from 1, piece) with pieces of
    /// at most SQLITE_LIMIT_LENGTH bytes; the pieces are views of `array`.
    static std::vector<dbapi::Params> split_chunks(const std::string& name, const NdArray& array,
                                                   const std::optional<std::string>& name2);
    /// Joins the (chunk number, piece) rows of the query that just ran on `dbCursor` into one
    /// array, decoding each piece into a buffer of `capacity_bytes` (an upper bound of the
    /// total). `what` names the block in errors.
    static NdArray join_chunks(dbapi::Cursor& dbCursor, std::int64_t capacity_bytes,
                               const std::string& what);

    std::optional<std::string> file_;
    std::string reading_;
};

} // namespace tavik::utils::projvault
