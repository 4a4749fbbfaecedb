/*
 * Loads a picture from disk and puts it on the clipboard, checking for a GUI application before
 * the file is touched.
 */
#include "tavik/utils/copy_to_clipboard.h"

#include "tavik/core/error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace tavik::utils::copy_to_clipboard
{

void copy_to_clipboard(const QString& path)
{
    // A non-GUI application has no clipboard: Qt would dereference a missing platform.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
    {
        throw OSError("cannot copy '" + path.toStdString() +
                      "' to the clipboard: no GUI application is running");
    }
    QImage image;
    // QImage::load reports failure by returning false, for a missing file as for an unknown
    // format, so both end in the same error.
    if (!image.load(path))
    {
        throw OSError("cannot copy '" + path.toStdString() +
                      "' to the clipboard: not a readable picture");
    }
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace tavik::utils::copy_to_clipboard
