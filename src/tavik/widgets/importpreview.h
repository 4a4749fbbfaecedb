// The text preview of the import forms: the "Preview lines" row with its "Load" button, the
// monospace preview beneath it, and the reading of a file's first lines into it.
//
// The preview shows the file as plain text: markup in a file is shown as typed and links are
// never followed. Reading is bounded in lines and in bytes, so that previewing a file of many
// gigabytes costs no more than its first lines.
#pragma once

#include "tavik/widgets/formkit.h"

#include <QString>

#include <cstdint>

class QTextBrowser;

namespace tavik::widgets::importpreview
{

/// The most bytes one preview reads from a file.
inline constexpr std::int64_t k_preview_byte_limit = std::int64_t{1} << 20;

/// The first lines of the file at `path`, each with its line end ("\r\n" and a lone "\r" read
/// as "\n", as a text reader does), up to `count` lines (none for 0 or less; the whole file when
/// it is shorter). Reading stops once `byte_limit` bytes are read: the text then holds the lines
/// read so far, the last one cut at the bound on a character boundary. Throws OSError when the
/// file cannot be opened or read (none, a directory, no permission) and ValueError when a byte of
/// the lines read is not UTF-8, the platform's text encoding; the file is closed either way.
QString read_preview(const QString& path, std::int64_t count,
                     std::int64_t byte_limit = k_preview_byte_limit);

/// The count row and preview of an import form.
struct PreviewRows
{
    /// The "Preview lines" row, "50" at first.
    formkit::TextRow* count = nullptr;
    /// The preview: plain text in a monospace font, links neither followed nor opened.
    QTextBrowser* browser = nullptr;
};

/// Adds to `form`'s column the "Preview lines" row (untranslated label) beside a "Load" button
/// (translated caption), then the preview. A click on Load calls the form's `load_lines`; an
/// error from it is logged and leaves the preview as it was.
PreviewRows add_preview(formkit::HandyDialog& form);

/// The form's preview: reads the count from `rows.count` (a decimal integer, blanks and a sign
/// allowed; ValueError otherwise, before the file is opened), reads the file named by
/// `path_row`'s text and shows it in `rows.browser`. On any error the preview keeps what it
/// showed.
void load_preview(const formkit::ButtonRow& path_row, const PreviewRows& rows);

} // namespace tavik::widgets::importpreview
