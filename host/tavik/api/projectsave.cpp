#include "tavik/api/projectsave.h"

#include "tavik/core/error.h"
#include "tavik/core/replacefile.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"

#include <exception>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace tavik::api::projectsave
{

using dataobject::SavedStamps;
using utils::logger::logger;

namespace
{

constexpr const char* k_savepoint = "object_save";

utils::dbapi::Connection& connection_of(ProjVault& projvault)
{
    if (projvault.connect != nullptr)
    {
        return *projvault.connect;
    }
    if (projvault.cursor != nullptr)
    {
        return projvault.cursor->connection();
    }
    throw ValueError("the project store has no database");
}

// Runs `save` inside its own savepoint. Returns the failure, after rolling back to the
// savepoint, or nothing. A failure that ended the whole transaction is thrown on: what was
// saved before it is gone too.
template <class Save>
std::exception_ptr save_whole(utils::dbapi::Connection& connection, const std::string& name,
                              Save&& save)
{
    connection.savepoint(k_savepoint);
    try
    {
        save();
        connection.release_savepoint(k_savepoint);
        return nullptr;
    }
    catch (const std::exception& e)
    {
        if (!connection.in_transaction())
        {
            throw;
        }
        connection.rollback_to_savepoint(k_savepoint);
        logger.error("Cannot save object: {}: {}", name, e.what());
        return std::current_exception();
    }
}

void save_survey(gosurvey::survey::Survey& survey, const std::shared_ptr<ProjVault>& projvault)
{
    // The survey saves through its own handle: lend it the target store meanwhile.
    const std::shared_ptr<ProjVault> own = survey.projvault();
    const std::optional<std::string> own_file = survey.projvault_file();
    survey.set_database(projvault, own_file);
    try
    {
        survey.save_to_sqlite();
    }
    catch (...)
    {
        survey.set_database(own, own_file);
        throw;
    }
    survey.set_database(own, own_file);
}

// Which stored objects a save takes out of the file.
enum class LeftOver
{
    // Names the registry holds with another kind: cleared before the new object is written, so
    // that no table of the old kind keeps rows under the name.
    other_kind,
    // Names the registry no longer holds (removed or renamed objects) and surveys other than
    // the given one.
    gone,
};

// Takes the `which` objects out of the file, with every row: rows of an object must never
// outlive it, or a later object of the same name would load them.
void remove_left_over(ProjVault& projvault, const ObjectRegistry& objects,
                      const gosurvey::survey::Survey* survey, LeftOver which)
{
    for (const auto& [name, kind] : projvault.load_geom_all())
    {
        bool remove = false;
        if (kind == "Survey")
        {
            remove = which == LeftOver::gone && (survey == nullptr || survey->name() != name);
        }
        else
        {
            const auto found = objects.find(name);
            const bool held = found != objects.end() && found->second != nullptr;
            remove =
                which == LeftOver::gone ? !held : held && found->second->geometry_type() != kind;
        }
        if (remove)
        {
            projvault.remove_everything_of(name, kind);
        }
    }
}

// Deletes the rows of the properties `dob` no longer has (removed or renamed ones).
void remove_left_over_props(ProjVault& projvault, const DataObject& dob)
{
    for (const std::string& prop : projvault.stored_prop_names(dob.name))
    {
        if (dob.prop.count(prop) == 0)
        {
            projvault.remove_dob_prop(dob.name, prop);
        }
    }
}

} // namespace

void save_project(const ObjectRegistry& objects,
                  const std::shared_ptr<gosurvey::survey::Survey>& survey,
                  const std::shared_ptr<ProjVault>& projvault,
                  const std::function<void(std::size_t, std::size_t)>& progress,
                  const std::function<void(ProjVault&)>& also)
{
    if (projvault == nullptr)
    {
        throw ValueError("no project store to save the project to");
    }
    utils::dbapi::Connection& connection = connection_of(*projvault);
    if (projvault->guard != nullptr)
    {
        // Change stamps describe the file as this program last loaded or saved it: into a file
        // changed by someone else since, an incremental save would write a mix of both.
        projvault->guard->check_in_step(connection);
    }
    if (!connection.in_transaction())
    {
        // Tables made outside a transaction exist at once and are no part of what a failed
        // save rolls back.
        projvault->create_tables();
    }
    std::vector<SavedStamps> before;
    before.reserve(objects.size());
    for (const auto& [name, dob] : objects)
    {
        if (dob != nullptr)
        {
            before.emplace_back(*dob);
        }
    }
    const auto restore_all = [&before]
    {
        for (const SavedStamps& stamps : before)
        {
            stamps.restore();
        }
    };
    std::exception_ptr first_failure;
    try
    {
        // An object the file does not store under its name and kind (one removed and saved, then
        // given back to the registry) may still carry stamps of this file, which its rows no
        // longer match: it is written whole.
        std::unordered_map<std::string, std::string> stored;
        for (auto& [name, kind] : projvault->load_geom_all())
        {
            stored.emplace(std::move(name), std::move(kind));
        }
        for (const auto& [name, dob] : objects)
        {
            const auto found = stored.find(name);
            if (dob != nullptr && (found == stored.end() || found->second != dob->geometry_type()))
            {
                dob->set_stamps_file({});
            }
        }
        // Removals share the transaction of the objects' saves: a failed or killed save leaves
        // the removed objects in the file as the last commit had them.
        remove_left_over(*projvault, objects, survey.get(), LeftOver::other_kind);
        if (survey != nullptr)
        {
            first_failure = save_whole(connection, survey->name(),
                                       [&]
                                       {
                                           save_survey(*survey, projvault);
                                       });
        }
        std::size_t i = 0;
        if (progress)
        {
            progress(0, before.size());
        }
        for (const auto& [name, dob] : objects)
        {
            if (dob == nullptr)
            {
                continue;
            }
            const SavedStamps& stamps = before[i++];
            std::exception_ptr failed = save_whole(connection, name,
                                                   [&]
                                                   {
                                                       dataobject::save_to_project(*dob, projvault);
                                                       remove_left_over_props(*projvault, *dob);
                                                   });
            if (failed)
            {
                stamps.restore();
                if (!first_failure)
                {
                    first_failure = failed;
                }
            }
            if (progress)
            {
                progress(i, before.size());
            }
        }
        // An object whose save failed may be one renamed: its rows under the old name stay
        // until a save stores it, so that the file keeps a copy of it meanwhile.
        if (!first_failure)
        {
            remove_left_over(*projvault, objects, survey.get(), LeftOver::gone);
        }
        if (also)
        {
            also(*projvault);
        }
        connection.commit();
    }
    catch (...)
    {
        restore_all();
        try
        {
            connection.rollback();
        }
        catch (const std::exception& e)
        {
            logger.error("Cannot roll back the failed project save: {}", e.what());
        }
        throw;
    }
    if (projvault->guard != nullptr)
    {
        projvault->guard->mark_in_step(connection);
        // The save wrote the project's folder: what killed writers left there goes now.
        remove_dead_temporaries(std::filesystem::path(projvault->guard->path()).parent_path());
    }
    if (first_failure)
    {
        std::rethrow_exception(first_failure);
    }
}

} // namespace tavik::api::projectsave
