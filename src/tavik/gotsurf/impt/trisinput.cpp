/*
 * Passes the shared column-map form its title, file label and file filter, and runs the same form
 * on its own when the module is started as a program.
 */
#include "tavik/gotsurf/impt/trisinput.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

namespace tavik::gotsurf::impt::trisinput
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Load Gocad tsurf file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : ColumnMapForm(parent, NAME(), _("Gocad tsurf file"), QStringLiteral("TS files (*.ts)"))
{
}

} // namespace tavik::gotsurf::impt::trisinput

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gotsurf::impt::trisinput::Dialog>(
        argc, argv);
}
