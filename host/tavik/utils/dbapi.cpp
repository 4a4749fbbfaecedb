/*
 * Runs SQL on a project file through SQLiteCpp: connections hand out cursors, row-changing
 * statements open a transaction by themselves, and values are converted on the way in and out. A
 * cursor keeps its connection alive, while the connection lists its cursors by plain pointer so
 * that a rollback or close can end their reads. Both work under the connection's one mutex;
 * converters and the array adapter sit in a process-wide registry with its own. Changes in an open
 * transaction last only once commit has run. SQLite errors from running statements pass through
 * raise, which turns them into the program's error types.
 */
#include "tavik/utils/dbapi.h"

#include "tavik/core/error.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <limits>
#include <map>
#include <mutex>

namespace tavik::utils::dbapi
{
namespace
{

// Shared by all connections of the process. Users copy a converter or the adapter under the mutex
// and call the copy after releasing it, so a slow conversion does not hold up other threads.
struct Registry
{
    std::mutex mutex;
    std::map<std::string, Converter> converters;
    ArrayAdapter adapter;
};

Registry& registry()
{
    // Built at the first call, so a registration made during static initialisation already finds
    // it.
    static Registry r;
    return r;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c)
                   {
                       return static_cast<char>(std::toupper(c));
                   });
    return out;
}

// The first word of a statement, past blanks and comments, in upper case.
std::string first_keyword(std::string_view sql)
{
    // For "-- note", a line break and "insert into t", the loop skips the comment and the result
    // is "INSERT". A comment that never ends moves i to the end of the text, and the keyword is
    // then empty.
    std::size_t i = 0;
    while (i < sql.size())
    {
        if (std::isspace(static_cast<unsigned char>(sql[i])))
        {
            ++i;
        }
        else if (sql.substr(i, 2) == "--")
        {
            const auto end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        }
        else if (sql.substr(i, 2) == "/*")
        {
            const auto end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        }
        else
        {
            break;
        }
    }
    std::size_t j = i;
    while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j])))
    {
        ++j;
    }
    return upper(sql.substr(i, j - i));
}

// Decides whether a statement opens a transaction and whether execute reports a row count. Only
// the first word counts; REPLACE is SQLite's short form of INSERT OR REPLACE.
bool changes_rows(std::string_view sql)
{
    const std::string kw = first_keyword(sql);
    return kw == "INSERT" || kw == "UPDATE" || kw == "DELETE" || kw == "REPLACE";
}

[[noreturn]] void raise(const SQLite::Exception& e, const std::filesystem::path& path)
{
    // The low byte of an extended code is the primary code: a unique violation, 2067, is 8 * 256 +
    // 19, and 19 is SQLITE_CONSTRAINT. Without the mask the comparisons below would miss the
    // extended variants.
    const int code = e.getErrorCode() & 0xFF;
    if (code == SQLITE_CONSTRAINT)
    {
        throw IntegrityError(e.what());
    }
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
    {
        // SQLite's own text names neither the file nor the cause a user can act on.
        throw DatabaseError(std::string(e.what()) + ": the project file '" + path.string() +
                            "' is held by another program; close it there and try again");
    }
    if (code == SQLITE_FULL)
    {
        throw DatabaseError("cannot write '" + path.string() + "': no space left on the device (" +
                            e.what() + ")");
    }
    // This extended code shares its primary code with the other read-only errors, so it is told
    // apart by the full code before the general read-only case below.
    if (e.getExtendedErrorCode() == SQLITE_READONLY_ROLLBACK)
    {
        // A save was cut off, and its file can be read only once the old state is put back:
        // what SQLite does at the first read of a program that may write the file.
        throw DatabaseError("the project file '" + path.string() +
                            "' was not closed cleanly (a save was cut off) and cannot be read "
                            "without being repaired; opening it for writing once repairs it");
    }
    // The overload of exists that takes an error code does not throw, so a failing look at the
    // path cannot replace the database error being reported. An in-memory database has no file to
    // lose and is left out of this case.
    std::error_code ec;
    if (code == SQLITE_READONLY && !path.empty() && path != ":memory:" &&
        (e.getExtendedErrorCode() == SQLITE_READONLY_DBMOVED || !std::filesystem::exists(path, ec)))
    {
        // SQLite refuses to write a file that is no longer where it was opened, in words that
        // suggest a permission problem.
        throw DatabaseError(std::string(e.what()) + ": the project file '" + path.string() +
                            "' or its folder was deleted or moved since it was opened; save the "
                            "project under another name");
    }
    throw DatabaseError(e.what());
}

// The URI that opens `path` as a file nothing changes ("immutable"): no locks, no journal, no
// -wal. Characters a URI gives a meaning are escaped.
std::string immutable_uri(const std::filesystem::path& path)
{
    std::string uri = "file:";
    // An empty authority, so that a path starting with "//" is not taken for a host name.
    const std::string absolute = std::filesystem::absolute(path).string();
    uri += "//";
    static constexpr char k_hex[] = "0123456789ABCDEF";
    for (const char ch : absolute)
    {
        if (ch == '%' || ch == '?' || ch == '#')
        {
            const auto byte = static_cast<unsigned char>(ch);
            uri += '%';
            uri += k_hex[byte >> 4];
            uri += k_hex[byte & 0x0F];
        }
        else
        {
            uri += ch;
        }
    }
    return uri + "?immutable=1";
}

std::optional<Converter> converter_for(const char* decl_type)
{
    if (decl_type == nullptr)
    {
        return std::nullopt;
    }
    // The lookup uses the declared type up to the first blank or parenthesis, in upper case:
    // "array(3)" finds what was registered as "ARRAY". Without either character, find_first_of
    // gives npos and substr keeps the whole text.
    std::string_view d(decl_type);
    const auto end = d.find_first_of(" (");
    const std::string key = upper(d.substr(0, end));
    std::lock_guard lock(registry().mutex);
    const auto it = registry().converters.find(key);
    if (it == registry().converters.end())
    {
        return std::nullopt;
    }
    return it->second;
}

} // namespace

void register_converter(std::string decl_type, Converter converter)
{
    std::lock_guard lock(registry().mutex);
    // Registering a type again replaces its earlier converter. Cursors that have already run a
    // statement keep the copies they took.
    registry().converters[upper(decl_type)] = std::move(converter);
}

void register_array_adapter(ArrayAdapter adapter)
{
    std::lock_guard lock(registry().mutex);
    registry().adapter = std::move(adapter);
}

// What a connection and its cursors share. The cursors lock this mutex too, so it guards their
// statements as well as the database handle.
struct Connection::Impl
{
    // Recursive because row sources and blob visitors are called with the lock held, and may use
    // the same connection from the same thread.
    std::recursive_mutex mutex;
    std::unique_ptr<SQLite::Database> db;
    Options options;
    // Not owned: a cursor enters itself through Connection::cursor and its destructor takes it out
    // again, so no pointer here outlives its cursor.
    std::vector<Cursor*> cursors;

    // Every use that needs an open database goes through here, so that work after close ends in a
    // DatabaseError, not in a null access.
    SQLite::Database& database()
    {
        if (!db)
        {
            throw DatabaseError("Cannot operate on a closed database.");
        }
        return *db;
    }
};

// The statement of one cursor and what has to live as long as it runs. A cursor runs one statement
// at a time; the next one replaces it.
struct Cursor::State
{
    std::unique_ptr<SQLite::Statement> stmt;
    // True while the statement stands on a row that has not been handed out yet.
    bool has_row = false;
    // Blobs made from arrays for the current statement. SQLite reads them in place, so they may be
    // cleared only after the statement has been reset.
    std::vector<Blob> bound;
    // One entry per result column, empty where the bytes are returned as they are.
    std::vector<std::optional<Converter>> converters;
};

std::shared_ptr<Connection> Connection::open(const std::filesystem::path& path, Options options)
{
    std::shared_ptr<Connection> c(new Connection());
    c->impl_ = std::make_unique<Impl>();
    c->impl_->options = options;
    c->path_ = path;
    // Numbers start at 1 and are not reused within the process, so they tell two connections apart
    // even when they open the same path.
    static std::atomic<std::uint64_t> next_serial{1};
    c->serial_ = next_serial.fetch_add(1);
    try
    {
        // Inspection takes precedence over read_only and goes through the immutable URI, which
        // needs SQLITE_OPEN_URI to be read as a URI and not as a file name.
        if (options.inspect_only)
        {
            c->impl_->db = std::make_unique<SQLite::Database>(
                immutable_uri(path),
                SQLite::OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX,
                options.busy_timeout_ms);
        }
        else
        {
            c->impl_->db = std::make_unique<SQLite::Database>(
                path.string(),
                (options.read_only ? SQLite::OPEN_READONLY
                                   : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) |
                    SQLITE_OPEN_FULLMUTEX,
                options.busy_timeout_ms);
        }
    }
    catch (const SQLite::Exception& e)
    {
        throw DatabaseError("cannot open database '" + path.string() + "': " + e.what());
    }
    return c;
}

// Defaulted here, where Impl is a complete type, as the unique_ptr holding it needs for its
// deletion.
Connection::~Connection() = default;

// Throws on a closed connection before a cursor is made. The cursor gets a shared pointer to the
// connection, so the connection lives at least as long as its last cursor.
std::shared_ptr<Cursor> Connection::cursor()
{
    std::lock_guard lock(impl_->mutex);
    impl_->database();
    std::shared_ptr<Cursor> cur(new Cursor(shared_from_this()));
    impl_->cursors.push_back(cur.get());
    return cur;
}

std::shared_ptr<Cursor> Connection::execute(std::string_view sql, const Params& params)
{
    auto cur = cursor();
    cur->execute(sql, params);
    return cur;
}

bool Connection::in_transaction() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->db && sqlite3_get_autocommit(impl_->db->getHandle()) == 0;
}

bool Connection::is_open() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->db != nullptr;
}

void Connection::end_transaction(const char* statement)
{
    std::lock_guard lock(impl_->mutex);
    auto& db = impl_->database();
    // Autocommit is on exactly when no transaction is open. Returning here makes a commit or
    // rollback without one do nothing, where SQLite itself would report an error.
    if (sqlite3_get_autocommit(db.getHandle()) != 0)
    {
        return;
    }
    // A rollback ends the reads still open on this connection; a commit lets them go on.
    if (std::string_view(statement) == "ROLLBACK")
    {
        for (Cursor* c : impl_->cursors)
        {
            c->finish();
        }
    }
    try
    {
        db.exec(statement);
    }
    catch (const SQLite::Exception& e)
    {
        raise(e, path_);
    }
}

void Connection::commit()
{
    end_transaction("COMMIT");
}

void Connection::rollback()
{
    end_transaction("ROLLBACK");
}

namespace
{

// SQLite cannot bind a name as a parameter, so it goes into the statement as text and is held to
// characters that need no quoting. The returned reference points to a buffer of the calling thread
// and holds until that thread's next call.
const std::string& savepoint_name(std::string_view name)
{
    static thread_local std::string checked;
    const bool ok = !name.empty() &&
                    std::all_of(name.begin(), name.end(),
                                [](char c)
                                {
                                    return c == '_' || std::isalpha(static_cast<unsigned char>(c));
                                });
    if (!ok)
    {
        throw ValueError("a savepoint name is letters and '_' only, not '" + std::string(name) +
                         "'");
    }
    checked.assign(name);
    return checked;
}

} // namespace

void Connection::run_control(const std::string& statement)
{
    try
    {
        impl_->database().exec(statement);
    }
    catch (const SQLite::Exception& e)
    {
        raise(e, path_);
    }
}

void Connection::savepoint(std::string_view name)
{
    std::lock_guard lock(impl_->mutex);
    const std::string statement = "SAVEPOINT " + savepoint_name(name);
    // A savepoint set outside a transaction would start one itself, and its release would then
    // commit. With BEGIN first, release only merges the changes into the transaction, and commit
    // still decides. The name was checked above, so a bad one does not leave a transaction open.
    if (sqlite3_get_autocommit(impl_->database().getHandle()) != 0)
    {
        run_control("BEGIN");
    }
    run_control(statement);
}

// Keeps the changes made since the savepoint as part of the enclosing transaction; they reach the
// file for good with commit.
void Connection::release_savepoint(std::string_view name)
{
    std::lock_guard lock(impl_->mutex);
    run_control("RELEASE " + savepoint_name(name));
}

void Connection::rollback_to_savepoint(std::string_view name)
{
    std::lock_guard lock(impl_->mutex);
    const std::string n = savepoint_name(name);
    // Some errors make SQLite roll back the whole transaction by itself. The savepoint is then
    // gone and its changes with it, and ROLLBACK TO would fail for want of that name.
    if (sqlite3_get_autocommit(impl_->database().getHandle()) != 0)
    {
        return;
    }
    for (Cursor* c : impl_->cursors)
    {
        c->finish();
    }
    run_control("ROLLBACK TO " + n);
    // ROLLBACK TO undoes the changes but leaves the savepoint in place; the release removes it, so
    // that the same name can be used again without piling up.
    run_control("RELEASE " + n);
}

// Closing twice does nothing the second time. A transaction still open is rolled back by SQLite,
// so commit has to come first. Cursors may outlive the close: fetching from them gives no row, and
// executing throws.
void Connection::close()
{
    std::lock_guard lock(impl_->mutex);
    if (!impl_->db)
    {
        return;
    }
    // Statements must be finalized before the database closes, or SQLite keeps it open.
    for (Cursor* c : impl_->cursors)
    {
        c->finish();
        c->state_->stmt.reset();
    }
    impl_->db.reset();
}

Cursor::Cursor(std::shared_ptr<Connection> connection)
    : connection_(std::move(connection))
    , state_(std::make_unique<State>())
{
}

// The statement is finalized under the lock, and the lock is released before connection_ is
// destroyed. That order matters when this cursor holds the last reference, since the mutex goes
// with the connection.
Cursor::~Cursor()
{
    std::lock_guard lock(connection_->impl_->mutex);
    auto& v = connection_->impl_->cursors;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    state_->stmt.reset();
}

// Ends the current read but keeps the prepared statement. Callers hold the connection's mutex. The
// reset comes before the bound blobs are cleared, because until then the statement may still point
// into them.
void Cursor::finish()
{
    if (state_->stmt)
    {
        try
        {
            state_->stmt->reset();
        }
        catch (const SQLite::Exception&)
        {
            // The statement's error was reported when it ran; a reset only repeats it.
        }
    }
    state_->has_row = false;
    state_->bound.clear();
}

namespace
{

void bind_all(SQLite::Statement& stmt, const Params& params, std::vector<Blob>& keep)
{
    const int wanted = stmt.getBindParameterCount();
    if (wanted != static_cast<int>(params.size()))
    {
        throw DatabaseError("Incorrect number of bindings supplied. The current statement uses " +
                            std::to_string(wanted) + ", and there are " +
                            std::to_string(params.size()) + " supplied.");
    }
    keep.clear();
    // At most one blob is added per parameter, so this capacity suffices and the vector does not
    // reallocate while pointers to its elements are in use.
    keep.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i)
    {
        // SQLite counts parameters from 1, the vector from 0.
        const int index = static_cast<int>(i) + 1;
        const Value& v = params[i];
        if (std::holds_alternative<std::monostate>(v))
        {
            stmt.bind(index);
        }
        else if (const auto* n = std::get_if<std::int64_t>(&v))
        {
            stmt.bind(index, *n);
        }
        else if (const auto* d = std::get_if<double>(&v))
        {
            stmt.bind(index, *d);
        }
        else if (const auto* s = std::get_if<std::string>(&v))
        {
            stmt.bind(index, *s);
        }
        else
        {
            const Blob* blob = std::get_if<Blob>(&v);
            if (const auto* a = std::get_if<NdArray>(&v))
            {
                // The adapter is copied under the registry's lock and called outside it, so that
                // packing a large array does not block other connections.
                ArrayAdapter adapter;
                {
                    std::lock_guard lock(registry().mutex);
                    adapter = registry().adapter;
                }
                if (!adapter)
                {
                    throw DatabaseError("Error binding parameter " + std::to_string(index) +
                                        ": type 'NdArray' is not supported");
                }
                keep.push_back(adapter(*a));
                blob = &keep.back();
            }
            if (blob->size() > static_cast<std::size_t>(INT_MAX))
            {
                throw DatabaseError("Error binding parameter " + std::to_string(index) +
                                    ": value of " + std::to_string(blob->size()) +
                                    " bytes is too large");
            }
            // No copy: the bytes stay alive in `keep` or in the caller's parameters until
            // the statement has run.
            stmt.bindNoCopy(index, blob->data(), static_cast<int>(blob->size()));
        }
    }
}

// Opens a transaction only when none is open, so a run of changes shares one until commit or
// rollback. Reads and statements such as CREATE do not open one.
void begin_if_needed(SQLite::Database& db, std::string_view sql)
{
    if (changes_rows(sql) && sqlite3_get_autocommit(db.getHandle()) != 0)
    {
        db.exec("BEGIN");
    }
}

} // namespace

Cursor& Cursor::execute(std::string_view sql, const Params& params)
{
    std::lock_guard lock(connection_->impl_->mutex);
    auto& db = connection_->impl_->database();
    // The earlier result is dropped before the new statement is prepared, so rows not yet fetched
    // from it are lost. If preparing then fails, the cursor is left with no columns and no rows.
    finish();
    state_->stmt.reset();
    columns_.clear();
    rowcount_ = -1;
    try
    {
        begin_if_needed(db, sql);
        state_->stmt = std::make_unique<SQLite::Statement>(db, std::string(sql));
        bind_all(*state_->stmt, params, state_->bound);
        const int ncol = state_->stmt->getColumnCount();
        // Sized to the column count even when type detection is off, because next_row looks up the
        // entry for each blob column it reads.
        state_->converters.assign(static_cast<std::size_t>(ncol), std::nullopt);
        for (int i = 0; i < ncol; ++i)
        {
            columns_.emplace_back(state_->stmt->getColumnName(i));
            if (connection_->impl_->options.detect_types)
            {
                try
                {
                    state_->converters[static_cast<std::size_t>(i)] =
                        converter_for(state_->stmt->getColumnDeclaredType(i));
                }
                catch (const SQLite::Exception&)
                {
                    // An expression column has no declared type and is read as it is.
                }
            }
        }
        // The first step is taken here, not at the first fetch: an INSERT has done its work when
        // execute returns, and a SELECT already holds its first row.
        state_->has_row = state_->stmt->executeStep();
        if (!state_->has_row)
        {
            // SQLite keeps the change count of the last row-changing statement, so asking after a
            // SELECT would give a stale number. Other statements leave rowcount_ at -1.
            if (changes_rows(sql))
            {
                rowcount_ = state_->stmt->getChanges();
            }
            state_->stmt->reset();
            state_->bound.clear();
        }
    }
    catch (const SQLite::Exception& e)
    {
        finish();
        raise(e, connection_->path());
    }
    return *this;
}

// Feeds the rows one by one to executemany_streamed, which prepares the statement once for all of
// them. An empty vector runs nothing and leaves a row count of 0.
Cursor& Cursor::executemany(std::string_view sql, const std::vector<Params>& rows)
{
    std::size_t i = 0;
    return executemany_streamed(sql,
                                [&](Params& params)
                                {
                                    if (i == rows.size())
                                    {
                                        return false;
                                    }
                                    params = rows[i++];
                                    return true;
                                });
}

// Runs all statements of the text in turn, without binding parameters, returning rows or opening a
// transaction first. A script that must take effect as a whole needs its own BEGIN and COMMIT.
Cursor& Cursor::executescript(std::string_view sql)
{
    std::lock_guard lock(connection_->impl_->mutex);
    auto& db = connection_->impl_->database();
    finish();
    try
    {
        db.exec(std::string(sql));
    }
    catch (const SQLite::Exception& e)
    {
        raise(e, connection_->path());
    }
    return *this;
}

// Prepares once, then binds, runs and resets for each row until next_row returns false. Blobs made
// from arrays are freed after each row, so memory holds those of one row only. The source runs
// with the connection locked, which keeps other threads waiting meanwhile. The row count adds up
// over all rows.
Cursor& Cursor::executemany_streamed(std::string_view sql, const RowSource& next_row)
{
    std::lock_guard lock(connection_->impl_->mutex);
    auto& db = connection_->impl_->database();
    finish();
    state_->stmt.reset();
    columns_.clear();
    rowcount_ = 0;
    try
    {
        begin_if_needed(db, sql);
        state_->stmt = std::make_unique<SQLite::Statement>(db, std::string(sql));
        Params params;
        while (next_row(params))
        {
            bind_all(*state_->stmt, params, state_->bound);
            state_->stmt->executeStep();
            rowcount_ += state_->stmt->getChanges();
            state_->stmt->reset();
            state_->bound.clear();
        }
    }
    catch (const SQLite::Exception& e)
    {
        finish();
        raise(e, connection_->path());
    }
    return *this;
}

// Writes large blobs without joining their parts in memory. Each row is inserted with zeros of the
// full size in the blob's place, then the parts are written over them through SQLite's incremental
// blob interface. The statement must insert one row into `table` of the main database and take the
// blob's size as its last parameter.
Cursor& Cursor::executemany_in_place(std::string_view sql, std::string_view table,
                                     std::string_view column, const InPlaceRowSource& next_row)
{
    std::lock_guard lock(connection_->impl_->mutex);
    auto& db = connection_->impl_->database();
    finish();
    state_->stmt.reset();
    columns_.clear();
    rowcount_ = 0;
    sqlite3* handle = db.getHandle();
    const std::string table_name(table);
    const std::string column_name(column);
    // Turns a result code of the C interface into the exception SQLiteCpp throws, so that both
    // kinds of failure reach the one handler below.
    const auto check = [&](int rc)
    {
        if (rc != SQLITE_OK)
        {
            throw SQLite::Exception(handle, rc);
        }
    };
    try
    {
        begin_if_needed(db, sql);
        state_->stmt = std::make_unique<SQLite::Statement>(db, std::string(sql));
        SQLite::Statement& stmt = *state_->stmt;
        Params params;
        BlobParts parts;
        while (next_row(params, parts))
        {
            // Parts of 3 and 5 bytes give a size of 8. It must equal the sum of the parts, since a
            // blob handle can overwrite bytes but not change the length.
            std::uint64_t size = 0;
            for (const std::span<const std::byte> part : parts)
            {
                size += part.size();
            }
            // The row's other parameters, then the size of the zeros in the BLOB's place.
            params.emplace_back(static_cast<std::int64_t>(size));
            bind_all(stmt, params, state_->bound);
            // Takes the size off again, so that next_row gets back the vector as it left it and
            // does not find a parameter too many.
            params.pop_back();
            stmt.executeStep();
            rowcount_ += stmt.getChanges();
            stmt.reset();
            state_->bound.clear();
            sqlite3_blob* blob = nullptr;
            // The row is found by the rowid of the last insert on this connection, so no other
            // insert may come between the step above and this call. The 1 opens the blob for
            // writing.
            check(sqlite3_blob_open(handle, "main", table_name.c_str(), column_name.c_str(),
                                    sqlite3_last_insert_rowid(handle), 1, &blob));
            int written = SQLITE_OK;
            std::int64_t offset = 0;
            for (const std::span<const std::byte> part : parts)
            {
                // sqlite3_blob_write takes an int count: pieces of at most 1 GiB.
                for (std::size_t done = 0; written == SQLITE_OK && done < part.size();)
                {
                    // A part of 1.5 GiB is written as 1 GiB and then 0.5 GiB. The offset runs on
                    // across parts, so each part starts where the one before it ended.
                    const std::size_t n = std::min<std::size_t>(part.size() - done, 1 << 30);
                    written = sqlite3_blob_write(blob, part.data() + done, static_cast<int>(n),
                                                 static_cast<int>(offset));
                    done += n;
                    offset += static_cast<std::int64_t>(n);
                }
            }
            // The handle is closed even after a failed write, and only then is the error thrown.
            // The write's error goes first, as the cause; otherwise an error from closing counts.
            const int closed = sqlite3_blob_close(blob);
            check(written != SQLITE_OK ? written : closed);
        }
    }
    catch (const SQLite::Exception& e)
    {
        finish();
        raise(e, connection_->path());
    }
    return *this;
}

std::optional<Row> Cursor::fetchone()
{
    return next_row(nullptr);
}

std::optional<Row> Cursor::fetchone_blob_views(const BlobVisitor& on_blob)
{
    return next_row(&on_blob);
}

// Returns the row the statement stands on and then steps to the next, so the cursor is always one
// row ahead. The values must be copied or converted before that step, which makes SQLite's
// pointers into the row invalid.
std::optional<Row> Cursor::next_row(const BlobVisitor* on_blob)
{
    std::lock_guard lock(connection_->impl_->mutex);
    if (!state_->has_row || !state_->stmt)
    {
        return std::nullopt;
    }
    SQLite::Statement& stmt = *state_->stmt;
    Row row;
    const int ncol = stmt.getColumnCount();
    row.reserve(static_cast<std::size_t>(ncol));
    for (int i = 0; i < ncol; ++i)
    {
        const SQLite::Column col = stmt.getColumn(i);
        switch (col.getType())
        {
        case SQLITE_INTEGER:
            row.emplace_back(static_cast<std::int64_t>(col.getInt64()));
            break;
        case SQLITE_FLOAT:
            row.emplace_back(col.getDouble());
            break;
        case SQLITE_TEXT:
            row.emplace_back(col.getString());
            break;
        case SQLITE_BLOB:
        {
            const auto* p = static_cast<const std::byte*>(col.getBlob());
            const std::span<const std::byte> bytes(p, static_cast<std::size_t>(col.getBytes()));
            const auto& conv = state_->converters[static_cast<std::size_t>(i)];
            // A visitor takes precedence over a converter. It sees the columns before this one in
            // `row` and the bytes in place, valid only during the call; the row itself gets NULL
            // there.
            if (on_blob != nullptr)
            {
                (*on_blob)(row, static_cast<std::size_t>(i), bytes);
                row.emplace_back(std::monostate{});
            }
            else if (conv)
            {
                row.push_back((*conv)(bytes));
            }
            else
            {
                row.emplace_back(Blob(bytes.begin(), bytes.end()));
            }
            break;
        }
        default:
            row.emplace_back(std::monostate{});
            break;
        }
    }
    // After the last row the statement is reset at once, which ends its read without waiting for
    // the cursor to go. An error in this step is thrown in place of the row already read.
    try
    {
        state_->has_row = stmt.executeStep();
        if (!state_->has_row)
        {
            stmt.reset();
        }
    }
    catch (const SQLite::Exception& e)
    {
        finish();
        raise(e, connection_->path());
    }
    return row;
}

// Returns only the rows not fetched yet, so after one fetchone the first row is missing here. All
// of them are held in memory together.
std::vector<Row> Cursor::fetchall()
{
    std::vector<Row> rows;
    while (auto row = fetchone())
    {
        rows.push_back(std::move(*row));
    }
    return rows;
}

namespace
{

// The words are picked by the index of the variant's alternative, so their order must follow the
// order of the alternatives in Value.
const char* kind_of(const Value& value)
{
    constexpr const char* names[] = {"NULL",   "an integer", "a real",
                                     "a text", "a blob",     "an array"};
    return names[value.index()];
}

} // namespace

// Does not convert: a real such as 2.0 is refused too, so no fraction is cut off silently. `what`
// names the value in the error.
std::int64_t as_int(const Value& value, std::string_view what)
{
    if (const auto* n = std::get_if<std::int64_t>(&value))
    {
        return *n;
    }
    throw TypeError(std::string(what) + " is " + kind_of(value) + ", expected an integer");
}

double as_real(const Value& value, std::string_view what)
{
    // SQLite keeps a NaN written to a REAL column as NULL: it reads back as NaN.
    if (std::holds_alternative<std::monostate>(value))
    {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // An integer is accepted as well and widened to double, which is exact up to 2^53 in
    // magnitude.
    if (const auto* d = std::get_if<double>(&value))
    {
        return *d;
    }
    if (const auto* n = std::get_if<std::int64_t>(&value))
    {
        return static_cast<double>(*n);
    }
    throw TypeError(std::string(what) + " is " + kind_of(value) + ", expected a number");
}

// Returns a reference into `value`, not a copy, so the row it came from must stay alive while the
// text is used; as_array does the same.
const std::string& as_text(const Value& value, std::string_view what)
{
    if (const auto* s = std::get_if<std::string>(&value))
    {
        return *s;
    }
    throw TypeError(std::string(what) + " is " + kind_of(value) + ", expected a text");
}

const NdArray& as_array(const Value& value, std::string_view what)
{
    if (const auto* a = std::get_if<NdArray>(&value))
    {
        return *a;
    }
    throw TypeError(std::string(what) + " is " + kind_of(value) + ", expected an array");
}

} // namespace tavik::utils::dbapi
