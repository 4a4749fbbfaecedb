// The find-and-replace bar under a text view: a search text, previous and next, and, for a view
// that can be edited, a replacement for every match.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tavik::widgets::findreplace
{

/// The bar. It searches the view given to `set_editor`; with none it finds nothing. GUI thread
/// only.
class FindReplace : public QWidget
{
    Q_OBJECT

public:
    explicit FindReplace(QWidget* parent = nullptr);

    /// The text searched for and its replacement.
    QLineEdit* const search_text;
    QLineEdit* const replace_text;

    /// Makes the bar search `editor` (none: nothing). The bar does not own it.
    void set_editor(QPlainTextEdit* editor);
    /// The view being searched, or none (also once it is gone).
    QPlainTextEdit* editor() const
    {
        return editor_;
    }

    /// Selects the next match of the search text after the cursor (before it when `backward`),
    /// wrapping round once. Returns whether a match was found; an empty search finds nothing.
    bool find(bool backward = false);
    /// Replaces every match by the replacement text and returns their number; a read-only view
    /// and an empty search change nothing and give 0.
    int replace_all();

private:
    QPointer<QPlainTextEdit> editor_;
    QPushButton* replace_button_;
};

} // namespace tavik::widgets::findreplace
