// The import form of VESKDB survey-geometry files: the file, the name of the new survey and a
// preview of the file's first lines. The host creates the form and connects `sig_start` to its
// survey import, which takes the payload in the order of `load_survey_veskdb` (path, name).
#pragma once

#include "tavik/widgets/importpreview.h"

namespace tavik::gosurvey::impt::rosterload
{

/// The VESKDB import form. GUI thread only.
class Dialog : public widgets::importpreview::ImportForm
{
    Q_OBJECT

public:
    /// The translated title "Load VESKDB file", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// The base's `previewLines` and `textBrowser` under this form's names.
    widgets::formkit::TextRow* preview_lines = previewLines;
    QTextBrowser* text_browser = textBrowser;
    // The base's rows: the file row "VESKDB file" is `input`, the "Survey name" row `object_name`.

    /// Emits `sig_start` once with the two rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the name of the new survey; each the row's text unchanged.
    void sig_start(const QString& fufn, const QString& object_name);
};

} // namespace tavik::gosurvey::impt::rosterload
