#include "tavik/gocube/expt/javaseis.h"

#include "tavik/config/base.h"
#include "tavik/gocube/expt/export_form_p.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::gocube::expt::javaseis
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Export cube to JavaSeis dataset");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    const export_form::CubeRows rows = export_form::add_cube_rows(*this);
    grabob = rows.grabob;
    property = rows.property;
    jsname = create_browsedir(_("JavaSeis name"));
    layout()->addWidget(jsname);
    layout()->addWidget(create_action());
}

void Dialog::load_object()
{
    export_form::fill_properties(property, *object);
}

void Dialog::apply()
{
    const QString cube_name = grabob->lineedit->edit->text();
    const QString prop_name = property->combobox->currentText();
    const QString file_name = jsname->lineedit->edit->text();
    Q_EMIT sig_start(cube_name, prop_name, file_name);
}

} // namespace tavik::gocube::expt::javaseis
