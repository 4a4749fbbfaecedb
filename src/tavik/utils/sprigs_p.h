// What the hub's sources share: the worker machinery (thread counts, inline loops serially, in
// batches and in one pool run) and typed lookups in a registry.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/core/error.h"
#include "tavik/utils/sprigs.h"

#include <functional>
#include <memory>
#include <string>

namespace tavik::utils::sprigs::detail
{

/// The object `name` of `registry` as a `T`: KeyError with the name when the registry holds
/// none, TypeError when it is of another kind.
template <class T>
std::shared_ptr<T> lookup(const ObjectData& registry, const std::string& name)
{
    const auto found = registry.find(name);
    if (found == registry.end())
    {
        throw KeyError(name);
    }
    auto typed = std::dynamic_pointer_cast<T>(found->second);
    if (!typed)
    {
        throw TypeError("object '" + name + "' is a " + found->second->geometry_type() +
                        ", not of the kind this operation takes");
    }
    return typed;
}

/// Runs `job(i)` for i = 0 … NIL − 1 in order on this thread, reporting the range 0 to NIL once
/// and i + 1 before each inline.
void run_serial(std::int64_t NIL, const Progress& progress,
                const std::function<void(std::int64_t)>& job);

/// Runs `job(i)` for every inline in batches of `nthread` inlines, each batch one parallel run
/// in a task arena of `pool_threads` threads; reports the range once and the inlines done after
/// each batch. The first error of a batch leaves after the batch.
void run_batches(std::int64_t NIL, std::int64_t nthread, std::int64_t pool_threads,
                 const Progress& progress, const std::function<void(std::int64_t)>& job);

/// Runs `job(i)` for every inline in one parallel run in a task arena of `pool_threads` threads.
void run_pool(std::int64_t NIL, std::int64_t pool_threads,
              const std::function<void(std::int64_t)>& job);

/// A progress value as the bar takes it: clamped into the range of `int`.
int clamp_to_int(std::int64_t value) noexcept;

} // namespace tavik::utils::sprigs::detail
