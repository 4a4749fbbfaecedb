// Shared by the sources of the project store: how each chunked array is stored, and small
// helpers for reading rows.
#pragma once

#include "tavik/utils/dbapi.h"

#include <cstddef>
#include <string>

namespace tavik::utils::projvault::detail
{

/// One table of a project file and the statement that creates it when it is missing.
struct TableSpec
{
    const char* name;
    const char* sql;
};

/// One kind of chunked array: its table, its statements and its log texts. Statements bind
/// the object name first, then the property name where the table has one.
struct BlockSpec
{
    /// Table and the key the array sits under in its record ("xyz", "ijk", ...).
    const char* table;
    const char* key;
    const char* saving_text;
    const char* skip_text;
    const char* loading_text;
    const char* insert_sql;
    const char* delete_sql;
    const char* select_sql;
    /// Total stored bytes of the rows `select_sql` reads, to size the joined array ahead.
    const char* size_sql;
};

extern const BlockSpec k_vtx;
extern const BlockSpec k_lbl;
extern const BlockSpec k_lcon;
extern const BlockSpec k_tcon;
extern const BlockSpec k_gridz;
extern const BlockSpec k_prop;

/// `'name'` for error texts.
std::string quote_name(const std::string& name);

/// The integer of a stored column, or TypeError naming `what` (a NULL or a text is no
/// number; a real with a fraction is no integer).
std::int64_t column_int(const dbapi::Value& value, const std::string& what);
/// The real of a stored column (an integer is widened; NULL, which is how SQLite keeps a NaN,
/// is NaN), or TypeError naming `what`.
double column_real(const dbapi::Value& value, const std::string& what);

/// `value` truncated toward zero; ValueError naming `what` for NaN, an infinity or a value
/// outside int64.
std::int64_t to_integer(double value, const std::string& what);

} // namespace tavik::utils::projvault::detail
