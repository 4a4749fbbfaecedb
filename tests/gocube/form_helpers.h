// Helpers of the cube and surface form tests: the button bar; the row buttons and the scripted
// tree are the form template tests' (ScriptedTree).
#pragma once

#include "widgets/formkit_probe.h"
#include "widgets/qt_app.h"

#include "tavik/widgets/formkit.h"

#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace tavik::test
{

/// The bar's button `index` (1 OK, 2 Apply, 3 Cancel, 4 Help); the bar is the form's last row.
inline QPushButton* bar_button(widgets::formkit::HandyDialog& form, int index)
{
    QLayout* column = form.layout();
    QWidget* bar = column->itemAt(column->count() - 1)->widget();
    return qobject_cast<QPushButton*>(bar->layout()->itemAt(index)->widget());
}

inline void click_ok(widgets::formkit::HandyDialog& form)
{
    QTest::mouseClick(bar_button(form, 1), Qt::LeftButton);
}

inline void click_apply(widgets::formkit::HandyDialog& form)
{
    QTest::mouseClick(bar_button(form, 2), Qt::LeftButton);
}

} // namespace tavik::test
