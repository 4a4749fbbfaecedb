// The base of the dock plug-ins of the main window: the plug-in protocol the window calls, the
// options button of the dock's corner and the keyboard shortcuts of a find bar.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QToolButton;

namespace tavik::gui::mainwindow
{
class MainWindow;
}

namespace tavik::api::plugins
{

/// A dock plug-in. The main window is found among the Qt ancestors of the parent given to the
/// constructor (the parent itself included); when there is none, it is looked for again among
/// the plug-in's ancestors when the plug-in next needs it, so that a plug-in moved into the
/// window later finds it. GUI thread only.
class HandyPluginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HandyPluginWidget(QWidget* parent);

    /// The main window the plug-in belongs to, or none.
    gui::mainwindow::MainWindow* main = nullptr;
    /// The button of the plug-in's options menu; none until `initialize_plugin`.
    QToolButton* options_button = nullptr;

    /// Makes the options button (with an empty menu) and titles the widget with
    /// `get_plugin_title`, which the window's dock shows.
    void initialize_plugin();
    /// Gives `widget` (a find bar) its shortcuts: the standard Find keys of the plug-in show it
    /// and give it the focus, Escape inside it hides it. Throws ValueError for none.
    void register_widget_shortcuts(QWidget* widget);

    /// The dock's title.
    virtual QString get_plugin_title() const = 0;
    /// The widget that takes the focus when the dock is raised.
    virtual QWidget* get_focus_widget() const = 0;
    /// Actions the plug-in adds to the window's menus.
    virtual QList<QAction*> get_plugin_actions() = 0;
    /// Puts the plug-in into a dock of the main window.
    virtual void register_plugin() = 0;
    /// Brings the plug-in up to date for the working path `new_path`.
    virtual void refresh_plugin(const std::optional<QString>& new_path = std::nullopt,
                                bool force_current = true) = 0;
    /// Answers whether the main window may close; `cancelable` tells whether the closing can be
    /// held up at all.
    virtual bool closing_plugin(bool cancelable = false) = 0;

protected:
    /// The main window (`main`, else the one above the plug-in now, which becomes `main`);
    /// throws ValueError naming the plug-in when there is none.
    gui::mainwindow::MainWindow& main_window();
};

} // namespace tavik::api::plugins
