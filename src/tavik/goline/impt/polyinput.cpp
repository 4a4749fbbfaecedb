/*
 * Offers a loading form for one line file format whose column map is fixed. The constructor
 * disables the columns row, and apply emits the path, the constant k_columns and the object name.
 * The program entry runs the form alone.
 */
#include "tavik/goline/impt/polyinput.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>

namespace tavik::goline::impt::polyinput
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Load Gocad pline file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : ColumnMapForm(parent, NAME(), _("Gocad pline file"), QStringLiteral("PLine files (*.pl)"))
{
    // The row cannot be edited because apply sends k_columns whatever it holds.
    columns->setEnabled(false);
}

void Dialog::apply()
{
    Q_EMIT sig_start(path(), QString::fromLatin1(k_columns), object_name->edit->text());
}

} // namespace tavik::goline::impt::polyinput

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::goline::impt::polyinput::Dialog>(argc,
                                                                                              argv);
}
