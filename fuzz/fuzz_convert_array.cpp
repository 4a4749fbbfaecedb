// Any bytes as a stored array value: the codec either decodes them or throws ValueError.
#include "tavik/utils/sqlite_array.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const tavik::NdArray a = tavik::utils::sqlite_array::convert_array(
            {reinterpret_cast<const std::byte*>(data), size});
        // What decodes must encode back to the same bytes' array.
        if (!(tavik::utils::sqlite_array::convert_array(
                  tavik::utils::sqlite_array::adapt_array(a)) == a))
        {
            __builtin_trap();
        }
    }
    catch (const tavik::ValueError&)
    {
    }
    return 0;
}
