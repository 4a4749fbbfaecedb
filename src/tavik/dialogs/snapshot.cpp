/*
 * Collects a file name and a clipboard choice in a small form and hands both on in one signal; it
 * writes no picture itself.
 */
#include "tavik/dialogs/snapshot.h"

#include "tavik/config/base.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik::dialogs::snapshot
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Export canvas to PNG picture");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    output = create_browsefile(_("File"), "canvas.png", {}, std::nullopt, true);
    layout()->addWidget(output);
    cbClipboard = new QCheckBox("Copy to clipboard");
    cbClipboard->setChecked(true);
    layout()->addWidget(cbClipboard);
    layout()->addWidget(create_action());
}

void Dialog::apply()
{
    // Both values are copied before the emit, so a slot that changes the form cannot alter what
    // later slots receive.
    const QString fn = output->lineedit->edit->text();
    const bool copy2cb = cbClipboard->isChecked();
    Q_EMIT sig_start(fn, copy2cb);
}

} // namespace tavik::dialogs::snapshot
