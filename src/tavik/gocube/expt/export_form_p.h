// The part the two cube export forms share: the "Output cube" and "Property" rows, and filling
// the property list from a grabbed cube. Header only; each export module compiles it.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/widgets/formkit.h"

#include <QComboBox>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace tavik::gocube::expt::export_form
{

/// The first two rows of an export form.
struct CubeRows
{
    widgets::formkit::ButtonRow* grabob = nullptr;
    widgets::formkit::ChoiceRow* property = nullptr;
};

/// Adds the "Output cube" grab row (kind "Cube") and the "Property" choice row, sized for at
/// least 20 characters, to `form`'s column.
inline CubeRows add_cube_rows(widgets::formkit::HandyDialog& form)
{
    using config::base::_;
    CubeRows rows;
    rows.grabob = form.create_grabob(_("Output cube"), {}, {}, std::vector<std::string>{"Cube"});
    form.layout()->addWidget(rows.grabob);
    rows.property = form.create_combobox(_("Property"));
    rows.property->combobox->setMinimumContentsLength(20);
    form.layout()->addWidget(rows.property);
    return rows;
}

/// Replaces the entries of `property` by the property names of `cube` in the cube's own order
/// and makes its current property the current entry. Throws ValueError when the current
/// property is not among the names (a cube without properties included); the list is filled
/// then, showing its first name.
inline void fill_properties(widgets::formkit::ChoiceRow* property,
                            const api::dataobject::DataObject& cube)
{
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

} // namespace tavik::gocube::expt::export_form
