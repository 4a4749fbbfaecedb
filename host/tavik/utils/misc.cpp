#include "tavik/utils/misc.h"

#include <QDir>

namespace tavik::utils::misc
{

QString getcwd_or_home()
{
    // QDir::currentPath() keeps naming a directory that has been removed meanwhile.
    const QString cwd = QDir::currentPath();
    if (!cwd.isEmpty() && QDir(cwd).exists())
    {
        return cwd;
    }
    return QDir::homePath();
}

QString to_text_string(const QString& value)
{
    return value;
}

QString to_text_string(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace tavik::utils::misc
