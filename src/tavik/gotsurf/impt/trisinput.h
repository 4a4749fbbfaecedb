// The import form of GOCAD TSurf files (triangulated surfaces): the file, a column map, the name of
// the new point set and a preview of the file's first lines. The host creates the form and connects
// `sig_start` to its TSurf importer.
#pragma once

#include "tavik/widgets/importpreview.h"

namespace tavik::gotsurf::impt::trisinput
{

/// The TSurf import form. GUI thread only.
class Dialog : public widgets::importpreview::ImportForm
{
    Q_OBJECT

public:
    /// The translated title "Load Gocad tsurf file", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Columns": the column map, at first "column number, name; default 3,X;4,Y;5,Z".
    widgets::formkit::TextRow* columns = nullptr;
    // The base's rows: the file row "Gocad tsurf file" is `input`, the "Object name" row
    // `object_name`.

    /// Emits `sig_start` once with the three rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the column map ("3,X;4,Y;5,Z": column number and name pairs),
    /// the name of the new object; each the row's text unchanged, possibly empty.
    void sig_start(const QString& fn, const QString& columns, const QString& object_name);
};

} // namespace tavik::gotsurf::impt::trisinput
