/*
 * Checks the conversion between NdArray and the blob stored in the database, which has the layout
 * of a numpy .npy file: a short prefix, a header text, then the raw values. The round-trip tests
 * feed the output of adapt_array straight into convert_array and compare arrays. Broken blobs are
 * put together by hand with npy() and bytes_of(), and convert_array has to refuse them with
 * ValueError. The last test exchanges files with a real numpy, which catches a mistake that writer
 * and reader share.
 */
#include "tavik/utils/sqlite_array.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace tavik;
using tavik::utils::sqlite_array::adapt_array;
using tavik::utils::sqlite_array::convert_array;

namespace
{

std::vector<std::byte> bytes_of(const std::string& s)
{
    std::vector<std::byte> out(s.size());
    std::transform(s.begin(), s.end(), out.begin(),
                   [](char c)
                   {
                       return std::byte(c);
                   });
    return out;
}

std::string text_of(const tavik::utils::dbapi::Blob& b)
{
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Builds a version 1.0 value around `header` with `payload` zero bytes. The two length bytes are
// little-endian and count the newline too: a 57-character header gives 58, stored as 3A 00.
std::string npy(const std::string& header, std::size_t payload)
{
    std::string h = header;
    h.push_back('\n');
    // The explicit length 8 keeps the final zero byte, at which a plain C string would end.
    std::string out = std::string("\x93NUMPY\x01\x00", 8);
    out.push_back(static_cast<char>(h.size() & 0xFF));
    out.push_back(static_cast<char>(h.size() >> 8));
    return out + h + std::string(payload, '\0');
}

} // namespace

TEST(SqliteArrayTest, RoundTripKeepsTypeShapeAndValues)
{
    // 1LL << 40 does not fit 32 bits, the shape (0, 3) has no values but must keep its 3, and the
    // two texts differ in length.
    const std::vector<NdArray> cases = {
        NdArray::from_values<float>({0, 1, 2.5F}),
        NdArray::from_values<double>({1, 2, 3, 4, 5, 6}, {2, 3}),
        NdArray::from_values<std::int32_t>({-1, 7}, {2, 1}),
        NdArray::from_values<std::int64_t>({1LL << 40}),
        NdArray::zeros(DType::float32, {0, 3}),
        NdArray::zeros(DType::float64, {2, 2, 2}),
        NdArray::from_texts({"a", "label two"}),
    };
    for (const NdArray& a : cases)
    {
        const auto blob = adapt_array(a);
        // What precedes the values must fill whole 64-byte blocks, as numpy pads its own headers.
        EXPECT_EQ((blob.size() - a.nbytes()) % 64, 0U) << a.dtype_name();
        EXPECT_EQ(convert_array(blob), a) << a.dtype_name() << shape_text(a.shape());
    }
}

TEST(SqliteArrayTest, ViewsAreStoredAsTheirOwnRows)
{
    NdArray a = NdArray::from_values<float>({0, 1, 2, 3, 4, 5});
    // The view covers rows 2 and 3 of six; storing the whole underlying buffer would give back six
    // values.
    EXPECT_EQ(convert_array(adapt_array(a.slice_rows(2, 4))), NdArray::from_values<float>({2, 3}));
}

TEST(SqliteArrayTest, CorruptValuesAreRejected)
{
    const std::string good_header = "{'descr': '<f4', 'fortran_order': False, 'shape': (2,), }";
    // With this header a payload of 8 bytes (2 × 4) is right, so 7 and 9 miss by one. Most other
    // cases have a fitting payload, so that the size check cannot hide the check they are for. In
    // the overflowing shape 2^32 × 2^32 wraps to 0 in 64 bits, which would match the empty
    // payload.
    const struct
    {
        std::string blob;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"hello world", "no magic"},
        {std::string("\x93NUMPY\x01\x00\xff\xff", 10), "header longer than the value"},
        {std::string("\x93NUMPY\x07\x00\x00\x00", 10), "unknown version"},
        {npy(good_header, 7), "payload too short"},
        {npy(good_header, 9), "payload too long"},
        {npy("{'descr': '>f4', 'fortran_order': False, 'shape': (2,), }", 8), "big-endian"},
        {npy("{'descr': '<c8', 'fortran_order': False, 'shape': (2,), }", 16), "complex"},
        {npy("{'descr': '<f4', 'fortran_order': True, 'shape': (2,), }", 8), "fortran"},
        {npy("{'descr': '<f4', 'fortran_order': False, 'shape': (-2,), }", 8), "negative"},
        {npy("{'descr': '<f4', 'fortran_order': False, 'shape': (4294967296, 4294967296, 4), }", 0),
         "overflowing shape"},
        {npy("{'descr': '<f4', 'fortran_order': False, 'shape': (2,)", 8), "unclosed"},
        {npy("{'descr': '<U0', 'fortran_order': False, 'shape': (2,), }", 0), "zero width"},
        {npy("{'descr': '<f4', 'shape': (2,), }", 8), "missing key"},
    };
    for (const auto& c : cases)
    {
        EXPECT_THROW(convert_array(bytes_of(c.blob)), ValueError) << c.why;
    }
}

TEST(SqliteArrayTest, NumpyReadsWhatWeWriteAndWeReadWhatNumpyWrites)
{
    if (!test::have_numpy())
    {
        GTEST_SKIP() << "python3 with numpy is not installed";
    }
    test::TempDir dir;
    const NdArray a = NdArray::from_values<double>({1.5, -2, 3, 4, 5, 6}, {3, 2});
    {
        std::ofstream out(dir / "ours.npy", std::ios::binary);
        // The stream's own block closes the file, so its bytes are on disk before python opens it.
        out << text_of(adapt_array(a));
    }
    const auto check = test::run_command(
        test::k_python + " -c \"import numpy as np; a = np.load('" + (dir / "ours.npy").string() +
        "'); print(a.dtype, a.shape, a.tolist())\"");
    EXPECT_EQ(check.output, "float64 (3, 2) [[1.5, -2.0], [3.0, 4.0], [5.0, 6.0]]\n");

    // numpy stores text as 4-byte code points, so 'ü' has to be converted to UTF-8 on reading.
    const auto made = test::run_command(
        test::k_python + " -c \"import numpy as np; np.save('" + (dir / "theirs.npy").string() +
        "', np.arange(12, dtype='int32').reshape(4, 3)); np.save('" + (dir / "text.npy").string() +
        "', np.array(['ab', 'Süd']))\"");
    ASSERT_EQ(made.status, 0) << made.output;
    const auto read = [&](const char* name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return convert_array(bytes_of(s));
    };
    const NdArray theirs = read("theirs.npy");
    EXPECT_EQ(theirs.shape(), (Shape{4, 3}));
    // Index 11 is the last of the 4 × 3 values in row order: 3 × 3 + 2.
    EXPECT_EQ(theirs.values<std::int32_t>()[11], 11);
    const NdArray text = read("text.npy");
    EXPECT_EQ(text.text_at(1), "Süd");
}
