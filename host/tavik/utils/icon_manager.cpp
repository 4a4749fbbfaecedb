#include "tavik/utils/icon_manager.h"

#include "tavik/core/error.h"

#include <QApplication>
#include <QStyle>

#include <array>
#include <utility>

namespace tavik::utils::icon_manager
{

namespace
{

struct NamedIcon
{
    const char* name;
    QStyle::StandardPixmap pixmap;
};

// The host draws its icons from the style's standard set.
constexpr std::array<NamedIcon, 6> k_icons{{
    {"FileIcon", QStyle::SP_FileIcon},
    {"DirOpenIcon", QStyle::SP_DirOpenIcon},
    {"grab_object", QStyle::SP_ArrowLeft},
    {"genprefs", QStyle::SP_FileDialogDetailedView},
    {"DataInformation", QStyle::SP_MessageBoxInformation},
    {"tooloptions", QStyle::SP_TitleBarMenuButton},
}};

} // namespace

QIcon icon(const QString& name)
{
    // The style that draws the icons exists only in a widget application.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    {
        throw OSError("cannot draw the icon '" + name.toStdString() +
                      "': no widget application is running");
    }
    for (const NamedIcon& entry : k_icons)
    {
        if (name == QLatin1String(entry.name))
        {
            return QApplication::style()->standardIcon(entry.pixmap);
        }
    }
    return {};
}

} // namespace tavik::utils::icon_manager
