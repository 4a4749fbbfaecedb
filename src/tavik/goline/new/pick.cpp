/*
 * Collects points picked by hand or typed into a table and keeps a line built from them up to
 * date. The table is the single source: insert_point writes a pick into it, and update_line reads
 * the whole table back, for a pick as for the Apply button. Once two points are found, a line is
 * built and offered through sigAddLine; when more follow, the line that was kept is changed in
 * place. A receiver that cannot take the line calls refuse_line during the signal, and the form
 * then does not keep it.
 */
#include "tavik/goline/new/pick.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/goline/line.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/formkit.h"
#include "tavik/widgets/standalone.h"
#include "tavik/widgets/variable_explorer/array_editor.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tavik::goline::new_::pick
{

using config::base::_;
using utils::logger::logger;
using widgets::variable_explorer::array_editor::ArrayEditorWidget;

namespace
{

// Columns of the point table, in pick-record order.
constexpr int k_x_column = 2;
constexpr int k_columns = 5;

const std::vector<std::string> k_xyz_names{"X", "Y", "Z"};

} // namespace

HandPick::HandPick(QWidget* parent)
    : QDialog(parent)
{
    // The line travels in a signal that receivers may also take through a queued connection.
    qRegisterMetaType<std::shared_ptr<api::dataobject::DataObject>>();
    currentRow = 0;
    setup_page();
}

void HandPick::setup_page()
{
    setWindowTitle(_(NAME));
    auto* column = new QVBoxLayout;

    le_line = new QLineEdit;
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(new QLabel(_("New line")));
    name_row->addWidget(le_line);
    column->addLayout(name_row);

    rbOpen = new QRadioButton(_("Open"));
    rbClosed = new QRadioButton(_("Closed"));
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(rbOpen);
    group->addButton(rbClosed);
    auto* head_tail = new QHBoxLayout;
    head_tail->addWidget(new QLabel(_("Head tail")));
    head_tail->addWidget(rbOpen);
    head_tail->addWidget(rbClosed);
    column->addLayout(head_tail);

    editor = new ArrayEditorWidget(this, NdArray::zeros(DType::float64, {k_table_rows, k_columns}),
                                   {"ILNO", "XLNO", "X", "Y", "Z"});
    editor->view->resize_to_contents();
    column->addWidget(editor);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Each button runs its action through guarded_failure, and a failure text that comes back is
    // shown to the user. The action is moved into the connected lambda, as the parameter is gone
    // once add_button returns.
    const auto add_button = [&](const char* caption, std::function<void()> action)
    {
        auto* button = new QPushButton(_(caption));
        const std::string where = std::string(NAME) + ": " + caption;
        connect(button, &QPushButton::clicked, this,
                [this, where, action = std::move(action)](bool)
                {
                    const std::optional<QString> failure =
                        widgets::formkit::guarded_failure(where, action);
                    if (failure)
                    {
                        widgets::formkit::show_failure(this, windowTitle(), *failure);
                    }
                });
        buttons->addWidget(button);
    };
    add_button("Start picking",
               [this]
               {
                   start();
               });
    add_button("Apply table",
               [this]
               {
                   apply();
               });
    add_button("Close",
               [this]
               {
                   close();
               });
    add_button("Help",
               [this]
               {
                   show_help();
               });
    column->addLayout(buttons);
    setLayout(column);

    for (QRadioButton* rb : {rbOpen, rbClosed})
    {
        connect(rb, &QRadioButton::toggled, this,
                [this, rb](bool)
                {
                    gui::slotguard::slot_guard(std::string(NAME) + ": Head tail",
                                               [this, rb]
                                               {
                                                   set_method(rb);
                                               });
                });
    }
    // Done after the connections above, so that the toggle runs set_method and isClosed becomes
    // true along with the button.
    rbClosed->setChecked(true);
}

void HandPick::set_method(QRadioButton* rb)
{
    // Switching toggles both buttons of the group, one off and one on; only the one now on sets
    // isClosed.
    if (!rb->isChecked())
    {
        return;
    }
    // The captions are compared in translated form, so the texts here have to stay the same as
    // those given to the buttons in setup_page.
    const QString caption = rb->text();
    if (caption == _("Open"))
    {
        isClosed = false;
    }
    else if (caption == _("Closed"))
    {
        isClosed = true;
    }
    else
    {
        throw ValueError("unknown value " + caption.toStdString());
    }
}

void HandPick::start()
{
    // The name is checked before the first point: a taken one would be refused by the tree only at
    // the second.
    const std::string name = le_line->text().toStdString();
    if (line == nullptr)
    {
        static const gui::objtree::ObjectData k_no_objects;
        const auto* tree = qobject_cast<const gui::objtree::ObjectTree*>(parentWidget());
        widgets::formkit::check_free_name(tree != nullptr ? tree->object_data : k_no_objects, name,
                                          "New line");
    }
    Q_EMIT sig_start();
}

void HandPick::refuse_line(const QString& why)
{
    // update_line reads this right after emitting sigAddLine, so a refusal has to come while the
    // signal is being handled.
    line_refused_ = true;
    logger.error("{}", why.toStdString());
    widgets::formkit::show_failure(this, windowTitle(), why);
}

void HandPick::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The point table's columns fit their headers and numbers once the form has its size.
    editor->view->resize_to_contents();
}

void HandPick::apply()
{
    update_line();
}

void HandPick::done(int result)
{
    // Close, the window frame and Escape all end in done(); the guard keeps a receiver that
    // closes the form again from announcing a second close.
    if (isVisible() && !closing_)
    {
        closing_ = true;
        gui::slotguard::slot_guard(std::string(NAME) + ": Close",
                                   [this]
                                   {
                                       Q_EMIT sigClose();
                                   });
        closing_ = false;
    }
    QDialog::done(result);
}

void HandPick::show_help()
{
    gui::dialogs::provider().information(
        this, _("How to use"),
        _("Input name of the new line, click <i>Start picking</i> <br>The line is not created "
          "until 2+ points are picked."));
}

void HandPick::insert_point(const PickRecord& point)
{
    NdArray& table = editor->data();
    if (currentRow >= table.rows())
    {
        logger.error("Too many points. Ask the developer.");
        return;
    }
    const std::span<double> cells = table.values<double>();
    // Cells lie row after row: a pick for row 3 fills cells 15 to 19.
    const auto at = static_cast<std::size_t>(currentRow) * k_columns;
    const double values[k_columns] = {point.ilno, point.xlno, point.x, point.y, point.z};
    std::copy(std::begin(values), std::end(values), cells.begin() + static_cast<long>(at));
    // The cells were written directly, not through the model, so it is reset for the view to show
    // them.
    editor->model->reset();
    // Counted before the line is updated, so the point keeps its row even when update_line throws.
    ++currentRow;
    update_line();
}

// Searches from the bottom for the last row with a nonzero X and counts all rows above it too: X
// values of 5, 0, 7 followed by zeros give 3. A table of zeros gives 0.
int HandPick::get_npoints() const
{
    const NdArray& table = editor->data();
    const std::span<const double> cells = std::as_const(table).values<double>();
    for (auto j = static_cast<int>(table.rows()) - 1; j >= 0; --j)
    {
        // A NaN compares unequal to 0 and so counts as a point.
        if (cells[static_cast<std::size_t>(j) * k_columns + k_x_column] != 0.0)
        {
            return j + 1;
        }
    }
    return 0;
}

// Copies X, Y, Z of the first n rows into an n × 3 array; from row 1, which starts at cell 5, it
// takes cells 7 to 9. n must not exceed the table's rows, which holds for a count from
// get_npoints.
NdArray HandPick::table_xyz(int n) const
{
    const std::span<const double> cells = std::as_const(editor->data()).values<double>();
    std::vector<double> xyz;
    xyz.reserve(static_cast<std::size_t>(n) * 3);
    for (int i = 0; i < n; ++i)
    {
        const auto row = static_cast<std::size_t>(i) * k_columns;
        xyz.insert(xyz.end(), cells.begin() + static_cast<long>(row + k_x_column),
                   cells.begin() + static_cast<long>(row + k_columns));
    }
    return NdArray::from_values(xyz, {n, 3});
}

std::shared_ptr<line::Line> HandPick::new_line(const NdArray& v) const
{
    auto fresh = std::make_shared<line::Line>(le_line->text().toStdString());
    fresh->set_atom_style();
    fresh->set_line_style();
    // set_line_style gave this line its own copy of the default style, so the colour changes for
    // this line only.
    fresh->line_style->colorRGB = {0, 255, 0};
    // The steps depend on each other from here on: make_connect reads the vertexes and extends the
    // properties, and make_segment needs the flags that set_connect stored.
    fresh->set_vertexes(v.copy());
    fresh->init_property(k_xyz_names, v);
    fresh->set_connect(fresh->make_connect());
    fresh->set_segment(fresh->make_segment());
    return fresh;
}

void HandPick::refresh_line(line::Line& target, const NdArray& v) const
{
    target.line_style->closed = isClosed;
    // The vertexes start again from the table, which does not hold the appended closing vertex, so
    // closing copies do not pile up over refreshes. Three distinct points of a closed line become
    // 4 vertexes with the segments (0, 1), (1, 2), (2, 3).
    target.set_vertexes(v.copy());
    target.init_property(k_xyz_names, v);
    target.set_connect(target.make_connect());
    target.set_segment(target.make_segment());
    // The positions shown are the vertexes as make_connect left them, closing vertex included,
    // so that they agree with the flags and segments.
    target.set_pg3d_lines(target.vertexes.xyz.array);
    target.update_vs2d();
    target.update_vs3d();
}

void HandPick::update_line()
{
    editor->accept_changes();
    const int n = get_npoints();
    logger.info("Number of points = {}", n);
    if (n < 2)
    {
        return;
    }
    const NdArray v = table_xyz(n);
    // Exactly two points build a new line even when one is held; with more, the held line is
    // changed in place.
    if (n == 2 || line == nullptr)
    {
        // A table that counts more than two points before any line exists (rows typed in, or
        // a first point at X = 0) gets its line here, once, already in its head-tail shape.
        std::shared_ptr<line::Line> fresh = new_line(v);
        if (n > 2)
        {
            refresh_line(*fresh, v);
        }
        // Cleared before the signal, since refuse_line only sets it and an earlier refusal would
        // otherwise count again.
        line_refused_ = false;
        Q_EMIT sigAddLine(fresh, true);
        if (!line_refused_)
        {
            // After a refusal `line` stays as it was; while it is null, the next update with
            // enough points builds and offers a line again.
            line = std::move(fresh);
        }
        return;
    }
    refresh_line(*line, v);
}

} // namespace tavik::goline::new_::pick

// C linkage keeps the name unmangled, so that the function can be looked up by its plain name.
extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::goline::new_::pick::HandPick>(argc,
                                                                                           argv);
}
