/*
 * Asks which three properties of an existing point set become the coordinates of a new one. A grab
 * leads to `load_object`, which fills the property lists and proposes a name; `apply` then sends
 * the current choices through `sig_start`, and the receiver builds the point set.
 */
#include "tavik/gopoint/new/ptsderive.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/blocks.h"
#include "tavik/core/error.h"
#include "tavik/widgets/standalone.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace tavik::gopoint::new_::ptsderive
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("New point from existing point");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    setup_page();
}

void Dialog::setup_page()
{
    grabob = create_grabob(_("Input Point"), {}, {}, std::vector<std::string>{"Point"});
    layout()->addWidget(grabob);
    newPoint = create_lineedit(_("Output Point"));
    layout()->addWidget(newPoint);
    propX = create_combobox(_("Property X"));
    layout()->addWidget(propX);
    propY = create_combobox(_("Property Y"));
    layout()->addWidget(propY);
    propZ = create_combobox(_("Property Z"));
    layout()->addWidget(propZ);
    layout()->addWidget(create_action());
}

void Dialog::load_object()
{
    // Without an object the rows stay as they are.
    if (object == nullptr)
    {
        return;
    }
    newPoint->edit->setText(QString::fromStdString(object->name) + QStringLiteral("_new"));
    // Name order is byte order of UTF-8, which is code point order: upper case first.
    const std::vector<std::string> names = sorted_prop_names(object->prop);
    QStringList items;
    for (const std::string& n : names)
    {
        items.append(QString::fromStdString(n));
    }
    // Clearing comes first because `addItems` appends: without it a second grab would leave the
    // former object's properties in the lists.
    for (widgets::formkit::ChoiceRow* row : {propX, propY, propZ})
    {
        row->combobox->clear();
        row->combobox->addItems(items);
    }
    // Checked only after the lists are filled, so they stay usable when this throws, with the
    // first name selected in each.
    if (!object->current_property)
    {
        throw ValueError("'" + object->name + "' has no current property");
    }
    // `names` and the list items share one order, so a position here is also a combo box index.
    // With names "Z", "a", "b" and current property "a", `index` is 1 and all three lists show
    // "a".
    const auto found = std::find(names.begin(), names.end(), *object->current_property);
    if (found == names.end())
    {
        throw ValueError("current property '" + *object->current_property +
                         "' is not among the properties of '" + object->name + "'");
    }
    const auto index = static_cast<int>(found - names.begin());
    for (widgets::formkit::ChoiceRow* row : {propX, propY, propZ})
    {
        row->combobox->setCurrentIndex(index);
    }
}

void Dialog::apply()
{
    // A list without entries yields an empty string. The user may pick the same property in
    // several lists; nothing here requires them to differ.
    const QString point_name = grabob->lineedit->edit->text();
    const QString px_name = propX->combobox->currentText();
    const QString py_name = propY->combobox->currentText();
    const QString pz_name = propZ->combobox->currentText();
    const QString object_name_ = newPoint->edit->text();
    Q_EMIT sig_start(point_name, px_name, py_name, pz_name, object_name_);
}

} // namespace tavik::gopoint::new_::ptsderive

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gopoint::new_::ptsderive::Dialog>(
        argc, argv);
}
