// The hand-picking form: builds a new line from points picked in a viewer canvas. Picked points
// fill a table of up to 50 rows; once the table counts two points the form builds a `Line`,
// hands it to the object tree through `sigAddLine`, and updates it with every later point, open
// or closed as chosen.
//
// The form does no picking itself: the operations hub connects the viewer's `sigPickedPoint` to
// `insert_point` when `sig_start` is emitted and disconnects it when `sigClose` is.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/gui/objtree.h"
#include "tavik/plotting/figure.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QRadioButton;

namespace tavik::goline::line
{
class Line;
}
namespace tavik::widgets::variable_explorer::array_editor
{
class ArrayEditorWidget;
}

namespace tavik::goline::new_::pick
{

using plotting::figure::PickRecord;

/// The hand-picking form. GUI thread only; its signals run their receivers inside the emit.
class HandPick : public QDialog
{
    Q_OBJECT

public:
    /// The window title before translation: "New line by hand picking".
    static constexpr const char* NAME = "New line by hand picking";
    /// Rows of the point table.
    static constexpr int k_table_rows = 50;

    /// Builds the form: name row, "Open"/"Closed" choice ("Closed" checked), the point table of
    /// zeros under "ILNO", "XLNO", "X", "Y", "Z", and the buttons "Start picking", "Apply table",
    /// "Close", "Help". `parent` is the object tree, or none.
    explicit HandPick(QWidget* parent = nullptr);

    /// Index of the table row the next picked point fills; only `insert_point` moves it.
    int currentRow = 0;
    /// The name of the new line, read when the line is built.
    QLineEdit* le_line = nullptr;
    QRadioButton* rbOpen = nullptr;
    QRadioButton* rbClosed = nullptr;
    /// The head-tail choice: true for a closed line.
    bool isClosed = true;
    /// The point table: `editor->data()` is the (50, 5) float64 array of picked points.
    widgets::variable_explorer::array_editor::ArrayEditorWidget* editor = nullptr;
    /// The line built from the table; none until the table first counts two points.
    std::shared_ptr<line::Line> line;

    /// Stores the head-tail choice of `rb` when it is checked ("Open": false, "Closed": true,
    /// compared with the translated captions). Throws ValueError "unknown value {caption}" for a
    /// checked button of another caption; an unchecked button changes nothing.
    void set_method(QRadioButton* rb);
    /// Checks the name row first: an empty name or one the tree (the parent) holds already is
    /// refused with ValueError in words about the input, and picking does not start. Then emits
    /// `sig_start`.
    void start();
    /// The tree refused the line this form built (`sigAddLine`): logs `why` at error level and
    /// shows it (formkit::show_failure). The form keeps no line, so that no later point updates
    /// a line the tree does not hold; the hub stops the picking.
    void refuse_line(const QString& why);
    /// Takes the table as it stands: `update_line`.
    void apply();
    /// The help box.
    void show_help();

    /// Writes `point` into row `currentRow`, advances `currentRow` and runs `update_line`. A
    /// full table only logs "Too many points. Ask the developer." at error level.
    void insert_point(const tavik::plotting::figure::PickRecord& point);
    /// Rows in use: the position (from 1) of the last row whose X is not 0 (NaN counts as not
    /// 0), or 0.
    int get_npoints() const;
    /// Takes the typed cell edits, counts the points and logs "Number of points = {}". At two
    /// points builds a new line and emits `sigAddLine`; at three or more updates the line (head
    /// and tail as chosen: a closed line gets a closing vertex) and redraws its visuals. A line
    /// not built yet is built first, once, whatever the count.
    void update_line();

Q_SIGNALS:
    /// "Start picking" was pressed.
    void sig_start();
    /// The form is closing (Close, the window frame or Escape), emitted once per close while
    /// the form is still shown.
    void sigClose();
    /// A newly built line and `true`, the tree's check flag; for the tree's `add_item`.
    void sigAddLine(std::shared_ptr<tavik::api::dataobject::DataObject> dob, bool checked);

public Q_SLOTS:
    /// Every way the form closes ends here: `sigClose` first, then the dialog closes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setup_page();
    /// The X, Y, Z columns of the first `n` table rows, as a new (n, 3) array.
    NdArray table_xyz(int n) const;
    /// A new line named after the name row, styled, with the vertexes `v` joined in order.
    std::shared_ptr<line::Line> new_line(const NdArray& v) const;
    /// Sets the head-tail choice, vertexes, properties, flags and segments of `target` from `v`,
    /// then redraws its visuals.
    void refresh_line(line::Line& target, const NdArray& v) const;

    bool closing_ = false;
    bool line_refused_ = false;
};

} // namespace tavik::goline::new_::pick
