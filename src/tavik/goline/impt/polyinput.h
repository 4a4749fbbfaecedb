// The import form of GOCAD PLine files: the file, the name of the new line and a preview of the
// file's first lines. The column map is fixed ("3,X;4,Y;5,Z"): its row only shows it. The host
// creates the form and connects `sig_start` to its PLine importer.
#pragma once

#include "tavik/widgets/formkit.h"
#include "tavik/widgets/importpreview.h"

class QTextBrowser;

namespace tavik::goline::impt::polyinput
{

/// The PLine import form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Load Gocad pline file", made once on first use.
    static const QString& NAME();
    /// The column map every PLine import is given.
    static constexpr const char* k_columns = "3,X;4,Y;5,Z";

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Gocad pline file": the path is `input->lineedit->edit`'s text.
    widgets::formkit::ButtonRow* input = nullptr;
    /// "Columns", disabled, holding "column number, name; default 3,X;4,Y;5,Z"; never read.
    widgets::formkit::TextRow* columns = nullptr;
    /// "Preview lines", at first "50", beside the "Load" button.
    widgets::formkit::TextRow* previewLines = nullptr;
    /// The preview of the file's first lines, as plain text.
    QTextBrowser* textBrowser = nullptr;
    // The "Object name" row is the base's `object_name`: a chosen file's stem is written there.

    /// Shows the first lines of the file named in the file row; fails as the import preview
    /// does, leaving the preview as it was.
    void load_lines() override;
    /// Emits `sig_start` once with the path, "3,X;4,Y;5,Z" and the object name.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path (row text unchanged), the column map (always "3,X;4,Y;5,Z"), the
    /// name of the new line (row text unchanged).
    void sig_start(const QString& fn, const QString& columns, const QString& object_name);

private:
    void setup_page();
    widgets::importpreview::PreviewRows preview_;
};

} // namespace tavik::goline::impt::polyinput
