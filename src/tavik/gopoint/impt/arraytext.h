// The import form of delimited text tables of points: the file, its comment mark, delimiter and
// column names, the name of the new point set and a preview of the file's first lines. The host
// creates the form and connects `sig_start` to its delimited-text importer.
#pragma once

#include "tavik/widgets/importpreview.h"

namespace tavik::gopoint::impt::arraytext
{

/// The delimited-text import form. GUI thread only.
class Dialog : public widgets::importpreview::ImportForm
{
    Q_OBJECT

public:
    /// The translated title "Load delimited text file", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Comment": the comment mark, at first "#".
    widgets::formkit::TextRow* fileComment = nullptr;
    /// "Delimiter": a word or character, at first "comma".
    widgets::formkit::TextRow* fileDelimiter = nullptr;
    /// "Column names", at first "X,Y,Z".
    widgets::formkit::TextRow* columnNames = nullptr;
    // The base's rows: the file row "TXT file" (offering every file) is `input`, the "Object
    // name" row `object_name`.

    /// Emits `sig_start` once with the five texts.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the comment mark, the delimiter in lower case (a word such as
    /// "comma" is not mapped to its character), the column names as one text, the name of the
    /// new point set; all but the delimiter are the rows' texts unchanged.
    void sig_start(const QString& fn, const QString& comment, const QString& delimiter,
                   const QString& column_names, const QString& object_name);
};

} // namespace tavik::gopoint::impt::arraytext
