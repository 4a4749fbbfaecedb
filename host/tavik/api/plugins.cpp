/*
 * Gives a dock plug-in its link to the main window, its options button and its find-bar shortcuts.
 * The constructor looks for the window once; main_window() looks again only while none is known,
 * and keeps what it finds.
 */
#include "tavik/api/plugins.h"

#include "tavik/core/error.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/utils/icon_manager.h"

#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

namespace tavik::api::plugins
{

namespace
{

gui::mainwindow::MainWindow* main_window_above(QWidget* widget)
{
    // Starts at the widget itself, so a null widget simply gives null.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
    {
        if (auto* window = qobject_cast<gui::mainwindow::MainWindow*>(w))
        {
            return window;
        }
    }
    return nullptr;
}

} // namespace

HandyPluginWidget::HandyPluginWidget(QWidget* parent)
    : QWidget(parent)
    , main(main_window_above(parent))
{
}

void HandyPluginWidget::initialize_plugin()
{
    options_button = new QToolButton(this);
    options_button->setIcon(utils::icon_manager::icon("tooloptions"));
    options_button->setPopupMode(QToolButton::InstantPopup);
    options_button->setMenu(new QMenu(options_button));
    // The title comes from a pure virtual method, so this step cannot move into the base
    // constructor.
    setWindowTitle(get_plugin_title());
}

void HandyPluginWidget::register_widget_shortcuts(QWidget* widget)
{
    if (widget == nullptr)
    {
        throw ValueError("cannot register shortcuts: no widget given");
    }
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    // With the bar as context object, Qt drops the connection when the bar is destroyed, before
    // the captured pointer could dangle.
    connect(find, &QShortcut::activated, widget,
            [widget]
            {
                widget->show();
                widget->setFocus();
            });
    // Parented to the bar, so Escape is taken only while the focus is inside it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), widget);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, widget, &QWidget::hide);
}

gui::mainwindow::MainWindow& HandyPluginWidget::main_window()
{
    if (main == nullptr)
    {
        main = main_window_above(parentWidget());
    }
    if (main == nullptr)
    {
        throw ValueError("plug-in '" + windowTitle().toStdString() + "' belongs to no main window");
    }
    return *main;
}

} // namespace tavik::api::plugins
