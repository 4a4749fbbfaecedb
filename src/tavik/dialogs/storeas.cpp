/*
 * Asks for an object name and a file path and passes them on in one signal, leaving the saving to
 * the receiver.
 */
#include "tavik/dialogs/storeas.h"

#include "tavik/config/base.h"
#include "tavik/utils/envars.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::dialogs::storeas
{

using config::base::_;

const QString& Dialog::NAME()
{
    // The text is translated at the first call and then kept, so a later change of language does
    // not reach it.
    static const QString name = _("Save object");
    return name;
}

const QString& Dialog::HELP_BODY()
{
    static const QString body =
        _("The recommended filename extension is db (e.g. myobj.db), which is the default filter "
          "at load object. But the filename can have any extension, and you'd switch the filter "
          "to \"All files\".");
    return body;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME(), HELP_BODY()))
{
    setup_page();
}

void Dialog::setup_page()
{
    grabob = create_grabob(_("Object"), {}, {}, utils::envars::GEOMETRY_TYPES);
    layout()->addWidget(grabob);
    output = create_browsefile(_("File"), {}, {}, std::nullopt, true);
    layout()->addWidget(output);
    layout()->addWidget(create_action());
}

void Dialog::apply()
{
    const QString fn = output->lineedit->edit->text();
    const QString objname = grabob->lineedit->edit->text();
    // Both arguments are strings, so swapping them would still compile: the object name goes
    // first, the reverse of the order in which they are read above.
    Q_EMIT sig_start(objname, fn);
}

} // namespace tavik::dialogs::storeas
