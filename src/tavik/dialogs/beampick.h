// The ray-casting form: the pick radius (whole pixels) and the sphere radius (scene units) of
// the canvas of the viewer that was current when the form was opened. Apply writes both straight
// onto that canvas; the form emits nothing.
#pragma once

#include "tavik/widgets/formkit.h"

#include <QPointer>

namespace tavik::widgets::scenepane
{
class ScenePane;
}

namespace tavik::dialogs::beampick
{

/// The ray-casting form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Ray casting" and help text, made once on first use.
    static const QString& NAME();
    static const QString& HELP_BODY();

    /// Builds the form on the canvas of the tree's main window's current viewer, which it keeps
    /// for its whole life, and its rows (showing "50" and "1.0") and bar. With no parent the form
    /// has no canvas. Throws ValueError, before any row is built, when the parent is not an
    /// object tree, the tree has no main window or the window has no current viewer.
    explicit Dialog(QWidget* parent = nullptr);

    /// The canvas the form reads and writes; none without a parent, and none again once that
    /// canvas is closed.
    QPointer<widgets::scenepane::ScenePane> canvas;
    /// The two rows.
    widgets::formkit::TextRow* pick_radius = nullptr;
    widgets::formkit::TextRow* sphere_radius = nullptr;

    /// Shows the canvas's pick radius (plain digits) and sphere radius (shortest real text,
    /// "1.0" for one). Throws ValueError when the form has no canvas or it was closed; the rows
    /// stay as they were.
    void load();
    /// Converts both rows (a whole number within `int`, a finite real; blanks around and a sign
    /// allowed) and then writes both onto the canvas. Throws ValueError, writing nothing, when a
    /// text does not convert or the canvas is gone.
    void apply() override;

private:
    void setup_page();
    widgets::scenepane::ScenePane& bound_canvas() const;
    bool had_canvas_ = false;
};

} // namespace tavik::dialogs::beampick
