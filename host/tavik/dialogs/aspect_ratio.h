// The host's aspect-ratio dialog: the user picks how a viewer scales its axes ("Auto",
// "Equal" or "Fixed" with a ratio) and applies it to the canvas that opened the dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <QVariantMap>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace tavik::dialogs::aspect_ratio
{

/// A non-modal dialog owned by the canvas it was opened from (its Qt parent). Used on the GUI
/// thread only.
class Dialog : public QDialog
{
    Q_OBJECT

public:
    /// The methods offered, in the order shown.
    static const QStringList& methods();

    explicit Dialog(QWidget* canvas = nullptr);

    /// Shows the viewer's current setting: "aspect_method" (one of `methods()`) and
    /// "aspect_ratio" (a positive real) of `state` where present and valid; anything else in
    /// the map is ignored and the controls keep their values.
    void load_state(const QVariantMap& state);

    QComboBox* method_box() const noexcept
    {
        return method_;
    }
    QDoubleSpinBox* ratio_box() const noexcept
    {
        return ratio_;
    }
    QPushButton* apply_button() const noexcept
    {
        return apply_;
    }

Q_SIGNALS:
    /// The chosen method and ratio, each time the user applies them.
    void sigApply(const QString& method, double ratio);

private:
    void update_ratio_state();

    QComboBox* method_;
    QDoubleSpinBox* ratio_;
    QPushButton* apply_;
};

} // namespace tavik::dialogs::aspect_ratio
