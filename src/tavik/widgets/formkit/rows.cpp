// The text, choice, tab-page and cube-range rows of the form template.
#include "tavik/widgets/formkit.h"

#include "tavik/config/base.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegExp>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include <array>

namespace tavik::widgets::formkit
{

using config::base::_;

// The label and edit are created without a parent; setLayout() hands them to the row, which then
// owns them. The row itself is a child of the form but not yet in its layout.
TextRow* HandyDialog::create_lineedit(const QString& text, const QString& default_,
                                      const QString& tip, Qt::Orientation alignment,
                                      const QString& regex, bool wrap)
{
    auto* label = new QLabel(text);
    label->setWordWrap(wrap);
    auto* edit = new QLineEdit;
    QBoxLayout* box = alignment == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                                  : static_cast<QBoxLayout*>(new QVBoxLayout);
    box->addWidget(label);
    box->addWidget(edit);
    box->setContentsMargins(0, 0, 0, 0);
    if (!default_.isEmpty())
    {
        edit->setText(default_);
    }
    if (!tip.isEmpty())
    {
        edit->setToolTip(tip);
    }
    if (!regex.isEmpty())
    {
        // The edit is passed as the validator's parent because setValidator() does not take
        // ownership. The expression has to match the whole text, not just a part of it.
        edit->setValidator(new QRegExpValidator(QRegExp(regex), edit));
    }
    auto* row = new TextRow(this);
    row->label = label;
    row->edit = edit;
    row->setLayout(box);
    return row;
}

ChoiceRow* HandyDialog::create_combobox(const QString& text, const std::vector<Choice>& choices,
                                        const QString& tip)
{
    auto* label = new QLabel(text);
    auto* combobox = new QComboBox;
    combobox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    if (!tip.isNull())
    {
        combobox->setToolTip(tip);
    }
    for (const Choice& choice : choices)
    {
        // A choice with neither name nor key adds no item, so positions in the box can differ from
        // those in choices: with such an entry between A and B, B gets index 1. Callers should
        // identify a choice by the key stored as item data. A key without a name is kept and shown
        // with an empty label.
        if (!choice.name && !choice.key.isValid())
        {
            continue;
        }
        combobox->addItem(choice.name.value_or(QString()), choice.key);
    }
    auto* box = new QHBoxLayout;
    box->addWidget(label);
    box->addWidget(combobox);
    box->addStretch(1);
    box->setContentsMargins(0, 0, 0, 0);
    auto* row = new ChoiceRow(this);
    row->label = label;
    row->combobox = combobox;
    row->setLayout(box);
    return row;
}

// The page has no parent, so the caller owns it until it is put into a tab widget or layout. The
// final stretch keeps the widgets together at the top.
QWidget* HandyDialog::create_tab(std::initializer_list<QWidget*> widgets)
{
    auto* page = new QWidget;
    auto* box = new QVBoxLayout;
    for (QWidget* widget : widgets)
    {
        box->addWidget(widget);
    }
    box->addStretch(1);
    page->setLayout(box);
    return page;
}

// Fills all nine edit pointers of the frame, which CubeFrame::whole_numbers() dereferences without
// a test.
CubeFrame* HandyDialog::create_cubeframe()
{
    auto* frame = new CubeFrame(this);
    struct Axis
    {
        const char* caption;
        QLineEdit* CubeFrame::*first;
        QLineEdit* CubeFrame::*last;
        QLineEdit* CubeFrame::*step;
    };
    // Pointers to members let one loop create each edit and store it in the right field. The
    // table's order sets the grid: row 1, column 3 becomes le_xl_ncrt, the crossline step.
    const std::array<Axis, 3> axes{{
        {"Iline first, last, step", &CubeFrame::le_il_frst, &CubeFrame::le_il_last,
         &CubeFrame::le_il_ncrt},
        {"Xline first, last, step", &CubeFrame::le_xl_frst, &CubeFrame::le_xl_last,
         &CubeFrame::le_xl_ncrt},
        {"Depth first, last, step", &CubeFrame::le_dp_frst, &CubeFrame::le_dp_last,
         &CubeFrame::le_dp_ncrt},
    }};
    auto* grid = new QGridLayout;
    for (int row = 0; row < static_cast<int>(axes.size()); ++row)
    {
        const Axis& axis = axes[static_cast<std::size_t>(row)];
        grid->addWidget(new QLabel(_(axis.caption)), row, 0);
        int column = 1;
        for (QLineEdit* CubeFrame::*member : {axis.first, axis.last, axis.step})
        {
            frame->*member = new QLineEdit;
            grid->addWidget(frame->*member, row, column++);
        }
    }
    grid->setContentsMargins(0, 0, 0, 0);
    frame->setLayout(grid);
    return frame;
}

} // namespace tavik::widgets::formkit
