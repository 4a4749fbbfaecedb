/*
 * Asks for one vertex-based object and two property names, then passes the three texts on through
 * `sig_start`. The line numbers themselves are computed by the receiver, not by the form.
 */
#include "tavik/gopoint/edit/gridindexer.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace tavik::gopoint::edit::gridindexer
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Calculate line numbers");
    return name;
}

const QString& Dialog::HELP_BODY()
{
    static const QString body = _("This is applicable to vertex-based objects.<br>");
    return body;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME(), HELP_BODY()))
{
    setup_page();
}

void Dialog::setup_page()
{
    // One grab row serves four object kinds; a further kind has to be added to this list before it
    // can be grabbed.
    leObject = create_grabob(_("Object"), {}, {},
                             std::vector<std::string>{"Point", "Line", "Tsurface", "Gsurface"});
    layout()->addWidget(leObject);
    // The default property names go through translation too, so the proposed names can differ with
    // the interface language.
    propi = create_lineedit(_("Property I"), _("ILINE_NO"));
    layout()->addWidget(propi);
    propj = create_lineedit(_("Property J"), _("XLINE_NO"));
    layout()->addWidget(propj);
    layout()->addWidget(create_action());
}

void Dialog::apply()
{
    const QString object_name_ = leObject->lineedit->edit->text();
    const QString piName = propi->edit->text();
    const QString pjName = propj->edit->text();
    Q_EMIT sig_start(object_name_, piName, pjName);
}

} // namespace tavik::gopoint::edit::gridindexer

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::edit::gridindexer::Dialog>(
        argc, argv);
}
