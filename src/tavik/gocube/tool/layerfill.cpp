/*
 * Collects a cube name, two comma-separated lists and a thread count, and hands them on in one
 * signal without splitting the lists or comparing their lengths.
 */
#include "tavik/gocube/tool/layerfill.h"

#include "tavik/config/base.h"
#include "tavik/gocube/tool/threads_p.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::gocube::tool::layerfill
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Create property from gsurface");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    // Runs once the base is built, since the rows go into a layout that is not created here.
    setup_page();
}

void Dialog::setup_page()
{
    grabob = create_grabob(_("Input cube"), {}, {}, std::vector<std::string>{"Cube"});
    layout()->addWidget(grabob);
    gsurfs = create_lineedit(_("Input gsurfaces"));
    // A placeholder is not part of text(), so a row left empty is emitted as an empty string and
    // not as the hint.
    gsurfs->edit->setPlaceholderText(_("gsurfaces seperated by comma"));
    layout()->addWidget(gsurfs);
    gsurfProps = create_lineedit(_("Gsurface properties"));
    gsurfProps->edit->setPlaceholderText(_("properties seperated by comma"));
    layout()->addWidget(gsurfProps);
    nthread = create_lineedit(_("Number of threads"), threads::processor_count_text());
    layout()->addWidget(nthread);
    layout()->addWidget(create_action());
}

void Dialog::apply()
{
    const QString cube_name = grabob->lineedit->edit->text();
    const QString gsurf_names = gsurfs->edit->text();
    const QString prop_names = gsurfProps->edit->text();
    const int n = threads::thread_count(nthread->edit);
    Q_EMIT sig_start(cube_name, gsurf_names, prop_names, n);
}

} // namespace tavik::gocube::tool::layerfill
