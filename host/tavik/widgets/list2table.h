// The host's table builder: a small window that shows rows of numbers and texts under column
// names, with a title. Cells keep whole numbers, reals and texts apart, so that a whole number
// shows as "100" and a real as "100.0".
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class QTableWidget;

namespace tavik::widgets::list2table
{

/// One cell: a whole number, a real or a text.
using Cell = std::variant<std::int64_t, double, std::string>;
/// One line of a table, one cell per column.
using Row = std::vector<Cell>;

/// The text a cell shows: a whole number in digits, a real with a fraction part also when it is
/// whole ("100.0", "12.5"), a text as it is.
QString cell_text(const Cell& cell);

/// A window titled with the table's name that shows the rows under the column names. The cells
/// are read-only. GUI thread only.
class TableWindow : public QWidget
{
    Q_OBJECT

public:
    /// Throws ValueError when a row has another number of cells than there are columns.
    TableWindow(std::vector<Row> rows, std::vector<std::string> columns, const QString& tableName,
                QWidget* parent = nullptr);

    /// The rows as they were handed over, cells unchanged.
    const std::vector<Row>& rows() const
    {
        return rows_;
    }
    const std::vector<std::string>& columns() const
    {
        return columns_;
    }
    /// The table widget that shows the cells.
    QTableWidget* table() const
    {
        return table_;
    }

private:
    std::vector<Row> rows_;
    std::vector<std::string> columns_;
    QTableWidget* table_;
};

/// Builds the window of a table: `rows` under `columns`, titled `tableName`. The caller owns the
/// window and shows it. Throws ValueError when a row has another number of cells than there are
/// columns.
std::unique_ptr<TableWindow> list2table(std::vector<Row> rows, std::vector<std::string> columns,
                                        const QString& tableName);

} // namespace tavik::widgets::list2table
