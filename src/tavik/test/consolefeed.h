// Developer experiment: records of the logging facility shown in a text box. The handler hands
// each record's message to the GUI thread, which appends it as a plain-text paragraph; records
// may come from any thread, and records that arrive after the box is gone are dropped. Loading
// the module runs nothing; its program (`tavik-run tavik.test.consolefeed`) shows a window in
// which a button logs two lines.
#pragma once

#include <QPointer>
#include <QTextBrowser>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <mutex>

namespace tavik::test::consolefeed
{

/// Appends the message of every record that reaches it to `textBox`, as a new paragraph of plain
/// text, with no time, level or logger name. It does not own the box and filters nothing.
class ConsoleWindowLogHandler : public spdlog::sinks::base_sink<std::mutex>
{
public:
    /// Made on the GUI thread, where `textBox` lives.
    explicit ConsoleWindowLogHandler(QTextBrowser* textBox);

    /// The box the messages go to; none once it is gone.
    QPointer<QTextBrowser> textBox;

    /// Hands the record's message to the GUI thread, where it is appended (when a Qt application
    /// runs and the box still exists; otherwise it is dropped). Callable from any thread.
    void emit(const spdlog::details::log_msg& logRecord);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override
    {
    }
};

/// Appends `text` to `box` as a new plain-text paragraph (the first one fills the empty box).
/// GUI thread only.
void append_paragraph(QTextBrowser& box, const QString& text);

/// The module's logger, named "tavik.test.consolefeed": made on first use, with no level of its
/// own set and no handler attached.
spdlog::logger& module_logger();

/// Logs "line1" at error level, waits `wait` on the calling thread, then logs "line2".
void someProcess(std::chrono::milliseconds wait = std::chrono::seconds(5));

} // namespace tavik::test::consolefeed
