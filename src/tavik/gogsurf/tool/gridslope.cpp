/*
 * Builds a small form that takes surface names as one text and passes it on unchanged. The
 * constructor lays out the rows through setup_page, and apply reads the name row and emits
 * sig_start.
 */
#include "tavik/gogsurf/tool/gridslope.h"

#include "tavik/config/base.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::gogsurf::tool::gridslope
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Gsurface calculate normal");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    grabob = create_grabob(_("Gsurface"), {}, {}, std::vector<std::string>{"Gsurface"});
    // The hint is not part of the edit's text, so applying an untouched row emits an empty string.
    grabob->lineedit->edit->setPlaceholderText(_("gsurfaces seperated by comma"));
    layout()->addWidget(grabob);
    layout()->addWidget(new QLabel(_("Not work yet")));
    layout()->addWidget(create_action());
}

void Dialog::apply()
{
    const QString gsurfNames = grabob->lineedit->edit->text();
    Q_EMIT sig_start(gsurfNames);
}

} // namespace tavik::gogsurf::tool::gridslope
