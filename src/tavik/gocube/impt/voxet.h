// The import form of GOCAD Voxet files: the file, the names of the Voxet properties to load, the
// name of the new cube and a preview of the file's first lines. The host creates the form and
// connects `sig_start` to its Voxet importer.
#pragma once

#include "tavik/widgets/formkit.h"
#include "tavik/widgets/importpreview.h"

class QTextBrowser;

namespace tavik::gocube::impt::voxet
{

/// The Voxet import form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Load Gocad voext", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Voxet file": the path is `input->lineedit->edit`'s text.
    widgets::formkit::ButtonRow* input = nullptr;
    /// "Properties": the names of the properties to load, at first "DEFAULT".
    widgets::formkit::TextRow* prop_names = nullptr;
    /// "Preview lines", at first "50", beside the "Load" button.
    widgets::formkit::TextRow* previewLines = nullptr;
    /// The preview of the file's first lines, as plain text.
    QTextBrowser* textBrowser = nullptr;
    // The "Object name" row is the base's `object_name`: a chosen file's stem is written there.

    /// Shows the first lines of the file named in the file row; fails as the import preview
    /// does, leaving the preview as it was.
    void load_lines() override;
    /// Emits `sig_start` once with the three rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the property names ("DEFAULT" unless changed), the name of the
    /// new object; each the row's text unchanged, possibly empty.
    void sig_start(const QString& fn, const QString& prop_names, const QString& object_name);

private:
    void setup_page();
    widgets::importpreview::PreviewRows preview_;
};

} // namespace tavik::gocube::impt::voxet
