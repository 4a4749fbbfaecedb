/*
 * Builds a dock from a log box and a find bar that works on the log's text view, and answers the
 * main window's plugin calls. The constructor depends on its order: the base's initialisation has
 * to provide the options button before that button gets its icon and goes to the log box, and the
 * log box must exist before the find bar can take its text view as editor.
 */
#include "tavik/plugins/taskjournal.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/widgets/findreplace.h"
#include "tavik/widgets/logbox.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavik::plugins::taskjournal
{

using config::base::_;

namespace
{

// The menu button's icon: three bars in the text colour of the palette. The style's own "menu"
// picture is the title-bar button, which several styles draw as the toolkit's logo.
QIcon menu_icon()
{
    QIcon icon;
    const QColor colour = QApplication::palette().color(QPalette::WindowText);
    for (const int side : {16, 24, 32})
    {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // Sizes scale with the side: at 16 pixels a bar is 2 high and 11.2 wide, with tops at
        // 3.52, 7.52 and 11.52.
        const double bar = side / 8.0;
        for (const int row : {0, 1, 2})
        {
            painter.drawRoundedRect(
                QRectF(side * 0.15, side * (0.22 + 0.25 * row), side * 0.7, bar), bar / 2, bar / 2);
        }
        // Painting has to end before the icon takes its copy, since a pixmap should not be copied
        // while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TaskJournal::TaskJournal(QWidget* parent)
    : HandyPluginWidget(parent)
{
    initialize_plugin();
    if (options_button == nullptr)
    {
        throw ValueError("the process-log dock has no options button after initialisation");
    }
    options_button->setIcon(menu_icon());
    options_button->setToolTip(_("Options"));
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
