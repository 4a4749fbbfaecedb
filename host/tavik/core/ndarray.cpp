#include "tavik/core/ndarray.h"

#include "tavik/core/checked.h"

#include <algorithm>
#include <cstring>

namespace tavik
{
namespace
{

std::int64_t item_size(DType dtype, std::int64_t text_width)
{
    switch (dtype)
    {
    case DType::int32:
    case DType::float32:
        return 4;
    case DType::int64:
    case DType::float64:
        return 8;
    case DType::text:
        if (text_width < 1)
        {
            throw ValueError("text arrays need a width of at least 1");
        }
        return checked_mul(4, text_width);
    }
    throw ValueError("unknown element type");
}

std::u32string utf8_to_utf32(std::string_view in)
{
    std::u32string out;
    for (std::size_t i = 0; i < in.size();)
    {
        const auto c = static_cast<unsigned char>(in[i]);
        int len = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > in.size())
        {
            throw ValueError("invalid UTF-8 text");
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len; ++k)
        {
            const auto cc = static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]);
            if ((cc >> 6) != 0x2)
            {
                throw ValueError("invalid UTF-8 text");
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x110000)
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        throw ValueError("invalid character in text array");
    }
}

template <class To>
void convert_values(const NdArray& from, NdArray& to)
{
    auto out = to.values<To>();
    const std::int64_t n = from.size();
    for (std::int64_t i = 0; i < n; ++i)
    {
        const double v = from.value_at(i);
        if constexpr (std::is_integral_v<To>)
        {
            const std::int64_t t = trunc_to_int64(v);
            if (t < std::numeric_limits<To>::min() || t > std::numeric_limits<To>::max())
            {
                throw ValueError("integer out of range: " + std::to_string(t));
            }
            out[static_cast<std::size_t>(i)] = static_cast<To>(t);
        }
        else
        {
            out[static_cast<std::size_t>(i)] = static_cast<To>(v);
        }
    }
}

} // namespace

std::string dtype_name(DType dtype, std::int64_t text_width)
{
    switch (dtype)
    {
    case DType::int32:
        return "int32";
    case DType::int64:
        return "int64";
    case DType::float32:
        return "float32";
    case DType::float64:
        return "float64";
    case DType::text:
        return "<U" + std::to_string(text_width);
    }
    return "unknown";
}

std::string shape_text(const Shape& shape)
{
    std::string out = "(";
    for (std::size_t i = 0; i < shape.size(); ++i)
    {
        if (i > 0)
        {
            out += ", ";
        }
        out += std::to_string(shape[i]);
    }
    if (shape.size() == 1)
    {
        out += ",";
    }
    return out + ")";
}

NdArray::NdArray()
    : NdArray(DType::float64, {0}, 0, false)
{
}

NdArray::NdArray(DType dtype, Shape shape, std::int64_t text_width, bool zero)
    : dtype_(dtype)
    , text_width_(dtype == DType::text ? text_width : 0)
    , itemsize_(item_size(dtype, text_width))
    , shape_(std::move(shape))
{
    std::int64_t n = 1;
    for (const std::int64_t extent : shape_)
    {
        if (extent < 0)
        {
            throw ValueError("negative dimensions are not allowed");
        }
        n = checked_mul(n, extent);
    }
    size_ = n;
    const std::int64_t bytes = checked_mul(n, itemsize_);
    // One byte at least, so that data() of an empty array is a valid pointer.
    const auto alloc = static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1));
    base_ = zero ? std::make_shared<std::byte[]>(alloc)
                 : std::make_shared_for_overwrite<std::byte[]>(alloc);
}

NdArray NdArray::zeros(DType dtype, Shape shape, std::int64_t text_width)
{
    return NdArray(dtype, std::move(shape), text_width, true);
}

NdArray NdArray::uninitialized(DType dtype, Shape shape, std::int64_t text_width)
{
    return NdArray(dtype, std::move(shape), text_width, false);
}

NdArray NdArray::from_texts(const std::vector<std::string>& values)
{
    std::vector<std::u32string> wide;
    wide.reserve(values.size());
    std::int64_t width = 1;
    for (const auto& v : values)
    {
        wide.push_back(utf8_to_utf32(v));
        width = std::max<std::int64_t>(width, static_cast<std::int64_t>(wide.back().size()));
    }
    NdArray out = zeros(DType::text, {static_cast<std::int64_t>(values.size())}, width);
    for (std::size_t i = 0; i < wide.size(); ++i)
    {
        std::memcpy(out.data() + static_cast<std::int64_t>(i) * out.itemsize_, wide[i].data(),
                    wide[i].size() * sizeof(char32_t));
    }
    return out;
}

std::string NdArray::dtype_name() const
{
    return tavik::dtype_name(dtype_, text_width_);
}

std::int64_t NdArray::row_bytes() const noexcept
{
    if (shape_.empty())
    {
        return itemsize_;
    }
    return shape_[0] == 0 ? 0 : nbytes() / shape_[0];
}

NdArray NdArray::slice_rows(std::int64_t begin, std::int64_t end) const
{
    if (shape_.empty())
    {
        throw IndexError("too many indices for array: array is 0-dimensional");
    }
    if (begin < 0 || end < begin || end > shape_[0])
    {
        throw IndexError("row range [" + std::to_string(begin) + ", " + std::to_string(end) +
                         ") outside an axis of length " + std::to_string(shape_[0]));
    }
    std::int64_t per_row = itemsize_;
    for (std::size_t i = 1; i < shape_.size(); ++i)
    {
        per_row *= shape_[i];
    }
    NdArray view = *this;
    view.shape_[0] = end - begin;
    view.size_ = (end - begin) * (per_row / itemsize_);
    view.offset_ = offset_ + begin * per_row;
    return view;
}

NdArray NdArray::reshape(Shape shape) const
{
    std::int64_t n = 1;
    for (const std::int64_t extent : shape)
    {
        if (extent < 0)
        {
            throw ValueError("negative dimensions are not allowed");
        }
        n = checked_mul(n, extent);
    }
    if (n != size_)
    {
        throw ValueError("cannot reshape array of size " + std::to_string(size_) + " into shape " +
                         shape_text(shape));
    }
    NdArray view = *this;
    view.shape_ = std::move(shape);
    return view;
}

NdArray NdArray::copy() const
{
    NdArray out = uninitialized(dtype_, shape_, text_width_);
    if (nbytes() > 0)
    {
        std::memcpy(out.data(), data(), static_cast<std::size_t>(nbytes()));
    }
    return out;
}

NdArray NdArray::astype(DType dtype) const
{
    if (dtype == dtype_)
    {
        return copy();
    }
    if (dtype == DType::text || dtype_ == DType::text)
    {
        throw TypeError("cannot convert between text and numbers");
    }
    NdArray out = uninitialized(dtype, shape_);
    switch (dtype)
    {
    case DType::int32:
        convert_values<std::int32_t>(*this, out);
        break;
    case DType::int64:
        convert_values<std::int64_t>(*this, out);
        break;
    case DType::float32:
        convert_values<float>(*this, out);
        break;
    case DType::float64:
        convert_values<double>(*this, out);
        break;
    case DType::text:
        break;
    }
    return out;
}

void NdArray::check_type(DType wanted) const
{
    if (wanted != dtype_)
    {
        throw TypeError("array of " + dtype_name() + " read as " + tavik::dtype_name(wanted));
    }
}

double NdArray::value_at(std::int64_t flat) const
{
    if (flat < 0 || flat >= size_)
    {
        throw IndexError("index " + std::to_string(flat) + " is out of bounds for size " +
                         std::to_string(size_));
    }
    const std::byte* p = data() + flat * itemsize_;
    switch (dtype_)
    {
    case DType::int32:
    {
        std::int32_t v = 0;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case DType::int64:
    {
        std::int64_t v = 0;
        std::memcpy(&v, p, sizeof v);
        return static_cast<double>(v);
    }
    case DType::float32:
    {
        float v = 0;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case DType::float64:
    {
        double v = 0;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case DType::text:
        break;
    }
    throw TypeError("text array read as numbers");
}

std::string NdArray::text_at(std::int64_t flat) const
{
    check_type(DType::text);
    if (flat < 0 || flat >= size_)
    {
        throw IndexError("index " + std::to_string(flat) + " is out of bounds for size " +
                         std::to_string(size_));
    }
    std::string out;
    const std::byte* p = data() + flat * itemsize_;
    for (std::int64_t k = 0; k < text_width_; ++k)
    {
        char32_t cp = 0;
        std::memcpy(&cp, p + k * 4, 4);
        if (cp == 0)
        {
            break;
        }
        append_utf8(out, cp);
    }
    return out;
}

void NdArray::set_text(std::int64_t flat, std::string_view value)
{
    check_type(DType::text);
    if (flat < 0 || flat >= size_)
    {
        throw IndexError("index " + std::to_string(flat) + " is out of bounds for size " +
                         std::to_string(size_));
    }
    const std::u32string wide = utf8_to_utf32(value);
    if (static_cast<std::int64_t>(wide.size()) > text_width_)
    {
        throw ValueError("text '" + std::string(value) + "' is longer than " +
                         std::to_string(text_width_) + " characters");
    }
    std::byte* p = data() + flat * itemsize_;
    std::memset(p, 0, static_cast<std::size_t>(itemsize_));
    std::memcpy(p, wide.data(), wide.size() * 4);
}

bool NdArray::operator==(const NdArray& other) const
{
    if (dtype_ != other.dtype_ || text_width_ != other.text_width_ || shape_ != other.shape_)
    {
        return false;
    }
    return nbytes() == 0 ||
           std::memcmp(data(), other.data(), static_cast<std::size_t>(nbytes())) == 0;
}

NdArray concatenate(const std::vector<NdArray>& parts)
{
    if (parts.empty())
    {
        throw ValueError("need at least one array to concatenate");
    }
    const NdArray& first = parts.front();
    if (first.ndim() == 0)
    {
        throw ValueError("zero-dimensional arrays cannot be concatenated");
    }
    const Shape trailing(first.shape().begin() + 1, first.shape().end());
    std::int64_t rows = 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const NdArray& part = parts[i];
        if (part.dtype() != first.dtype() || part.text_width() != first.text_width())
        {
            throw ValueError("cannot join arrays: part " + std::to_string(i) + " holds " +
                             part.dtype_name() + ", part 0 holds " + first.dtype_name());
        }
        const Shape t(part.shape().begin() + (part.ndim() > 0 ? 1 : 0), part.shape().end());
        if (part.ndim() != first.ndim() || t != trailing)
        {
            throw ValueError("cannot join arrays: part " + std::to_string(i) + " has shape " +
                             shape_text(part.shape()) + ", part 0 has shape " +
                             shape_text(first.shape()));
        }
        rows = checked_add(rows, part.shape()[0]);
    }
    Shape shape = first.shape();
    shape[0] = rows;
    NdArray out = NdArray::uninitialized(first.dtype(), shape, first.text_width());
    std::byte* dst = out.data();
    for (const NdArray& part : parts)
    {
        if (part.nbytes() > 0)
        {
            std::memcpy(dst, part.data(), static_cast<std::size_t>(part.nbytes()));
            dst += part.nbytes();
        }
    }
    return out;
}

} // namespace tavik
