// The import forms' base and text preview: the file row, the form's own rows, the object-name
// row, the "Preview lines" row with its "Load" button, the monospace preview beneath it, and the
// reading of a file's first lines into it.
//
// The preview shows the file as plain text: markup in a file is shown as typed and links are
// never followed. Reading is bounded in lines and in bytes, so that previewing a file of many
// gigabytes costs no more than its first lines.
#pragma once

#include "tavik/widgets/formkit.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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

/// A text row of an import form: its label, its first text and the hint shown while it is
/// empty (never sent as its value).
struct TextRowSpec
{
    QString label;
    QString default_;
    QString placeholder = {};
};

/// The rows an import form shows between its title and its button bar.
struct ImportRows
{
    /// The file row's label.
    QString file_label;
    /// The filter of the form's file kind ("VSet files (*.vs)"), offered before "All files (*)";
    /// none offers the translated "All files (*)" alone.
    std::optional<QString> file_filter;
    /// The form's own text rows under the file row, top to bottom.
    std::vector<TextRowSpec> rows;
    /// The label of the object-name row under them.
    QString name_label;
};

/// The base of the import forms. Top to bottom: the file row, the form's own text rows, the
/// object-name row (the base's `object_name`: a chosen file's stem is written there), the
/// "Preview lines" row (untranslated label) beside a "Load" button (translated caption), the
/// preview and the button bar. Choosing a file or clicking Load previews the file; an error then
/// is logged and leaves the preview as it was. A concrete form passes its texts and rows,
/// declares its `sig_start` and overrides `apply`. GUI thread only.
class ImportForm : public formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The file row: the path is `input->lineedit->edit`'s text.
    formkit::ButtonRow* input = nullptr;
    /// "Preview lines", at first "50".
    formkit::TextRow* previewLines = nullptr;
    /// The preview of the file's first lines: plain text in a monospace font, links neither
    /// followed nor opened.
    QTextBrowser* textBrowser = nullptr;

    /// Shows the first lines of the file named in the file row: reads the count from
    /// `previewLines` (a decimal integer, blanks and a sign allowed; ValueError otherwise,
    /// before the file is opened), then the file as `read_preview` does (OSError when it cannot
    /// be read, ValueError when a line read is not UTF-8). On any error the preview keeps what
    /// it showed.
    void load_lines() override;

protected:
    /// Builds the rows of `rows` into the column; the form's title and help are `texts`.
    ImportForm(QWidget* parent, formkit::FormTexts texts, const ImportRows& rows);

    /// The form's own text rows, in the order of `ImportRows::rows`.
    formkit::TextRow* text_row(std::size_t index) const
    {
        return text_rows_.at(index);
    }
    /// The file row's text, unchanged.
    QString path() const;

private:
    std::vector<formkit::TextRow*> text_rows_;
};

/// The base of the GOCAD import forms that take a column map: under the file row a "Columns"
/// row, empty (the default map) with the hint "column number, name; default 3,X;4,Y;5,Z", then
/// the "Object name" row. Apply
/// emits `sig_start` once with the three rows' texts exactly as they stand. A concrete form passes
/// its title, file label and file filter. GUI thread only.
class ColumnMapForm : public ImportForm
{
    Q_OBJECT

public:
    /// "Columns": the column map.
    formkit::TextRow* columns = nullptr;

    /// Emits `sig_start` with the file path, the column map and the object name.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the column map ("3,X;4,Y;5,Z": column number and name pairs),
    /// the name of the new object; each the row's text unchanged, possibly empty.
    void sig_start(const QString& fn, const QString& columns, const QString& object_name);

protected:
    /// `title` is the form's translated title; `file_filter` is offered before "All files (*)".
    ColumnMapForm(QWidget* parent, const QString& title, const QString& file_label,
                  const QString& file_filter);
};

} // namespace tavik::widgets::importpreview
