/*
 * Shows rows of typed cells in a read-only table window. The constructor first compares each row
 * with the column count, then fills the widget with the texts that cell_text makes by the type
 * each cell holds. list2table builds the window without a parent, so the returned pointer is its
 * owner.
 */
#include "tavik/widgets/list2table.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace tavik::widgets::list2table
{

namespace
{

// Visitor for std::visit with one overload for each type handled. An integer 3 reads "3", while a
// real 3 reads "3.0", so the two stay distinguishable.
struct CellText
{
    std::string operator()(std::int64_t v) const
    {
        return format_int(v);
    }
    std::string operator()(double v) const
    {
        // Coordinates of real surveys (hundreds of thousands to millions of metres) are read in
        // full, "500000.0" and never "5e+05"; a real keeps its fraction part.
        std::string text = format_readable(v);
        // Only text made of digits and minus signs gets a fraction part. A dot, an exponent or the
        // letters of "nan" and "inf" prevent it.
        if (text.find_first_not_of("-0123456789") == std::string::npos)
        {
            text += ".0";
        }
        return text;
    }
    std::string operator()(const std::string& v) const
    {
        return v;
    }
};

} // namespace

QString cell_text(const Cell& cell)
{
    return QString::fromStdString(std::visit(CellText{}, cell));
}

TableWindow::TableWindow(std::vector<Row> rows, std::vector<std::string> columns,
                         const QString& tableName, QWidget* parent)
    : QWidget(parent)
    , rows_(std::move(rows))
    , columns_(std::move(columns))
    , table_(new QTableWidget(this))
{
    // This has to come before the filling loop, which indexes each row by column number and would
    // read past the end of a short one. If it throws, the table is deleted as a child of this
    // widget.
    for (std::size_t r = 0; r < rows_.size(); ++r)
    {
        if (rows_[r].size() != columns_.size())
        {
            throw ValueError("table '" + tableName.toStdString() + "': row " +
                             std::to_string(r + 1) + " has " + std::to_string(rows_[r].size()) +
                             " cells for " + std::to_string(columns_.size()) + " columns");
        }
    }
    setWindowTitle(tableName);
    table_->setRowCount(static_cast<int>(rows_.size()));
    table_->setColumnCount(static_cast<int>(columns_.size()));
    QStringList headers;
    for (const std::string& c : columns_)
    {
        headers << QString::fromStdString(c);
    }
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (std::size_t r = 0; r < rows_.size(); ++r)
    {
        for (std::size_t c = 0; c < columns_.size(); ++c)
        {
            auto* item = new QTableWidgetItem(cell_text(rows_[r][c]));
            // Numbers are set to the right so that their digits line up; text keeps the default
            // alignment.
            if (!std::holds_alternative<std::string>(rows_[r][c]))
            {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            // The table takes ownership of the item.
            table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    // Has to follow the filling, since the widths are measured from the cells present.
    table_->resizeColumnsToContents();
    auto* box = new QVBoxLayout(this);
    box->addWidget(table_);
}

std::unique_ptr<TableWindow> list2table(std::vector<Row> rows, std::vector<std::string> columns,
                                        const QString& tableName)
{
    return std::make_unique<TableWindow>(std::move(rows), std::move(columns), tableName);
}

} // namespace tavik::widgets::list2table
