// Process log plugin: the dock of the main window that shows the process log, with a find bar
// (hidden until asked for) under it.
#pragma once

#include "tavik/api/plugins.h"

namespace tavik::widgets::logbox
{
class LogBox;
}
namespace tavik::widgets::findreplace
{
class FindReplace;
}

namespace tavik::plugins::taskjournal
{

/// Process Log DockWidget. GUI thread only.
class TaskJournal : public api::plugins::HandyPluginWidget
{
    Q_OBJECT

public:
    /// The name of the dock's configuration section.
    static constexpr const char* CONF_SECTION = "taskjournal";

    /// Builds the log box (with the plug-in's options button) above the hidden find bar, which
    /// searches the log's text and has the plug-in's find shortcuts. `parent` is the main window
    /// or a widget inside it.
    explicit TaskJournal(QWidget* parent);

    /// The log box and the find bar, children of the dock.
    widgets::logbox::LogBox* logbox = nullptr;
    widgets::findreplace::FindReplace* find_widget = nullptr;

    /// The translation of "Process log", taken at each call.
    QString get_plugin_title() const override;
    /// The log's text view.
    QWidget* get_focus_widget() const override;
    /// A new empty list: the dock adds no actions.
    QList<QAction*> get_plugin_actions() override;
    /// Hands the dock to the main window's `add_dockwidget`, at each call. Throws ValueError
    /// when the dock belongs to no main window.
    void register_plugin() override;
    /// Does nothing.
    void refresh_plugin(const std::optional<QString>& new_path = std::nullopt,
                        bool force_current = true) override;
    /// Always true: the dock never holds the window's closing up.
    bool closing_plugin(bool cancelable = false) override;
};

} // namespace tavik::plugins::taskjournal
