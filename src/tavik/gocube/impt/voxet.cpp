#include "tavik/gocube/impt/voxet.h"

#include "tavik/config/base.h"
#include "tavik/utils/envars.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::gocube::impt::voxet
{

using config::base::_;

const QString& Dialog::NAME()
{
    // The title's spelling is the one users know the command by.
    static const QString name = _("Load Gocad voext");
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
        QStringLiteral("VO files (*.vo)") + QString::fromStdString(utils::envars::FILTER_ALL_FILES);
    input = create_browsefile(_("Voxet file"), {}, {}, filters);
    layout()->addWidget(input);
    prop_names = create_lineedit(_("Properties"), QStringLiteral("DEFAULT"));
    layout()->addWidget(prop_names);
    object_name = create_lineedit(_("Object name"));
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
    const QString names = prop_names->edit->text();
    const QString name = object_name->edit->text();
    Q_EMIT sig_start(fn, names, name);
}

} // namespace tavik::gocube::impt::voxet

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gocube::impt::voxet::Dialog>();
}
