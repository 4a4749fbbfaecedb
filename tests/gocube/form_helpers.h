// Helpers of the cube and surface form tests: the button bar, the payloads, a scripted tree.
#pragma once

#include "widgets/qt_app.h"

#include "tavik/gui/objtree.h"
#include "tavik/widgets/formkit.h"

#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <memory>
#include <vector>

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

/// The button of a file, directory or tree-object row.
inline QPushButton* row_button(QWidget* row)
{
    return row->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

/// A tree that records the kinds it was asked for and answers grabs from a queue.
class GrabTree : public gui::objtree::ObjectTree
{
public:
    std::vector<gui::objtree::GeomKinds> asked;
    std::deque<std::shared_ptr<gui::objtree::DataObject>> answers;

    std::shared_ptr<gui::objtree::DataObject>
    grab_object(const gui::objtree::GeomKinds& geom) override
    {
        asked.push_back(geom);
        if (answers.empty())
        {
            return nullptr;
        }
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
};

} // namespace tavik::test
