// The table type of the host: one two-dimensional array whose columns carry names, the form in
// which imports and outlines hand rows of values to the object factories.
#pragma once

#include "tavik/core/ndarray.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::utils::dframe
{

/// A table of rows × named columns over one array. A table built from an array that mixes
/// numbers with texts is a text array, so every cell is text.
class DataFrame
{
public:
    /// `values` must have two axes and as many columns as `columns` names, each name once.
    /// The table shares the array's storage. Throws ValueError otherwise.
    DataFrame(NdArray values, std::vector<std::string> columns);

    std::int64_t rows() const noexcept
    {
        return values_.shape()[0];
    }
    const std::vector<std::string>& columns() const noexcept
    {
        return columns_;
    }
    /// The whole array, (rows, columns).
    const NdArray& values() const noexcept
    {
        return values_;
    }
    bool has_column(std::string_view name) const;
    /// Position of a column; throws KeyError with the name when there is none.
    std::int64_t column_index(std::string_view name) const;
    /// One column as a new one-axis array of the table's element type.
    NdArray column(std::string_view name) const;
    /// One column as float64: numbers are converted, text cells are parsed (locale-free).
    /// Throws ValueError for a text cell that is not a number.
    NdArray column_float64(std::string_view name) const;

private:
    NdArray values_;
    std::vector<std::string> columns_;
};

} // namespace tavik::utils::dframe
