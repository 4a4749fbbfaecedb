// The array column codec: an NdArray is stored in a column declared ARRAY in numpy's `.npy`
// layout (magic, header with element type, order and shape, raw little-endian data), so that a
// project file can be read with numpy too.
#pragma once

#include "tavik/core/ndarray.h"

#include <cstddef>
#include <span>
#include <vector>

namespace tavik::utils::sqlite_array
{

/// The stored form of `array`: `.npy` version 1.0 with a header padded to 64 bytes.
std::vector<std::byte> adapt_array(const NdArray& array);

/// The array of a stored value. Validates everything before it allocates: the magic, the
/// version, the header's element type (little-endian int32, int64, float32, float64 or text),
/// C order, the shape, and that shape × item size is exactly the payload. Throws ValueError
/// with the reason for a value that is not such an array; never reads outside `blob`.
NdArray convert_array(std::span<const std::byte> blob);

/// Registers the codec with the database layer: NdArray parameters are stored through
/// `adapt_array` and columns declared ARRAY are read through `convert_array`. Idempotent.
void register_codec();

} // namespace tavik::utils::sqlite_array
