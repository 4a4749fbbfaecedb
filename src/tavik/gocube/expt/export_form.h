// What the two cube export forms share: the "Output cube" and "Property" rows, filling the
// property list from a grabbed cube, and the texts the forms hand on. Header only, no module of
// its own: each export module compiles it and adds its destination row and its own `sig_start`.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/widgets/formkit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace tavik::gocube::expt::export_form
{

/// The common part of a cube export form: a cube, one of its properties and a destination row
/// that the form itself makes. GUI thread only.
class CubeExportForm : public widgets::formkit::HandyDialog
{
public:
    /// "Output cube": the cube's name is `grabob->lineedit->edit`'s text; its button grabs a
    /// "Cube".
    widgets::formkit::ButtonRow* grabob = nullptr;
    /// "Property": the property names of the cube grabbed last, its current property chosen.
    widgets::formkit::ChoiceRow* property = nullptr;

    /// Fills "Property" from the grabbed cube (`object`): its property names in the cube's
    /// order, its current property chosen. Throws ValueError when the current property is not
    /// among them (a cube without properties included); the list is filled then and shows its
    /// first name, and when no cube has been grabbed.
    void load_object() override
    {
        const api::dataobject::DataObject& cube = grabbed_object();
        std::vector<std::string> names;
        for (const auto& entry : cube.prop)
        {
            names.push_back(entry.first);
        }
        QComboBox* list = property->combobox;
        list->clear();
        for (const std::string& name : names)
        {
            list->addItem(QString::fromStdString(name));
        }
        const std::string current = cube.current_property.value_or(std::string());
        const auto found = std::find(names.begin(), names.end(), current);
        if (!cube.current_property || found == names.end())
        {
            throw ValueError("current property '" + current + "' of cube '" + cube.name +
                             "' is not among its properties");
        }
        list->setCurrentIndex(static_cast<int>(found - names.begin()));
    }

protected:
    /// The form titled `title` with its first two rows: "Output cube" (kind "Cube") and
    /// "Property", sized for at least 20 characters.
    CubeExportForm(QWidget* parent, const QString& title)
        : HandyDialog(parent, widgets::formkit::form_texts(title))
    {
        using config::base::_;
        grabob = create_grabob(_("Output cube"), {}, {}, std::vector<std::string>{"Cube"});
        layout()->addWidget(grabob);
        property = create_combobox(_("Property"));
        property->combobox->setMinimumContentsLength(20);
        layout()->addWidget(property);
    }

    /// Adds the form's destination row `output` under the first two, then the action row.
    void finish_page(widgets::formkit::ButtonRow* output)
    {
        layout()->addWidget(output);
        layout()->addWidget(create_action());
    }

    /// The cube name as typed or grabbed.
    QString cube_name() const
    {
        return grabob->lineedit->edit->text();
    }
    /// The chosen property name; empty when the list is empty.
    QString prop_name() const
    {
        return property->combobox->currentText();
    }
};

} // namespace tavik::gocube::expt::export_form
