// Translation of user-visible captions.
#pragma once

#include <QString>

namespace tavik::config::base
{

/// The caption in the user's language when a translation is installed in the application,
/// otherwise the caption itself (UTF-8).
QString _(const char* caption);

} // namespace tavik::config::base
