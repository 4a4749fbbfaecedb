/*
 * Gives the shared column-mapping form its title, file row caption and "*.vs" filter; the rows,
 * their handling and the applying all come from `ColumnMapForm`.
 */
#include "tavik/gopoint/impt/ptsinput.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

namespace tavik::gopoint::impt::ptsinput
{

using config::base::_;

const QString& Dialog::NAME()
{
    // Translated on the first call and then kept, so a later language change does not reach it.
    static const QString name = _("Load Gocad vset file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : ColumnMapForm(parent, NAME(), _("Gocad vset file"), QStringLiteral("VSet files (*.vs)"))
{
}

} // namespace tavik::gopoint::impt::ptsinput

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::impt::ptsinput::Dialog>(argc,
                                                                                              argv);
}
