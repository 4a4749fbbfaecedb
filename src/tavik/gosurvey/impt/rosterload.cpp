/*
 * Passes the file path and survey name typed into the VESKDB form on through a signal without
 * reading any geometry, and offers a C entry point that runs the form alone.
 */
#include "tavik/gosurvey/impt/rosterload.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>

namespace tavik::gosurvey::impt::rosterload
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Load VESKDB file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : ImportForm(
          parent, widgets::formkit::form_texts(NAME()),
          {_("VESKDB file"), QStringLiteral("DB files (*.db)"), {}, QStringLiteral("Survey name")})
{
}

void Dialog::apply()
{
    // Neither text is checked, so empty ones go out too.
    Q_EMIT sig_start(path(), object_name->edit->text());
}

} // namespace tavik::gosurvey::impt::rosterload

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gosurvey::impt::rosterload::Dialog>(
        argc, argv);
}
