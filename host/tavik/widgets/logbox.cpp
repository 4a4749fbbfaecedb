#include "tavik/widgets/logbox.h"

#include "tavik/config/base.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavik::widgets::logbox
{

using config::base::_;
using utils::logger::Level;
using utils::logger::Record;

QString line_text(const Record& record)
{
    const char* level = "INFO";
    switch (record.level)
    {
    case Level::info:
        break;
    case Level::warning:
        level = "WARNING";
        break;
    case Level::error:
        level = "ERROR";
        break;
    }
    return QString(level) + ": " + QString::fromStdString(record.text);
}

LogBox::LogBox(QWidget* parent, QToolButton* options_button)
    : QWidget(parent)
    , textBrowser(new QPlainTextEdit(this))
{
    textBrowser->setReadOnly(true);
    textBrowser->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(textBrowser);

    if (options_button != nullptr)
    {
        // The button sits at the top right of the box, above the text.
        auto* corner = new QHBoxLayout;
        corner->addStretch();
        corner->addWidget(options_button);
        column->insertLayout(0, corner);
        QMenu* menu = options_button->menu();
        if (menu == nullptr)
        {
            menu = new QMenu(options_button);
            options_button->setMenu(menu);
        }
        QAction* clear = menu->addAction(_("Clear"));
        connect(clear, &QAction::triggered, textBrowser, &QPlainTextEdit::clear);
    }

    // The logger calls on the logging thread; the line is posted to the box, and Qt drops it
    // when the box is gone before the GUI thread gets to it.
    QPointer<LogBox> self(this);
    listener_ = std::make_unique<utils::logger::LineListener>(
        [this, self](const Record& record)
        {
            QMetaObject::invokeMethod(
                this,
                [self, text = line_text(record)]
                {
                    if (self)
                    {
                        self->append_line(text);
                    }
                },
                Qt::QueuedConnection);
        });
}

LogBox::~LogBox() = default;

void LogBox::append_line(const QString& text)
{
    textBrowser->appendPlainText(text);
}

} // namespace tavik::widgets::logbox
