// The save-object form: the object of the tree to save and the single-object database file to
// write it to. The host receives `sig_start` and writes the file.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::dialogs::storeas
{

/// The save-object form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Save object" and help text, made once on first use.
    static const QString& NAME();
    static const QString& HELP_BODY();

    /// Builds the Object row (grabbing an object of any kind), the File row (asking for a file
    /// to write) and the button bar. `parent` is the object tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// The Object row; its `lineedit->edit` holds the object name.
    widgets::formkit::ButtonRow* grabob = nullptr;
    /// The File row; its `lineedit->edit` holds the file path.
    widgets::formkit::ButtonRow* output = nullptr;

    /// Emits `sig_start` once with the two rows' texts as they stand (empty ones included).
    void apply() override;

Q_SIGNALS:
    /// The object name, then the file path, both unchanged.
    void sig_start(const QString& objname, const QString& fn);

private:
    void setup_page();
};

} // namespace tavik::dialogs::storeas
