#include "tavik/gosurvey/impt/layoutload.h"

#include "tavik/config/base.h"
#include "tavik/utils/envars.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::gosurvey::impt::layoutload
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Load sgmt file");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    const QString filters = QStringLiteral("SGMT files (*.sgmt)") +
                            QString::fromStdString(utils::envars::FILTER_ALL_FILES);
    input = create_browsefile(_("sgmt file"), {}, {}, filters);
    layout()->addWidget(input);
    object_name = create_lineedit(QStringLiteral("Survey name"));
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

} // namespace tavik::gosurvey::impt::layoutload

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gosurvey::impt::layoutload::Dialog>();
}
