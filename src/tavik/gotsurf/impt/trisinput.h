// The import form of GOCAD TSurf files (triangulated surfaces): the file, a column map, the name of
// the new point set and a preview of the file's first lines. The host creates the form and connects
// `sig_start` to its TSurf importer.
#pragma once

#include "tavik/widgets/formkit.h"
#include "tavik/widgets/importpreview.h"

class QTextBrowser;

namespace tavik::gotsurf::impt::trisinput
{

/// The TSurf import form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Load Gocad tsurf file", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Gocad tsurf file": the path is `input->lineedit->edit`'s text.
    widgets::formkit::ButtonRow* input = nullptr;
    /// "Columns": the column map, at first "column number, name; default 3,X;4,Y;5,Z".
    widgets::formkit::TextRow* columns = nullptr;
    /// "Preview lines", at first "50", beside the "Load" button.
    widgets::formkit::TextRow* previewLines = nullptr;
    /// The preview of the file's first lines, as plain text.
    QTextBrowser* textBrowser = nullptr;
    // The "Object name" row is the base's `object_name`: a chosen file's stem is written there.

    /// Shows the first lines of the file named in the file row. Throws ValueError when the count
    /// is no integer or a line read is not UTF-8, OSError when the file cannot be read; the
    /// preview then keeps what it showed.
    void load_lines() override;
    /// Emits `sig_start` once with the three rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the column map ("3,X;4,Y;5,Z": column number and name pairs),
    /// the name of the new object; each the row's text unchanged, possibly empty.
    void sig_start(const QString& fn, const QString& columns, const QString& object_name);

private:
    void setup_page();
    widgets::importpreview::PreviewRows preview_;
};

} // namespace tavik::gotsurf::impt::trisinput
