// The import form of CSV tables of points: the file, the name of the new point set and a
// preview of the file's first lines; its help shows an example file. The host creates the form
// and connects `sig_start` to its CSV importer.
#pragma once

#include "tavik/widgets/importpreview.h"

namespace tavik::gopoint::impt::commasep
{

/// The CSV import form. GUI thread only.
class Dialog : public widgets::importpreview::ImportForm
{
    Q_OBJECT

public:
    /// The translated title "Load CSV file", made once on first use.
    static const QString& NAME();
    /// The translated help text: an example CSV file in rich text, made once on first use.
    static const QString& HELP_BODY();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    // The base's rows: the file row "CSV file" is `input`, the "Object name" row `object_name`.

    /// Emits `sig_start` once with the two rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the name of the new point set; each the row's text unchanged.
    void sig_start(const QString& fn, const QString& object_name);
};

} // namespace tavik::gopoint::impt::commasep
