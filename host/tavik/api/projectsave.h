// The host's save of a whole project: every object of the tree, and the survey, into one project
// file as one transaction that stores whole objects only. The object tree and the application
// call it; the hub's tests use it as the application does.
#pragma once

#include "tavik/api/dataobject.h"

#include <tsl/ordered_map.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tavik::api::projectsave
{

using dataobject::DataObject;
using dataobject::ProjVault;

/// The objects of the tree by name, in tree order.
using ObjectRegistry = tsl::ordered_map<std::string, std::shared_ptr<DataObject>>;

/// Saves every object of `objects` (in registry order; null entries are skipped) and `survey`
/// (when given) into `projvault`, then commits once.
///
/// The file then holds exactly what is given: objects it stores under names `objects` does not
/// hold (removed or renamed ones), or under a name `objects` holds with another kind, and
/// surveys other than `survey` are removed with every row (`remove_dob` of their stored kind,
/// their properties and section numbers); an object's stored properties that it no longer has
/// are removed with it. An object the file does not store under its name and kind is written
/// whole, whatever its stamps say (it may have been removed and saved, then given back). The
/// removals belong to the same transaction as the saves. When an
/// object's save fails, the objects gone from `objects` stay in the file until a save succeeds
/// (one of them may be the failed object under its old name).
///
/// The project's tables are created first where missing. Each object is written by
/// `dataobject::save_to_project` inside a savepoint of its own: an object whose save fails is
/// rolled back to it, its change stamps go back to what they were, the failure is logged at
/// error level ("Cannot save object: <name>: <reason>") and the save goes on with the next
/// object; after the commit the first such failure is thrown again, so the caller learns that
/// the project lacks that object's latest state. Change stamps count as saved only once the
/// commit succeeded: when the commit fails (another program holds the file past the busy
/// timeout, the disk fills) or SQLite ends the transaction by itself, the transaction is rolled
/// back, every object's stamps go back to what they were before the save, and the error is
/// thrown. A store opened as a project (`projvault->guard`) is checked first: a project open
/// read-only, or whose file was deleted, moved, replaced or changed by another program since it
/// was loaded or last saved here, is refused with DatabaseError before anything is written. A
/// store of another file than the one the objects' stamps describe ("save as")
/// receives every block of every object.
///
/// `progress`, when given, is called with (objects saved, objects to save) before the first
/// object and after each one. `also` (when given) writes what else the project keeps (the
/// application's viewer state) after the objects, in the same transaction: when it throws, the
/// whole save is rolled back as for a failed commit.
void save_project(const ObjectRegistry& objects,
                  const std::shared_ptr<gosurvey::survey::Survey>& survey,
                  const std::shared_ptr<ProjVault>& projvault,
                  const std::function<void(std::size_t, std::size_t)>& progress = {},
                  const std::function<void(ProjVault&)>& also = {});

} // namespace tavik::api::projectsave
