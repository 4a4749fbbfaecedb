#include "tavik/plugins/taskjournal.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/widgets/findreplace.h"
#include "tavik/widgets/logbox.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavik::plugins::taskjournal
{

using config::base::_;

TaskJournal::TaskJournal(QWidget* parent)
    : HandyPluginWidget(parent)
{
    initialize_plugin();
    if (options_button == nullptr)
    {
        throw ValueError("the process-log dock has no options button after initialisation");
    }
    logbox = new widgets::logbox::LogBox(this, options_button);
    find_widget = new widgets::findreplace::FindReplace(this);
    find_widget->set_editor(logbox->textBrowser);
    find_widget->hide();
    register_widget_shortcuts(find_widget);
    auto* column = new QVBoxLayout;
    column->addWidget(logbox);
    column->addWidget(find_widget);
    setLayout(column);
}

QString TaskJournal::get_plugin_title() const
{
    return _("Process log");
}

QWidget* TaskJournal::get_focus_widget() const
{
    return logbox->textBrowser;
}

QList<QAction*> TaskJournal::get_plugin_actions()
{
    return {};
}

void TaskJournal::register_plugin()
{
    main_window().add_dockwidget(this);
}

void TaskJournal::refresh_plugin(const std::optional<QString>& /*new_path*/, bool /*force_current*/)
{
}

bool TaskJournal::closing_plugin(bool /*cancelable*/)
{
    return true;
}

} // namespace tavik::plugins::taskjournal
