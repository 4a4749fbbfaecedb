/*
 * Edits two ray-casting radii of one scene canvas through a pair of text rows. The constructor
 * looks the canvas up once, before it builds the rows, and leaves them at fixed defaults until
 * load copies the canvas's values in. apply goes the other way, and both reach the canvas through
 * bound_canvas, which throws when there is none.
 */
#include "tavik/dialogs/beampick.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/widgets/scenepane.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tavik::dialogs::beampick
{

using config::base::_;
using widgets::scenepane::ScenePane;

namespace
{

// Called from the constructor's initializer list, once the base class is built. No parent is a
// valid case and gives null; with a parent, a missing tree, main window or viewer throws.
ScenePane* current_canvas(QWidget* parent, gui::objtree::ObjectTree* tree)
{
    if (parent == nullptr)
    {
        return nullptr;
    }
    if (tree == nullptr)
    {
        throw ValueError("the ray-casting form needs the object tree as its parent");
    }
    if (tree->main == nullptr)
    {
        throw ValueError("the ray-casting form needs an object tree that belongs to a main window");
    }
    ScenePane* viewer = tree->main->current_viewer;
    if (viewer == nullptr)
    {
        throw ValueError("ray casting: there is no current viewer");
    }
    return viewer;
}

int pick_radius_of(const QString& text)
{
    const std::int64_t value = parse_int(text.toStdString());
    // The number is held in 64 bits, so 3000000000 is reported here instead of being changed by
    // the cast to int.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    {
        throw ValueError("pick radius " + format_int(value) + " is out of range");
    }
    return static_cast<int>(value);
}

double sphere_radius_of(const QString& text)
{
    const double value = parse_double(text.toStdString());
    if (!std::isfinite(value))
    {
        throw ValueError("sphere radius must be a finite number, not '" + text.toStdString() + "'");
    }
    return value;
}

} // namespace

const QString& Dialog::NAME()
{
    static const QString name = _("Ray casting");
    return name;
}

const QString& Dialog::HELP_BODY()
{
    static const QString body = _("Sphere radius for ray casting.<br>");
    return body;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME(), HELP_BODY()))
    , canvas(current_canvas(parent, treebase))
    , had_canvas_(canvas != nullptr)
{
    setup_page();
}

void Dialog::setup_page()
{
    pick_radius = create_lineedit(_("Pick radius"), "50");
    layout()->addWidget(pick_radius);
    sphere_radius = create_lineedit(_("Sphere radius"), "1.0");
    layout()->addWidget(sphere_radius);
    layout()->addWidget(create_action());
}

ScenePane& Dialog::bound_canvas() const
{
    // The QPointer turns null when the canvas is destroyed. had_canvas_ keeps what was true at
    // construction, which tells a closed canvas from a form that started without one.
    if (canvas == nullptr)
    {
        throw ValueError(had_canvas_ ? "ray casting: the viewer's canvas was closed"
                                     : "ray casting: the form has no canvas");
    }
    return *canvas;
}

void Dialog::load()
{
    const ScenePane& target = bound_canvas();
    const int pick = target.pick_radius;
    const double sphere = target.sphere_radius;
    pick_radius->edit->setText(QString::fromStdString(format_int(pick)));
    sphere_radius->edit->setText(QString::fromStdString(format_real(sphere)));
}

void Dialog::apply()
{
    // Both conversions and the canvas lookup can throw, so they come before the first write: with
    // "60" and "abc" the canvas keeps its old pick radius too.
    const int pick = pick_radius_of(pick_radius->edit->text());
    const double sphere = sphere_radius_of(sphere_radius->edit->text());
    ScenePane& target = bound_canvas();
    target.pick_radius = pick;
    target.sphere_radius = sphere;
}

} // namespace tavik::dialogs::beampick
