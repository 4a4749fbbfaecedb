// The form "Create property from gsurface": the cube, the gridded surfaces and the property names
// of the command that fills a cube property between gridded surfaces, and its thread count,
// emitted once per OK or Apply. Splitting the lists and the work are the receiver's.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::gocube::tool::layerfill
{

/// The property-from-gsurfaces form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Create property from gsurface", made once on first use.
    static const QString& NAME();

    /// Builds the rows. `parent` is the object tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Input cube": the cube's name is `grabob->lineedit->edit`'s text; its button grabs a
    /// "Cube".
    widgets::formkit::ButtonRow* grabob = nullptr;
    /// "Input gsurfaces": empty, with the translated hint "gsurfaces seperated by comma" shown
    /// while it is.
    widgets::formkit::TextRow* gsurfs = nullptr;
    /// "Gsurface properties": empty, with the translated hint "properties seperated by comma"
    /// shown while it is.
    widgets::formkit::TextRow* gsurfProps = nullptr;
    /// "Number of threads": starts with the processor count.
    widgets::formkit::TextRow* nthread = nullptr;

    /// Converts the thread count and emits `sig_start` once. Throws ValueError when the count
    /// is not one whole number (or beyond the integer range); nothing is emitted then.
    void apply() override;

Q_SIGNALS:
    /// The cube name, the gsurf names and the property names exactly as typed (each list one
    /// text, names separated by commas, not split or trimmed), and the thread count (0 or below
    /// passed on; the receiver refuses it).
    void sig_start(const QString& cube_name, const QString& gsurf_names, const QString& prop_names,
                   int nthread);

private:
    void setup_page();
};

} // namespace tavik::gocube::tool::layerfill
