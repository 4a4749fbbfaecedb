/*
 * Carries log messages from the logging thread to a text box. The sink's entry point passes each
 * record to emit, which queues a call on the application object, and append_paragraph runs later
 * in the GUI thread's event loop. The module's logger reaches a box only once a handler is among
 * its sinks.
 */
#include "tavik/test/consolefeed.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <thread>

namespace tavik::test::consolefeed
{

ConsoleWindowLogHandler::ConsoleWindowLogHandler(QTextBrowser* box)
    : textBox(box)
{
}

void ConsoleWindowLogHandler::emit(const spdlog::details::log_msg& logRecord)
{
    // The text is copied here because the record's payload is only a view that need not outlive
    // this call, while the queued call runs later.
    const QString text =
        QString::fromUtf8(logRecord.payload.data(), static_cast<int>(logRecord.payload.size()));
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
    {
        return;
    }
    // The box lives on the GUI thread: the message travels there as a queued call, and the box
    // is looked at only there.
    QMetaObject::invokeMethod(
        app,
        [box = textBox, text]
        {
            if (box != nullptr)
            {
                append_paragraph(*box, text);
            }
        },
        Qt::QueuedConnection);
}

void ConsoleWindowLogHandler::sink_it_(const spdlog::details::log_msg& msg)
{
    emit(msg);
}

void append_paragraph(QTextBrowser& box, const QString& text)
{
    QTextDocument* document = box.document();
    // A separate cursor on the document leaves the box's own cursor and selection in place.
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (!document->isEmpty())
    {
        cursor.insertBlock();
    }
    cursor.insertText(text);
}

spdlog::logger& module_logger()
{
    static const std::shared_ptr<spdlog::logger> logger =
        std::make_shared<spdlog::logger>("tavik.test.consolefeed");
    return *logger;
}

void someProcess(std::chrono::milliseconds wait)
{
    module_logger().error("line1");
    std::this_thread::sleep_for(wait);
    module_logger().error("line2");
}

} // namespace tavik::test::consolefeed
