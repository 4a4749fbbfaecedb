#include "tavik/gotsurf/impt/trisinput.h"

#include "tavik/config/base.h"
#include "tavik/utils/envars.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::gotsurf::impt::trisinput
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Load Gocad tsurf file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    const QString filters =
        QStringLiteral("TS files (*.ts)") + QString::fromStdString(utils::envars::FILTER_ALL_FILES);
    input = create_browsefile(_("Gocad tsurf file"), {}, {}, filters);
    layout()->addWidget(input);
    columns = create_lineedit(QStringLiteral("Columns"),
                              QStringLiteral("column number, name; default 3,X;4,Y;5,Z"));
    layout()->addWidget(columns);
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
    const QString column_map = columns->edit->text();
    const QString name = object_name->edit->text();
    Q_EMIT sig_start(fn, column_map, name);
}

} // namespace tavik::gotsurf::impt::trisinput

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gotsurf::impt::trisinput::Dialog>();
}
