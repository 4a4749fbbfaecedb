// Records whose keys may be absent keep each key as an optional field; reading an absent one is
// a KeyError that names the key.
#pragma once

#include "tavik/core/error.h"

#include <optional>

namespace tavik
{

/// The value of a record field; throws KeyError naming `key` when the record does not hold it.
template <class T>
const T& need(const std::optional<T>& field, const char* key)
{
    if (!field)
    {
        throw KeyError(key);
    }
    return *field;
}

} // namespace tavik
