// The form "New cube from volume indexes": the new cube's name, its property's name and fill
// method, and the first, last and step of its inline, crossline and depth numbers, emitted once
// per OK or Apply as a volume index and three texts. The cube is made by the receiver.
#pragma once

#include "tavik/core/records.h"
#include "tavik/widgets/formkit.h"

#include <QMetaType>

class QButtonGroup;
class QRadioButton;

namespace tavik::gocube::new_::volbuild
{

/// The new-cube form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// "New cube from volume indexes", shown as it stands (not translated).
    static const QString& NAME();

    /// Builds the rows; "zeros" is chosen. `parent` is the object tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "New cube": the new cube's name.
    widgets::formkit::TextRow* cube = nullptr;
    /// "Property": the name of the new cube's property.
    widgets::formkit::TextRow* property = nullptr;
    /// The nine edits of first, last and step per axis.
    widgets::formkit::CubeFrame* frame = nullptr;
    /// The method buttons "zeros", "random" and "index sum" and their exclusive group.
    QRadioButton* rbZeros = nullptr;
    QRadioButton* rbRandom = nullptr;
    QRadioButton* rbIsum = nullptr;
    QButtonGroup* bgMethod = nullptr;
    /// How the property is filled: "zeros", "random" or "isum" (never translated).
    QString method;

    /// Records the method of `rb` when `rb` is checked; a button switched off changes nothing.
    /// Throws ValueError "unknown value <caption>" for a caption that is none of the three
    /// translated captions.
    void set_method(QRadioButton* rb);
    /// Converts the nine texts (whole decimal numbers, sign and blanks allowed), builds the
    /// volume index and emits `sig_start` once. Throws ValueError at the first text that is not
    /// a whole number (order: inline first, last, step, crossline ..., depth ...),
    /// ZeroDivisionError "division by zero" for a step of 0 (first such axis, after all nine
    /// converted), ValueError when a number overflows 64 bits or is too large to be held exactly
    /// in the index; nothing is emitted then.
    void apply() override;

Q_SIGNALS:
    /// The volume index (whole numbers, `whole` set; per axis the first and step as typed, the
    /// count = whole part of (last − first) / step + 1, also 0 or below, and the last number
    /// first + step × (count − 1)), then the cube name, the property name (both as typed) and
    /// the method key. Every emit carries a record of its own.
    void sig_start(const tavik::DictVidx& dict_vidx, const QString& cube_name,
                   const QString& prop_name, const QString& prop_method);

private:
    void setup_page();
};

} // namespace tavik::gocube::new_::volbuild

Q_DECLARE_METATYPE(tavik::DictVidx)
