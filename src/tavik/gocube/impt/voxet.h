// The import form of GOCAD Voxet files: the file, the names of the Voxet properties to load, the
// name of the new cube and a preview of the file's first lines. The host creates the form and
// connects `sig_start` to its Voxet importer.
#pragma once

#include "tavik/widgets/importpreview.h"

namespace tavik::gocube::impt::voxet
{

/// The Voxet import form. GUI thread only.
class Dialog : public widgets::importpreview::ImportForm
{
    Q_OBJECT

public:
    /// The translated title "Load Gocad voext", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the widget the host opens the form from, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Properties": the names of the properties to load, at first "DEFAULT".
    widgets::formkit::TextRow* prop_names = nullptr;
    // The base's rows: the file row "Voxet file" is `input`, the "Object name" row `object_name`.

    /// Emits `sig_start` once with the three rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload: the file path, the property names ("DEFAULT" unless changed), the name of the
    /// new object; each the row's text unchanged, possibly empty.
    void sig_start(const QString& fn, const QString& prop_names, const QString& object_name);
};

} // namespace tavik::gocube::impt::voxet
