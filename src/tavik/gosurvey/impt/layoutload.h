// The import form of sgmt survey-geometry files: the file, the name of the new survey and a
// preview of the file's first lines. The host creates the form and connects `sig_start` to its
// survey import, which takes the payload in the order of `load_survey_sgmt` (path, name).
#pragma once

#include "tavik/widgets/formkit.h"
#include "tavik/widgets/importpreview.h"

class QTextBrowser;

namespace tavik::gosurvey::impt::layoutload
{

/// The sgmt import form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Load sgmt file", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "sgmt file": the path is `input->lineedit->edit`'s text.
    widgets::formkit::ButtonRow* input = nullptr;
    /// "Preview lines", at first "50", beside the "Load" button.
    widgets::formkit::TextRow* previewLines = nullptr;
    /// The preview of the file's first lines, as plain text.
    QTextBrowser* textBrowser = nullptr;
    // The "Survey name" row is the base's `object_name`: a chosen file's stem is written there.

    /// Shows the first lines of the file named in the file row; fails as the import preview
    /// does, leaving the preview as it was.
    void load_lines() override;
    /// Emits `sig_start` once with the two rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the name of the new survey; each the row's text unchanged.
    void sig_start(const QString& fufn, const QString& object_name);

private:
    void setup_page();
    widgets::importpreview::PreviewRows preview_;
};

} // namespace tavik::gosurvey::impt::layoutload
