/*
 * Sets up the shared import form for CSV files and sends the chosen path and the new object's name
 * through `sig_start`; reading the file is the receiver's work.
 */
#include "tavik/gopoint/impt/commasep.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>

namespace tavik::gopoint::impt::commasep
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Load CSV file");
    return name;
}

const QString& Dialog::HELP_BODY()
{
    // The two literals join into one text before translation, so a catalogue entry must match the
    // whole of it.
    static const QString body = _("<b>Example</b> <br>iteration, time, loss <br># comments... "
                                  "<br>1, 2, 10 <br>2, 4, 9 <br>");
    return body;
}

// The empty braces mean no extra text rows, so `apply` has just the base's rows to read.
Dialog::Dialog(QWidget* parent)
    : ImportForm(
          parent, widgets::formkit::form_texts(NAME(), HELP_BODY()),
          {_("CSV file"), QStringLiteral("CSV files (*.csv)"), {}, QStringLiteral("Object name")})
{
}

void Dialog::apply()
{
    Q_EMIT sig_start(path(), object_name->edit->text());
}

} // namespace tavik::gopoint::impt::commasep

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::impt::commasep::Dialog>(argc,
                                                                                              argv);
}
