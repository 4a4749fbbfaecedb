/*
 * Describes the Voxet rows to the shared ImportForm, which builds them, and emits their texts on
 * apply; the entry point at the end runs the form alone.
 */
#include "tavik/gocube/impt/voxet.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>

namespace tavik::gocube::impt::voxet
{

using config::base::_;

const QString& Dialog::NAME()
{
    // The title's spelling is the one users know the command by.
    static const QString name = _("Load Gocad voext");
    return name;
}

// The base is constructed before prop_names, so its text rows exist when text_row(0) fetches
// "Properties", the first pair in the list; a pair put ahead of it would shift that index.
Dialog::Dialog(QWidget* parent)
    : ImportForm(parent, widgets::formkit::form_texts(NAME()),
                 {_("Voxet file"),
                  QStringLiteral("VO files (*.vo)"),
                  {{_("Properties"), QStringLiteral("DEFAULT")}},
                  _("Object name")})
    , prop_names(text_row(0))
{
}

void Dialog::apply()
{
    Q_EMIT sig_start(path(), prop_names->edit->text(), object_name->edit->text());
}

} // namespace tavik::gocube::impt::voxet

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gocube::impt::voxet::Dialog>(argc,
                                                                                          argv);
}
