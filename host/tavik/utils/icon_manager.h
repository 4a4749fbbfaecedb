// The application's icons by name, as the forms and viewers ask for them.
#pragma once

#include <QIcon>
#include <QString>

namespace tavik::utils::icon_manager
{

/// The icon called `name` ("FileIcon", "DirOpenIcon", "grab_object", "genprefs",
/// "DataInformation", "tooloptions"), drawn from the
/// current style. A name the manager does not know gives an empty icon (a button without an
/// image). Throws OSError when no widget application (QApplication) is running; GUI thread only.
QIcon icon(const QString& name);

} // namespace tavik::utils::icon_manager
