// The array editor: a table of a two-axis numeric array whose cells the user can edit. Edits are
// held apart until `accept_changes` writes them into the array, so that a caller decides when
// typed values count.
#pragma once

#include "tavik/core/ndarray.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <cstdint>
#include <map>
#include <utility>

namespace tavik::widgets::variable_explorer::array_editor
{

/// A Qt table model over an NdArray of one or two axes (a one-axis array shows as one column).
/// It shares the array's storage: values written into `array()` show after `reset()`. Cells
/// take what `parse_double` reads (locale-free); other text is refused and the cell keeps its
/// value. GUI thread only.
class ArrayModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// Throws ValueError for a text array or one of more than two axes.
    ArrayModel(NdArray array, QStringList xlabels, QObject* parent = nullptr);

    /// The array shown (shared with the caller's, not a copy).
    NdArray& array()
    {
        return array_;
    }
    const NdArray& array() const
    {
        return array_;
    }
    /// Makes the table show the array's current values; pending edits stay pending.
    void reset();
    /// Writes every pending edit into the array and forgets it. A real typed into an integer
    /// array is truncated toward zero; one that does not fit was refused when typed.
    void accept_changes();
    /// Number of edits typed but not yet written into the array.
    std::size_t pending() const noexcept
    {
        return changes_.size();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    double value(int row, int column) const;

    NdArray array_;
    QStringList xlabels_;
    int rows_ = 0;
    int columns_ = 0;
    /// (row, column) → the value typed there, not yet in the array.
    std::map<std::pair<int, int>, double> changes_;
};

/// The table view of an array editor.
class ArrayView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;
    /// Fits the columns and rows to their contents.
    void resize_to_contents();
};

/// The array editor widget: `view` shows `model`, whose cells the user edits.
class ArrayEditorWidget : public QWidget
{
    Q_OBJECT

public:
    /// Shows `data` (its storage is shared, not copied) under the column titles `xlabels` (none:
    /// the column numbers). Throws ValueError as ArrayModel does.
    ArrayEditorWidget(QWidget* parent, NdArray data, QStringList xlabels = {});

    /// The array the table shows; write into it and call `model->reset()` to show the values.
    NdArray& data()
    {
        return model->array();
    }
    /// Writes the user's pending cell edits into `data()`.
    void accept_changes()
    {
        model->accept_changes();
    }

    ArrayModel* const model;
    ArrayView* const view;
};

} // namespace tavik::widgets::variable_explorer::array_editor
