/*
 * Hands the path and survey name typed into the sgmt form to whoever is connected to the signal;
 * no geometry is read here, and the C entry point runs the same form on its own.
 */
#include "tavik/gosurvey/impt/layoutload.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>

namespace tavik::gosurvey::impt::layoutload
{

using config::base::_;

const QString& Dialog::NAME()
{
    // Translated at the first call and then kept.
    static const QString name = _("Load sgmt file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : ImportForm(parent, widgets::formkit::form_texts(NAME()),
                 {_("sgmt file"),
                  QStringLiteral("SGMT files (*.sgmt)"),
                  {},
                  QStringLiteral("Survey name")})
{
}

void Dialog::apply()
{
    Q_EMIT sig_start(path(), object_name->edit->text());
}

} // namespace tavik::gosurvey::impt::layoutload

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gosurvey::impt::layoutload::Dialog>(
        argc, argv);
}
