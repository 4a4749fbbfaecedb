/*
 * Extends the shared import form with three text rows that describe a delimited file, and sends
 * them with the path and object name through `sig_start`. Parsing is left to the receiver.
 */
#include "tavik/gopoint/impt/arraytext.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>

namespace tavik::gopoint::impt::arraytext
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Load delimited text file");
    return name;
}

// `text_row` indexes follow the order of the list above them: 0 is the comment mark, 1 the
// delimiter, 2 the column names. Reordering the list means renumbering these.
Dialog::Dialog(QWidget* parent)
    : ImportForm(parent, widgets::formkit::form_texts(NAME()),
                 {_("TXT file"),
                  std::nullopt,
                  {{QStringLiteral("Comment"), QStringLiteral("#")},
                   {QStringLiteral("Delimiter"), QStringLiteral("comma")},
                   {QStringLiteral("Column names"), QStringLiteral("X,Y,Z")}},
                  QStringLiteral("Object name")})
    , fileComment(text_row(0))
    , fileDelimiter(text_row(1))
    , columnNames(text_row(2))
{
}

void Dialog::apply()
{
    // Lower-casing makes "Comma" and "comma" equal for the receiver; column names keep their case.
    Q_EMIT sig_start(path(), fileComment->edit->text(), fileDelimiter->edit->text().toLower(),
                     columnNames->edit->text(), object_name->edit->text());
}

} // namespace tavik::gopoint::impt::arraytext

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::impt::arraytext::Dialog>(
        argc, argv);
}
