#include "tavik/gopoint/impt/ptsinput.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>

namespace tavik::gopoint::impt::ptsinput
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Load Gocad vset file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : ImportForm(parent, widgets::formkit::form_texts(NAME()),
                 {_("Gocad vset file"),
                  QStringLiteral("VSet files (*.vs)"),
                  {{QStringLiteral("Columns"),
                    QStringLiteral("column number, name; default 3,X;4,Y;5,Z")}},
                  QStringLiteral("Object name")})
    , columns(text_row(0))
{
}

void Dialog::apply()
{
    Q_EMIT sig_start(path(), columns->edit->text(), object_name->edit->text());
}

} // namespace tavik::gopoint::impt::ptsinput

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::impt::ptsinput::Dialog>(argc,
                                                                                              argv);
}
