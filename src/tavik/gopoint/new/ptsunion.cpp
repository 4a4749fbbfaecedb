/*
 * Takes the names of several point sets as one comma-separated text, plus a name for the result,
 * and passes both on through `sig_start`. Splitting the text and merging the points belong to the
 * receiver.
 */
#include "tavik/gopoint/new/ptsunion.h"

#include "tavik/config/base.h"
#include "tavik/widgets/standalone.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::gopoint::new_::ptsunion
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("New point from merging points");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    inputPoints = create_lineedit(_("Input Points"));
    // A placeholder is a hint and not content: `text()` stays empty until something is typed, so
    // the hint is never sent as a name.
    inputPoints->edit->setPlaceholderText(_("points separated by comma"));
    layout()->addWidget(inputPoints);
    newPoint = create_lineedit(_("Output Point"));
    layout()->addWidget(newPoint);
    layout()->addWidget(create_action());
}

void Dialog::apply()
{
    // Sent whole, so "a, b" keeps its comma and space.
    const QString names = inputPoints->edit->text();
    const QString name = newPoint->edit->text();
    Q_EMIT sig_start(names, name);
}

} // namespace tavik::gopoint::new_::ptsunion

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::new_::ptsunion::Dialog>(argc,
                                                                                              argv);
}
