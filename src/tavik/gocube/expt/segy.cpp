/*
 * Adds an output file row to the shared cube export form and emits the form's three texts on
 * apply.
 */
#include "tavik/gocube/expt/segy.h"

#include "tavik/config/base.h"

#include <QLineEdit>

namespace tavik::gocube::expt::segy
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Export cube to Segy file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : CubeExportForm(parent, NAME())
{
    file = create_browsefile(_("Segy name"), {}, {}, std::nullopt, true);
    // Takes the row just made, so it must come second.
    finish_page(file);
}

void Dialog::apply()
{
    Q_EMIT sig_start(cube_name(), prop_name(), file->lineedit->edit->text());
}

} // namespace tavik::gocube::expt::segy
