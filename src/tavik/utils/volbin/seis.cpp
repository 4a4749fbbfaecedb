// The data file of a binary cube: big-endian float32, read and written in large blocks.
#include "tavik/utils/volbin.h"

#include "tavik/core/replacefile.h"
#include "tavik/core/textfile.h"
#include "tavik/utils/print_overload.h"
#include "tavik/utils/volbin/volbin_p.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik::utils::volbin
{

std::atomic<std::int64_t> SEIS_PART_LIMIT{100'000'000};

namespace
{

using print_overload::print_line;

// Values per block of reading and encoding: large enough that system calls cost nothing beside
// the copying, small enough that a block is still in the processor's cache when it is swapped.
constexpr std::size_t k_block_values = 1 << 18;

// Copies `count` 4-byte values from `src` to `dst` (which may be the same place) reversing the
// bytes of each: big-endian file order to native order and back, on a little-endian machine.
void swap_copy(const std::byte* src, std::byte* dst, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
    {
        std::memmove(dst, src, 4 * count);
        return;
    }
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four values at a time with baseline x86-64 instructions: swap the bytes of each 16-bit
    // half, then the two halves of each value.
    for (; i + 4 <= count; i += 4)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), v);
    }
#endif
    for (; i < count; ++i)
    {
        std::uint32_t v = 0;
        std::memcpy(&v, src + 4 * i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(dst + 4 * i, &v, 4);
    }
}

std::string cannot_read(const std::string& seisfn)
{
    return "cannot read cube data '" + seisfn + "': ";
}

std::int64_t value_count(const std::string& seisfn, std::int64_t npanel, std::int64_t ntrace,
                         std::int64_t nsample)
{
    const std::string counts = "(" + std::to_string(npanel) + ", " + std::to_string(ntrace) + ", " +
                               std::to_string(nsample) + ")";
    if (npanel < 1 || ntrace < 1 || nsample < 1)
    {
        throw ValueError(cannot_read(seisfn) + "counts must be positive, not " + counts);
    }
    std::int64_t n = 0;
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(npanel, ntrace, &n) || __builtin_mul_overflow(n, nsample, &n) ||
        __builtin_mul_overflow(n, std::int64_t{4}, &bytes))
    {
        throw ValueError(cannot_read(seisfn) + "counts " + counts + " are too large");
    }
    return n;
}

// Bytes per read and swap: each piece is still in the processor's cache when it is swapped.
constexpr std::int64_t k_piece_bytes = 4 * static_cast<std::int64_t>(k_block_values);
// Pieces per task: enough to pay for a task, few enough that every core gets several.
constexpr std::int64_t k_pieces_per_task = 8;

// Fills [dest, dest + size) from the file at `offset`. Throws ValueError when the file ends
// first (it was cut short while being read) and OSError when reading fails.
void pread_fully(int fd, const std::string& seisfn, std::byte* dest, std::int64_t size,
                 std::int64_t offset, std::int64_t bytes)
{
    const std::int64_t done =
        read_at(fd, dest, size, offset, "cannot read cube data '" + seisfn + "'");
    if (done < size)
    {
        throw ValueError(cannot_read(seisfn) + "file has " + std::to_string(offset + done) +
                         " bytes, expected " + std::to_string(bytes));
    }
}

// Reads exactly `bytes` bytes into `dest` and swaps them to native order. Every thread reads
// disjoint pieces of the file straight into their places in `dest` and swaps each piece while it
// is in its cache: the copying out of the page cache, the first touches of the new pages and the
// swapping all spread over the cores.
void read_swapped(int fd, const std::string& seisfn, std::byte* dest, std::int64_t bytes)
{
    const std::int64_t pieces = (bytes + k_piece_bytes - 1) / k_piece_bytes;
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, pieces, k_pieces_per_task),
                      [&](const tbb::blocked_range<std::int64_t>& r)
                      {
                          for (std::int64_t k = r.begin(); k != r.end(); ++k)
                          {
                              const std::int64_t begin = k * k_piece_bytes;
                              const std::int64_t size = std::min(k_piece_bytes, bytes - begin);
                              pread_fully(fd, seisfn, dest + begin, size, begin, bytes);
                              swap_copy(dest + begin, dest + begin,
                                        static_cast<std::size_t>(size / 4));
                          }
                      });
}

// A cube data file is a regular file of exactly `bytes` bytes. The size decides before anything
// is allocated, so a wrong count never costs memory.
void check_data_file(const std::string& seisfn, const struct stat& st, std::int64_t bytes)
{
    if (S_ISDIR(st.st_mode))
    {
        throw OSError("cannot open '" + seisfn + "': " + os_reason(EISDIR));
    }
    if (!S_ISREG(st.st_mode))
    {
        throw OSError(cannot_read(seisfn) + "not a regular file");
    }
    if (st.st_size != bytes)
    {
        throw ValueError(cannot_read(seisfn) + "file has " + std::to_string(st.st_size) +
                         " bytes, expected " + std::to_string(bytes));
    }
}

class InFile
{
public:
    explicit InFile(const std::string& path)
        // Without blocking: a named pipe put in place of the file after it was checked must
        // not hang the open; the kind is checked again on the open file.
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
        if (fd_ < 0)
        {
            throw OSError("cannot open '" + path + "': " + os_reason(errno));
        }
    }
    ~InFile()
    {
        ::close(fd_);
    }
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;
    int fd() const noexcept
    {
        return fd_;
    }

private:
    int fd_;
};

} // namespace

OutFile::OutFile(int fd, const std::string& shown)
    : shown_(shown)
    , fd_(fd)
{
}

void OutFile::fail(int error_number) const
{
    throw OSError("cannot write '" + shown_ + "': " + os_reason(error_number));
}

void OutFile::write_at(const void* data, std::size_t n, std::int64_t offset)
{
    write_all(fd_, data, n, offset, shown_);
}

void OutFile::start_writeback(std::int64_t offset, std::int64_t n)
{
    if (::sync_file_range(fd_, offset, n, SYNC_FILE_RANGE_WRITE) != 0)
    {
        fail(errno);
    }
}

void OutFile::wait_writeback(std::int64_t offset, std::int64_t n)
{
    if (::sync_file_range(fd_, offset, n,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                              SYNC_FILE_RANGE_WAIT_AFTER) != 0)
    {
        fail(errno);
    }
}

NdArray read_seis(const std::string& seisfn, std::int64_t npanel, std::int64_t ntrace,
                  std::int64_t nsample)
{
    print_line("Reading " + seisfn);
    const std::int64_t n = value_count(seisfn, npanel, ntrace, nsample);
    const std::int64_t bytes = 4 * n;
    // The kind of file decides before it is opened: opening a named pipe for reading would
    // wait for a writer.
    struct stat st
    {
    };
    if (::stat(seisfn.c_str(), &st) != 0)
    {
        throw OSError("cannot open '" + seisfn + "': " + os_reason(errno));
    }
    check_data_file(seisfn, st, bytes);
    const InFile in(seisfn);
    if (::fstat(in.fd(), &st) != 0)
    {
        throw OSError(cannot_read(seisfn) + os_reason(errno));
    }
    check_data_file(seisfn, st, bytes);
    ::posix_fadvise(in.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    NdArray out =
        NdArray::uninitialized_for_parallel_fill(DType::float32, {npanel, ntrace, nsample});
    read_swapped(in.fd(), seisfn, out.data(), bytes);
    print_line("Return array3d data type: float32");
    return out;
}

namespace
{

// Encodes values [begin, end) of `array` as big-endian float32 into `out`.
template <class T>
void encode(std::span<const T> values, std::int64_t begin, std::int64_t end, std::byte* out)
{
    const auto n = static_cast<std::size_t>(end - begin);
    if constexpr (std::is_same_v<T, float>)
    {
        swap_copy(reinterpret_cast<const std::byte*>(values.data() + begin), out, n);
    }
    else
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto f = static_cast<float>(values[static_cast<std::size_t>(begin) + i]);
            std::memcpy(out + 4 * i, &f, 4);
        }
        swap_copy(out, out, n);
    }
}

void encode_range(const NdArray& array, std::int64_t begin, std::int64_t end, std::byte* out)
{
    switch (array.dtype())
    {
    case DType::float32:
        encode(array.values<float>(), begin, end, out);
        break;
    case DType::float64:
        encode(array.values<double>(), begin, end, out);
        break;
    case DType::int32:
        encode(array.values<std::int32_t>(), begin, end, out);
        break;
    case DType::int64:
        encode(array.values<std::int64_t>(), begin, end, out);
        break;
    case DType::text:
        throw TypeError("cannot write an array of " + array.dtype_name() + " as cube data");
    }
}

// Writes values [begin, end) of `array` at their places in the file: each thread encodes blocks
// into a buffer of its own and writes them where they belong, so that the encoding spreads
// over the cores and the copying into the page cache too.
void write_values(OutFile& out, const NdArray& array, std::int64_t begin, std::int64_t end)
{
    const auto block = static_cast<std::int64_t>(k_block_values);
    const std::int64_t blocks = (end - begin + block - 1) / block;
    tbb::parallel_for(
        tbb::blocked_range<std::int64_t>(0, blocks, k_pieces_per_task),
        [&](const tbb::blocked_range<std::int64_t>& r)
        {
            std::vector<std::byte> buffer(
                static_cast<std::size_t>(4 * std::min(block, (r.end() - r.begin()) * block)));
            for (std::int64_t k = r.begin(); k != r.end(); ++k)
            {
                const std::int64_t b = begin + k * block;
                const std::int64_t e = std::min(end, b + block);
                encode_range(array, b, e, buffer.data());
                out.write_at(buffer.data(), static_cast<std::size_t>(4 * (e - b)), 4 * b);
            }
        });
}

} // namespace

void write_seis_to(ReplacingFile& file, const NdArray& array3d)
{
    OutFile out(file.fd(), file.shown());
    if (array3d.dtype() == DType::text)
    {
        throw TypeError("cannot write an array of " + array3d.dtype_name() + " as cube data");
    }
    print_line("Write data type: float32");
    const std::int64_t n = array3d.size();
    print_line("Write number of points: " + std::to_string(n));

    const std::int64_t limit = std::max<std::int64_t>(1, SEIS_PART_LIMIT.load());
    if (n < limit)
    {
        write_values(out, array3d, 0, n);
    }
    else
    {
        // Near-equal parts: the first n mod k parts hold one value more.
        const std::int64_t k = n / limit + 1;
        const std::int64_t q = n / k;
        const std::int64_t r = n % k;
        print_line("So many points - Split to " + std::to_string(k) + " parts");
        std::int64_t begin = 0;
        std::int64_t previous = 0;
        for (std::int64_t i = 0; i < k; ++i)
        {
            print_line("Writing part " + std::to_string(i) + " of " + std::to_string(k));
            const std::int64_t end = begin + q + (i < r ? 1 : 0);
            write_values(out, array3d, begin, end);
            // The device starts on this part at once and the part before it is waited for: the
            // device stays busy while the next part is encoded, and the system holds at most two
            // parts unwritten.
            out.start_writeback(4 * begin, 4 * (end - begin));
            if (i > 0)
            {
                out.wait_writeback(4 * previous, 4 * (begin - previous));
            }
            previous = begin;
            begin = end;
        }
    }
}

void write_seis(const std::string& seisfn, const NdArray& array3d)
{
    print_line("Writing " + seisfn);
    ReplacingFile file(seisfn);
    write_seis_to(file, array3d);
    file.commit();
    print_line("Write seis is completed.");
}

} // namespace tavik::utils::volbin
