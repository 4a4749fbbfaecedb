// The application's projects: opening a project file into the object tree, saving the tree into
// a project file, and the data object of each kind as the project names it.
#pragma once

#include "tavik/utils/projvault.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavik::api::dataobject
{
class DataObject;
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

/// Told (objects saved, objects to save) as a save goes on.
using SaveProgress = std::function<void(std::size_t, std::size_t)>;

/// What a save writes into the project besides the objects (the viewer state): called with the
/// store inside the save's transaction, before its one commit. May be empty.
using AlsoSaved = std::function<void(ProjVault&)>;

/// A new empty data object of the kind `geometry_type` ("Point", "Line", "Tsurface",
/// "Gsurface", "Cube", "Label"). Throws NotImplementedError "Unknown geometry type" for another.
std::shared_ptr<api::dataobject::DataObject> make_object(const std::string& geometry_type,
                                                         const std::string& name);

/// How a project is opened: for writing (this program holds it until the store goes) or for
/// reading only (every save refused).
enum class Access
{
    write,
    read_only,
};

/// Opens the existing project file `path` and returns its store, never writing the file (but for
/// putting back the last commit of a save that was cut off, when opened for writing). Throws
/// OSError "cannot open project '<path>': No such file or directory" when there is no such file
/// (no file is made), "… it is not a regular file" for a FIFO or a device; DatabaseError "cannot
/// open project '<path>': it is not a tavik project
/// (<reason>)" for any other file, which is left as it was; for `Access::write`,
/// utils::projvault::ProjectBusy ("… is open in another program …") when another program or
/// store holds it for writing, and ProjectBusy ("… for writing: the file is not writable …",
/// "… its folder is not writable …") when this program could not save it; either can be opened
/// read-only, and a save then says why it is refused. Read-only, a project whose save was cut
/// off is refused with DatabaseError "… was not closed cleanly …; opening it for writing once
/// repairs it". The store's guard holds the file while the store lives.
std::shared_ptr<ProjVault> open_store(const std::string& path, Access access = Access::write);

/// Makes the new empty project file `path` (its tables and application id) and returns its
/// store, held for writing. The project is written beside `path` under a temporary name and
/// put in its place only once complete, so a failure leaves any file there as it was. An
/// existing file there is replaced only when it is a writable project file (or empty) that no
/// other program holds; a folder, another kind of file, a file the user may not write or another
/// program's database is refused (OSError, DatabaseError), a project held elsewhere too
/// (ProjectBusy). A symbolic link at
/// `path` keeps naming the file it names, which is replaced.
std::shared_ptr<ProjVault> create_store(const std::string& path);

/// Makes a new project file beside `path` (its tables and application id, committed), lets
/// `fill` save into its store, and puts it in the place of `path` once `fill` returned and
/// everything is committed; returns the store of the project now at `path`, held for writing.
/// The temporary file is made by this process alone (O_EXCL, never through a link) and removed
/// on failure; temporaries left by writers that no longer run are removed first. Refuses what
/// `create_store` refuses, before anything is written.
std::shared_ptr<ProjVault>
write_project(const std::string& path,
              const std::function<void(const std::shared_ptr<ProjVault>&)>& fill);

/// "Save as": writes every object of `tree` and its survey, every array, into a new project
/// file `path` the way `create_store` makes one (the target replaced only after the commit,
/// with the same refusals), and returns the new project's store, held for writing; the objects'
/// change stamps and the survey then describe that file. `also` writes into the new file in the
/// same commit, so everything is in it before it takes the place of `path`. Throws what
/// `create_store` and `save_tree` throw (a DatabaseError then names `path`); the file at `path`
/// is then as it was. `progress` hears how the objects' save goes on, as in `save_tree`.
std::shared_ptr<ProjVault> save_tree_as(gui::objtree::ObjectTree& tree, const std::string& path,
                                        const SaveProgress& progress = {},
                                        const AlsoSaved& also = {});

/// Makes `survey` the tree's survey and every object's, with its outline: the outline line and
/// label objects (SURVEY_BOX_LINE, SURVEY_BOX_LABEL) replace those of an earlier survey in the
/// tree. Throws what the survey's outline throws, before the tree changes.
void adopt_survey(gui::objtree::ObjectTree& tree, std::shared_ptr<gosurvey::survey::Survey> survey);

/// Removes every object and the survey from `tree`.
void clear_tree(gui::objtree::ObjectTree& tree);

/// The viewer state a project file holds: the camera and what was shown (with the cubes'
/// arbitrary-line sections).
struct ViewerRows
{
    utils::projvault::ViewerOptions camera;
    utils::projvault::DisplayState items;
};

/// What a project file holds: its survey (none when it has none) and its other objects in the
/// file's order, each with the survey set and its arrays counting as saved into that file, and
/// its viewer state.
struct LoadedProject
{
    std::shared_ptr<gosurvey::survey::Survey> survey;
    std::vector<std::shared_ptr<api::dataobject::DataObject>> objects;
    /// None when the file holds no viewer state, or one that cannot be read.
    std::optional<ViewerRows> viewer;
    /// Why the stored viewer state cannot be read; empty when it can or none is stored.
    std::string viewer_unreadable;
};

/// Loads every object of `store`, the survey first, then the viewer state, all in one read
/// transaction: a save by another program is seen whole or not at all. Touches no widget, so it
/// may run on any thread while nothing else uses `store` (the application reads a project given
/// at start-up while its window is being made). Throws DatabaseError naming the object, and the
/// table being read, when an object cannot be loaded ("cannot load the Point 'p' of project
/// '<file>' (reading point_vertexes of 'p'): AssertionError: Chunk order is wrong; the file is
/// damaged"), and when its stored kind is unknown.
LoadedProject load_objects(const std::shared_ptr<ProjVault>& store);

/// Puts `loaded` into the emptied `tree`: its survey becomes the tree's survey. Logs "Opened
/// project: {file} ({} objects)".
void put_into_tree(LoadedProject loaded, const std::string& file, gui::objtree::ObjectTree& tree);

/// Loads every object of `store` into the emptied `tree` (`load_objects`, then
/// `put_into_tree`). Throws what the loads throw; the tree is then emptied and holds nothing of
/// the file.
void load_into_tree(const std::shared_ptr<ProjVault>& store, gui::objtree::ObjectTree& tree);

/// Saves every object of `tree` and its survey into `store` through the host's project save
/// (only what changed since the last save into that file, everything into another file; one
/// commit, which holds what `also` writes too; an object whose save fails is rolled back and its
/// error thrown after the commit). `progress` hears how many of the objects are saved, as
/// api::projectsave::save_project says.
void save_tree(gui::objtree::ObjectTree& tree, const std::shared_ptr<ProjVault>& store,
               const SaveProgress& progress = {}, const AlsoSaved& also = {});

/// A text that changes whenever what a save of `tree` would store changes: the objects (by name,
/// kind and identity, so a removed object made again differs), the change stamps of every array
/// and property, property clips and colour gradients, current properties, styles, cube and
/// gridded-surface indexes, section numbers (the cubes' and the tree's), the cubes'
/// arbitrary-line sections and the survey. Take it
/// after a load or a successful save and compare later texts with it to know whether the project
/// differs from its file. Holds no array values: cheap for any project size.
std::string tree_state(const gui::objtree::ObjectTree& tree);

/// True when `a` and `b` name the same existing file (or the same path when either is missing).
bool same_file(const std::string& a, const std::string& b);

/// Writes the single object `dob` into a new single-object file that replaces `path` (its
/// tables made there, every array written, committed, then renamed over `path`, as every writer
/// of a user's file does; a failure leaves the file at `path` as it was). Throws ValueError when
/// `path` is the open project file `project_path`: an object file never replaces the project;
/// OSError for a folder, a file the user may not write, or a project another program holds.
void save_object_file(api::dataobject::DataObject& dob, const std::string& path,
                      const std::string& project_path);

} // namespace tavik::app::project
