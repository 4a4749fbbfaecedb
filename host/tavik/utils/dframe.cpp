/*
 * Checks a table of named columns over one row-major array and copies single columns out of it.
 * The constructor refuses bad shapes and repeated names, so a lookup can take its first match as
 * the only one. Reads by name run from column_index through column to column_float64, which turns
 * the copied cells into numbers.
 */
#include "tavik/utils/dframe.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace tavik::utils::dframe
{

DataFrame::DataFrame(NdArray values, std::vector<std::string> columns)
    : values_(std::move(values))
    , columns_(std::move(columns))
{
    if (values_.ndim() != 2)
    {
        throw ValueError("a table needs a two-axis array, not shape " +
                         shape_text(values_.shape()));
    }
    // Reached only with two axes, so reading shape()[1] is valid here.
    if (values_.shape()[1] != static_cast<std::int64_t>(columns_.size()))
    {
        throw ValueError("a table of " + std::to_string(values_.shape()[1]) + " columns got " +
                         std::to_string(columns_.size()) + " column names");
    }
    // The set holds views into columns_, which stays unchanged while the loop runs.
    std::set<std::string_view> seen;
    for (const std::string& name : columns_)
    {
        if (!seen.insert(name).second)
        {
            throw ValueError("column name '" + name + "' is given twice");
        }
    }
}

bool DataFrame::has_column(std::string_view name) const
{
    return std::find(columns_.begin(), columns_.end(), name) != columns_.end();
}

std::int64_t DataFrame::column_index(std::string_view name) const
{
    const auto it = std::find(columns_.begin(), columns_.end(), name);
    if (it == columns_.end())
    {
        throw KeyError(std::string(name));
    }
    return it - columns_.begin();
}

NdArray DataFrame::column(std::string_view name) const
{
    const std::int64_t c = column_index(name);
    const std::int64_t n = rows();
    const std::int64_t width = static_cast<std::int64_t>(columns_.size());
    // The text width is passed on so that a text cell takes as many bytes in the copy as in the
    // table, which the memcpy below relies on.
    NdArray out = NdArray::uninitialized(values_.dtype(), {n}, values_.text_width());
    const std::int64_t item = values_.itemsize();
    const std::byte* src = values_.data();
    std::byte* dst = out.data();
    for (std::int64_t r = 0; r < n; ++r)
    {
        // Cell (r, c) is element r * width + c: with 3 columns, row 2 of column 1 is element 7.
        std::memcpy(dst + r * item, src + (r * width + c) * item, static_cast<std::size_t>(item));
    }
    return out;
}

NdArray DataFrame::column_float64(std::string_view name) const
{
    const NdArray col = column(name);
    if (col.dtype() != DType::text)
    {
        // column already made a fresh array, so a float64 column needs no second copy.
        return col.dtype() == DType::float64 ? col : col.astype(DType::float64);
    }
    NdArray out = NdArray::uninitialized(DType::float64, {col.size()});
    const auto res = out.values<double>();
    for (std::int64_t i = 0; i < col.size(); ++i)
    {
        res[static_cast<std::size_t>(i)] = parse_double(col.text_at(i));
    }
    return out;
}

} // namespace tavik::utils::dframe
