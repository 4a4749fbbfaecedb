#include "tavik/gopoint/impt/arraytext.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::gopoint::impt::arraytext
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Load delimited text file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    input = create_browsefile(_("TXT file"));
    layout()->addWidget(input);
    fileComment = create_lineedit(QStringLiteral("Comment"), QStringLiteral("#"));
    layout()->addWidget(fileComment);
    fileDelimiter = create_lineedit(QStringLiteral("Delimiter"), QStringLiteral("comma"));
    layout()->addWidget(fileDelimiter);
    columnNames = create_lineedit(QStringLiteral("Column names"), QStringLiteral("X,Y,Z"));
    layout()->addWidget(columnNames);
    object_name = create_lineedit(QStringLiteral("Object name"));
    layout()->addWidget(object_name);
    preview_ = widgets::importpreview::add_preview(*this);
    previewLines = preview_.count;
    textBrowser = preview_.browser;
    layout()->addWidget(create_action());
}

void Dialog::load_lines()
{
    widgets::importpreview::load_preview(*input, preview_);
}

void Dialog::apply()
{
    const QString fn = input->lineedit->edit->text();
    const QString comment = fileComment->edit->text();
    const QString delimiter = fileDelimiter->edit->text().toLower();
    const QString names = columnNames->edit->text();
    const QString name = object_name->edit->text();
    Q_EMIT sig_start(fn, comment, delimiter, names, name);
}

} // namespace tavik::gopoint::impt::arraytext

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::impt::arraytext::Dialog>();
}
