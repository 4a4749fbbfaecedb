// The import form of delimited text tables of points: the file, its comment mark, delimiter and
// column names, the name of the new point set and a preview of the file's first lines. The host
// creates the form and connects `sig_start` to its delimited-text importer.
#pragma once

#include "tavik/widgets/formkit.h"
#include "tavik/widgets/importpreview.h"

class QTextBrowser;

namespace tavik::gopoint::impt::arraytext
{

/// The delimited-text import form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Load delimited text file", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "TXT file", offering every file: the path is `input->lineedit->edit`'s text.
    widgets::formkit::ButtonRow* input = nullptr;
    /// "Comment": the comment mark, at first "#".
    widgets::formkit::TextRow* fileComment = nullptr;
    /// "Delimiter": a word or character, at first "comma".
    widgets::formkit::TextRow* fileDelimiter = nullptr;
    /// "Column names", at first "X,Y,Z".
    widgets::formkit::TextRow* columnNames = nullptr;
    /// "Preview lines", at first "50", beside the "Load" button.
    widgets::formkit::TextRow* previewLines = nullptr;
    /// The preview of the file's first lines, as plain text.
    QTextBrowser* textBrowser = nullptr;
    // The "Object name" row is the base's `object_name`: a chosen file's stem is written there.

    /// Shows the first lines of the file named in the file row; fails as the import preview
    /// does, leaving the preview as it was.
    void load_lines() override;
    /// Emits `sig_start` once with the five texts.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the comment mark, the delimiter in lower case (a word such as
    /// "comma" is not mapped to its character), the column names as one text, the name of the
    /// new point set; all but the delimiter are the rows' texts unchanged.
    void sig_start(const QString& fn, const QString& comment, const QString& delimiter,
                   const QString& column_names, const QString& object_name);

private:
    void setup_page();
    widgets::importpreview::PreviewRows preview_;
};

} // namespace tavik::gopoint::impt::arraytext
