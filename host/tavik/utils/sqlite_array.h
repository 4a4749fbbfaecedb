// The array column codec: an NdArray is stored in a column declared ARRAY in numpy's `.npy`
// layout (magic, header with element type, order and shape, raw little-endian data), so that a
// project file can be read with numpy too.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/utils/dbapi.h"

#include <cstddef>
#include <span>
#include <vector>

namespace tavik::utils::sqlite_array
{

/// The stored form of `array`: `.npy` version 1.0 with a header padded to 64 bytes.
dbapi::Blob adapt_array(const NdArray& array);
/// The same into `out`, reusing its capacity (for writing many chunks with one buffer).
void adapt_array_into(const NdArray& array, dbapi::Blob& out);

/// The bytes of the stored form of `array` before its elements, which follow as they lie in
/// memory: a value can be written as these and then the array's own bytes.
dbapi::Blob encoded_header(const NdArray& array);

/// Bytes of the stored form of `array` (header and elements), without making it.
std::int64_t stored_size(const NdArray& array);

/// The array of a stored value. Validates everything before it allocates: the magic, the
/// version, the header's element type (little-endian int32, int64, float32, float64 or text),
/// C order, the shape, and that shape × item size is exactly the payload. Throws ValueError
/// with the reason for a value that is not such an array; never reads outside `blob`.
NdArray convert_array(std::span<const std::byte> blob);

/// What the header of a stored array says, validated against the value's size.
struct ArrayHeader
{
    DType dtype = DType::float64;
    std::int64_t text_width = 0;
    Shape shape;
    /// Where the elements begin in the stored value.
    std::size_t data_offset = 0;
    /// Bytes of the elements.
    std::int64_t nbytes = 0;
};

/// Reads and validates the header of a stored array (the checks of `convert_array`) without
/// copying the elements, so that a caller can place them where it wants.
ArrayHeader read_array_header(std::span<const std::byte> blob);

/// Registers the codec with the database layer: NdArray parameters are stored through
/// `adapt_array` and columns declared ARRAY are read through `convert_array`. Idempotent.
void register_codec();

} // namespace tavik::utils::sqlite_array
