/*
 * Lays out a search bar and runs its searches on an editor that it does not own. The buttons and
 * the Return key lead to find, which moves the editor's own selection, while replace_all edits the
 * document through separate cursors. Both read the search field at the time of the call.
 */
#include "tavik/widgets/findreplace.h"

#include "tavik/config/base.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

namespace tavik::widgets::findreplace
{

using config::base::_;

FindReplace::FindReplace(QWidget* parent)
    : QWidget(parent)
    , search_text(new QLineEdit)
    , replace_text(new QLineEdit)
    , replace_button_(new QPushButton(_("Replace all")))
{
    auto* previous = new QPushButton(_("Previous"));
    auto* next = new QPushButton(_("Next"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(_("Find:")), 0, 0);
    grid->addWidget(search_text, 0, 1);
    grid->addWidget(previous, 0, 2);
    grid->addWidget(next, 0, 3);
    grid->addWidget(new QLabel(_("Replace with:")), 1, 0);
    grid->addWidget(replace_text, 1, 1);
    grid->addWidget(replace_button_, 1, 2, 1, 2);

    // The lambda fixes the direction. Connected directly, the checked flag of clicked would arrive
    // as the backward argument.
    connect(next, &QPushButton::clicked, this,
            [this]
            {
                find(false);
            });
    connect(previous, &QPushButton::clicked, this,
            [this]
            {
                find(true);
            });
    connect(search_text, &QLineEdit::returnPressed, this,
            [this]
            {
                find(false);
            });
    connect(replace_button_, &QPushButton::clicked, this, &FindReplace::replace_all);
}

void FindReplace::set_editor(QPlainTextEdit* editor)
{
    editor_ = editor;
}

bool FindReplace::find(bool backward)
{
    const QString text = search_text->text();
    if (editor_ == nullptr || text.isEmpty())
    {
        return false;
    }
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (editor_->find(text, flags))
    {
        return true;
    }
    // Nothing was found up to the end of the document in this direction, so the search restarts
    // from the opposite end. If that fails too, the cursor stays there.
    QTextCursor cursor = editor_->textCursor();
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    editor_->setTextCursor(cursor);
    return editor_->find(text, flags);
}

int FindReplace::replace_all()
{
    const QString text = search_text->text();
    if (editor_ == nullptr || text.isEmpty() || editor_->isReadOnly())
    {
        return 0;
    }
    QTextDocument* document = editor_->document();
    QTextCursor cursor(document);
    // The edit block joins all replacements into one undo step.
    cursor.beginEditBlock();
    int count = 0;
    // After insertText the match cursor stands behind the new text, and the next search starts
    // there. Inserted text is thus not searched again: replacing "a" by "aa" in "aba" gives
    // "aabaa" and a count of 2.
    for (QTextCursor match = document->find(text); !match.isNull();
         match = document->find(text, match))
    {
        match.insertText(replace_text->text());
        ++count;
    }
    cursor.endEditBlock();
    return count;
}

} // namespace tavik::widgets::findreplace
