/*
 * Looks each caption up under the Qt context "tavik", which installed translations must share.
 */
#include "tavik/config/base.h"

#include <QCoreApplication>

namespace tavik::config::base
{

QString _(const char* caption)
{
    return QCoreApplication::translate("tavik", caption);
}

} // namespace tavik::config::base
