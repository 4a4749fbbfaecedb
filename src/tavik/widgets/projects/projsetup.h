// The project settings form: the working directory of the project, checked for existence and
// announced to the host when it changes.
#pragma once

#include "tavik/widgets/formkit.h"

#include <optional>

namespace tavik::widgets::projects::projsetup
{

/// The project settings form. GUI thread only.
class ProjectConfig : public formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Project settings", made once on first use.
    static const QString& NAME();

    /// Builds the "Basic" page with the working-directory row (showing the process's current
    /// directory, which counts as the remembered one until `load_state` gives another), the
    /// "Advanced Settings" page and the button bar.
    explicit ProjectConfig(QWidget* parent = nullptr);

    /// The working-directory row; its `lineedit->edit` holds the directory.
    formkit::ButtonRow* setdir = nullptr;
    /// The directory the row is compared with: the one of the last `load_state`, else the one
    /// shown at construction. `apply` never changes it.
    QString workdirOld;

    /// With a directory: remembers it and shows it in the row. With none: nothing changes.
    void load_state(const std::optional<QString>& workdir = std::nullopt);
    /// Reads the row as typed. When it names an existing directory that differs (as text) from
    /// the remembered one, emits `sigWorkDirChanged` with it; when it names no directory, shows
    /// the error box "The working directory does not exist. Please reset." and emits nothing.
    void apply() override;

Q_SIGNALS:
    /// The new working directory, as typed in the row.
    void sigWorkDirChanged(const QString& workdir);

private:
    void setup_page();
};

} // namespace tavik::widgets::projects::projsetup
