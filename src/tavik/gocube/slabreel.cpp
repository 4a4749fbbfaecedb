/*
 * Runs a dialog that keeps three axis records in step with their widgets and passes section
 * changes on to a cube and its object tree. A load fills the records from the named cube, or from
 * defaults, then sets the widgets. Slider moves and finished spin box edits both write the axis's
 * current number and end in check, which compares it with the last number sent and calls
 * section_changed when they differ. The widgets must exist before the first load, because loading
 * writes into them.
 */
#include "tavik/gocube/slabreel.h"

#include "tavik/config/base.h"
#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/function.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/print_overload.h"
#include "tavik/utils/qthelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

namespace tavik::gocube::slabreel
{

using config::base::_;

const char* const SlabReel::NAME = "Section player";

namespace
{

constexpr const char* k_help =
    "To avoid update when type number in the spinbox, I disconnect its valueChanged signal and "
    "connect the editingFinished signal to the update slot. You can type number in the spinbox, "
    "then hit Enter. You can change the spinbox value by holding the un/down key in keyboard, "
    "then hit Enter. You can click the up/down arrow in spinbox, then click any other box (to "
    "take away the focus which means editing finished).<br>";

/// The text of an index value: digits for a whole number, else a real with its fraction part.
QString number_text(double value, bool whole)
{
    // Infinity equals its own trunc, so the finite test has to come before the conversion to
    // int64. A fractional value on a whole axis falls through to the real format, so 2.5 is not
    // shown as 2.
    if (whole && std::isfinite(value) && std::trunc(value) == value)
    {
        return QString::fromStdString(format_int(trunc_to_int64(value)));
    }
    return QString::fromStdString(format_real(value));
}

/// The whole part of `value` for a slider or spin box.
int widget_int(double value)
{
    return trunc_to_int32(value);
}

// A type other than "iline" and "xline" yields the depth number without an error.
double section_of(const cube::Cube& cube, const std::string& type)
{
    if (type == "iline")
    {
        return cube.section_number.iline;
    }
    if (type == "xline")
    {
        return cube.section_number.xline;
    }
    return cube.section_number.depth;
}

} // namespace

// The order matters: setup_page copies each axis type into its guard labels, and load_cube writes
// into the widgets that setup_page made. The name row is still empty here, so this load takes the
// defaults and leaves the sliders at 0, which sends nothing.
SlabReel::SlabReel(QWidget* parent)
    : QDialog(parent)
{
    axes_[0].type = "iline";
    axes_[1].type = "xline";
    axes_[2].type = "depth";
    treebase = qobject_cast<gui::objtree::ObjectTree*>(parent);
    if (treebase != nullptr)
    {
        database = &treebase->object_data;
    }
    setup_page();
    load_cube();
}

// The widgets are made without a parent; setLayout at the end hands them to the dialog, which
// deletes them with itself.
void SlabReel::setup_page()
{
    setWindowTitle(_(NAME));
    auto* outer = new QVBoxLayout;

    le_cube = new QLineEdit;
    auto* grab = new QPushButton(_("Grab"));
    auto* load = new QPushButton(_("Load"));
    connect(grab, &QPushButton::clicked, this,
            [this](bool)
            {
                gui::slotguard::slot_guard("Section player: Grab",
                                           [this]
                                           {
                                               grab_cube();
                                           });
            });
    connect(load, &QPushButton::clicked, this,
            [this](bool)
            {
                gui::slotguard::slot_guard("Section player: Load",
                                           [this]
                                           {
                                               load_cube();
                                           });
            });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(_("Cube object")));
    row->addWidget(le_cube);
    row->addWidget(grab);
    row->addWidget(load);
    outer->addLayout(row);

    outer->addWidget(setup_page_axis(AxisId::il, "Select inline"));
    outer->addWidget(setup_page_axis(AxisId::xl, "Select crossline"));
    outer->addWidget(setup_page_axis(AxisId::dp, "Select depth"));

    auto* help_row = new QHBoxLayout;
    help_row->addStretch();
    help_row->addWidget(utils::qthelpers::create_toolbutton_help(this,
                                                                 [this]
                                                                 {
                                                                     show_help();
                                                                 }));
    outer->addLayout(help_row);
    setLayout(outer);
}

QGroupBox* SlabReel::setup_page_axis(AxisId id, const char* title)
{
    Axis& a = axis(id);
    auto* group = new QGroupBox(_(title));
    a.le_first = new QLineEdit;
    a.le_last = new QLineEdit;
    a.le_increment = new QLineEdit;
    a.le_amount = new QLineEdit;
    a.slider = new QSlider(Qt::Horizontal);
    a.spin = new QSpinBox;

    // The four captions are the same in every language.
    auto* fields = new QHBoxLayout;
    const std::pair<const char*, QLineEdit*> captioned[] = {
        {"First", a.le_first},
        {"Last", a.le_last},
        {"Increment", a.le_increment},
        {"Amount", a.le_amount},
    };
    for (const auto& [caption, edit] : captioned)
    {
        fields->addWidget(new QLabel(caption));
        fields->addWidget(edit);
        edit->setReadOnly(true);
    }
    auto* stepper = new QHBoxLayout;
    stepper->addWidget(a.slider);
    stepper->addWidget(a.spin);
    auto* column = new QVBoxLayout;
    column->addLayout(fields);
    column->addLayout(stepper);
    group->setLayout(column);

    // With tracking off, a drag reports one value on release, so the sections passed over on the
    // way are not sent.
    a.slider->setTracking(false);
    a.slider->setTickPosition(QSlider::TicksBelow);
    a.slider->setSingleStep(1);
    const std::string where = std::string("Section player: ") + a.type;
    connect(a.slider, &QSlider::valueChanged, this,
            [this, id, where](int value)
            {
                gui::slotguard::slot_guard(where + " slider",
                                           [this, id, value]
                                           {
                                               slider_value_changed(id, value);
                                           });
            });
    // Of the spin box's signals only editingFinished is connected, so a setValue call from code
    // starts no handler. That keeps slider_value_changed, which writes the spin box, from looping
    // back.
    connect(a.spin, &QSpinBox::editingFinished, this,
            [this, id, where]
            {
                gui::slotguard::slot_guard(where + " spin box",
                                           [this, id]
                                           {
                                               spinbox_editing_finished(id);
                                           });
            });
    return group;
}

std::shared_ptr<cube::Cube> SlabReel::lookup_cube(const std::string& name) const
{
    if (database == nullptr)
    {
        throw ValueError("the section player has no object tree to look up the cube '" + name +
                         "' in");
    }
    const auto found = database->find(name);
    if (found == database->end())
    {
        throw KeyError(name);
    }
    // The cast yields null for an empty registry entry as well as for an object of another class,
    // so the message below tells the two apart. On success the result shares ownership with the
    // registry.
    auto cube_object = std::dynamic_pointer_cast<cube::Cube>(found->second);
    if (cube_object == nullptr)
    {
        const std::string kind =
            found->second == nullptr ? std::string("nothing") : found->second->geometry_type();
        throw TypeError("object '" + name + "' is a " + kind + ", not a cube");
    }
    return cube_object;
}

void SlabReel::load_cube()
{
    for (Axis& a : axes_)
    {
        a.last_sent = -1;
    }
    const QString text = le_cube->text();
    // Blanks are trimmed for this test alone; the lookup gets the text as typed, so a name with a
    // leading blank must match an entry spelled that way.
    if (text.trimmed().isEmpty())
    {
        dob = nullptr;
        for (Axis& a : axes_)
        {
            a.first = 0;
            a.last = 99;
            a.increment = 1;
            a.amount = 100;
            a.whole = true;
            a.current = a.first;
        }
    }
    else
    {
        // The whole lookup runs before anything is kept, so that a name the registry does not
        // hold, or an object that is not a cube, leaves the player on its previous cube.
        std::shared_ptr<cube::Cube> next = lookup_cube(text.toStdString());
        // The flat list holds first, last, increment and amount for each axis in turn, so the
        // depth axis (i = 2) reads entries 8 to 11. It is built before dob changes, so a failure
        // here keeps the old cube.
        const std::vector<double> values = function::vidx_dict2list(next->dict_vidx);
        dob = std::move(next);
        for (std::size_t i = 0; i < axes_.size(); ++i)
        {
            Axis& a = axes_[i];
            a.first = values.at(4 * i);
            a.last = values.at(4 * i + 1);
            a.increment = values.at(4 * i + 2);
            a.amount = values.at(4 * i + 3);
            a.whole = dob->dict_vidx.whole;
        }
        for (Axis& a : axes_)
        {
            a.current = section_of(*dob, a.type);
        }
    }
    for (Axis& a : axes_)
    {
        set_axis_widgets(a);
    }
}

// `a` must be an element of axes_, because its AxisId is computed from its address. The range is
// set before the position, since Qt clamps a position to the range in force at that moment.
void SlabReel::set_axis_widgets(Axis& a)
{
    a.le_first->setText(number_text(a.first, a.whole));
    a.le_last->setText(number_text(a.last, a.whole));
    a.le_increment->setText(number_text(a.increment, a.whole));
    a.le_amount->setText(number_text(a.amount, a.whole));
    // Kept to tell whether the range change moved the slider. Going from position 80 to a cube
    // with 50 lines gives the range 0 to 49 and a pulled value of 49.
    const int before = a.slider->value();
    {
        // Qt pulls the slider's value into a new range and would report that as a move: the
        // axis would then end on a number of the range's edge rather than the cube's section,
        // and that edge section would be sent. Only the position set below may send.
        const QSignalBlocker quiet(a.slider);
        a.slider->setRange(0, widget_int(a.amount - 1));
        a.slider->setTickInterval(widget_int(a.amount / 5));
    }
    const int pulled = a.slider->value();
    const double index = checked_fdiv(a.current - a.first, a.increment);
    // If the position changes, slider_value_changed runs at once and snaps the current number to
    // the grid: with first 100 and increment 10, section 125 gives position 2 and becomes 120.
    a.slider->setValue(widget_int(index));
    if (a.slider->value() == pulled && pulled != before)
    {
        // The new range already put the slider where the cube's section is, so setting it
        // reported nothing; the slider did move during the load all the same, and its section
        // goes out as any move's does.
        const auto id = static_cast<AxisId>(&a - axes_.data());
        gui::slotguard::slot_guard("Section player: " + a.type + " slider",
                                   [this, id, pulled]
                                   {
                                       slider_value_changed(id, pulled);
                                   });
    }
    // A handler run above wrote the spin box under its old range, where Qt may have clamped the
    // number, so the value is written again once the new range is set.
    a.spin->setRange(widget_int(a.first), widget_int(a.last));
    a.spin->setSingleStep(widget_int(a.increment));
    a.spin->setValue(widget_int(a.current));
}

bool SlabReel::grab_cube()
{
    if (treebase == nullptr)
    {
        throw ValueError("the section player has no object tree to grab a cube from");
    }
    std::shared_ptr<gui::objtree::DataObject> grabbed =
        treebase->grab_object(std::vector<std::string>{"Cube"});
    if (grabbed == nullptr)
    {
        return false;
    }
    // The load below works from the name alone: it finds the cube in the registry and sets dob.
    // This member and the name row keep their new values if load_cube throws.
    cube = grabbed;
    le_cube->setText(QString::fromStdString(grabbed->name));
    load_cube();
    return true;
}

void SlabReel::slider_value_changed(AxisId id, int sliderValue)
{
    Axis& a = axis(id);
    // Position 3 on an axis from 0.5 by 4 is section 12.5; the record keeps the fraction, while
    // the spin box shows 12.
    a.current = a.first + a.increment * sliderValue;
    a.spin->setValue(widget_int(a.current));
    check(id);
}

void SlabReel::spinbox_editing_finished(AxisId id)
{
    // Enter and loss of focus both finish an edit, so one number can arrive here twice; check lets
    // the second pass without sending.
    spinbox_value_changed(id, axis(id).spin->value());
}

void SlabReel::spinbox_value_changed(AxisId id, int spinboxValue)
{
    Axis& a = axis(id);
    a.current = spinboxValue;
    // Take first 4100, increment 4 and a typed 4302: the index 50.5 becomes 50. If the slider was
    // elsewhere, its handler sets the number to 4300 and sends that. If it was already at 50, no
    // handler runs and check sends 4302.
    const double index = checked_fdiv(a.current - a.first, a.increment);
    // A moved slider runs its handler here, which puts the axis on the grid number and sends
    // it; the check below then finds it sent.
    a.slider->setValue(widget_int(index));
    check(id);
}

void SlabReel::check(AxisId id)
{
    Axis& a = axis(id);
    if (a.current != a.last_sent)
    {
        section_changed(a.type, a.current);
        // Recorded after section_changed returns, so a number whose sending threw still counts as
        // unsent and is tried again at the next check.
        a.last_sent = a.current;
    }
}

void SlabReel::section_changed(const std::string& section_type, double section_number)
{
    // Printed before the cube test, so stepping shows a line even with no cube loaded. The text
    // drops the fraction, while the cube and the tree receive the full number: 12.5 prints as 12.
    utils::print_overload::myprint(std::string(NAME) + " changes to " + section_type + " " +
                                   format_int(trunc_to_int64(section_number)));
    if (dob == nullptr)
    {
        return;
    }
    dob->move_section(section_type, section_number);
    if (treebase != nullptr)
    {
        treebase->update_cube_secno(dob->name, section_type, section_number);
    }
}

void SlabReel::show_help()
{
    gui::dialogs::provider().information(this, _("How to use"), _(k_help));
}

} // namespace tavik::gocube::slabreel
