/*
 * Turns a property map into a three-column text table, one row per property in the order that
 * sorted_prop_names gives; each refresh rebuilds the whole table, so no row of an earlier call is
 * left over.
 */
#include "tavik/widgets/property_table.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"

#include <QStringList>
#include <QTableWidget>

namespace tavik::widgets::property_table
{

using config::base::_;

namespace
{

QTableWidgetItem* cell(const std::string& text)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

void refresh(QTableWidget* table, const PropMap& prop)
{
    if (table == nullptr)
    {
        throw ValueError("cannot refresh the property table: no table given");
    }
    const std::vector<std::string> names = sorted_prop_names(prop);
    // clear() removes the header items too but keeps the table's dimensions. The column count is
    // set before the labels and the row count before the setItem calls, because both need the
    // cells to exist.
    table->clear();
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({_("Property"), _("Minimum"), _("Maximum")});
    table->setRowCount(static_cast<int>(names.size()));
    int row = 0;
    for (const std::string& name : names)
    {
        const PropEntry& entry = prop.at(name);
        table->setItem(row, 0, cell(name));
        table->setItem(row, 1, cell(format_real(entry.colorClip[0])));
        table->setItem(row, 2, cell(format_real(entry.colorClip[1])));
        ++row;
    }
}

} // namespace tavik::widgets::property_table
