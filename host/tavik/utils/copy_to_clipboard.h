// Hands a picture file to the system clipboard, inside the application (no outside program).
#pragma once

#include <QString>

namespace tavik::utils::copy_to_clipboard
{

/// Reads the picture at `path` and places it on the clipboard as an image. Throws OSError when
/// the file is not a readable picture or no GUI application is running. GUI thread only.
void copy_to_clipboard(const QString& path);

} // namespace tavik::utils::copy_to_clipboard
