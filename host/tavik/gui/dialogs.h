// The modal dialogs of the application (file, directory, colour, font and message boxes),
// reached through one replaceable provider: the application uses Qt's dialogs, tests install a
// scripted provider that answers at once, so that no test ever blocks on a dialog.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tavik::gui::dialogs
{

/// The modal dialogs. Every call runs on the GUI thread and returns once the user has answered.
class DialogProvider
{
public:
    virtual ~DialogProvider() = default;

    /// The path of an existing file the user chose, or an empty text when cancelled.
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) = 0;
    /// The path of a file to write (it need not exist), or an empty text when cancelled. A
    /// non-empty `default_suffix` ("db") is added, after a dot, to a chosen name without a dot,
    /// before the dialog asks about replacing an existing file.
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter, const QString& default_suffix = {}) = 0;
    /// The path of an existing directory, or an empty text when cancelled.
    virtual QString existing_directory(QWidget* parent, const QString& caption,
                                       const QString& dir) = 0;
    /// The chosen colour, or an invalid colour when cancelled.
    virtual QColor color(const QColor& initial, QWidget* parent = nullptr,
                         const QString& title = {}) = 0;
    /// The chosen font, or none when cancelled.
    virtual std::optional<QFont> font(const QFont& initial, QWidget* parent = nullptr,
                                      const QString& title = {}) = 0;
    /// One of `items`, chosen in a list that opens on item `current`; an empty text when
    /// cancelled.
    virtual QString item(QWidget* parent, const QString& title, const QString& label,
                         const QStringList& items, int current = 0) = 0;
    /// A question in a message box with one button per text of `buttons`: button
    /// `default_button` is the default, the last is the one that Escape presses. Returns the text
    /// of the button pressed.
    virtual QString question(QWidget* parent, const QString& title, const QString& text,
                             const QStringList& buttons, int default_button = 0) = 0;
    /// Message boxes with an OK button; they return when dismissed.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
};

/// The provider in use: Qt's own dialogs until another one is installed.
DialogProvider& provider();

/// Installs `next` as the provider and returns the previous one; none restores Qt's dialogs.
std::shared_ptr<DialogProvider> set_provider(std::shared_ptr<DialogProvider> next);

/// Qt's static modal dialogs.
class QtDialogProvider : public DialogProvider
{
public:
    QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter, const QString& default_suffix) override;
    QString existing_directory(QWidget* parent, const QString& caption,
                               const QString& dir) override;
    QColor color(const QColor& initial, QWidget* parent, const QString& title) override;
    std::optional<QFont> font(const QFont& initial, QWidget* parent, const QString& title) override;
    QString item(QWidget* parent, const QString& title, const QString& label,
                 const QStringList& items, int current) override;
    QString question(QWidget* parent, const QString& title, const QString& text,
                     const QStringList& buttons, int default_button) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
};

/// What a scripted dialog was asked.
enum class DialogKind
{
    open_file,
    save_file,
    directory,
    color,
    font,
    item,
    question,
    information,
    warning,
    critical,
};

/// One recorded dialog request. Fields that a kind does not use stay empty.
struct DialogCall
{
    DialogKind kind;
    QPointer<QWidget> parent;
    /// The caption of a file or directory dialog, or the title of a colour, font or message box.
    QString caption;
    QString dir;
    QString filter;
    /// The text of a message box.
    QString text;
    QColor initial_color;
    QFont initial_font;
    /// The default suffix of a save-file dialog.
    QString default_suffix = {};
};

/// A provider for tests: records every request and answers from queues filled beforehand. An
/// empty queue answers as a cancelled dialog would (empty path, invalid colour, no font). A
/// save-file answer gets the default suffix as Qt's file dialog adds it.
class ScriptedDialogProvider : public DialogProvider
{
public:
    /// Answers of the file and directory dialogs, in order; an empty text is a cancel.
    std::deque<QString> paths;
    /// Answers of the colour dialog; an invalid colour is a cancel.
    std::deque<QColor> colors;
    /// Answers of the font dialog; none is a cancel.
    std::deque<std::optional<QFont>> fonts;
    /// Answers of the choice lists and the questions, in order; an empty text is a cancel (a
    /// question then answers with its last button, as Escape would).
    std::deque<QString> items;
    /// Every request, in order.
    std::vector<DialogCall> calls;
    /// The items each choice list or question offered, in the order of its requests (its label
    /// is the call's `text`).
    std::vector<QStringList> offered;

    QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter, const QString& default_suffix) override;
    QString existing_directory(QWidget* parent, const QString& caption,
                               const QString& dir) override;
    QColor color(const QColor& initial, QWidget* parent, const QString& title) override;
    std::optional<QFont> font(const QFont& initial, QWidget* parent, const QString& title) override;
    QString item(QWidget* parent, const QString& title, const QString& label,
                 const QStringList& items, int current) override;
    QString question(QWidget* parent, const QString& title, const QString& text,
                     const QStringList& buttons, int default_button) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;

private:
    QString next_path();
};

/// Installs a provider for the lifetime of the object and restores the previous one after.
class ScopedProvider
{
public:
    explicit ScopedProvider(std::shared_ptr<DialogProvider> provider);
    ~ScopedProvider();
    ScopedProvider(const ScopedProvider&) = delete;
    ScopedProvider& operator=(const ScopedProvider&) = delete;

private:
    std::shared_ptr<DialogProvider> previous_;
};

} // namespace tavik::gui::dialogs
