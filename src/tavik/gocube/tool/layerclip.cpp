/*
 * Builds a form of two grab rows, a property row and a thread row, and turns each apply into one
 * signal, with the thread count as the only input it converts.
 */
#include "tavik/gocube/tool/layerclip.h"

#include "tavik/config/base.h"
#include "tavik/gocube/tool/threads_p.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::gocube::tool::layerclip
{

using config::base::_;

const QString& Dialog::NAME()
{
    // Translated once, on the first call, so a language set later leaves this title as it is.
    static const QString name = _("Create mask by gsurface");
    return name;
}

// NAME is static, so it can be called while the base class is still being built.
Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    grabCube = create_grabob(_("Input cube"), {}, {}, std::vector<std::string>{"Cube"});
    layout()->addWidget(grabCube);
    grabGsurf = create_grabob(_("Input gsurface"), {}, {}, std::vector<std::string>{"Gsurface"});
    layout()->addWidget(grabGsurf);
    cubeProp = create_lineedit(_("Cube property"));
    layout()->addWidget(cubeProp);
    nthread = create_lineedit(_("Number of threads"), threads::processor_count_text());
    layout()->addWidget(nthread);
    layout()->addWidget(create_action());
}

void Dialog::apply()
{
    const QString cube_name = grabCube->lineedit->edit->text();
    const QString gsurf_name = grabGsurf->lineedit->edit->text();
    const QString prop_name = cubeProp->edit->text();
    const int n = threads::thread_count(nthread->edit);
    Q_EMIT sig_start(cube_name, gsurf_name, prop_name, n);
}

} // namespace tavik::gocube::tool::layerclip
