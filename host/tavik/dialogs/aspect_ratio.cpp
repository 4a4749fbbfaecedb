/*
 * Lets the user choose a scaling method and a ratio, and sends both through sigApply only when
 * Apply is clicked; changing a control by itself emits nothing. load_state fills the controls from
 * a saved map and skips values it cannot use. The ratio field is enabled only for "Fixed", which
 * update_ratio_state works out from the method box.
 */
#include "tavik/dialogs/aspect_ratio.h"

#include "tavik/config/base.h"
#include "tavik/gui/slotguard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tavik::dialogs::aspect_ratio
{

using config::base::_;

const QStringList& Dialog::methods()
{
    static const QStringList list{"Auto", "Equal", "Fixed"};
    return list;
}

Dialog::Dialog(QWidget* canvas)
    : QDialog(canvas)
    , method_(new QComboBox(this))
    , ratio_(new QDoubleSpinBox(this))
    , apply_(nullptr)
{
    setWindowTitle(_("Aspect ratio"));
    method_->addItems(methods());
    // Must come before setRange, which rounds its bounds to the current decimals: at the default
    // of two, 1e-4 would become 0.
    ratio_->setDecimals(4);
    ratio_->setRange(1e-4, 1e4);
    ratio_->setValue(1.0);

    auto* form = new QFormLayout;
    form->addRow(_("Method"), method_);
    form->addRow(_("Ratio"), ratio_);
    auto* buttons = new QDialogButtonBox(this);
    apply_ = buttons->addButton(_("Apply"), QDialogButtonBox::ApplyRole);
    QPushButton* close = buttons->addButton(_("Close"), QDialogButtonBox::RejectRole);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);

    connect(method_, &QComboBox::currentTextChanged, this,
            [this]
            {
                update_ratio_state();
            });
    connect(apply_, &QPushButton::clicked, this,
            [this]
            {
                Q_EMIT sigApply(method_->currentText(), ratio_->value());
            });
    // RejectRole only makes the button box emit rejected, which is not connected here, so the
    // button closes the dialog itself.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // The items were added before the signal was connected, so the initial "Auto" has not yet
    // disabled the ratio field.
    update_ratio_state();
}

void Dialog::load_state(const QVariantMap& state)
{
    const auto method = state.constFind("aspect_method");
    if (method != state.constEnd() && methods().contains(method->toString()))
    {
        method_->setCurrentText(method->toString());
    }
    const auto ratio = state.constFind("aspect_ratio");
    if (ratio != state.constEnd())
    {
        bool ok = false;
        const double value = ratio->toDouble(&ok);
        if (ok && std::isfinite(value) && value > 0)
        {
            // The box rounds to four decimals and clamps to its range, so a stored 20000 shows as
            // 10000.
            ratio_->setValue(value);
        }
    }
    update_ratio_state();
}

void Dialog::update_ratio_state()
{
    ratio_->setEnabled(method_->currentText() == "Fixed");
}

} // namespace tavik::dialogs::aspect_ratio
