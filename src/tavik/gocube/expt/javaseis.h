// The form "Export cube to JavaSeis dataset": a cube of the object tree, one of its properties and
// a directory for the dataset, handed to the receiver for export. The form writes nothing.
#pragma once

#include "tavik/gocube/expt/export_form.h"

namespace tavik::gocube::expt::javaseis
{

/// The JavaSeis export form: the cube and property rows of `CubeExportForm`, then the dataset's
/// directory. GUI thread only.
class Dialog : public export_form::CubeExportForm
{
    Q_OBJECT

public:
    /// The translated title "Export cube to JavaSeis dataset", made once on first use.
    static const QString& NAME();

    /// Builds the rows: "Output cube", "Property", then the destination. `parent` is the object
    /// tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "JavaSeis name": the directory where the JavaSeis dataset is to go; its button asks for an
    /// existing directory.
    widgets::formkit::ButtonRow* jsname = nullptr;

    /// Emits `sig_start` once with the three texts.
    void apply() override;

Q_SIGNALS:
    /// The cube name as typed or grabbed, the chosen property name (empty when the list is
    /// empty) and the dataset's directory, each exactly as the rows hold them.
    void sig_start(const QString& cube_name, const QString& prop_name, const QString& file_name);
};

} // namespace tavik::gocube::expt::javaseis
