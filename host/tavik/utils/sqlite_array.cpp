/*
 * Encodes an NdArray as a `.npy` value for a database column and decodes it again. Writing formats
 * the header with npy_header, puts the magic, version and length before it and copies the elements
 * behind it; the size calculation and the header-only form use the same function, so their lengths
 * agree. Reading goes through read_array_header, which parses the Python literal, maps the element
 * type and compares the payload size before convert_array allocates. register_codec hooks both
 * directions into the database layer.
 */
#include "tavik/utils/sqlite_array.h"

#include "tavik/core/checked.h"
#include "tavik/core/numtext.h"
#include "tavik/utils/dbapi.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace tavik::utils::sqlite_array
{
namespace
{

// The hex escape ends at N, which is no hex digit, so the literal holds six characters; the length
// leaves out the terminating null.
constexpr std::string_view k_magic{"\x93NUMPY", 6};
// Far above any real header, far below what could exhaust memory.
constexpr std::size_t k_max_header = 65536;
// 1,048,576 characters, which at four bytes each is 4 MiB for a single text element.
constexpr std::int64_t k_max_text_width = 1 << 20;

// The leading `<` marks little-endian data. For text the number counts characters, not bytes: a
// width of 5 gives `<U5`, whose elements take 20 bytes.
std::string descr_of(const NdArray& array)
{
    switch (array.dtype())
    {
    case DType::int32:
        return "<i4";
    case DType::int64:
        return "<i8";
    case DType::float32:
        return "<f4";
    case DType::float64:
        return "<f8";
    case DType::text:
        return "<U" + std::to_string(array.text_width());
    }
    throw ValueError("unknown element type");
}

// The prefix of this message is also a marker: the catch block in read_array_header looks for it
// to pass such errors on unchanged, so both texts must stay in step.
[[noreturn]] void bad(const std::string& why)
{
    throw ValueError("stored array is corrupt: " + why);
}

// A tiny reader for the one Python literal numpy writes as the header:
// {'descr': '<f4', 'fortran_order': False, 'shape': (12, 3), }
class HeaderReader
{
public:
    explicit HeaderReader(std::string_view text)
        : text_(text)
    {
    }

    void skip_blanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n'))
        {
            ++pos_;
        }
    }
    // Consumes the character only on a match, so callers can use it to probe for a separator or a
    // closing bracket. Blanks before it are skipped in either case.
    bool take(char c)
    {
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == c)
        {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(char c)
    {
        if (!take(c))
        {
            bad(std::string("header: expected '") + c + "'");
        }
    }
    // Either quote character may open the text, and the next one of the same kind closes it.
    // Backslashes are kept as ordinary characters.
    std::string quoted()
    {
        skip_blanks();
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"'))
        {
            bad("header: expected a quoted text");
        }
        const char q = text_[pos_++];
        const auto end = text_.find(q, pos_);
        if (end == std::string_view::npos)
        {
            bad("header: unterminated text");
        }
        std::string out(text_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return out;
    }
    // Stops at the first character that is neither a letter nor a digit, so the result may be
    // empty and callers must check it. The cast to unsigned char keeps isalnum defined for bytes
    // above 127.
    std::string word()
    {
        skip_blanks();
        const auto start = pos_;
        while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_])))
        {
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }
    bool at_end()
    {
        skip_blanks();
        return pos_ == text_.size();
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct Header
{
    std::string descr;
    bool fortran = false;
    Shape shape;
};

// Accepts the keys in any order and refuses unknown ones. The seen flags are needed because a
// missing shape would otherwise look like `()`, the valid shape of a single element.
Header parse_header(std::string_view text)
{
    Header h;
    bool seen_descr = false;
    bool seen_order = false;
    bool seen_shape = false;
    HeaderReader r(text);
    r.expect('{');
    while (!r.take('}'))
    {
        const std::string key = r.quoted();
        r.expect(':');
        if (key == "descr")
        {
            h.descr = r.quoted();
            seen_descr = true;
        }
        else if (key == "fortran_order")
        {
            const std::string w = r.word();
            if (w != "True" && w != "False")
            {
                bad("header: fortran_order is neither True nor False");
            }
            h.fortran = w == "True";
            seen_order = true;
        }
        else if (key == "shape")
        {
            r.expect('(');
            // The shape `()` ends here at once with no extents. For `(12,)` the comma after 12 is
            // taken below, and the next test then takes the closing parenthesis.
            while (!r.take(')'))
            {
                const std::string w = r.word();
                std::int64_t extent = 0;
                try
                {
                    extent = parse_int(w);
                }
                catch (const ValueError&)
                {
                    bad("header: shape holds '" + w + "'");
                }
                if (extent < 0)
                {
                    bad("header: negative extent in shape");
                }
                h.shape.push_back(extent);
                if (h.shape.size() > 32)
                {
                    bad("header: too many axes");
                }
                // Without a comma the tuple has to close here, so `(12 3)` is refused.
                if (!r.take(','))
                {
                    r.expect(')');
                    break;
                }
            }
            seen_shape = true;
        }
        else
        {
            bad("header: unknown key '" + key + "'");
        }
        // After a trailing comma, as npy_header writes it, the loop condition takes the closing
        // brace; without a comma the brace has to follow directly.
        if (!r.take(','))
        {
            r.expect('}');
            break;
        }
    }
    // at_end passes over the padding blanks and the final newline, so only other characters count
    // as extra text.
    if (!r.at_end())
    {
        bad("header: text after the closing brace");
    }
    if (!seen_descr || !seen_order || !seen_shape)
    {
        bad("header lacks descr, fortran_order or shape");
    }
    return h;
}

// Inverse of descr_of. The second value is the text width in characters and 0 for numbers.
// Spellings must match exactly, so big-endian `>f8` ends in the error at the bottom.
std::pair<DType, std::int64_t> dtype_of_descr(const std::string& descr)
{
    if (descr == "<i4")
    {
        return {DType::int32, 0};
    }
    if (descr == "<i8")
    {
        return {DType::int64, 0};
    }
    if (descr == "<f4")
    {
        return {DType::float32, 0};
    }
    if (descr == "<f8")
    {
        return {DType::float64, 0};
    }
    if (descr.size() > 2 && descr.compare(0, 2, "<U") == 0)
    {
        std::int64_t width = 0;
        try
        {
            width = parse_int(descr.substr(2));
        }
        catch (const ValueError&)
        {
            bad("unknown element type '" + descr + "'");
        }
        if (width < 1 || width > k_max_text_width)
        {
            bad("text width out of range in '" + descr + "'");
        }
        return {DType::text, width};
    }
    bad("unknown element type '" + descr + "'");
}

} // namespace

dbapi::Blob adapt_array(const NdArray& array)
{
    dbapi::Blob out;
    adapt_array_into(array, out);
    return out;
}

namespace
{

// Makes the header text including its padding and newline, but without the magic, version and
// length. Callers add k_magic.size() + 4 for those ten bytes.
std::string npy_header(const NdArray& array)
{
    std::string header = "{'descr': '" + descr_of(array) +
                         "', 'fortran_order': False, 'shape': " + shape_text(array.shape()) + ", }";
    // Magic (6) + version (2) + length (2) + header + newline, padded to a multiple of 64.
    const std::size_t unpadded = k_magic.size() + 4 + header.size() + 1;
    // With 60 characters of header text, unpadded is 71, so 57 blanks are added and the elements
    // start at byte 128. The outer modulo adds nothing when unpadded is already a multiple of 64.
    header.append((64 - unpadded % 64) % 64, ' ');
    header.push_back('\n');
    return header;
}

} // namespace

// Formats the header to learn its length, which varies with shape and element type, but reads no
// element.
std::int64_t stored_size(const NdArray& array)
{
    const auto header = static_cast<std::int64_t>(k_magic.size() + 4 + npy_header(array).size());
    return checked_add(header, array.nbytes());
}

namespace
{

// Writes the bytes before the elements at `p`; returns where the elements go.
std::byte* write_header(const std::string& header, std::byte* p)
{
    // Version 1.0 keeps the length in two bytes, low byte first: 118 is written as 0x76, 0x00. It
    // counts the padding and the newline too.
    const auto header_len = static_cast<std::uint16_t>(header.size());
    std::memcpy(p, k_magic.data(), k_magic.size());
    p += k_magic.size();
    *p++ = std::byte{1};
    *p++ = std::byte{0};
    *p++ = static_cast<std::byte>(header_len & 0xFF);
    *p++ = static_cast<std::byte>(header_len >> 8);
    std::memcpy(p, header.data(), header.size());
    return p + header.size();
}

} // namespace

void adapt_array_into(const NdArray& array, dbapi::Blob& out)
{
    const std::string header = npy_header(array);
    const auto payload = static_cast<std::size_t>(array.nbytes());
    out.resize(k_magic.size() + 4 + header.size() + payload);
    std::byte* p = write_header(header, out.data());
    // An array without elements may have no data pointer, and memcpy must not be given a null
    // pointer even for zero bytes.
    if (payload > 0)
    {
        std::memcpy(p, array.data(), payload);
    }
}

dbapi::Blob encoded_header(const NdArray& array)
{
    const std::string header = npy_header(array);
    dbapi::Blob out(k_magic.size() + 4 + header.size());
    write_header(header, out.data());
    return out;
}

// The order of the checks keeps each read inside the blob: first the ten fixed bytes, then the
// length field of the given version, then the header text. Only after that are the shape and
// payload compared.
ArrayHeader read_array_header(std::span<const std::byte> blob)
{
    const auto u8 = [&](std::size_t i)
    {
        // Widening to an unsigned 32-bit value lets the shifts below move a byte up to the top
        // bits without signed overflow.
        return std::to_integer<std::uint32_t>(blob[i]);
    };
    if (blob.size() < k_magic.size() + 4 ||
        std::memcmp(blob.data(), k_magic.data(), k_magic.size()) != 0)
    {
        bad("no array header");
    }
    const std::uint32_t major = u8(6);
    std::size_t header_len = 0;
    std::size_t header_start = 0;
    if (major == 1)
    {
        header_len = u8(8) | (u8(9) << 8);
        header_start = 10;
    }
    else if (major == 2 || major == 3)
    {
        // Versions 2 and 3 have a four-byte length, so the ten bytes checked above are not enough.
        if (blob.size() < 12)
        {
            bad("truncated header");
        }
        header_len = u8(8) | (u8(9) << 8) | (u8(10) << 16) | (u8(11) << 24);
        header_start = 12;
    }
    else
    {
        bad("unknown format version " + std::to_string(major));
    }
    // The subtraction cannot wrap, because the blob is known to hold at least header_start bytes
    // in both branches.
    if (header_len > k_max_header || header_len > blob.size() - header_start)
    {
        bad("truncated header");
    }
    const std::string_view text(reinterpret_cast<const char*>(blob.data()) + header_start,
                                header_len);
    const Header h = parse_header(text);
    if (h.fortran)
    {
        bad("Fortran-ordered arrays are not supported");
    }
    const auto [dtype, width] = dtype_of_descr(h.descr);

    const std::size_t data_start = header_start + header_len;
    // Starting at 1 gives the shape `()` one element. An extent of 0 makes the expected payload
    // zero bytes.
    std::int64_t elements = 1;
    try
    {
        for (const std::int64_t extent : h.shape)
        {
            elements = checked_mul(elements, extent);
        }
        const std::int64_t item = dtype == DType::text ? checked_mul(4, width)
                                  : (dtype == DType::int32 || dtype == DType::float32) ? 4
                                                                                       : 8;
        // A shape of (12, 3) with `<f4` needs 36 × 4 = 144 bytes. Extents are not negative here,
        // so the cast to unsigned below keeps the value.
        const std::int64_t bytes = checked_mul(elements, item);
        if (static_cast<std::uint64_t>(bytes) != blob.size() - data_start)
        {
            bad("payload has " + std::to_string(blob.size() - data_start) + " bytes, shape " +
                shape_text(h.shape) + " of " + h.descr + " needs " + std::to_string(bytes));
        }
    }
    catch (const ValueError& e)
    {
        // The size mismatch raised inside the try block is a ValueError too and arrives here. Its
        // prefix tells it apart from an error of checked_mul, which is replaced by one that names
        // the shape.
        if (std::string_view(e.what()).starts_with("stored array is corrupt"))
        {
            throw;
        }
        bad("shape " + shape_text(h.shape) + " overflows");
    }
    return {dtype, width, h.shape, data_start, static_cast<std::int64_t>(blob.size() - data_start)};
}

NdArray convert_array(std::span<const std::byte> blob)
{
    const ArrayHeader h = read_array_header(blob);
    // The memory may start uninitialized because the copy below fills all of it: read_array_header
    // has established that the payload is exactly shape times item size.
    NdArray out = NdArray::uninitialized(h.dtype, h.shape, h.text_width);
    if (out.nbytes() > 0)
    {
        std::memcpy(out.data(), blob.data() + h.data_offset,
                    static_cast<std::size_t>(out.nbytes()));
    }
    return out;
}

void register_codec()
{
    dbapi::register_array_adapter(
        [](const NdArray& array)
        {
            return adapt_array(array);
        });
    dbapi::register_converter("ARRAY",
                              [](std::span<const std::byte> blob) -> dbapi::Value
                              {
                                  return convert_array(blob);
                              });
}

} // namespace tavik::utils::sqlite_array
