/*
 * Builds arrays, shares them as views, converts their elements and joins them row by row. The
 * factories reach one private constructor, which checks the extents, counts the bytes and takes
 * storage from `allocate`. Slicing and reshaping copy only the small array object, so the result
 * points into the same reference-counted storage and a write through one is seen by the others.
 * Conversion picks the target type first, then the source type, and ends in one typed loop. The
 * appender takes its layout from the first part, copies each part behind the rows already held and
 * hands out a view of the filled rows.
 */
#include "tavik/core/ndarray.h"

#include "tavik/core/checked.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/mman.h>

#include <tbb/task_arena.h>

namespace tavik
{
namespace
{

// Bytes of one element. The width counts only for text, at 4 bytes per character: width 3 gives
// 12. The throw after the switch catches a value outside the enum.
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

// Reads the sequence length from the lead byte, then shifts in 6 bits per continuation byte. The
// bytes C3 A9 have a two-byte lead: 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9.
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
        // A continuation byte in lead position matches no pattern and leaves `len` 0. The second
        // test keeps the loop below from reading past the end when the text stops inside a
        // sequence.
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

// The reverse of `utf8_to_utf32` for one character. U+20AC takes the three-byte branch: 0xE0 | 2,
// 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. Raw elements can hold any 32-bit value, hence the
// throw from 0x110000 up.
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

// Large arrays (cubes, property blocks) are mapped with their pages made present at once, by
// writing one byte of each page from several threads: the system clears the pages in parallel,
// so a new 1 GiB array is present in a fraction of the time one thread takes, and the
// caller's first writes fault no more. Huge pages are not asked for: making them present was
// fast at best and seconds slow whenever the system had to gather free 2 MiB blocks first
// (bench_fresh_memory measures each way; docs/design-notes.md has the figures).
constexpr std::size_t k_populate_threshold = 8 * 1024 * 1024;
// Each thread touches pieces this large; an array of one piece stays on the calling thread.
constexpr std::size_t k_touch_piece = 32 * 1024 * 1024;
// Step between two touches. On a system with larger pages, each page is still touched, just more
// than once.
constexpr std::size_t k_page = 4096;

// Writes a zero into every page of [p, p + bytes), making it present (fresh pages are zero, so
// the values stay zero). Threads of its own, joined before it returns, so that no pool of
// threads outlives the allocation (a process may fork after it).
void make_present(std::byte* p, std::size_t bytes)
{
    const auto touch = [p, bytes](std::size_t from, std::size_t to)
    {
        // The end is clipped to `bytes` because the last piece is usually not full. The volatile
        // write keeps the compiler from dropping stores whose values nobody reads.
        for (std::size_t i = from; i < std::min(to, bytes); i += k_page)
        {
            *reinterpret_cast<volatile std::byte*>(p + i) = std::byte{0};
        }
    };
    // Rounded up, so 40 MiB makes 2 pieces. `allocate` calls this only from 8 MiB up, so there is
    // at least one piece, and `threads - 1` below cannot wrap around.
    const std::size_t pieces = (bytes + k_touch_piece - 1) / k_touch_piece;
    // As many threads as the caller's task arena allows: work asked for on one thread stays
    // on one.
    const std::size_t threads = std::min<std::size_t>(
        pieces, static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency())));
    // Pieces handed out in order from one counter: a thread that starts late takes fewer.
    std::atomic<std::size_t> next{0};
    const auto work = [&]
    {
        // Each `next++` claims a different index, so no piece is touched twice. The counter may
        // run past `pieces`, which merely ends the loops.
        for (std::size_t k = next++; k < pieces; k = next++)
        {
            touch(k * k_touch_piece, (k + 1) * k_touch_piece);
        }
    };
    std::vector<std::thread> helpers;
    // Room is made before the first thread starts, so the vector never has to grow while threads
    // are running.
    helpers.reserve(threads - 1);
    try
    {
        for (std::size_t t = 1; t < threads; ++t)
        {
            helpers.emplace_back(work);
        }
    }
    catch (const std::system_error&)
    {
        // No more threads to be had: those started and this one share the pieces.
    }
    // The calling thread takes pieces too, so the work is completed even if no helper could be
    // started.
    work();
    // The helpers use this function's locals by reference, so they must end before it returns;
    // destroying a thread that is still joinable would also terminate the process.
    for (std::thread& t : helpers)
    {
        t.join();
    }
}

// Small blocks come from the heap, and there `zero` decides whether they are cleared. Blocks from
// the threshold up are mapped; there `zero` changes nothing, and `populate` decides whether the
// pages are touched now or by the first writer.
std::shared_ptr<std::byte[]> allocate(std::size_t bytes, bool zero, bool populate = true)
{
    if (bytes < k_populate_threshold)
    {
        return zero ? std::make_shared<std::byte[]>(bytes)
                    : std::make_shared_for_overwrite<std::byte[]>(bytes);
    }
    // Fresh anonymous pages are zero already.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
    {
        throw std::bad_alloc();
    }
    // Ownership is taken before the pages are touched, so an exception further down still unmaps
    // them. The deleter keeps the length because `munmap` needs it.
    std::shared_ptr<std::byte[]> out{static_cast<std::byte*>(p), [bytes](std::byte* q)
                                     {
                                         munmap(q, bytes);
                                     }};
    // Where the system gives huge pages unasked, they are refused (see above); a kernel without
    // the advice gives what it gives.
    madvise(p, bytes, MADV_NOHUGEPAGE);
    if (populate)
    {
        make_present(out.get(), bytes);
    }
    return out;
}

// Needs `to` to have as many elements as `from`, which `astype` ensures by giving both one shape.
// A value that cannot be converted throws midway; the source is unchanged and the half-filled
// target is dropped by the caller.
template <class To, class From>
void convert_typed(const NdArray& from, NdArray& to)
{
    auto in = from.values<From>();
    auto out = to.values<To>();
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        const From v = in[i];
        if constexpr (std::is_integral_v<To>)
        {
            // Integers convert exactly; reals are truncated with NaN and range checked.
            const std::int64_t t = std::is_integral_v<From>
                                       ? static_cast<std::int64_t>(v)
                                       : trunc_to_int64(static_cast<double>(v));
            // Decides only for int32, since an int64 `t` always fits its own type: 3000000000 is
            // above 2147483647 and throws instead of wrapping.
            if (t < std::numeric_limits<To>::min() || t > std::numeric_limits<To>::max())
            {
                throw ValueError("integer out of range: " + std::to_string(t));
            }
            out[i] = static_cast<To>(t);
        }
        else
        {
            // One rounding, straight from the source type.
            out[i] = static_cast<To>(v);
        }
    }
}

// Second half of the type dispatch: `astype` has fixed `To`, and this switch finds `From`.
template <class To>
void convert_values(const NdArray& from, NdArray& to)
{
    switch (from.dtype())
    {
    case DType::int32:
        convert_typed<To, std::int32_t>(from, to);
        break;
    case DType::int64:
        convert_typed<To, std::int64_t>(from, to);
        break;
    case DType::float32:
        convert_typed<To, float>(from, to);
        break;
    case DType::float64:
        convert_typed<To, double>(from, to);
        break;
    case DType::text:
        throw TypeError("cannot convert between text and numbers");
    }
}

} // namespace

// Gives "unknown" instead of throwing, as the name also goes into error messages. Without a width,
// text reads "<U0", which is what `check_type` prints for a wanted text type.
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

// Goes through the full constructor, so even an empty array owns a one-byte block, and its
// `data()` is not null.
NdArray::NdArray()
    : NdArray(DType::float64, {0}, 0, Fill::caller)
{
}

// Width 0 is stored for numeric types whatever was passed, so a stray width cannot make two
// numeric arrays unequal. `item_size` runs before the extents are looked at, so a bad text width
// is reported first.
NdArray::NdArray(DType dtype, Shape shape, std::int64_t text_width, Fill fill)
    : dtype_(dtype)
    , text_width_(dtype == DType::text ? text_width : 0)
    , itemsize_(item_size(dtype, text_width))
    , shape_(std::move(shape))
{
    // Starting at 1 gives an array without axes its single element. The product is checked from
    // left to right, so a zero extent in front keeps it at 0 whatever follows.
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
    // Only `parallel_caller` leaves the pages of a large array untouched. For `caller` the
    // contents are not to be relied on: small blocks hold leftovers.
    base_ = allocate(alloc, fill == Fill::zero, fill != Fill::parallel_caller);
}

NdArray NdArray::zeros(DType dtype, Shape shape, std::int64_t text_width)
{
    return NdArray(dtype, std::move(shape), text_width, Fill::zero);
}

NdArray NdArray::uninitialized(DType dtype, Shape shape, std::int64_t text_width)
{
    return NdArray(dtype, std::move(shape), text_width, Fill::caller);
}

// Takes no text width, so asking for text throws ValueError in `item_size`.
NdArray NdArray::uninitialized_for_parallel_fill(DType dtype, Shape shape)
{
    return NdArray(dtype, std::move(shape), 0, Fill::parallel_caller);
}

// Decodes all texts first, because the element size depends on the longest one, counted in
// characters and not in UTF-8 bytes. An empty list gives shape (0,) with width 1.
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
    // Must be zeroed: the copy below writes just the characters present, and `text_at` takes the
    // first zero as the end. With "ab" and "c" the width is 2, and the second element keeps one
    // zero.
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

// An array without axes counts as one row of one element. A first axis of length 0 returns 0
// before the division; shape (4, 3) of float64 gives 96 / 4 = 24.
std::int64_t NdArray::row_bytes() const noexcept
{
    if (shape_.empty())
    {
        return itemsize_;
    }
    return shape_[0] == 0 ? 0 : nbytes() / shape_[0];
}

// `begin == end` is allowed and gives a view without rows. For shape (10, 3) of float64, a row has
// 24 bytes; rows [2, 5) give shape (3, 3), size 3 * (24 / 8) = 9 and an offset 48 bytes further
// on.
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
    // Added to the present offset, so a slice of a slice counts from the start of the inner one.
    view.offset_ = offset_ + begin * per_row;
    return view;
}

// Changing the shape alone is enough because the elements of every view lie contiguously. An empty
// shape has a product of 1 and therefore fits an array of one element.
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

// Copies this view's elements only, so the copy of a small slice does not keep the large storage
// alive.
NdArray NdArray::copy() const
{
    NdArray out = uninitialized(dtype_, shape_, text_width_);
    if (nbytes() > 0)
    {
        std::memcpy(out.data(), data(), static_cast<std::size_t>(nbytes()));
    }
    return out;
}

// `astype` would return shared storage for an equal type, so that case is sent to `copy`.
NdArray NdArray::astype_copy(DType dtype) const
{
    return dtype == dtype_ ? copy() : astype(dtype);
}

NdArray NdArray::astype(DType dtype) const
{
    // Tested before the text check, so that asking a text array for text succeeds.
    if (dtype == dtype_)
    {
        return *this;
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
    // Not reached, since text was refused above; it keeps the switch complete.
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

// The bounds are checked before the type, so a bad index into a text array throws IndexError. An
// int64 beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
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
    // Text that fills the whole width has no zero after it, so the width must bound the loop as
    // well.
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

// Decoding and the length check come before the first write, so a refused value leaves the element
// as it was. The write reaches every array sharing the storage.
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
    // Clears what a longer earlier text left behind: without it, "x" written over "abc" would read
    // back as "xbc".
    std::memset(p, 0, static_cast<std::size_t>(itemsize_));
    std::memcpy(p, wide.data(), wide.size() * 4);
}

// Compares bytes, not numbers: 0.0 and -0.0 differ, while NaNs with equal bits match. Equal texts
// stored at different widths are unequal.
bool NdArray::operator==(const NdArray& other) const
{
    if (dtype_ != other.dtype_ || text_width_ != other.text_width_ || shape_ != other.shape_)
    {
        return false;
    }
    return nbytes() == 0 ||
           std::memcmp(data(), other.data(), static_cast<std::size_t>(nbytes())) == 0;
}

void RowAppender::append(const NdArray& part)
{
    append(part.dtype(), part.text_width(), part.shape(), part.data());
}

// `data` must hold the product of `shape` in elements; it is not read when the part has no bytes.
// The counters move only at the end, so a part that throws is not counted and the rows before it
// stay.
void RowAppender::append(DType dtype, std::int64_t text_width, const Shape& shape,
                         const std::byte* data)
{
    if (shape.empty())
    {
        throw ValueError("zero-dimensional arrays cannot be concatenated");
    }
    if (parts_ == 0)
    {
        first_shape_ = shape;
        Shape empty = shape;
        // This array without rows only carries the type and text width; the trailing extents are
        // kept in `first_shape_`.
        empty[0] = 0;
        buffer_ = NdArray::uninitialized(dtype, empty, text_width);
        // Counted, not allocated: a part of no rows may announce rows of any width.
        row_bytes_ = buffer_.itemsize();
        for (std::size_t axis = 1; axis < shape.size(); ++axis)
        {
            row_bytes_ = checked_mul(row_bytes_, shape[axis]);
        }
    }
    else
    {
        if (dtype != buffer_.dtype() || text_width != buffer_.text_width())
        {
            throw ValueError("cannot join arrays: part " + std::to_string(parts_) + " holds " +
                             tavik::dtype_name(dtype, text_width) + ", part 0 holds " +
                             buffer_.dtype_name());
        }
        // The number of axes is compared first, so that `std::equal` cannot run past the end of
        // `first_shape_`.
        if (shape.size() != first_shape_.size() ||
            !std::equal(shape.begin() + 1, shape.end(), first_shape_.begin() + 1))
        {
            throw ValueError("cannot join arrays: part " + std::to_string(parts_) + " has shape " +
                             shape_text(shape) + ", part 0 has shape " + shape_text(first_shape_));
        }
    }
    const std::int64_t rows = shape[0];
    // Room comes before the copy, and `rows_` still counts the old rows, which is what
    // `reserve_rows` carries over. With 10 rows of 24 bytes held, 5 more go to byte 240.
    reserve_rows(checked_add(rows_, rows));
    const std::int64_t bytes = checked_mul(rows, row_bytes_);
    if (bytes > 0)
    {
        std::memcpy(buffer_.data() + rows_ * row_bytes_, data, static_cast<std::size_t>(bytes));
    }
    rows_ += rows;
    ++parts_;
}

// With an estimate of 2400 bytes and rows of 24, the first part of 10 rows reserves 100; needing
// 101 later takes max(101, 100, 200) = 200. Rows of no bytes skip the division and get exactly the
// count asked for.
void RowAppender::reserve_rows(std::int64_t rows)
{
    if (rows <= buffer_.rows())
    {
        return;
    }
    std::int64_t want = rows;
    if (row_bytes_ > 0)
    {
        // First the caller's estimate; past it, doubling keeps regrowth rare.
        want = std::max({rows, capacity_bytes_ / row_bytes_, buffer_.rows() * 2});
    }
    Shape shape = first_shape_;
    shape[0] = want;
    // Made present at once, on several threads (see allocate): the parts are then copied in
    // without a page fault.
    NdArray bigger = NdArray::uninitialized(buffer_.dtype(), shape, buffer_.text_width());
    if (rows_ > 0 && row_bytes_ > 0)
    {
        std::memcpy(bigger.data(), buffer_.data(), static_cast<std::size_t>(rows_ * row_bytes_));
    }
    // The old buffer is released here unless a view from an earlier `finish` still holds it.
    buffer_ = bigger;
}

NdArray RowAppender::finish() const
{
    if (parts_ == 0)
    {
        throw ValueError("need at least one array to concatenate");
    }
    // Rows appended later go behind this view's end, so its contents stay as they are. It keeps
    // the whole buffer alive, spare rows included.
    return buffer_.slice_rows(0, rows_);
}

// Sums the bytes first so that the buffer is sized once: parts of 2 and 3 rows of 24 bytes give
// 120, and 120 / 24 reserves 5 rows. An empty list throws in `finish`.
NdArray concatenate(const std::vector<NdArray>& parts)
{
    std::int64_t total = 0;
    for (const NdArray& part : parts)
    {
        total = checked_add(total, part.nbytes());
    }
    RowAppender appender(total);
    for (const NdArray& part : parts)
    {
        appender.append(part);
    }
    return appender.finish();
}

} // namespace tavik
