// Arbitrary chunk rows (any chunk number, any stored value) through the store's block and
// property reads. Every input either loads or fails with one of the store's errors, and what
// loads equals the stored pieces decoded one by one and joined.
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace
{

using namespace tavik;
namespace dbapi = utils::dbapi;

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }
    std::uint8_t u8()
    {
        return pos_ < size_ ? data_[pos_++] : 0;
    }
    std::uint16_t u16()
    {
        return static_cast<std::uint16_t>(u8() | (u8() << 8));
    }
    dbapi::Blob bytes(std::size_t n)
    {
        n = std::min(n, size_ - pos_);
        dbapi::Blob out(reinterpret_cast<const std::byte*>(data_ + pos_),
                        reinterpret_cast<const std::byte*>(data_ + pos_ + n));
        pos_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

dbapi::Value chunk_number(Input& in)
{
    const std::uint8_t v = in.u8();
    switch (v % 4)
    {
    case 0:
    case 1:
        return std::int64_t{v / 4 % 5};
    case 2:
        return static_cast<double>(v / 4 % 5) + (v > 128 ? 0.5 : 0.0);
    default:
        return v > 128 ? dbapi::Value{} : dbapi::Value{std::string("1")};
    }
}

// A stored value: raw bytes, or a well-formed header of the fuzzer's choosing over a payload
// that may or may not fit it, or no blob at all.
dbapi::Value piece(Input& in)
{
    const std::uint8_t mode = in.u8();
    if (mode % 3 == 0)
    {
        return in.bytes(in.u16() % 512);
    }
    if (mode % 3 == 2)
    {
        return mode > 128 ? dbapi::Value{} : dbapi::Value{std::int64_t{mode}};
    }
    constexpr DType k_types[] = {DType::int32, DType::int64, DType::float32, DType::float64,
                                 DType::text};
    const DType dtype = k_types[in.u8() % 5];
    Shape shape;
    for (int axes = in.u8() % 4; axes > 0; --axes)
    {
        shape.push_back(in.u8() % 6);
    }
    const NdArray a = NdArray::zeros(dtype, shape, dtype == DType::text ? 1 + in.u8() % 4 : 0);
    dbapi::Blob blob = utils::sqlite_array::adapt_array(a);
    const std::size_t header = blob.size() - static_cast<std::size_t>(a.nbytes());
    blob.resize(header);
    const dbapi::Blob payload =
        in.bytes(in.u8() % 2 == 0 ? static_cast<std::size_t>(a.nbytes()) : in.u8());
    blob.insert(blob.end(), payload.begin(), payload.end());
    return blob;
}

utils::projvault::ProjVault& store()
{
    static utils::projvault::ProjVault* s = []
    {
        utils::sqlite_array::register_codec();
        auto* made = new utils::projvault::ProjVault(":memory:");
        made->create_tables();
        return made;
    }();
    return *s;
}

// The rows of one block read and joined the plain way: every piece decoded by the codec, the
// chunk numbers checked, then one concatenation. Absent when that fails.
std::optional<NdArray> reference(dbapi::Connection& c, const char* sql)
{
    try
    {
        std::vector<NdArray> parts;
        std::int64_t expected = 1;
        for (const dbapi::Row& row : c.execute(sql)->fetchall())
        {
            const auto* n = std::get_if<std::int64_t>(&row[0]);
            const auto* d = std::get_if<double>(&row[0]);
            if (!(n != nullptr && *n == expected) &&
                !(d != nullptr && *d == static_cast<double>(expected)))
            {
                return std::nullopt;
            }
            parts.push_back(dbapi::as_array(row[1], "arr"));
            ++expected;
        }
        return concatenate(parts);
    }
    catch (const Error&)
    {
        return std::nullopt;
    }
}

template <class Load>
void check(const std::optional<NdArray>& expected, Load&& load)
{
    std::optional<NdArray> got;
    try
    {
        got = load();
    }
    catch (const Error&)
    {
    }
    if (got.has_value() != expected.has_value() || (got && !(*got == *expected)))
    {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    // The store logs every load; at thousands of runs a second that is only noise.
    tavik::utils::logger::logger.set_console(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    utils::projvault::ProjVault& s = store();
    dbapi::Connection& c = *s.connect;
    for (int rows = 1 + in.u8() % 4; rows > 0; --rows)
    {
        const dbapi::Value number = chunk_number(in);
        const dbapi::Value value = piece(in);
        try
        {
            c.execute("INSERT INTO point_vertexes VALUES ('p', ?, ?)", {number, value});
            c.execute("INSERT INTO property_arrays VALUES ('o', 'q', ?, ?)", {number, value});
        }
        catch (const IntegrityError&)
        {
            // A chunk number used twice: the table's key keeps the first row.
        }
    }
    c.execute("INSERT INTO properties VALUES ('o', 'q', 0, 1, 'm')");

    check(reference(c, "SELECT chunkID, arr FROM point_vertexes WHERE object_name = 'p'"),
          [&]
          {
              return s.load_vtx("p");
          });
    check(reference(c, "SELECT chunkID, arr FROM property_arrays WHERE object_name = 'o'"),
          [&]
          {
              return s.load_props("o").at(0).array;
          });
    c.rollback();
    return 0;
}
