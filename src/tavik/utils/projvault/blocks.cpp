// Array blocks: an array cut into numbered chunk rows, saved by the change-stamp rule and
// joined again on load.
#include "tavik/utils/projvault.h"

#include "tavik/core/checked.h"
#include "tavik/core/memlimit.h"

#include "tavik/utils/chunker.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault/projvault_p.h"
#include "tavik/utils/sqlite_array.h"

namespace tavik::utils::projvault
{

using dbapi::Params;
using dbapi::Row;
using dbapi::Value;
using logger::logger;

namespace detail
{

// Each layout lists the table, the key thrown when the block is missing, three log texts and four
// statements. The code relies on positions: INSERT takes its values in the order split_chunks
// builds them with the array last, and SELECT returns the chunk number as column 0 and arr as
// column 1, which is how join_chunks reads them.
const BlockLayout k_vtx{
    "point_vertexes",
    "xyz",
    "Saving vertex array",
    "Skip saving vertex array",
    "Loading vertexes",
    "INSERT INTO point_vertexes VALUES (?,?,?)",
    "DELETE from point_vertexes WHERE object_name = ?",
    "SELECT chunkID, arr FROM point_vertexes WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM point_vertexes WHERE object_name = ?",
};
const BlockLayout k_lbl{
    "text_labels",
    "label",
    "Saving label array",
    "Skip saving label array",
    "Loading labels",
    "INSERT INTO text_labels VALUES (?,?,?)",
    "DELETE from text_labels WHERE object_name = ?",
    "SELECT chunkID, arr FROM text_labels WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM text_labels WHERE object_name = ?",
};
const BlockLayout k_lcon{
    "line_connection",
    "connect",
    "Saving line connection",
    "Skip saving line connection",
    "Loading line connection",
    "INSERT INTO line_connection VALUES (?,?,?)",
    "DELETE from line_connection WHERE object_name = ?",
    "SELECT chunkID, arr FROM line_connection WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM line_connection WHERE object_name = ?",
};
const BlockLayout k_tcon{
    "tsurf_connection",
    "ijk",
    "Saving tsurface connection",
    "Skip saving tsurface connection",
    "Loading tsurface connection",
    "INSERT INTO tsurf_connection VALUES (?,?,?)",
    "DELETE from tsurf_connection WHERE object_name = ?",
    "SELECT chunkID, arr FROM tsurf_connection WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM tsurf_connection WHERE object_name = ?",
};
const BlockLayout k_gridz{
    "gsurf_gridz",
    "array",
    "Saving gsurface gridz",
    "Skip saving gsurface gridz",
    "Loading gsurface griz",
    "INSERT INTO gsurf_gridz VALUES (?,?,?)",
    "DELETE FROM gsurf_gridz WHERE object_name = ?",
    "SELECT chunkID, arr FROM gsurf_gridz WHERE object_name = ?",
    "SELECT SUM(length(arr)) FROM gsurf_gridz WHERE object_name = ?",
};
// Rows here are keyed by object and property name, so INSERT has four placeholders and the other
// statements two. This matches the optional second name in split_chunks and write_array, which has
// to be given with this layout.
const BlockLayout k_prop{
    "property_arrays",
    "array",
    "Saving property array",
    "Skip saving property array",
    "",
    "INSERT INTO property_arrays VALUES (?,?,?,?)",
    "DELETE from property_arrays WHERE object_name = ? AND prop_name = ?",
    "SELECT chunkID, arr FROM property_arrays WHERE object_name = ? AND prop_name = ?",
    "SELECT SUM(length(arr)) FROM property_arrays WHERE object_name = ? AND prop_name = ?",
};

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Chunk rows

std::vector<Params> ProjVault::split_chunks(const std::string& name, const NdArray& array,
                                            const std::optional<std::string>& name2)
{
    std::int64_t limit = envars::SQLITE_LIMIT_LENGTH.load();
    // A scalar or an array without rows has no first row to measure, so it skips this branch. A
    // row of exactly the limit also skips it, since it still fits one chunk.
    if (array.ndim() > 0 && array.rows() > 0 && array.row_bytes() > limit)
    {
        // One inline of a large survey is larger than the chunk limit: such rows are stored as
        // a chunk each, up to the largest value SQLite keeps. The format stays whole rows in
        // first-axis order.
        const std::int64_t stored = sqlite_array::stored_size(array.slice_rows(0, 1));
        const std::int64_t most = envars::SQLITE_MAX_LENGTH.load();
        if (stored > most)
        {
            throw ValueError("cannot save the array of " + quote_name(name) + ": one row of " +
                             shape_text(array.shape()) + " " + array.dtype_name() + " takes " +
                             std::to_string(stored) + " bytes stored, more than the " +
                             std::to_string(most) + " bytes SQLite keeps in one value");
        }
        // Raising the limit to exactly one row gives one row per chunk: with a limit of 1000 and
        // rows of 1500 bytes it becomes 1500, and two rows would need 3000.
        limit = array.row_bytes();
    }
    const std::vector<NdArray> pieces = chunker::chunker(array, limit);
    std::vector<Params> rows;
    rows.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        // Values are added in the bind order of INSERT: object name, property name if there is
        // one, chunk number, array. write_array takes the last value as the piece, so nothing may
        // be added after it.
        Params row{name};
        if (name2)
        {
            row.emplace_back(*name2);
        }
        // Numbering starts at 1 and has no gaps; join_chunks counts from 1 in the same way and
        // refuses anything else.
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
    if (const auto* d = std::get_if<double>(&value))
    {
        return *d == static_cast<double>(expected);
    }
    // Null, text and blob values never match, so a row with such a number is reported as an order
    // error.
    return false;
}

// No save writes a row larger than one stored value: a header that announces one (with no
// rows to carry it) is damage, refused before anything is sized by it.
void check_row_size(const sqlite_array::ArrayHeader& h)
{
    // The zero-row array is made only to ask for the item size, which for text depends on the
    // width as well as the dtype.
    std::int64_t row = NdArray::uninitialized(h.dtype, {0}, h.text_width).itemsize();
    for (std::size_t axis = 1; axis < h.shape.size(); ++axis)
    {
        // Axis 0 is left out because it counts rows. A piece of shape (10, 4, 3) with 8-byte items
        // gives 8 * 4 * 3 = 96 bytes a row, whatever the 10 says. The lengths come from a stored
        // header, so the product goes through checked_mul.
        row = checked_mul(row, h.shape[axis]);
    }
    const std::int64_t most = envars::SQLITE_MAX_LENGTH.load();
    if (row > most)
    {
        throw ValueError("a stored piece of shape " + shape_text(h.shape) + " announces rows of " +
                         std::to_string(row) + " bytes, more than the " + std::to_string(most) +
                         " bytes of any stored value");
    }
}

} // namespace

NdArray ProjVault::join_chunks(dbapi::Cursor& dbCursor, std::int64_t capacity_bytes,
                               const std::string& what)
{
    // Each piece is decoded from SQLite's own bytes straight into its place in the joined
    // array, so a load holds the array and one stored piece, never every piece at once.
    RowAppender joiner(capacity_bytes);
    std::int64_t expected = 1;
    // This flag links the visitor to the fetch loop: the visitor sets it once a row's piece is
    // joined, and the loop clears it for the next row. Only the loop advances the expected number,
    // so both check the same row against the same value.
    bool decoded = false;
    const dbapi::BlobVisitor decode =
        [&](const Row& earlier, std::size_t column, dbapi::BlobView bytes)
    {
        // Only column 1 holds a piece. A blob found in the chunk number column is passed over here
        // and then fails the number check in the loop.
        if (column != 1)
        {
            return;
        }
        // The order is checked before the piece is joined.
        if (earlier.empty() || !is_chunk_number(earlier[0], expected))
        {
            throw AssertionError("Chunk order is wrong");
        }
        const sqlite_array::ArrayHeader h = sqlite_array::read_array_header(bytes);
        check_row_size(h);
        // The piece's data starts after its encoded header, at data_offset.
        joiner.append(h.dtype, h.text_width, h.shape, bytes.data() + h.data_offset);
        decoded = true;
    };
    try
    {
        // The visitor runs inside this fetch, so a row's blob is already joined when the loop body
        // starts. The checks below cover what the visitor cannot see, such as a row whose arr is
        // not a blob.
        while (std::optional<Row> row = dbCursor.fetchone_blob_views(decode))
        {
            if (row->size() != 2)
            {
                throw ValueError("a chunk row has " + std::to_string(row->size()) +
                                 " columns, expected 2");
            }
            // Checking the number again catches a misplaced row that had no blob to visit, and
            // reports it as an order error before the missing array is considered. With rows
            // numbered 1 and 3, the second is refused because 2 is expected.
            if (!is_chunk_number((*row)[0], expected))
            {
                throw AssertionError("Chunk order is wrong");
            }
            if (!decoded)
            {
                throw ValueError("chunk " + std::to_string(expected) + " holds no array");
            }
            decoded = false;
            ++expected;
        }
    }
    catch (const AssertionError&)
    {
        throw;
    }
    catch (const ValueError& e)
    {
        throw ValueError("cannot load " + what + ": " + e.what());
    }
    // Finding no rows is an error and does not give an empty array, so loading an object that was
    // never saved ends here.
    if (joiner.parts() == 0)
    {
        throw ValueError("cannot load " + what + ": no chunk rows are stored");
    }
    return joiner.finish();
}

// Runs two queries with the same keys on one cursor: the first sums the stored sizes, the second
// fetches the rows for join_chunks. The keys must follow the placeholder order of the layout's
// statements.
NdArray ProjVault::read_array(const BlockLayout& layout, const Params& keys,
                              const std::string& what)
{
    dbapi::Cursor& c = cur();
    reading_ = what;
    std::int64_t capacity = 0;
    c.execute(layout.size_sql, keys);
    if (std::optional<Row> row = c.fetchone())
    {
        // SUM over no rows yields NULL, not 0. The capacity then stays 0, and join_chunks reports
        // the missing rows.
        if (const auto* n = std::get_if<std::int64_t>(&row->at(0)))
        {
            capacity = *n;
        }
    }
    // The sum counts the stored headers too, so it is slightly above the size of the joined array.
    // It is checked before the second query, so no piece is read for an array that is refused.
    check_fits_memory(capacity,
                      "cannot load " + what + " of " + std::to_string(capacity) + " stored bytes");
    c.execute(layout.select_sql, keys);
    return join_chunks(c, capacity, what);
}

// The text passed as the last argument names the table and object in error messages; the other
// load methods follow the same pattern with their own layout.
NdArray ProjVault::load_vtx(const std::string& object_name)
{
    logger.info(k_vtx.loading_text);
    return read_array(k_vtx, {object_name}, "point_vertexes of " + quote_name(object_name));
}

NdArray ProjVault::load_lbl(const std::string& object_name)
{
    logger.info(k_lbl.loading_text);
    return read_array(k_lbl, {object_name}, "text_labels of " + quote_name(object_name));
}

NdArray ProjVault::load_lcon(const std::string& object_name)
{
    logger.info(k_lcon.loading_text);
    return read_array(k_lcon, {object_name}, "line_connection of " + quote_name(object_name));
}

NdArray ProjVault::load_tcon(const std::string& object_name)
{
    logger.info(k_tcon.loading_text);
    return read_array(k_tcon, {object_name}, "tsurf_connection of " + quote_name(object_name));
}

NdArray ProjVault::load_gridz(const std::string& object_name)
{
    logger.info(k_gridz.loading_text);
    return read_array(k_gridz, {object_name}, "gsurf_gridz of " + quote_name(object_name));
}

// ---------------------------------------------------------------------------------------------
// Saving array blocks

void ProjVault::write_array(const BlockLayout& layout, const std::string& object_name,
                            const std::optional<std::string>& prop_name, const NdArray& array)
{
    Params keys{object_name};
    if (prop_name)
    {
        keys.emplace_back(*prop_name);
    }
    // Cut before the old rows go: an array that cannot be cut leaves the stored one in place.
    const std::vector<Params> rows = split_chunks(object_name, array, prop_name);
    // All old rows go, not only those whose numbers return: if five chunks were stored and the new
    // array has three, rows 4 and 5 would otherwise remain and be joined on load.
    cur().execute(layout.delete_sql, keys);
    // The pieces are views of the array: each row goes in with its value's size, and then its
    // header and the piece's own bytes are written into the stored value in place, so that a
    // save holds the array and no copy of a piece.
    std::size_t next = 0;
    // Declared outside the callback because parts keeps a span into it after the callback returns.
    // Each call overwrites it, so a row's bytes must be written before the next row is asked for.
    dbapi::Blob header;
    std::string insert_sql = layout.insert_sql;
    // The last placeholder is the one for arr, so "VALUES (?,?,?)" becomes "VALUES
    // (?,?,zeroblob(?))". A layout whose array was not the last value would break this.
    insert_sql.replace(insert_sql.rfind('?'), 1, "zeroblob(?)");
    cur().executemany_in_place(
        insert_sql, layout.table, "arr",
        [&](Params& row, dbapi::BlobParts& parts)
        {
            // Returning false ends the batch.
            if (next == rows.size())
            {
                return false;
            }
            const Params& chunk = rows[next++];
            // Copies everything except the piece, leaving the row one value short of the
            // placeholders. The size for zeroblob is left to executemany_in_place, which can take
            // it from the parts.
            row.assign(chunk.begin(), chunk.end() - 1);
            const NdArray& piece = std::get<NdArray>(chunk.back());
            header = sqlite_array::encoded_header(piece);
            // Header first, then data, as join_chunks expects. The data span points into the
            // caller's array, which must stay alive and unchanged until the whole call returns.
            parts = {
                std::span<const std::byte>(header),
                std::span<const std::byte>(piece.data(), static_cast<std::size_t>(piece.nbytes()))};
            return true;
        });
}

// Writes the block only if it counts as changed; otherwise the stored rows stay untouched. A null
// block throws KeyError with the layout's key before anything is logged.
void ProjVault::save_block_to_project(const BlockLayout& layout, const std::string& object_name,
                                      Block* block)
{
    if (block == nullptr)
    {
        throw KeyError(layout.key);
    }
    if (!block->changed())
    {
        logger.info(layout.skip_text);
        return;
    }
    logger.info(layout.saving_text);
    write_array(layout, object_name, std::nullopt, block->array);
    // The last-saved stamp moves only after every chunk row is in: a failure half-way leaves
    // the block counted as changed, so that the next project save writes it again.
    block->LST = now();
}

void ProjVault::save_block_to_object(const BlockLayout& layout, const std::string& object_name,
                                     Block* block)
{
    // This path reads no stamps: the saving line comes first, also for a record without the
    // block.
    logger.info(layout.saving_text);
    if (block == nullptr)
    {
        throw KeyError(layout.key);
    }
    // Written whether or not the block changed, and LST is left alone, so a block that counted as
    // changed is still written by the next project save.
    write_array(layout, object_name, std::nullopt, block->array);
}

namespace
{

// Turns an absent block into the null pointer that the save_block methods answer with KeyError.
// The pointer leads into the caller's own optional, so the new LST reaches the caller's record and
// not a copy.
Block* optional_block(std::optional<Block>& block)
{
    return block ? &*block : nullptr;
}

} // namespace

// The flags are independent. With both set, the project save runs first and may skip an unchanged
// block, while the object save still writes it; an exception from the first prevents the second.
// With neither set nothing happens. The other paired save methods work the same way.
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

void ProjVault::save_vtx_to_project(const std::string& object_name, Vertexes& vertexes)
{
    // xyz is a plain member, so the pointer is never null and the KeyError branch cannot be
    // reached from here.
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

void ProjVault::save_lbl_to_project(const std::string& object_name, Vertexes& vertexes)
{
    // Labels are optional: a record without them throws KeyError("label") instead of being
    // skipped, so callers should ask for this save only when labels exist.
    save_block_to_project(k_lbl, object_name, optional_block(vertexes.label));
}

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

void ProjVault::save_lcon_to_project(const std::string& object_name, Vertexes& vertexes)
{
    // Like the labels, the connection may be absent, and saving it then throws
    // KeyError("connect").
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

void ProjVault::save_tcon_to_project(const std::string& object_name, Triangles& triangles)
{
    // ijk is always present in the record, so only its change state decides whether rows are
    // written.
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

void ProjVault::save_gridz_to_project(const std::string& object_name, Gridz& gridz)
{
    save_block_to_project(k_gridz, object_name, &gridz.array);
}

void ProjVault::save_gridz_to_object(const std::string& object_name, Gridz& gridz)
{
    // Replaces the stored grid even when it is unchanged, since this path does not look at the
    // stamps.
    save_block_to_object(k_gridz, object_name, &gridz.array);
}

} // namespace tavik::utils::projvault
