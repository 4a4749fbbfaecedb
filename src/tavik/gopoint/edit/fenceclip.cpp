/*
 * Collects the names of a point set and a polygon line in two grab rows and passes them on through
 * `sig_start`. No clipping happens here: the receiver of the signal looks the objects up by name.
 */
#include "tavik/gopoint/edit/fenceclip.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace tavik::gopoint::edit::fenceclip
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Select vertexes inside of polygon");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    // The last argument holds the object kinds a row accepts, so this row takes points and the
    // next one lines.
    grabPoint = create_grabob(_("Input Point"), {}, {}, std::vector<std::string>{"Point"});
    layout()->addWidget(grabPoint);
    grabLine = create_grabob(_("Polygon"), {}, {}, std::vector<std::string>{"Line"});
    layout()->addWidget(grabLine);
    layout()->addWidget(create_action());
}

void Dialog::apply()
{
    // The texts are read at the moment of applying, and an empty row goes out as an empty string.
    const QString point_name = grabPoint->lineedit->edit->text();
    const QString line_name = grabLine->lineedit->edit->text();
    Q_EMIT sig_start(point_name, line_name);
}

} // namespace tavik::gopoint::edit::fenceclip

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::edit::fenceclip::Dialog>(
        argc, argv);
}
