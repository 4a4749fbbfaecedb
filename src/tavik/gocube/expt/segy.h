// The form "Export cube to Segy file": a cube of the object tree, one of its properties and a SEG-Y
// file to write, handed to the receiver for export. The form writes nothing.
#pragma once

#include "tavik/gocube/expt/export_form.h"

namespace tavik::gocube::expt::segy
{

/// The SEG-Y export form: the cube and property rows of `CubeExportForm`, then the file to write.
/// GUI thread only.
class Dialog : public export_form::CubeExportForm
{
    Q_OBJECT

public:
    /// The translated title "Export cube to Segy file", made once on first use.
    static const QString& NAME();

    /// Builds the rows: "Output cube", "Property", then the destination. `parent` is the object
    /// tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Segy name": the path of the SEG-Y file; its button asks for a file to write, which need not
    /// exist.
    widgets::formkit::ButtonRow* file = nullptr;

    /// Emits `sig_start` once with the three texts.
    void apply() override;

Q_SIGNALS:
    /// The cube name as typed or grabbed, the chosen property name (empty when the list is
    /// empty) and the SEG-Y file's path, each exactly as the rows hold them.
    void sig_start(const QString& cube_name, const QString& prop_name, const QString& file_name);
};

} // namespace tavik::gocube::expt::segy
