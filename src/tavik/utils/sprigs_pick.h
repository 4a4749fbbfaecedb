// The hub's wiring of a hand-picking form to one viewer canvas: "Start picking" feeds the
// canvas's picks into the form and checks the viewer's pick button, "Close" stops this form's
// feed only and unchecks the button, and each new line of the form goes to the tree.
#pragma once

#include "tavik/gui/objtree.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/scenepane.h"

#include <QObject>
#include <QPointer>
#include <QToolButton>

#include <memory>

namespace tavik::utils::sprigs
{

/// Ties `form` (a picking form with the signals `sig_start`, `sigClose` and
/// `sigAddLine(line, flag)` and the slot `insert_point(record)`) to `viewer`, held so that its
/// going is seen, and to the tree. The connections live as long as `form` and `context`.
///
/// Start: connects the viewer's `sigPickedPoint` to the form's `insert_point` once, however
/// often it is pressed, and checks the viewer's pick button. Close: removes exactly that
/// connection (the canvas's own and other forms' receivers stay) and unchecks the button. With no
/// viewer, or one that has gone, both log an error and do nothing else. `sigAddLine` goes
/// straight to the tree's `add_item`; when the tree refuses the line, picking stops as by Close
/// and the form is told (`refuse_line(why)`), so that it keeps no line the tree does not hold.
template <class Form>
void wire_hand_picking(Form* form, QPointer<widgets::scenepane::ScenePane> viewer,
                       gui::objtree::ObjectTree* tree, QObject* context)
{
    using widgets::scenepane::ScenePane;
    QObject::connect(
        form, &Form::sig_start, context,
        [form, viewer]
        {
            gui::slotguard::slot_guard(
                "connect_viewer",
                [&]
                {
                    if (viewer.isNull())
                    {
                        logger::logger.error(
                            "No viewer to pick in: open a viewer, then a new picking form");
                        return;
                    }
                    QObject::connect(viewer.data(), &ScenePane::sigPickedPoint, form,
                                     &Form::insert_point, Qt::UniqueConnection);
                    viewer->parent_viewer->pick_btn->setChecked(true);
                });
        });
    const auto stop = [form, viewer]
    {
        if (viewer.isNull())
        {
            logger::logger.error("No viewer to stop picking in: it has been closed");
            return;
        }
        QObject::disconnect(viewer.data(), &ScenePane::sigPickedPoint, form, &Form::insert_point);
        viewer->parent_viewer->pick_btn->setChecked(false);
    };
    QObject::connect(form, &Form::sigClose, context,
                     [stop]
                     {
                         gui::slotguard::slot_guard("disconnect_viewer", stop);
                     });
    QObject::connect(
        form, &Form::sigAddLine, context,
        [form, tree, stop](const std::shared_ptr<api::dataobject::DataObject>& line, bool checked)
        {
            gui::slotguard::slot_guard("add_item",
                                       [&]
                                       {
                                           if (!tree->add_item(line, checked))
                                           {
                                               stop();
                                               form->refuse_line(
                                                   QString("The project holds an object named "
                                                           "'%1' already: picking stopped; "
                                                           "choose another name and start again")
                                                       .arg(QString::fromStdString(line->name)));
                                           }
                                       });
        });
}

} // namespace tavik::utils::sprigs
