/*
 * Routes every modal dialog through one process-wide slot that holds the provider in use. Callers
 * fetch it with provider(); set_provider swaps the slot and hands back what was there, and
 * ScopedProvider pairs two such swaps around a scope. The Qt provider shows real dialogs and
 * reports a cancelled choice as an empty, invalid or absent value. The scripted one records the
 * request, then takes the next answer from its queues without showing anything. Fill those queues
 * before the code under test runs, since an empty queue counts as a cancel.
 */
#include "tavik/gui/dialogs.h"

#include "tavik/core/error.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace tavik::gui::dialogs
{

namespace
{

// Dialogs are GUI-thread only, so the slot needs no lock.
std::shared_ptr<DialogProvider>& installed()
{
    // Built on the first call, so the slot holds Qt's provider even when nothing was installed.
    static std::shared_ptr<DialogProvider> current = std::make_shared<QtDialogProvider>();
    return current;
}

} // namespace

DialogProvider& provider()
{
    // The slot is never null, because set_provider replaces a null argument. The reference stays
    // good only while this provider is installed or somebody else owns it, so fetch it anew for
    // each dialog instead of keeping it.
    return *installed();
}

std::shared_ptr<DialogProvider> set_provider(std::shared_ptr<DialogProvider> next)
{
    if (!next)
    {
        next = std::make_shared<QtDialogProvider>();
    }
    return std::exchange(installed(), std::move(next));
}

QString QtDialogProvider::open_file_name(QWidget* parent, const QString& caption,
                                         const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtDialogProvider::save_file_name(QWidget* parent, const QString& caption,
                                         const QString& dir, const QString& filter,
                                         const QString& default_suffix)
{
    if (default_suffix.isEmpty())
    {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    }
    // The dialog adds the suffix itself, so that it asks about replacing the file it returns.
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    {
        return {};
    }
    return dialog.selectedFiles().first();
}

QString QtDialogProvider::existing_directory(QWidget* parent, const QString& caption,
                                             const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QColor QtDialogProvider::color(const QColor& initial, QWidget* parent, const QString& title)
{
    return QColorDialog::getColor(initial, parent, title);
}

std::optional<QFont> QtDialogProvider::font(const QFont& initial, QWidget* parent,
                                            const QString& title)
{
    bool ok = false;
    // On a cancel getFont still returns a font, the initial one, so only ok tells a cancel from a
    // choice.
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent, title);
    if (!ok)
    {
        return std::nullopt;
    }
    return chosen;
}

QString QtDialogProvider::item(QWidget* parent, const QString& title, const QString& label,
                               const QStringList& items, int current)
{
    bool ok = false;
    // The false makes the list read-only, so the answer is one of the items. A cancel still
    // returns a text, hence the check of ok.
    QString chosen = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    return ok ? chosen : QString();
}

QString QtDialogProvider::question(QWidget* parent, const QString& title, const QString& text,
                                   const QStringList& buttons, int default_button)
{
    if (buttons.isEmpty())
    {
        throw ValueError("a question needs at least one button");
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i)
    {
        // The roles give the platform's button order: the answer, then a destructive one
        // (Discard), then the one that keeps everything as it is.
        const bool last = i == buttons.size() - 1 && buttons.size() > 1;
        // With Save, Discard and Cancel the roles are accept, destructive and reject; with two
        // buttons accept and reject; a lone button is accept, since last needs more than one.
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                                             : last ? QMessageBox::RejectRole
                                                    : QMessageBox::DestructiveRole;
        added.push_back(box.addButton(buttons[i], role));
    }
    // An index out of range is pulled to the nearest button: with three buttons 7 becomes 2 and -1
    // becomes 0.
    const auto index =
        static_cast<std::size_t>(std::clamp<qsizetype>(default_button, 0, buttons.size() - 1));
    box.setDefaultButton(qobject_cast<QPushButton*>(added[index]));
    box.setEscapeButton(added.back());
    box.exec();
    // The added list runs parallel to the texts, so the position of the clicked button gives back
    // the caller's own text. Comparing pointers keeps this right even when two buttons share a
    // text.
    for (std::size_t i = 0; i < added.size(); ++i)
    {
        if (box.clickedButton() == added[i])
        {
            return buttons[static_cast<qsizetype>(i)];
        }
    }
    return buttons.back();
}

void QtDialogProvider::information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text);
}

void QtDialogProvider::warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text);
}

void QtDialogProvider::critical(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text);
}

// The three path dialogs draw from this one queue, so the answers must be queued in the order the
// code under test opens them, whatever their kind.
QString ScriptedDialogProvider::next_path()
{
    if (paths.empty())
    {
        return {};
    }
    QString path = paths.front();
    paths.pop_front();
    return path;
}

QString ScriptedDialogProvider::open_file_name(QWidget* parent, const QString& caption,
                                               const QString& dir, const QString& filter)
{
    calls.push_back({DialogKind::open_file, parent, caption, dir, filter, {}, {}, {}});
    return next_path();
}

QString ScriptedDialogProvider::save_file_name(QWidget* parent, const QString& caption,
                                               const QString& dir, const QString& filter,
                                               const QString& default_suffix)
{
    calls.push_back(
        {DialogKind::save_file, parent, caption, dir, filter, {}, {}, {}, default_suffix});
    QString path = next_path();
    // Just the last path component is searched for a dot: with the suffix db, /data/v1.2/out
    // becomes /data/v1.2/out.db, while out.txt stays as it is and a cancel stays empty.
    if (!path.isEmpty() && !default_suffix.isEmpty() && !QFileInfo(path).fileName().contains('.'))
    {
        path += "." + default_suffix;
    }
    return path;
}

QString ScriptedDialogProvider::existing_directory(QWidget* parent, const QString& caption,
                                                   const QString& dir)
{
    calls.push_back({DialogKind::directory, parent, caption, dir, {}, {}, {}, {}});
    return next_path();
}

QColor ScriptedDialogProvider::color(const QColor& initial, QWidget* parent, const QString& title)
{
    calls.push_back({DialogKind::color, parent, title, {}, {}, {}, initial, {}});
    if (colors.empty())
    {
        return {};
    }
    QColor chosen = colors.front();
    colors.pop_front();
    return chosen;
}

std::optional<QFont> ScriptedDialogProvider::font(const QFont& initial, QWidget* parent,
                                                  const QString& title)
{
    calls.push_back({DialogKind::font, parent, title, {}, {}, {}, {}, initial});
    if (fonts.empty())
    {
        return std::nullopt;
    }
    std::optional<QFont> chosen = fonts.front();
    fonts.pop_front();
    return chosen;
}

QString ScriptedDialogProvider::item(QWidget* parent, const QString& title, const QString& label,
                                     const QStringList& choices, int /*current*/)
{
    calls.push_back({DialogKind::item, parent, title, {}, {}, label, {}, {}});
    offered.push_back(choices);
    if (items.empty())
    {
        return {};
    }
    // The answer is not compared with the choices, so a script can also return a text that was not
    // offered.
    QString chosen = items.front();
    items.pop_front();
    return chosen;
}

QString ScriptedDialogProvider::question(QWidget* parent, const QString& title, const QString& text,
                                         const QStringList& buttons, int /*default_button*/)
{
    calls.push_back({DialogKind::question, parent, title, {}, {}, text, {}, {}});
    offered.push_back(buttons);
    if (items.empty() || items.front().isEmpty())
    {
        // A scripted cancel is used up here, so that the next question or list gets the answer
        // behind it.
        if (!items.empty())
        {
            items.pop_front();
        }
        return buttons.isEmpty() ? QString() : buttons.back();
    }
    QString chosen = items.front();
    items.pop_front();
    return chosen;
}

void ScriptedDialogProvider::information(QWidget* parent, const QString& title, const QString& text)
{
    calls.push_back({DialogKind::information, parent, title, {}, {}, text, {}, {}});
}

void ScriptedDialogProvider::warning(QWidget* parent, const QString& title, const QString& text)
{
    calls.push_back({DialogKind::warning, parent, title, {}, {}, text, {}, {}});
}

void ScriptedDialogProvider::critical(QWidget* parent, const QString& title, const QString& text)
{
    calls.push_back({DialogKind::critical, parent, title, {}, {}, text, {}, {}});
}

// Keeps the replaced provider alive in previous_ until the destructor puts it back. Nested scopes
// must end in reverse order, as local objects do; otherwise an outer one would restore its
// provider while an inner one is still in use.
ScopedProvider::ScopedProvider(std::shared_ptr<DialogProvider> provider)
    : previous_(set_provider(std::move(provider)))
{
}

ScopedProvider::~ScopedProvider()
{
    set_provider(std::move(previous_));
}

} // namespace tavik::gui::dialogs
