// The application's main window: the object tree, the File menu with projects and imports, and
// the receivers of the import forms. Every menu entry runs inside the slot guard: a failure is
// logged at error level and shown in a message box, and the window carries on. The request of a
// form that fails (an import of a file that cannot be read) leaves the form open with what was
// typed, its message in the status bar, as every form of the application does.
#pragma once

#include "tavik/app/project.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/utils/projvault.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <string>

class QAction;
class QCloseEvent;
class QTreeWidgetItem;

namespace tavik::gocube::cube
{
class Cube;
}
namespace tavik::widgets::list2table
{
class TableWindow;
}
namespace tavik::utils::sprigs
{
class Dava;
}

namespace tavik::plotting::scene_viewer
{
class SceneViewer;
class SceneWindow;
} // namespace tavik::plotting::scene_viewer
namespace tavik::api::dataobject
{
class DataObject;
class Visual;
} // namespace tavik::api::dataobject
class QMenu;

namespace tavik::app::window
{

/// The main window of the `tavik` program. GUI thread only.
class AppWindow : public gui::mainwindow::MainWindow
{
    Q_OBJECT

public:
    explicit AppWindow(QWidget* parent = nullptr);
    /// The hub goes first: it waits for its worker threads while the tree still stands.
    ~AppWindow() override;

    /// The operations hub on the tree; never none.
    utils::sprigs::Dava& hub() const
    {
        return *hub_;
    }
    /// The 3-D viewer's canvas, the central widget's; it shows every checked object.
    plotting::scene_viewer::SceneViewer* viewer_canvas() const;
    /// The tree's context menu of the object `name` (its kind's hub openers; the caller owns
    /// it), or none for a name the tree does not hold.
    QMenu* context_menu(const std::string& name);
    /// The tree's context menu of a property item ("Show this property") or of a cube's section
    /// item ("Remove section"); the caller owns it. None for any other item.
    QMenu* child_menu(QTreeWidgetItem* item);
    /// Brings the viewer in line with the tree: checked objects shown, unchecked and removed
    /// ones taken out. Runs by itself after every change of a check box or of the tree's rows.
    void sync_viewer();

    /// True when the tree differs from the open project's file (or, with no project open, holds
    /// anything): an object added, removed, renamed, edited, moved or restyled, a property
    /// added, removed or computed, section numbers changed. The title then ends in "*".
    bool is_modified() const;
    /// Asks through the dialog provider whether the unsaved changes are saved ("Save"),
    /// dropped ("Discard") or the step is called off ("Cancel", or a dismissed dialog); asks
    /// nothing while nothing is modified. Returns whether the caller may go on: false after
    /// "Cancel" and after a save that failed (its error shown) or chose no file.
    bool settle_unsaved_changes();

    // The viewer's side of the window (window/view.cpp).

    /// Frames the object called `name` in the viewer, showing it first when it is unchecked.
    /// Throws KeyError for an unknown object, ValueError when the viewer cannot draw it.
    void frame_object(const std::string& name);
    /// Writes the viewer's camera, background, shown objects and the cubes' arbitrary-line
    /// sections into `store` (its viewer-state records), in the transaction of the save that
    /// calls it; the save commits.
    void save_viewer_state(utils::projvault::ProjVault& store);
    /// Restores what `save_viewer_state` wrote, as a load read it (`viewer`, none when the file
    /// holds none; `unreadable`, why it could not be read): the objects not shown then are
    /// unchecked, the sections are given back to their cubes, and the camera is put back once
    /// the objects are drawn. Without a viewer state everything is shown and framed.
    void restore_viewer_state(const std::optional<project::ViewerRows>& viewer,
                              const std::string& unreadable);

    /// The open project file; empty while no project is open.
    const std::string& project_file() const noexcept
    {
        return project_file_;
    }

    // Projects. Each throws what the store and the objects' loads and saves throw.

    /// Opens the existing project file `path` in place of the tree's objects. Throws OSError
    /// when there is no such file (no file is made).
    void open_project(const std::string& path);
    /// Makes `loaded`, read from the project file `path` through `store` (see
    /// project::load_objects), the window's open project in place of the tree's objects.
    void adopt_project(const std::string& path, std::shared_ptr<utils::projvault::ProjVault> store,
                       project::LoadedProject loaded);
    /// Starts the empty project `path` (a file there is replaced).
    void new_project(const std::string& path);
    /// Saves the tree into the open project. Throws ValueError when no project is open.
    void save_project();
    /// Saves the tree, every array, into the project file `path`, which becomes the open one.
    void save_project_as(const std::string& path);
    /// Writes the object called `name` into the single-object file `path`. A file there is
    /// replaced only after the user confirms through the dialog provider; the open project file
    /// and an empty path are refused (ValueError), an unknown object too (KeyError). Returns
    /// whether the object was written.
    bool save_object(const std::string& name, const std::string& path);
    /// The new survey form's receiver: a survey named `name` whose first inline (`ilMin`) runs
    /// from the origin to the inline end (at `xlMax`) and whose first crossline (`xlMin`) runs
    /// from the origin to the crossline end (at `ilMax`), made the tree's survey with its
    /// outline. Throws ValueError for an empty name and what the survey's set-up throws.
    void new_survey(const QString& name, double xOrigin, double yOrigin, double xInlineEnd,
                    double yInlineEnd, double xCrosslineEnd, double yCrosslineEnd, int ilMin,
                    int ilMax, int xlMin, int xlMax);
    /// Makes `dir` the working directory (project settings' change). Throws OSError when it
    /// cannot.
    void set_workdir(const QString& dir);

    // Receivers of the import forms' payloads: each makes the object with the host's importer
    // and hands it to the tree (which refuses a name it holds, with a logged error).

    void import_vset(const QString& fn, const QString& columns, const QString& object_name);
    void import_tsurf(const QString& fn, const QString& columns, const QString& object_name);
    void import_voxet(const QString& fn, const QString& prop_names, const QString& object_name);
    void import_pline(const QString& fn, const QString& columns, const QString& object_name);
    void import_delimited(const QString& fn, const QString& comment, const QString& delimiter,
                          const QString& column_names, const QString& object_name);
    void import_csv(const QString& fn, const QString& object_name);

    /// The menu entry whose object name is `name` ("file_open", "import_tsurf", ...); none
    /// when there is no such entry.
    QAction* action(const QString& name) const;

protected:
    /// Closing the window (File ▸ Exit, the window's close button) first settles unsaved
    /// changes; "Cancel" keeps the window.
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* add_action(QMenu* menu, const QString& name, const QString& text,
                        const std::function<void()>& body);
    void build_file_menu();
    void build_viewer();
    void build_hub_menus();
    void prepare_visual(api::dataobject::DataObject& dob);
    QTreeWidgetItem* object_item_of(const std::string& name) const;
    static std::string text_of(const QTreeWidgetItem* item);
    void build_view_menu();
    void build_cube_menu();
    void build_survey_menu();
    template <class Form, class Loader>
    void open_survey_import(Loader loader);
    /// The cube chosen in the tree (its current item); ValueError when none is.
    std::shared_ptr<gocube::cube::Cube> chosen_cube();
    void show_table(std::unique_ptr<widgets::list2table::TableWindow> table);
    void open_settings();
    void open_save_object();
    /// Writes the viewer state into a save's store, inside the save's transaction.
    project::AlsoSaved viewer_state_writer();
    /// Asks through the dialog provider whether the existing file `path` may be replaced.
    bool confirm_replace(const std::string& path);
    template <class Form, class Receiver>
    void open_import_form(Receiver receiver);
    void ask_open_project();
    void ask_new_project();
    void ask_save_project_as();
    /// Shows the project's name, "[read-only]" and "*" while modified in the title.
    void show_title();
    /// The tree now matches the project's file.
    void mark_saved();
    /// Drops the open project's store and its hold on the file.
    void let_go_of_project();
    /// Runs `body` in the slot guard; a failure is also shown to the user as an error box.
    void guarded(const std::string& where, const std::function<void()>& body);

    std::string project_file_;
    /// `project::tree_state` when the tree last matched the project's file.
    std::string saved_state_;
    std::unique_ptr<utils::sprigs::Dava> hub_;
    plotting::scene_viewer::SceneWindow* scene_ = nullptr;
    /// What the viewer shows, by object: the object (held until it leaves the scene) and the
    /// visual in the scene.
    struct Shown
    {
        std::shared_ptr<api::dataobject::DataObject> dob;
        std::shared_ptr<api::dataobject::Visual> visual;
    };
    std::map<const api::dataobject::DataObject*, Shown> shown_;
    // The viewer's bookkeeping (window/view.cpp).
    void add_view_entries(QMenu* view);
    void connect_tree_children();
    void show_child_menu(QTreeWidgetItem* item, const QPoint& pos);
    void apply_section_checks(const api::dataobject::DataObject& dob);
    /// Objects the viewer has seen; one it meets for the first time outside a project load
    /// is framed when it lies outside the view.
    std::map<const api::dataobject::DataObject*, std::weak_ptr<api::dataobject::DataObject>> seen_;
    /// Set by a project load: the next sync frames everything (or restores `restored_camera_`).
    bool frame_next_sync_ = true;
    std::optional<utils::projvault::ViewerOptions> restored_camera_;
    QWidget* journal_ = nullptr;
};

} // namespace tavik::app::window
