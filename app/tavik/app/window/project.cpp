// The window's side of the project file: opening, making and saving projects, the title with
// its modified marker, and the question before unsaved work would be lost.
#include "tavik/app/window.h"

#include "tavik/app/project.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

namespace tavik::app::window
{

using config::base::_;
using utils::logger::logger;

namespace
{

const QString k_project_filter = "Project files (*.db);;All files (*)";

// The file a new project or "save as" writes, asked for with `caption`: the file dialog adds
// ".db" to a name without a suffix; a name with another suffix is kept only when the user says
// so, as Open project lists the files that end in ".db". Empty when the user cancels.
QString ask_project_file(QWidget* parent, const QString& caption)
{
    const QString keep = _("Keep the name"), other = _("Choose another name");
    for (;;)
    {
        const QString path =
            gui::dialogs::provider().save_file_name(parent, caption, {}, k_project_filter, "db");
        if (path.isEmpty() || QFileInfo(path).suffix().compare("db", Qt::CaseInsensitive) == 0)
        {
            return path;
        }
        const QString chosen = gui::dialogs::provider().question(
            parent, caption,
            _("The name %1 does not end in .db: Open project lists only the files that do.")
                .arg(QFileInfo(path).fileName()),
            {keep, other, _("Cancel")}, 1);
        if (chosen == keep)
        {
            return path;
        }
        if (chosen != other)
        {
            return {};
        }
    }
}

// A save that lasts longer than this shows the progress bar.
constexpr qint64 k_bar_after_ms = 500;

// What a person sees while a project is saved: at once the busy cursor and "Saving '<file>'…"
// in the status bar; once the save has lasted half a second the progress bar too, at the count
// of objects saved (the commit is the last step). Everything goes back when the save ends, finished
// or failed. The window is painted by hand: the save holds the event loop.
class SavingSign
{
public:
    SavingSign(gui::mainwindow::MainWindow& window, const std::string& path)
        : window_(window)
        , message_(_("Saving '%1'…").arg(QFileInfo(QString::fromStdString(path)).fileName()))
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        window_.statusBar()->showMessage(message_);
        window_.statusBar()->repaint();
        clock_.start();
    }
    ~SavingSign()
    {
        if (bar_shown_)
        {
            window_.progress_bar->reset();
        }
        if (window_.statusBar()->currentMessage() == message_)
        {
            window_.statusBar()->clearMessage();
        }
        QGuiApplication::restoreOverrideCursor();
    }
    SavingSign(const SavingSign&) = delete;
    SavingSign& operator=(const SavingSign&) = delete;

    /// What the save tells about the objects saved.
    project::SaveProgress progress()
    {
        return [this](std::size_t done, std::size_t total)
        {
            if (!bar_shown_ && clock_.elapsed() < k_bar_after_ms)
            {
                return;
            }
            bar_shown_ = true;
            QProgressBar* bar = window_.progress_bar;
            // The last step is the commit, after the objects.
            bar->setRange(0, static_cast<int>(std::min<std::size_t>(total, INT_MAX - 1) + 1));
            bar->setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
            bar->repaint();
        };
    }

private:
    gui::mainwindow::MainWindow& window_;
    QString message_;
    QElapsedTimer clock_;
    bool bar_shown_ = false;
};

} // namespace

void AppWindow::ask_open_project()
{
    const QString path =
        gui::dialogs::provider().open_file_name(this, _("Open project"), {}, k_project_filter);
    if (!path.isEmpty())
    {
        open_project(path.toStdString());
    }
}

void AppWindow::ask_new_project()
{
    const QString path = ask_project_file(this, _("New project"));
    if (!path.isEmpty())
    {
        new_project(path.toStdString());
    }
}

void AppWindow::ask_save_project_as()
{
    const QString path = ask_project_file(this, _("Save project as"));
    if (!path.isEmpty())
    {
        save_project_as(path.toStdString());
    }
}

void AppWindow::show_title()
{
    QString title =
        "tavik - " + (project_file_.empty()
                          ? _("no project")
                          : QFileInfo(QString::fromStdString(project_file_)).fileName());
    if (database && database->guard && !database->guard->writable())
    {
        title += " " + _("[read-only]");
    }
    if (is_modified())
    {
        title += "*";
    }
    if (title != windowTitle())
    {
        setWindowTitle(title);
    }
}

bool AppWindow::is_modified() const
{
    return project::tree_state(*treebase) != saved_state_;
}

void AppWindow::mark_saved()
{
    saved_state_ = project::tree_state(*treebase);
    show_title();
}

bool AppWindow::settle_unsaved_changes()
{
    if (!is_modified())
    {
        return true;
    }
    const QString save = _("Save"), discard = _("Discard"), cancel = _("Cancel");
    const QString what =
        project_file_.empty()
            ? _("The new project has changes that are not saved.")
            : _("The project %1 has changes that are not saved.")
                  .arg(QFileInfo(QString::fromStdString(project_file_)).fileName());
    const QString chosen = gui::dialogs::provider().question(this, _("Unsaved changes"), what,
                                                             {save, discard, cancel});
    if (chosen == discard)
    {
        logger.info("Unsaved changes discarded: {}", project_file_);
        return true;
    }
    if (chosen != save)
    {
        return false;
    }
    guarded("save",
            [this]
            {
                if (project_file_.empty())
                {
                    ask_save_project_as();
                }
                else
                {
                    save_project();
                }
            });
    return !is_modified();
}

void AppWindow::closeEvent(QCloseEvent* event)
{
    bool go_on = false;
    gui::slotguard::slot_guard("close",
                               [&]
                               {
                                   go_on = settle_unsaved_changes();
                               });
    if (!go_on)
    {
        event->ignore();
        return;
    }
    MainWindow::closeEvent(event);
}

void AppWindow::let_go_of_project()
{
    // Objects loaded from the store keep it alive: the hold on its file goes now, so that this
    // or another program can take the file at once.
    if (database)
    {
        database->guard.reset();
    }
    database.reset();
}

void AppWindow::open_project(const std::string& path)
{
    if (!project_file_.empty() && project::same_file(path, project_file_))
    {
        let_go_of_project();
    }
    std::shared_ptr<utils::projvault::ProjVault> store;
    try
    {
        store = project::open_store(path);
    }
    catch (const utils::projvault::ProjectBusy& e)
    {
        const QString read_only = _("Open read-only");
        const QString chosen = gui::dialogs::provider().question(
            this, _("Open project"), QString::fromStdString(e.what()), {read_only, _("Cancel")});
        if (chosen != read_only)
        {
            logger.info("Project not opened: {}", path);
            return;
        }
        store = project::open_store(path, project::Access::read_only);
    }
    adopt_project(path, store, project::load_objects(store));
}

void AppWindow::adopt_project(const std::string& path,
                              std::shared_ptr<utils::projvault::ProjVault> store,
                              project::LoadedProject loaded)
{
    let_go_of_project();
    project_file_.clear();
    const std::optional<project::ViewerRows> viewer = std::move(loaded.viewer);
    const std::string unreadable = loaded.viewer_unreadable;
    project::put_into_tree(std::move(loaded), path, *treebase);
    restore_viewer_state(viewer, unreadable);
    database = std::move(store);
    project_file_ = path;
    mark_saved();
}

void AppWindow::new_project(const std::string& path)
{
    if (!project_file_.empty() && project::same_file(path, project_file_))
    {
        // The open project holds its file: let it go before a new project takes its place.
        let_go_of_project();
    }
    auto store = project::create_store(path);
    project::clear_tree(*treebase);
    let_go_of_project();
    database = std::move(store);
    project_file_ = path;
    mark_saved();
    logger.info("New project: {}", path);
}

project::AlsoSaved AppWindow::viewer_state_writer()
{
    // The viewer state, with the cubes' sections, goes into the objects' commit.
    return [this](utils::projvault::ProjVault& store)
    {
        save_viewer_state(store);
    };
}

void AppWindow::save_project()
{
    if (!database)
    {
        throw ValueError("no project is open: choose a file with Save project as");
    }
    SavingSign sign(*this, project_file_);
    project::save_tree(*treebase, database, sign.progress(), viewer_state_writer());
    mark_saved();
    logger.info("Saved project: {}", project_file_);
}

void AppWindow::save_project_as(const std::string& path)
{
    if (!project_file_.empty() && project::same_file(path, project_file_) && database &&
        database->guard && database->guard->writable())
    {
        save_project();
        return;
    }
    SavingSign sign(*this, path);
    auto store = project::save_tree_as(*treebase, path, sign.progress(), viewer_state_writer());
    let_go_of_project();
    database = std::move(store);
    project_file_ = path;
    mark_saved();
    logger.info("Saved project as: {}", path);
}

bool AppWindow::save_object(const std::string& name, const std::string& path)
{
    const std::shared_ptr<api::dataobject::DataObject> dob = treebase->object(name);
    if (path.empty())
    {
        throw ValueError("cannot save object '" + name + "': no file given");
    }
    if (!project_file_.empty() && project::same_file(path, project_file_))
    {
        throw ValueError("cannot save object '" + name + "' into '" + path +
                         "': it is the open project file");
    }
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
    {
        if (!confirm_replace(path))
        {
            logger.info("Object not saved: {}", name);
            return false;
        }
    }
    project::save_object_file(*dob, path, project_file_);
    logger.info("Saved object {} to {}", name, path);
    return true;
}

bool AppWindow::confirm_replace(const std::string& path)
{
    const QString replace = _("Replace the file");
    const QString chosen = gui::dialogs::provider().question(
        this, _("Save object"), _("The file %1 exists already.").arg(QString::fromStdString(path)),
        {replace, _("Keep the file")}, 1);
    return chosen == replace;
}

} // namespace tavik::app::window
