// What the hub's sources share: the worker machinery (thread counts, inline loops serially, in
// batches and in one pool run) and typed lookups in a registry.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/core/error.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/gui/objtree.h"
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

/// The object typed into the form row `row`, as a `T`: in words about the input, ValueError for an
/// empty row and KeyError for a name the registry does not hold (see formkit::check_chosen);
/// TypeError as `lookup` for an object of another kind.
template <class T>
std::shared_ptr<T> chosen(const ObjectData& registry, const std::string& name,
                          const std::string& row)
{
    dialogs::hostforms::check_chosen(registry, name, row);
    return lookup<T>(registry, name);
}

/// The names of a names text typed into the form row `row` ("a, b", or the exact name of one
/// object), each an object of the registry of kind `T`: ValueError in words about the input for
/// an empty text or an empty or unknown name.
template <class T>
std::vector<std::shared_ptr<T>> chosen_all(const ObjectData& registry, const std::string& names,
                                           const std::string& row)
{
    dialogs::hostforms::check_filled(names, row);
    std::vector<std::shared_ptr<T>> out;
    for (const std::string& name : gui::objtree::object_names(names, registry, split_names_text))
    {
        out.push_back(chosen<T>(registry, name, row));
    }
    return out;
}

/// Logs the warning "Property '<prop>' of '<object>' is replaced" when `object` holds the
/// property already: a command is about to overwrite it.
void warn_if_replaced(const DataObject& object, const std::string& prop);

/// Makes the main window's progress bar empty again when it goes: put at the start of a command
/// that reports progress, so that the bar ends with the command, whether it finished or failed.
class ProgressEnd
{
public:
    explicit ProgressEnd(const Dava& hub) noexcept
        : hub_(hub)
    {
    }
    ~ProgressEnd()
    {
        hub_.reset_progress_bar();
    }
    ProgressEnd(const ProgressEnd&) = delete;
    ProgressEnd& operator=(const ProgressEnd&) = delete;

private:
    const Dava& hub_;
};

/// The bar of a command without steps of its own: busy from its making (Dava::show_busy), empty
/// again when it goes, whether the command finished or failed.
class BusyBar
{
public:
    explicit BusyBar(const Dava& hub)
        : end_(hub)
    {
        hub.show_busy();
    }

private:
    ProgressEnd end_;
};

/// Runs `job(i)` for i = 0 … NIL − 1 in order on this thread, reporting the range 0 to NIL once
/// and i + 1 before each inline.
void run_serial(std::int64_t NIL, const Progress& progress,
                const std::function<void(std::int64_t)>& job);

/// Runs `job(i)` for every inline in a task arena of `pool_threads` threads, at most that many
/// inlines at a time, and reports progress in batches of `nthread` inlines: the range once, then
/// after each batch the inlines done, once every inline of the batch is done. The inlines go to
/// the arena in one run, handed out in order a few at a time (enough for `line_bytes` bytes of
/// result each to span a few megabytes), so that no batch waits for the slowest inline of the
/// one before. The first failing inline stops the hand-out; its error leaves once the batches
/// done before it are reported.
void run_batches(std::int64_t NIL, std::int64_t nthread, std::int64_t pool_threads,
                 std::int64_t line_bytes, const Progress& progress,
                 const std::function<void(std::int64_t)>& job);

/// Runs `job(i)` for every inline in one parallel run in a task arena of `pool_threads` threads,
/// handed out as by `run_batches`; the first failing inline's error leaves after the run. The
/// range 0 to NIL is reported once, then the inlines done as they grow.
void run_pool(std::int64_t NIL, std::int64_t pool_threads, std::int64_t line_bytes,
              const std::function<void(std::int64_t)>& job, const Progress& progress = {});

/// A progress value as the bar takes it: clamped into the range of `int`.
int clamp_to_int(std::int64_t value) noexcept;

} // namespace tavik::utils::sprigs::detail
