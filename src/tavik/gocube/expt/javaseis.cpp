/*
 * Adds a directory row to the shared cube export form and emits the form's three texts on apply.
 */
#include "tavik/gocube/expt/javaseis.h"

#include "tavik/config/base.h"

#include <QLineEdit>

namespace tavik::gocube::expt::javaseis
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Export cube to JavaSeis dataset");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : CubeExportForm(parent, NAME())
{
    jsname = create_browsedir(_("JavaSeis name"));
    finish_page(jsname);
}

void Dialog::apply()
{
    // The texts go out as they stand, empty ones included.
    Q_EMIT sig_start(cube_name(), prop_name(), jsname->lineedit->edit->text());
}

} // namespace tavik::gocube::expt::javaseis
