// The log box: the application's log lines as plain text, newest at the bottom, fed from the
// host logger whatever thread logs.
#pragma once

#include "tavik/utils/logger.h"

#include <QWidget>

#include <memory>

class QPlainTextEdit;
class QToolButton;

namespace tavik::widgets::logbox
{

/// The text of a log line as the box shows it: "INFO: ...", "WARNING: ..." or "ERROR: ...".
QString line_text(const utils::logger::Record& record);

/// A read-only view of every line logged while the box lives. Lines logged on any thread are
/// handed to the GUI thread and appended there; lines still on their way when the box goes are
/// dropped. GUI thread only.
class LogBox : public QWidget
{
    Q_OBJECT

public:
    /// `options_button`, when given, moves into the box's top right corner and gets a "Clear"
    /// action in its menu (a menu is made when the button has none).
    explicit LogBox(QWidget* parent = nullptr, QToolButton* options_button = nullptr);
    ~LogBox() override;

    /// The text view of the log; plain text only.
    QPlainTextEdit* const textBrowser;

    /// Appends `text` as one plain-text line.
    void append_line(const QString& text);

private:
    // Declared last: it goes first, so no line can arrive for a half-destroyed box.
    std::unique_ptr<utils::logger::LineListener> listener_;
};

} // namespace tavik::widgets::logbox
