// Shared by the sources of the project store: how each chunked array is stored, and small
// helpers for reading rows.
#pragma once

#include "tavik/utils/dbapi.h"

#include <cstddef>
#include <string>

namespace tavik::utils::projvault::detail
{

/// One table of a project file and the statement that creates it when it is missing.
struct TableDef
{
    const char* name;
    const char* sql;
};

/// One kind of chunked array: its table, its statements and its log texts. Statements bind
/// the object name first, then the property name where the table has one.
struct BlockLayout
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

extern const BlockLayout k_vtx;
extern const BlockLayout k_lbl;
extern const BlockLayout k_lcon;
extern const BlockLayout k_tcon;
extern const BlockLayout k_gridz;
extern const BlockLayout k_prop;

/// `'name'` for error texts.
std::string quote_name(const std::string& name);

/// `value` truncated toward zero; ValueError naming `what` for NaN, an infinity or a value
/// outside int64.
std::int64_t to_integer(double value, const std::string& what);

} // namespace tavik::utils::projvault::detail
