// The import form of GOCAD TSurf files (triangulated surfaces): the file, a column map, the name of
// the new surface and a preview of the file's first lines. The host creates the form and connects
// `sig_start` to its TSurf importer.
#pragma once

#include "tavik/widgets/importpreview.h"

namespace tavik::gotsurf::impt::trisinput
{

/// The TSurf import form. GUI thread only.
class Dialog : public widgets::importpreview::ColumnMapForm
{
    Q_OBJECT

public:
    /// The translated title "Load Gocad tsurf file", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    // The base's rows and payload: the file row "Gocad tsurf file" is `input`, the "Columns" row
    // `columns`, the "Object name" row `object_name`; `sig_start` carries their three texts.
};

} // namespace tavik::gotsurf::impt::trisinput
