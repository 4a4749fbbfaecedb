// SQLite access for project files: connections usable from any thread, cursors that run
// statements with bound parameters, and the transaction rule the project store relies on:
// a row-changing statement (INSERT, UPDATE, DELETE, REPLACE) begins a deferred transaction
// when none is open, and it stays open until the owner commits or rolls back; any other
// statement (CREATE TABLE, SELECT) runs as it is, so a table made outside a transaction
// exists at once.
#pragma once

#include "tavik/core/default_init.h"
#include "tavik/core/ndarray.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tavik::utils::dbapi
{

/// Bytes of a BLOB value.
using Blob = std::vector<std::byte, tavik::DefaultInitAllocator<std::byte>>;

/// A value bound to or read from a statement. NULL is std::monostate. An NdArray parameter
/// is stored through the registered array adapter; a column whose declared type has a
/// registered converter is read through it.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob, NdArray>;
using Row = std::vector<Value>;
using Params = std::vector<Value>;

/// The bytes of a BLOB value as SQLite holds them; valid only during the call that receives
/// them.
using BlobView = std::span<const std::byte>;
/// Receives a BLOB column of the row being read: the columns before it (already read), its
/// index and its bytes.
using BlobVisitor = std::function<void(const Row& earlier, std::size_t column, BlobView bytes)>;
/// Fills the parameters of the next row to run and returns true, or returns false when there is
/// none. It gets the same `Params` object on every call, so a large value's buffer can be
/// reused from row to row.
using RowSource = std::function<bool(Params& row)>;

/// A BLOB value given as parts that follow one another (a header and an array's own bytes),
/// for executemany_in_place.
using BlobParts = std::vector<std::span<const std::byte>>;
/// Fills the parameters of the next row to run but its BLOB, and the BLOB's parts, and returns
/// true, or returns false when there is none. It gets the same objects on every call.
using InPlaceRowSource = std::function<bool(Params& row, BlobParts& blob)>;

/// Reads a stored value of a declared column type into a Value.
using Converter = std::function<Value(std::span<const std::byte>)>;
/// Turns an NdArray parameter into the bytes stored.
using ArrayAdapter = std::function<Blob(const NdArray&)>;

/// Registers `converter` for columns whose declared type's first word is `decl_type`
/// (case-insensitive). Process-wide, like the adapter.
void register_converter(std::string decl_type, Converter converter);
/// Registers how NdArray parameters are stored.
void register_array_adapter(ArrayAdapter adapter);

class Cursor;

/// One open SQLite database. Shared by its cursors; every call is serialized, so the
/// connection may be used from any thread.
class Connection : public std::enable_shared_from_this<Connection>
{
public:
    struct Options
    {
        /// Read columns through the converters registered for their declared types.
        bool detect_types = true;
        /// How long a statement waits for another process's lock, in milliseconds.
        int busy_timeout_ms = 5000;
        /// Open for reading only, and never create the file: nothing this connection runs can
        /// change it.
        bool read_only = false;
        /// Read the file as it lies on disk, for deciding what it is: read-only, no locks, and
        /// neither a journal beside it nor a `-wal` file is looked at, rolled back or made, so
        /// that nothing of the file or its folder changes. What is read may be a state no
        /// commit left (the file of a save in progress).
        bool inspect_only = false;
    };

    /// Opens (creating when missing, unless `options.read_only` or `options.inspect_only`) the
    /// database file. Throws DatabaseError when it cannot.
    static std::shared_ptr<Connection> open(const std::filesystem::path& path, Options options);
    static std::shared_ptr<Connection> open(const std::filesystem::path& path)
    {
        return open(path, Options{});
    }

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// A new cursor on this connection.
    std::shared_ptr<Cursor> cursor();
    /// Runs one statement on a new cursor and returns that cursor.
    std::shared_ptr<Cursor> execute(std::string_view sql, const Params& params = {});

    /// Makes the open transaction durable; does nothing when none is open.
    void commit();
    /// Drops the open transaction's changes; does nothing when none is open.
    void rollback();
    /// Opens the savepoint `name` (an identifier of letters and '_' chosen by the caller, never
    /// outside input; ValueError otherwise). A transaction is begun first when none is open, so
    /// that releasing the savepoint never commits by itself.
    void savepoint(std::string_view name);
    /// Keeps the changes made since the savepoint `name` in the open transaction and forgets
    /// the savepoint.
    void release_savepoint(std::string_view name);
    /// Drops the changes made since the savepoint `name` and forgets it; the transaction stays
    /// open. Does nothing when the transaction has already ended (SQLite ends it by itself
    /// after some failures, a full disk among them): then everything since it began is gone.
    void rollback_to_savepoint(std::string_view name);

    /// Closes the database; an open transaction is rolled back. Later use throws
    /// DatabaseError "Cannot operate on a closed database.".
    void close();

    bool in_transaction() const;
    bool is_open() const;
    const std::filesystem::path& path() const noexcept
    {
        return path_;
    }
    /// A number no other connection of this process has had: tells apart databases that
    /// have no file (":memory:").
    std::uint64_t serial() const noexcept
    {
        return serial_;
    }

    struct Impl;

private:
    Connection() = default;
    void end_transaction(const char* statement);
    void run_control(const std::string& statement);
    friend class Cursor;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path path_;
    std::uint64_t serial_ = 0;
};

/// Runs statements and reads their rows, one statement at a time. Rows of a query are read
/// lazily: `fetchone` steps the statement.
class Cursor
{
public:
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    /// Runs `sql` with `params` bound to its `?` in order. A row-changing statement first
    /// begins a transaction when none is open. Throws IntegrityError for a constraint
    /// violation and DatabaseError for every other failure, with SQLite's message.
    Cursor& execute(std::string_view sql, const Params& params = {});
    /// Runs `sql` once per parameter row, in one transaction like `execute`.
    Cursor& executemany(std::string_view sql, const std::vector<Params>& rows);
    /// Runs `sql` once per row that `next_row` fills, as one prepared statement in one
    /// transaction like `execute`: for writing large values one at a time.
    Cursor& executemany_streamed(std::string_view sql, const RowSource& next_row);
    /// Like executemany_streamed, for an INSERT into the rowid table `table` that puts
    /// `zeroblob(?)` of its last parameter into the BLOB column `column`. `next_row` gives every
    /// parameter but that last one, and the BLOB as parts: each row goes in with zeros of the
    /// parts' total size, and the parts are then written into the stored value in place.
    /// Neither this side nor SQLite holds a copy of the whole value, so writing a large array
    /// takes no memory beyond SQLite's page cache.
    Cursor& executemany_in_place(std::string_view sql, std::string_view table,
                                 std::string_view column, const InPlaceRowSource& next_row);
    /// Runs several statements separated by ';', with no parameters and no implicit BEGIN.
    Cursor& executescript(std::string_view sql);

    /// The next row of the last query, or nothing when it has no more.
    std::optional<Row> fetchone();
    /// Like fetchone, but BLOB values are neither converted nor copied: each goes to `on_blob`
    /// as SQLite's own bytes, and the row holds NULL in its place. For reading large stored
    /// values straight into their destination.
    std::optional<Row> fetchone_blob_views(const BlobVisitor& on_blob);
    /// Every remaining row of the last query.
    std::vector<Row> fetchall();
    /// Rows changed by the last INSERT, UPDATE or DELETE; -1 for other statements.
    std::int64_t rowcount() const noexcept
    {
        return rowcount_;
    }
    /// Names of the last query's columns.
    const std::vector<std::string>& description() const noexcept
    {
        return columns_;
    }
    Connection& connection() const noexcept
    {
        return *connection_;
    }

    struct State;

private:
    friend class Connection;
    explicit Cursor(std::shared_ptr<Connection> connection);
    void finish();
    std::optional<Row> next_row(const BlobVisitor* on_blob);

    std::shared_ptr<Connection> connection_;
    std::unique_ptr<State> state_;
    std::vector<std::string> columns_;
    std::int64_t rowcount_ = -1;
};

// The value conversions of stored columns, for every reader of rows. Each throws TypeError
// "<what> is <kind>, expected <kind>" ("gsurf_index of 'g' ilfrst is a real, expected an
// integer") for a value of another kind.

/// Integer value of a column (a NULL, a real or a text is no integer).
std::int64_t as_int(const Value& value, std::string_view what);
/// Real value of a column: an integer is widened, and NULL, which is how SQLite keeps a NaN
/// written to a REAL column, is NaN.
double as_real(const Value& value, std::string_view what);
/// Text value of a column.
const std::string& as_text(const Value& value, std::string_view what);
/// Array value of a column.
const NdArray& as_array(const Value& value, std::string_view what);

} // namespace tavik::utils::dbapi
