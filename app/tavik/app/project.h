// The application's projects: opening a project file into the object tree, saving the tree into
// a project file, and the data object of each kind as the project names it.
#pragma once

#include <memory>
#include <string>

namespace tavik::api::dataobject
{
class DataObject;
}
namespace tavik::utils::projvault
{
class ProjVault;
}
namespace tavik::gosurvey::survey
{
class Survey;
}
namespace tavik::gui::objtree
{
class ObjectTree;
}

namespace tavik::app::project
{

using utils::projvault::ProjVault;

/// A new empty data object of the kind `geometry_type` ("Point", "Line", "Tsurface",
/// "Gsurface", "Cube", "Label"). Throws NotImplementedError "Unknown geometry type" for another.
std::shared_ptr<api::dataobject::DataObject> make_object(const std::string& geometry_type,
                                                         const std::string& name);

/// Opens the existing project file `path` and returns its store with the project's tables made
/// where missing. Throws OSError "cannot open project '<path>': No such file or directory" when
/// there is no such file (no file is made) and DatabaseError when it is no database.
std::shared_ptr<ProjVault> open_store(const std::string& path);

/// Makes the project file `path` (replacing one there) with the project's tables, and returns
/// its store.
std::shared_ptr<ProjVault> create_store(const std::string& path);

/// Makes `survey` the tree's survey and every object's, with its outline: the outline line and
/// label objects (SURVEY_BOX_LINE, SURVEY_BOX_LABEL) replace those of an earlier survey in the
/// tree. Throws what the survey's outline throws, before the tree changes.
void adopt_survey(gui::objtree::ObjectTree& tree, std::shared_ptr<gosurvey::survey::Survey> survey);

/// Removes every object and the survey from `tree`.
void clear_tree(gui::objtree::ObjectTree& tree);

/// Loads every object of `store` into the emptied `tree`, the survey first (it becomes the
/// tree's survey and every object's), each object's arrays counting as saved into that file.
/// Logs "Opened project: {} ({} objects)". Throws what the loads throw; the tree then holds
/// the objects loaded before the failure.
void load_into_tree(const std::shared_ptr<ProjVault>& store, gui::objtree::ObjectTree& tree);

/// Saves every object of `tree` and its survey into `store` through the host's project save
/// (only what changed since the last save into that file, everything into another file; one
/// commit; an object whose save fails is rolled back and its error thrown after the commit).
void save_tree(gui::objtree::ObjectTree& tree, const std::shared_ptr<ProjVault>& store);

/// True when `a` and `b` name the same existing file (or the same path when either is missing).
bool same_file(const std::string& a, const std::string& b);

/// Writes the single object `dob` into the single-object file `path` (its tables made there,
/// every array written, then committed). Throws ValueError when `path` is the open project
/// file `project_path`: an object file never replaces the project.
void save_object_file(api::dataobject::DataObject& dob, const std::string& path,
                      const std::string& project_path);

} // namespace tavik::app::project
