#include "tavik/gopoint/impt/commasep.h"

#include "tavik/config/base.h"
#include "tavik/utils/envars.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>
#include <QVBoxLayout>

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
    static const QString body = _("<b>Example</b> <br>iteration, time, loss <br># comments... "
                                  "<br>1, 2, 10 <br>2, 4, 9 <br>");
    return body;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME(), HELP_BODY()))
{
    setup_page();
}

void Dialog::setup_page()
{
    const QString filters = QStringLiteral("CSV files (*.csv)") +
                            QString::fromStdString(utils::envars::FILTER_ALL_FILES);
    input = create_browsefile(_("CSV file"), {}, {}, filters);
    layout()->addWidget(input);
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
    const QString name = object_name->edit->text();
    Q_EMIT sig_start(fn, name);
}

} // namespace tavik::gopoint::impt::commasep

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::impt::commasep::Dialog>();
}
