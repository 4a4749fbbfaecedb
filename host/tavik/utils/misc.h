// Small host helpers of the forms: the start directory of file dialogs and text conversion.
#pragma once

#include <QString>

#include <string>

namespace tavik::utils::misc
{

/// The process's current directory when it still exists, otherwise the user's home directory.
QString getcwd_or_home();

/// The value as a text (a QString is returned unchanged; std::string is read as UTF-8).
QString to_text_string(const QString& value);
QString to_text_string(const std::string& value);

} // namespace tavik::utils::misc
