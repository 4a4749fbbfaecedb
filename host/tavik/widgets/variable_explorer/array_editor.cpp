/*
 * Lets a table view edit a numeric array through a model that keeps typed values in a side map.
 * Reading a cell looks in that map first and in the array second, so an edit shows before it is
 * written. setData parses and range-checks a text before its value enters the map, and
 * accept_changes later stores the map's values at their row-major positions in the array. The
 * widget at the end creates one model and one view and joins them.
 */
#include "tavik/widgets/variable_explorer/array_editor.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"

#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tavik::widgets::variable_explorer::array_editor
{

namespace
{

// Qt counts rows and columns in int, so an extent such as 3000000000 is refused here instead of
// being narrowed to a wrong count.
int extent_as_int(std::int64_t extent)
{
    if (extent > std::numeric_limits<int>::max())
    {
        throw ValueError("array editor: " + std::to_string(extent) +
                         " rows or columns are too many");
    }
    return static_cast<int>(extent);
}

bool is_integer_type(DType dtype)
{
    return dtype == DType::int32 || dtype == DType::int64;
}

// Whether `v` can be stored in an element of `dtype` without an undefined conversion.
bool fits(DType dtype, double v)
{
    if (dtype == DType::int32)
    {
        // The fraction is cut off later, so the open bounds lie one past the int32 limits:
        // 2147483647.9 passes and becomes 2147483647, while 2147483648 is refused.
        return std::isfinite(v) && v > -2147483649.0 && v < 2147483648.0;
    }
    if (dtype == DType::int64)
    {
        // Doubles of this size have no fraction, so the lower limit itself is the bound. The upper
        // one is 2^63, because the int64 maximum has no exact double.
        return std::isfinite(v) && v >= -9223372036854775808.0 && v < 9223372036854775808.0;
    }
    return true;
}

void store(NdArray& array, std::int64_t flat, double v)
{
    switch (array.dtype())
    {
    case DType::float64:
        array.values<double>()[static_cast<std::size_t>(flat)] = v;
        break;
    case DType::float32:
        array.values<float>()[static_cast<std::size_t>(flat)] = static_cast<float>(v);
        break;
    case DType::int32:
        array.values<std::int32_t>()[static_cast<std::size_t>(flat)] = trunc_to_int32(v);
        break;
    case DType::int64:
        array.values<std::int64_t>()[static_cast<std::size_t>(flat)] = trunc_to_int64(v);
        break;
    case DType::text:
        throw TypeError("array editor: a text array cannot be edited");
    }
}

} // namespace

ArrayModel::ArrayModel(NdArray array, QStringList xlabels, QObject* parent)
    : QAbstractTableModel(parent)
    , array_(std::move(array))
    , xlabels_(std::move(xlabels))
{
    // The checks read the member, since the parameter has been moved from, and they come before
    // the shape is indexed below.
    if (array_.dtype() == DType::text || array_.ndim() < 1 || array_.ndim() > 2)
    {
        throw ValueError("array editor: needs a numeric array of one or two axes, not " +
                         array_.dtype_name() + " " + shape_text(array_.shape()));
    }
    rows_ = extent_as_int(array_.shape()[0]);
    columns_ = array_.ndim() == 2 ? extent_as_int(array_.shape()[1]) : 1;
}

void ArrayModel::reset()
{
    // The reset makes views read the cells again; rows_ and columns_ keep the values set in the
    // constructor.
    beginResetModel();
    endResetModel();
}

void ArrayModel::accept_changes()
{
    for (const auto& [cell, v] : changes_)
    {
        // With 3 columns, the cell at row 2, column 1 is element 2 * 3 + 1 = 7. The row is widened
        // first because the product can exceed int.
        store(array_, static_cast<std::int64_t>(cell.first) * columns_ + cell.second, v);
    }
    changes_.clear();
}

int ArrayModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int ArrayModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

double ArrayModel::value(int row, int column) const
{
    const auto it = changes_.find({row, column});
    if (it != changes_.end())
    {
        return it->second;
    }
    return array_.value_at(static_cast<std::int64_t>(row) * columns_ + column);
}

QVariant ArrayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
    {
        return {};
    }
    // Picked coordinates are read in full ("500000", never "5e+05"), and read back exactly.
    return QString::fromStdString(format_readable(value(index.row(), index.column())));
}

bool ArrayModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
    {
        return false;
    }
    double v = 0;
    try
    {
        v = parse_double(value.toString().toStdString());
    }
    catch (const ValueError&)
    {
        // Text that is no number leaves the cell as it was.
        return false;
    }
    if (is_integer_type(array_.dtype()) && !fits(array_.dtype(), v))
    {
        return false;
    }
    // A second edit of the same cell replaces the first, so pending() counts cells. The value is
    // stored before the signal goes out, because views answer it by calling data().
    changes_[{index.row(), index.column()}] = v;
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags ArrayModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
    {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant ArrayModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
    {
        return {};
    }
    // Fewer labels than columns is fine: with labels x and y over three columns the headers read
    // x, y, 2.
    if (orientation == Qt::Horizontal && section < xlabels_.size())
    {
        return xlabels_[section];
    }
    // Rows and unnamed columns are numbered from 0, as the array's indexes are.
    return QString::number(section);
}

void ArrayView::resize_to_contents()
{
    resizeColumnsToContents();
    resizeRowsToContents();
}

ArrayEditorWidget::ArrayEditorWidget(QWidget* parent, NdArray data, QStringList xlabels)
    : QWidget(parent)
    , model(new ArrayModel(std::move(data), std::move(xlabels), this))
    , view(new ArrayView(this))
{
    view->setModel(model);
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(view);
    setLayout(box);
}

} // namespace tavik::widgets::variable_explorer::array_editor
