// The import form of GOCAD PLine files: the file, the name of the new line and a preview of the
// file's first lines. The column map is fixed ("3,X;4,Y;5,Z"): its row only shows it. The host
// creates the form and connects `sig_start` to its PLine importer.
#pragma once

#include "tavik/widgets/importpreview.h"

namespace tavik::goline::impt::polyinput
{

/// The PLine import form. GUI thread only.
class Dialog : public widgets::importpreview::ColumnMapForm
{
    Q_OBJECT

public:
    /// The translated title "Load Gocad pline file", made once on first use.
    static const QString& NAME();
    /// The column map every PLine import is given.
    static constexpr const char* k_columns = "3,X;4,Y;5,Z";

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    // The base's rows: the file row "Gocad pline file" is `input`; the "Columns" row `columns`,
    // disabled, showing its hint "column number, name; default 3,X;4,Y;5,Z" and never read; the
    // "Object name" row `object_name`.

    /// Emits `sig_start` once with the path, "3,X;4,Y;5,Z" and the object name: the column map
    /// is always "3,X;4,Y;5,Z", the other two are the rows' texts unchanged.
    void apply() override;
};

} // namespace tavik::goline::impt::polyinput
