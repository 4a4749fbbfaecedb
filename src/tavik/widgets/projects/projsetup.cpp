/*
 * Shows a project's working directory in a form and tells the host by signal when another one is
 * applied. Construction fills the row and `workdirOld` from the process's current directory,
 * `load_state` replaces both together, and `apply` compares the two. The form does not itself
 * change the process's directory; that is left to whoever receives the signal.
 */
#include "tavik/widgets/projects/projsetup.h"

#include "tavik/config/base.h"
#include "tavik/gui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavik::widgets::projects::projsetup
{

using config::base::_;

const QString& ProjectConfig::NAME()
{
    // Translated at the first call and then kept, so a language set later does not alter the
    // title.
    static const QString name = _("Project settings");
    return name;
}

ProjectConfig::ProjectConfig(QWidget* parent)
    : HandyDialog(parent, formkit::form_texts(NAME()))
{
    setup_page();
}

void ProjectConfig::setup_page()
{
    const QString caption = _("Working directory");
    const QString current = QDir::currentPath();
    setdir = create_browsedir(caption, current);
    // Until the host tells the form its directory, the one shown counts as remembered: an
    // unchanged row is no change.
    workdirOld = current;

    auto* path_group = new QGroupBox(_("Path"));
    auto* path_column = new QVBoxLayout;
    path_column->addWidget(setdir);
    path_group->setLayout(path_column);
    auto* todo_first = new QGroupBox(_("TODO"));
    auto* todo_second = new QGroupBox(_("TODO"));

    auto* tabs = new QTabWidget;
    tabs->addTab(create_tab({path_group}), _("Basic"));
    tabs->addTab(create_tab({todo_first, todo_second}), _("Advanced Settings"));
    layout()->addWidget(tabs);
    layout()->addWidget(create_action());
}

void ProjectConfig::load_state(const std::optional<QString>& workdir)
{
    if (!workdir)
    {
        return;
    }
    workdirOld = *workdir;
    setdir->lineedit->edit->setText(*workdir);
}

void ProjectConfig::apply()
{
    const QString workdir = setdir->lineedit->edit->text();
    if (!workdir.isEmpty() && QFileInfo(workdir).isDir())
    {
        // Compared as text, so "/data" and "/data/" count as different. `workdirOld` stays as it
        // is after the signal, so applying again emits again until `load_state` records the new
        // directory.
        if (workdir != workdirOld)
        {
            Q_EMIT sigWorkDirChanged(workdir);
        }
        return;
    }
    gui::dialogs::provider().critical(this, _("Error"),
                                      "The working directory does not exist. Please reset.");
}

} // namespace tavik::widgets::projects::projsetup
