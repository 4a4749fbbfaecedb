// The form "Gsurface calculate normal": names the gridded surfaces whose vertex normals are to be
// computed and emits the names as one text. The receiver splits the text and computes.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::gogsurf::tool::gridslope
{

/// The gsurf-normals form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Gsurface calculate normal", made once on first use.
    static const QString& NAME();

    /// Builds the rows. `parent` is the object tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Gsurface": the names row, empty, with the translated hint "gsurfaces seperated by comma"
    /// shown while it is; its button grabs a "Gsurface" and writes its name over the row.
    widgets::formkit::ButtonRow* grabob = nullptr;

    /// Emits `sig_start` once with the row's text.
    void apply() override;

Q_SIGNALS:
    /// The gsurf names exactly as the row holds them: one text, names separated by commas, not
    /// split, trimmed or checked.
    void sig_start(const QString& gsurfNames);

private:
    void setup_page();
};

} // namespace tavik::gogsurf::tool::gridslope
