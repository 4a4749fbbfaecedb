// The one n-dimensional array type of tavik: a run-time element type, a shape and row-major
// storage shared between views, so that a range of rows is a view without a copy.
#pragma once

#include "tavik/core/error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tavik
{

/// Element types. `text` is fixed-width UTF-32 text of `text_width` characters per element,
/// numpy's "<U{n}", so that label arrays keep their stored form.
enum class DType
{
    int32,
    int64,
    float32,
    float64,
    text,
};

/// numpy's name of the element type: "int32", "int64", "float32", "float64", "<U{width}".
std::string dtype_name(DType dtype, std::int64_t text_width = 0);

template <class T>
constexpr DType dtype_of()
{
    if constexpr (std::is_same_v<T, std::int32_t>)
    {
        return DType::int32;
    }
    else if constexpr (std::is_same_v<T, std::int64_t>)
    {
        return DType::int64;
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        return DType::float32;
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        return DType::float64;
    }
    else
    {
        static_assert(sizeof(T) == 0, "no NdArray element type for T");
    }
}

using Shape = std::vector<std::int64_t>;

/// Shape written as numpy does: "(12,)", "(10, 3)", "()".
std::string shape_text(const Shape& shape);

/// An n-dimensional array. Copies of an NdArray share storage (like numpy views); `copy()`
/// makes an independent array. Storage is always contiguous and row-major.
class NdArray
{
public:
    /// An empty float64 array of shape (0,).
    NdArray();

    /// A new array of the given type and shape with zeroed elements. Throws ValueError for a
    /// negative extent or a size that overflows.
    static NdArray zeros(DType dtype, Shape shape, std::int64_t text_width = 0);
    /// A new array whose elements are left for the caller to write (no zeroing pass).
    static NdArray uninitialized(DType dtype, Shape shape, std::int64_t text_width = 0);
    /// The same, for a caller that writes every element from many threads at once: the pages
    /// of a large array come present as the writers first touch them, in parallel, instead of
    /// all at once on this thread.
    static NdArray uninitialized_for_parallel_fill(DType dtype, Shape shape);

    /// A new array holding `values`, shaped `shape` (default: one axis).
    template <class T>
    static NdArray from_values(const std::vector<T>& values, Shape shape = {});
    /// A new one-axis text array; the width is the longest value (at least 1).
    static NdArray from_texts(const std::vector<std::string>& values);

    DType dtype() const noexcept
    {
        return dtype_;
    }
    /// numpy's name of this array's element type.
    std::string dtype_name() const;
    /// Characters per element of a text array; 0 otherwise.
    std::int64_t text_width() const noexcept
    {
        return text_width_;
    }
    std::int64_t itemsize() const noexcept
    {
        return itemsize_;
    }
    const Shape& shape() const noexcept
    {
        return shape_;
    }
    std::int64_t ndim() const noexcept
    {
        return static_cast<std::int64_t>(shape_.size());
    }
    /// Number of elements.
    std::int64_t size() const noexcept
    {
        return size_;
    }
    /// Number of bytes of the elements.
    std::int64_t nbytes() const noexcept
    {
        return size_ * itemsize_;
    }
    /// Length of the first axis; 1 for an array without axes.
    std::int64_t rows() const noexcept
    {
        return shape_.empty() ? 1 : shape_[0];
    }
    /// Bytes of one row (one index along the first axis).
    std::int64_t row_bytes() const noexcept;

    /// Rows [begin, end) as a view sharing this array's storage. Throws IndexError when the
    /// range is not inside the first axis.
    NdArray slice_rows(std::int64_t begin, std::int64_t end) const;
    /// The same elements under another shape (a view). Throws ValueError when sizes differ.
    NdArray reshape(Shape shape) const;
    /// An independent copy.
    NdArray copy() const;
    /// The elements converted to another numeric type (a new array). Reals convert to integers
    /// by truncation and throw ValueError for NaN or out-of-range values. To the array's own
    /// type, the array itself: its storage shared, nothing copied.
    NdArray astype(DType dtype) const;
    /// The elements converted to `dtype` in a new array of their own, also when the array
    /// already has that type: for callers that change the result.
    NdArray astype_copy(DType dtype) const;

    const std::byte* data() const noexcept
    {
        return base_ == nullptr ? nullptr : base_.get() + offset_;
    }
    std::byte* data() noexcept
    {
        return base_ == nullptr ? nullptr : base_.get() + offset_;
    }
    /// How many arrays (this one, its copies, views and slices) share this one's storage: at 1,
    /// a write into it reaches no one else.
    long storage_users() const noexcept
    {
        return base_.use_count();
    }

    /// Typed view of all elements in row-major order. Throws TypeError when T is not the
    /// array's element type.
    template <class T>
    std::span<T> values()
    {
        check_type(dtype_of<std::remove_const_t<T>>());
        return {reinterpret_cast<T*>(data()), static_cast<std::size_t>(size_)};
    }
    template <class T>
    std::span<const T> values() const
    {
        check_type(dtype_of<std::remove_const_t<T>>());
        return {reinterpret_cast<const T*>(data()), static_cast<std::size_t>(size_)};
    }

    /// Element `flat` (row-major index) as a double, whatever the numeric element type.
    /// Throws TypeError for text arrays and IndexError outside the array.
    double value_at(std::int64_t flat) const;
    /// Element `flat` of a text array as UTF-8.
    std::string text_at(std::int64_t flat) const;
    /// Writes UTF-8 `value` into element `flat` of a text array; throws ValueError when it is
    /// longer than the width.
    void set_text(std::int64_t flat, std::string_view value);

    /// Same element type, shape and bytes.
    bool operator==(const NdArray& other) const;

private:
    enum class Fill
    {
        zero,
        caller,
        parallel_caller
    };
    NdArray(DType dtype, Shape shape, std::int64_t text_width, Fill fill);
    void check_type(DType wanted) const;

    DType dtype_ = DType::float64;
    std::int64_t text_width_ = 0;
    std::int64_t itemsize_ = 8;
    Shape shape_{0};
    std::int64_t size_ = 0;
    std::shared_ptr<std::byte[]> base_;
    std::int64_t offset_ = 0;
};

/// Joins arrays along the first axis into a new array. Every part must have the first part's
/// element type (and text width) and trailing shape; otherwise ValueError. Throws ValueError
/// for an empty list.
NdArray concatenate(const std::vector<NdArray>& parts);

/// Builds one array from parts appended along the first axis, copying each part once into a
/// buffer sized ahead: the way to join chunk rows without holding every piece at once.
class RowAppender
{
public:
    /// `capacity_bytes`: the expected total; with an upper bound the buffer never regrows.
    explicit RowAppender(std::int64_t capacity_bytes = 0)
        : capacity_bytes_(capacity_bytes)
    {
    }

    /// Appends the rows of `part`. Every part must have the first part's element type (and
    /// text width) and trailing shape; otherwise ValueError naming the part.
    void append(const NdArray& part);
    /// Appends rows given as raw elements of `shape` (first axis = rows).
    void append(DType dtype, std::int64_t text_width, const Shape& shape, const std::byte* data);
    /// Number of parts appended so far.
    std::int64_t parts() const noexcept
    {
        return parts_;
    }
    /// The joined array (a view of the filled rows). Throws ValueError when nothing was
    /// appended.
    NdArray finish() const;

private:
    void reserve_rows(std::int64_t rows);

    std::int64_t capacity_bytes_ = 0;
    std::int64_t parts_ = 0;
    std::int64_t rows_ = 0;
    std::int64_t row_bytes_ = 0;
    NdArray buffer_;
    Shape first_shape_;
};

template <class T>
NdArray NdArray::from_values(const std::vector<T>& values, Shape shape)
{
    if (shape.empty())
    {
        shape = {static_cast<std::int64_t>(values.size())};
    }
    NdArray out = uninitialized(dtype_of<T>(), std::move(shape));
    if (out.size() != static_cast<std::int64_t>(values.size()))
    {
        throw ValueError("cannot reshape array of size " + std::to_string(values.size()) +
                         " into shape " + shape_text(out.shape()));
    }
    std::copy(values.begin(), values.end(), out.values<T>().begin());
    return out;
}

} // namespace tavik
