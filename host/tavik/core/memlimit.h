// How much memory one array may take, and the check that refuses a larger one before anything is
// allocated: a size read from a file or a form must end in a clear error, never in
// std::bad_alloc or a machine brought to a halt.
#pragma once

#include "tavik/core/checked.h"
#include "tavik/core/error.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include <unistd.h>

namespace tavik
{

/// The bytes that arrays made from outside sizes may take together: half the machine's
/// physical memory (16 GiB when the machine does not say).
inline std::int64_t memory_byte_limit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0)
    {
        return std::int64_t{1} << 34;
    }
    return checked_mul(pages, page_size) / 2;
}

/// Bytes of an array of `extents` with `item_bytes` per element. Throws ValueError "<what>: the
/// size overflows" when the product does not fit in 64 bits, and for a negative extent.
inline std::int64_t array_bytes(std::initializer_list<std::int64_t> extents,
                                std::int64_t item_bytes, const std::string& what)
{
    std::int64_t bytes = item_bytes;
    for (const std::int64_t extent : extents)
    {
        if (extent < 0)
        {
            throw ValueError(what + ": negative extent " + std::to_string(extent));
        }
        if (__builtin_mul_overflow(bytes, extent, &bytes))
        {
            throw ValueError(what + ": the size overflows");
        }
    }
    return bytes;
}

/// Throws ValueError "<what>: <bytes> bytes needed, more than the limit of <limit> bytes" when
/// `bytes` exceeds `byte_limit` (by default memory_byte_limit()).
inline void check_fits_memory(std::int64_t bytes, const std::string& what,
                              std::int64_t byte_limit = -1)
{
    if (byte_limit < 0)
    {
        byte_limit = memory_byte_limit();
    }
    if (bytes > byte_limit)
    {
        throw ValueError(what + ": " + std::to_string(bytes) + " bytes needed, more than the " +
                         "limit of " + std::to_string(byte_limit) + " bytes");
    }
}

} // namespace tavik
