// The form "Create Gsurf from Tsurf": the triangulated surface to grid, the name of the new
// gridded surface, the interpolation method and the inline/crossline range of the new grid. It
// emits them once per OK or Apply; the gridding is the receiver's.
#pragma once

#include "tavik/core/records.h"
#include "tavik/widgets/formkit.h"

#include <QMetaType>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

namespace tavik::gogsurf::new_::trigrid
{

/// The gsurf-from-tsurf form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Create Gsurf from Tsurf", made once on first use.
    static const QString& NAME();

    /// Builds the rows; "linear" is chosen. `parent` is the object tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Input Tsurf": the tsurf name is `grabob->lineedit->edit`'s text; its button grabs a
    /// "Tsurface".
    widgets::formkit::ButtonRow* grabob = nullptr;
    /// "Output Gsurf": the new gsurf's name.
    widgets::formkit::TextRow* gsurf = nullptr;
    /// First, last and step of the inline and crossline numbers of the new grid.
    QLineEdit* le_il_frst = nullptr;
    QLineEdit* le_il_last = nullptr;
    QLineEdit* le_il_ncrt = nullptr;
    QLineEdit* le_xl_frst = nullptr;
    QLineEdit* le_xl_last = nullptr;
    QLineEdit* le_xl_ncrt = nullptr;
    /// The method buttons "nearest", "linear", "cubic" and their exclusive group.
    QRadioButton* rbNearest = nullptr;
    QRadioButton* rbLinear = nullptr;
    QRadioButton* rbCubic = nullptr;
    QButtonGroup* bgMethod = nullptr;
    /// The method key: "nearest", "linear" or "cubic" (never translated).
    QString method;

    /// Records the method of `rb` when `rb` is checked; a button switched off changes nothing.
    /// Throws ValueError "Unknown value" when its caption is none of the three translated keys.
    void set_method(QRadioButton* rb);
    /// Writes the grabbed tsurf's name followed by "_gs" into "Output Gsurf".
    void load_object() override;
    /// Converts the six range texts (whole decimal numbers, sign and blanks allowed), counts the
    /// lines of each axis, moves the last numbers onto the grid and emits `sig_start` once.
    /// Throws ValueError for a text that is not a whole number (at the first such field, in the
    /// order inline first, last, step, crossline first, last, step), ZeroDivisionError for a
    /// step of 0; nothing is emitted then.
    void apply() override;

Q_SIGNALS:
    /// The tsurf name and the gsurf name as typed (not trimmed), the surface index (integers:
    /// per axis the first number and step as typed, the count = whole part of (last − first) /
    /// step + 1, also 0 or below, and the last number first + step × (count − 1)) and the method
    /// key.
    void sig_start(const QString& tsurf_name, const QString& gsurf_name,
                   const tavik::DictSidx& dict_sidx, const QString& method);

private:
    void setup_page_input();
    void setup_page_output();
};

} // namespace tavik::gogsurf::new_::trigrid

Q_DECLARE_METATYPE(tavik::DictSidx)
