// The form "Create mask by gsurface": the cube, the gridded surface, the name of the mask
// property and the thread count of the command that masks a cube below a gridded surface,
// emitted once per OK or Apply. The work is the receiver's.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::gocube::tool::layerclip
{

/// The mask-by-gsurface form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Create mask by gsurface", made once on first use.
    static const QString& NAME();

    /// Builds the rows. `parent` is the object tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Input cube": its button grabs a "Cube".
    widgets::formkit::ButtonRow* grabCube = nullptr;
    /// "Input gsurface": its button grabs a "Gsurface".
    widgets::formkit::ButtonRow* grabGsurf = nullptr;
    /// "Cube property": the name of the mask property to create.
    widgets::formkit::TextRow* cubeProp = nullptr;
    /// "Number of threads": starts with the processor count.
    widgets::formkit::TextRow* nthread = nullptr;

    /// Converts the thread count and emits `sig_start` once. Throws ValueError when the count
    /// is not one whole number (or beyond the integer range); nothing is emitted then.
    void apply() override;

Q_SIGNALS:
    /// The cube name, the gsurf name and the property name exactly as typed (not trimmed), and
    /// the thread count (0 or below passed on; the receiver refuses it).
    void sig_start(const QString& cube_name, const QString& gsurf_name, const QString& prop_name,
                   int nthread);

private:
    void setup_page();
};

} // namespace tavik::gocube::tool::layerclip
