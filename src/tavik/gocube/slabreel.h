// The section player: a window in which the user names one cube of the object tree and steps
// through its inline, crossline and depth sections with a slider (the section's position on the
// axis) and a spin box (the section's line number) per axis. Each new section number moves the
// cube's shown section and is recorded with the tree, once.
//
// The operations hub builds one player per command with the object tree as parent and shows it
// without blocking; from the tree's context menu it calls `grab_cube` first and shows the player
// only when that loaded a cube.
#pragma once

#include "tavik/gui/objtree.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class QLineEdit;
class QSlider;
class QSpinBox;
class QGroupBox;

namespace tavik::gocube::cube
{
class Cube;
}

namespace tavik::gocube::slabreel
{

/// The three axes of a cube, in the order the player shows them.
enum class AxisId
{
    il = 0,
    xl = 1,
    dp = 2,
};

/// What the player keeps of one axis: the axis's index values, the section numbers and its
/// widgets. Numbers are reals; sliders and spin boxes get their whole parts.
struct Axis
{
    /// The section type: "iline", "xline" or "depth".
    std::string type;
    /// First and last line number, increment between neighbouring lines and number of lines.
    double first = 0;
    double last = 99;
    double increment = 1;
    double amount = 100;
    /// True while the index values came as whole numbers: the fields then show "100", else
    /// "100.0".
    bool whole = true;
    /// The section number the player shows.
    double current = 0;
    /// The number last handed on to the cube and the tree; −1 after every load.
    double last_sent = -1;

    /// Read-only fields of first, last, increment and amount.
    QLineEdit* le_first = nullptr;
    QLineEdit* le_last = nullptr;
    QLineEdit* le_increment = nullptr;
    QLineEdit* le_amount = nullptr;
    /// The section's position on the axis, 0 to amount − 1; tracking off.
    QSlider* slider = nullptr;
    /// The section's line number, first to last in steps of the increment.
    QSpinBox* spin = nullptr;
};

/// The section player window. GUI thread only.
class SlabReel : public QDialog
{
    Q_OBJECT

public:
    /// "Section player", untranslated; the window title is its translation.
    static const char* const NAME;

    /// Builds the window and loads the default axes (0 to 99 by 1; no cube). With the object
    /// tree as `parent` the player keeps it as `treebase` and its registry as `database`; with
    /// no parent, or another widget, it has neither.
    explicit SlabReel(QWidget* parent = nullptr);

    /// The object tree, or none.
    gui::objtree::ObjectTree* treebase = nullptr;
    /// The tree's registry `object_data` itself, or none.
    gui::objtree::ObjectData* database = nullptr;
    /// The cube being played, or none when the name row was empty at the last load.
    std::shared_ptr<cube::Cube> dob;
    /// The object the tree's grab last returned.
    std::shared_ptr<gui::objtree::DataObject> cube;
    /// The cube-name row.
    QLineEdit* le_cube = nullptr;

    /// The axis `id`.
    Axis& axis(AxisId id)
    {
        return axes_[static_cast<std::size_t>(id)];
    }
    const Axis& axis(AxisId id) const
    {
        return axes_[static_cast<std::size_t>(id)];
    }

    /// (Re)loads the player from the cube named in `le_cube`: the last-sent numbers become −1;
    /// an empty row (blanks only) gives every axis 0 to 99 by 1 at 0 and no cube, else the cube's
    /// index values and section numbers; then the fields, sliders and spin boxes are set. A
    /// slider that ends the load at another position than it had before sends that axis's
    /// section once (its handler runs); the range change alone sends nothing, so the axis ends
    /// on the cube's section rather than on the range's edge. Throws, with the player left on its
    /// previous cube: ValueError when the player has no object tree, KeyError with the name when
    /// the registry does not hold it, TypeError naming an object that is not a cube. Throws
    /// ZeroDivisionError for an increment of 0 and ValueError for a number that no slider or spin
    /// box can hold (NaN, infinite, beyond the integer range); the axes before it are set then.
    void load_cube();

    /// Asks the tree for a cube, writes its name into `le_cube` and loads it. Returns true when
    /// a cube was loaded; when the tree gives none nothing changes and it returns false. Throws
    /// ValueError when the player has no object tree, and what `load_cube` throws.
    bool grab_cube();

    /// The slider of `id` moved to `sliderValue`: the current number becomes first + increment ×
    /// `sliderValue`, the spin box shows it, and the check sends it.
    void slider_value_changed(AxisId id, int sliderValue);
    /// Editing of the spin box of `id` finished: its value becomes the current number, the
    /// slider moves to the whole part of (current − first) / increment (sending the grid number
    /// when it moves), then the check sends the current number unless already sent. Throws
    /// ZeroDivisionError for an increment of 0.
    void spinbox_editing_finished(AxisId id);
    /// As `spinbox_editing_finished` with `spinboxValue` as the new number; connected to
    /// nothing, so typing moves no section before editing finishes.
    void spinbox_value_changed(AxisId id, int spinboxValue);
    /// Hands the current number of `id` on when it differs from the number last sent.
    void check(AxisId id);
    /// Prints "Section player changes to <type> <number>" (the number's whole part); with a
    /// cube, moves its section of `section_type` to `section_number` and records the number
    /// with the tree under the cube's name. Errors of the cube or the tree go to the caller.
    void section_changed(const std::string& section_type, double section_number);
    /// The help box "How to use".
    void show_help();

private:
    void setup_page();
    QGroupBox* setup_page_axis(AxisId id, const char* title);
    void set_axis_widgets(Axis& axis);
    std::shared_ptr<cube::Cube> lookup_cube(const std::string& name) const;

    std::array<Axis, 3> axes_;
};

} // namespace tavik::gocube::slabreel
