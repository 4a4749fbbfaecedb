// The export-canvas form: where the picture of a viewer canvas is to be written, and whether it
// also goes to the clipboard. The canvas opens one per request and receives `sig_start`.
#pragma once

#include "tavik/widgets/formkit.h"

class QCheckBox;

namespace tavik::dialogs::snapshot
{

/// The export-canvas form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Export canvas to PNG picture", made once on first use.
    static const QString& NAME();

    /// Builds the form with its file row, check box and button bar. `parent` is the canvas the
    /// picture is taken of, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// The file row: its `lineedit->edit` holds the file name, "canvas.png" at first.
    widgets::formkit::ButtonRow* output = nullptr;
    /// "Copy to clipboard", checked at first.
    QCheckBox* cbClipboard = nullptr;

    /// Emits `sig_start` once with the row's text exactly as typed and the check box's state.
    void apply() override;

Q_SIGNALS:
    /// The file name (unchanged: not trimmed, no extension added) and the clipboard flag.
    void sig_start(const QString& fn, bool copy2clipboard);

private:
    void setup_page();
};

} // namespace tavik::dialogs::snapshot
