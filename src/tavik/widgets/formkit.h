// The form template: the base of every parameter form. It titles the form, gives it a column for
// its rows, makes the rows (text, choice, tab page, file, directory, tree object, cube range) and
// the OK/Apply/Cancel/Help bar, and calls back into the concrete form when a file or an object
// has been chosen.
//
// A concrete form derives from HandyDialog, passes its parent and its own texts to the base
// constructor, builds its rows in its own constructor (adding each to `layout()`, the bar from
// `create_action()` last), declares its `sig_start` signal and overrides `apply` (and, where it
// reacts to a chosen file or object, `load_lines` or `load_object`).
//
// Handlers that Qt calls (button clicks) never let an exception through: an error from `apply`,
// a hook or a tree is logged at error level, and OK then leaves the form open. The methods
// themselves throw, so that callers and tests see the failure. GUI thread only.
#pragma once

#include "tavik/gui/objtree.h"

#include <QDialog>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavik::widgets::formkit
{

using gui::objtree::GeomKinds;

/// A captioned one-line text field. Its parent is the form that made it.
class TextRow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    QLabel* label = nullptr;
    QLineEdit* edit = nullptr;
};

/// A captioned drop-down list. Its parent is the form that made it.
class ChoiceRow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    QLabel* label = nullptr;
    QComboBox* combobox = nullptr;
};

/// A text row with a button beside it: the file, directory and tree-object rows. The path or
/// the object name is the text of `lineedit->edit`.
class ButtonRow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    TextRow* lineedit = nullptr;
};

/// The nine edits of a cube's first, last and step inline, crossline and depth numbers.
class CubeFrame : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    /// The nine edits as whole numbers, in the order of the members (inline first, last, step,
    /// then crossline, then depth). Throws ValueError naming the first edit that holds no whole
    /// number ("'Inline step' needs a whole number, not 'abc'").
    std::array<std::int64_t, 9> whole_numbers() const;
    QLineEdit* le_il_frst = nullptr;
    QLineEdit* le_il_last = nullptr;
    QLineEdit* le_il_ncrt = nullptr;
    QLineEdit* le_xl_frst = nullptr;
    QLineEdit* le_xl_last = nullptr;
    QLineEdit* le_xl_ncrt = nullptr;
    QLineEdit* le_dp_frst = nullptr;
    QLineEdit* le_dp_last = nullptr;
    QLineEdit* le_dp_ncrt = nullptr;
};

/// One item of a choice row: the shown caption and the key kept as the item's data. An item
/// whose caption and key are both none is left out.
struct Choice
{
    std::optional<QString> name;
    QVariant key;
};

/// The texts of a form class: its window title and its help box.
struct FormTexts
{
    QString NAME;
    QString HELP_HEAD;
    QString HELP_BODY;
};

/// The template's own texts, translated once on first use: "Template Dialog", "How to use",
/// "Sorry no help is available".
const FormTexts& template_texts();

/// The texts of a form titled `name` whose help text is `help_body`, or the template's help
/// text when none.
FormTexts form_texts(const QString& name, const std::optional<QString>& help_body = std::nullopt);

/// What the base takes from the parent tree at construction.
struct FormFlags
{
    /// Keep the tree's main window as `mainwindow`.
    bool set_tree = false;
    /// Keep the tree's object registry as `database`.
    bool set_db = false;
    /// Fill the column with the demonstration rows (`test`).
    bool test = false;
};

/// The stem of a path: its last component without the last extension. A dot counts as the start
/// of an extension only when a character other than a dot precedes it within the component, so
/// "horizon.top.ts" gives "horizon.top", ".survey" stays whole and "a." gives "a".
QString path_stem(const QString& path);

/// The directory a file dialog starts in for the text `text` of its row: the text when it names
/// an existing directory, else its directory part when that exists, else `getcwd_or_home()`.
QString file_start_directory(const QString& text);

/// The directory a directory dialog starts in: the text when it names an existing directory,
/// else `getcwd_or_home()`.
QString directory_start_directory(const QString& text);

/// The words a person is shown for the error in flight: the message of the system's errors
/// without their kind ("'Inline step' needs a whole number, not 'abc'"), "There is no object or
/// property named 'x'." for a KeyError that carries a bare name, "This command does not apply to
/// the chosen object." for a NotImplementedError without a message, the kind of another error
/// without one, the message of any other standard exception, or "The command failed for an
/// unknown reason.". Call it only inside a catch block.
QString user_error_text();

/// Runs `body` inside the slot guard (an escaping error is logged at error level as
/// "<where>: <error>" and swallowed). Returns the words for the user (`user_error_text`) when it
/// failed, none when it returned.
std::optional<QString> guarded_failure(const std::string& where, const std::function<void()>& body);

/// The whole number typed for the row `row` (blanks and a sign allowed). Throws ValueError in
/// words about the row otherwise: "'Inline step' needs a whole number, not 'abc'".
std::int64_t whole_number(const QString& text, const std::string& row);

/// How the application shows a command that failed, in words about the user's input: the
/// message, after the command's title when there is one ("Export cube to Segy file: Choose a
/// property to export"), in the status bar of the main window that `from` belongs to, for a
/// minute or until the next message. The technical line belongs in the log, which the caller
/// writes; without a main window the log is all there is. (A menu entry of the application that
/// fails at once while the user waits on it shows a message box instead.) GUI thread only.
void show_failure(QWidget* from, const QString& title, const QString& message);

/// How long a failure stays in the status bar, in milliseconds.
inline constexpr int k_failure_shown_ms = 60000;

/// Takes back from the status bar of the main window that `from` belongs to the failure that
/// `show_failure` put there last, once a command succeeded; another message stays.
void clear_failure(QWidget* from);

/// Runs `body`, the receiver of `form`'s request. An error is logged at error level as
/// "<what>: <error>" and shown to the user in words about the input: a form built on the form
/// template is refused (it stays open with what was typed and shows the message when its button
/// handler returns); any other form shows the message at once (see `show_failure`).
void receive_guarded(QWidget* form, const char* what, const std::function<void()>& body);

// The checks of what a user typed into a form, in words about the input, naming the row by its
// label; forms run them before they send a request, receivers before they start the work.

/// Throws ValueError "Fill in '<row>'" for a text that is empty or only blanks.
void check_filled(const std::string& text, const std::string& row);
/// Throws ValueError "Choose an object for '<row>'" for an empty name and KeyError "There is no
/// object '<name>' in the project for '<row>'" for one `registry` does not hold.
void check_chosen(const gui::objtree::ObjectData& registry, const std::string& name,
                  const std::string& row);
/// Throws ValueError "Enter a name for '<row>'" for an empty name, "The name '<name>' is taken:
/// choose another name for '<row>'" for one `registry` holds already and "The name '<name>' for
/// '<row>': a name cannot hold a comma (...)" for one that lists would split.
void check_free_name(const gui::objtree::ObjectData& registry, const std::string& name,
                     const std::string& row);

/// The base of every parameter form.
class HandyDialog : public QDialog
{
    Q_OBJECT

public:
    /// A form with the template's texts.
    explicit HandyDialog(QWidget* parent = nullptr, const FormFlags& flags = {});
    /// A form with its own texts: `texts.NAME` becomes the window title, the help texts are what
    /// Help shows. `parent` is the widget the form is opened from (the object tree for the forms
    /// of the operations hub), or none. Throws ValueError when `flags` ask for the tree's main
    /// window or registry and `parent` is not an object tree, or is a tree without a main window
    /// (`set_tree`); with no parent at all the flags are ignored. `parent` becomes the dialog's Qt
    /// parent (`parentWidget()`), which owns the form; closing the form only hides it.
    HandyDialog(QWidget* parent, FormTexts texts, const FormFlags& flags = {});

    /// The form's column of rows, installed as the dialog's layout; the form adds its rows and,
    /// last, its button bar to it.
    QVBoxLayout* layout() const
    {
        return layout_;
    }
    /// The texts the form was built with.
    const FormTexts& texts() const
    {
        return texts_;
    }

    /// The parent when it is an object tree, else none; the grab rows ask it for objects.
    gui::objtree::ObjectTree* const treebase;
    /// The object-name row of a form that proposes a name for the object it creates: a chosen
    /// file's stem is written into its edit. None in the base.
    TextRow* object_name = nullptr;
    /// The tree's main window; set only with `set_tree`.
    gui::mainwindow::MainWindow* mainwindow = nullptr;
    /// The tree's object registry itself (not a copy); set only with `set_db`.
    gui::objtree::ObjectData* database = nullptr;
    /// The object of the latest grab on any grab row of this form; none before the first.
    std::shared_ptr<gui::objtree::DataObject> object;

    /// Adds the demonstration rows to the column: a caption and an open-file row, a caption and a
    /// save-file row.
    void test();

    /// The button bar: a stretch, OK (only when `ok`), the Apply button captioned with the
    /// translation of `apply_label`, Cancel and Help. The bar's parent is the form; it is not
    /// added to the column.
    QWidget* create_action(bool ok = true, const char* apply_label = "Apply");
    /// The OK action: `apply`, then close. An error from `apply` leaves before the close, and a
    /// command refused while `apply` ran (`refuse`) leaves the form open too, with what was
    /// typed.
    void apply_and_close();
    /// Called by the receiver of the form's request when the command failed: OK then leaves the
    /// form open with what was typed, and the button's handler shows `message` (see
    /// `show_failure`) once `apply` returns. Applies to the current OK or Apply only.
    void refuse(const QString& message);
    /// The message of the command refused during the last OK or Apply; none when it succeeded.
    const std::optional<QString>& refusal() const noexcept
    {
        return refusal_;
    }
    /// The help box of the form's texts.
    void show_help();

    /// A text row: `label` showing `text` left of `edit` (above it for `Qt::Vertical`). A
    /// non-empty `default_` becomes the field's text, a non-empty `tip` its tooltip, a non-empty
    /// `regex` a validator of what can be typed. The row's parent is the form; it is not added to
    /// the column.
    TextRow* create_lineedit(const QString& text, const QString& default_ = {},
                             const QString& tip = {}, Qt::Orientation alignment = Qt::Horizontal,
                             const QString& regex = {}, bool wrap = true);
    /// A choice row: `label` showing `text` and a list of the `choices` in order, the first one
    /// current; the tooltip sits on the list.
    ChoiceRow* create_combobox(const QString& text, const std::vector<Choice>& choices = {},
                               const QString& tip = {});
    /// A tab page (no parent) that stacks `widgets` from the top.
    QWidget* create_tab(std::initializer_list<QWidget*> widgets = {});
    /// A file row whose button asks for an existing file, or for a file to write when `new_`.
    /// `filters` in Qt's filter syntax; none offers the translated "All files (*)".
    ButtonRow* create_browsefile(const QString& text, const QString& default_ = {},
                                 const QString& tip = {},
                                 const std::optional<QString>& filters = std::nullopt,
                                 bool new_ = false);
    /// A directory row whose button asks for an existing directory.
    ButtonRow* create_browsedir(const QString& text, const QString& default_ = {},
                                const QString& tip = {});
    /// A tree-object row whose button grabs an object of the kinds `geom` from the tree.
    ButtonRow* create_grabob(const QString& text, const QString& default_ = {},
                             const QString& tip = {}, GeomKinds geom = std::nullopt);
    /// The range frame of nine empty edits, three rows (inline, crossline, depth) of first, last
    /// and step after a caption.
    CubeFrame* create_cubeframe();

    /// Asks for a file (to write when `new_`), starting near the text of `edit`. When the user
    /// picks one: writes it into `edit`, calls `load_lines`, then writes its stem into the
    /// object-name row, if any. A cancelled dialog changes nothing.
    void select_file(QLineEdit* edit, const std::optional<QString>& filters = std::nullopt,
                     bool new_ = false);
    /// Asks for a directory, the same way.
    void select_directory(QLineEdit* edit);
    /// Asks the tree for an object of the kinds `geom` and keeps it as `object`. When the tree
    /// gives one, its name replaces the text of `edit` and `load_object` runs; when it gives
    /// none, `object` becomes none and nothing else changes. Throws ValueError when the form has
    /// no object tree.
    void grab_object(QLineEdit* edit, const GeomKinds& geom);

    /// The form's action: reads the rows and emits the payload. Throws NotImplementedError in
    /// the base.
    virtual void apply();
    /// Hook: a file or directory was chosen. Does nothing in the base.
    virtual void load_lines();
    /// Hook: an object was grabbed. Does nothing in the base.
    virtual void load_object();
    /// The object grabbed last, for the hooks. Throws ValueError when none is (a hook called
    /// before any grab).
    const gui::objtree::DataObject& grabbed_object() const;

private:
    /// Connects `button` to `body` inside the guard: a failure, or a refusal while it ran, is
    /// shown (`show_failure`); the success of a `command` (OK, Apply) takes an earlier failure
    /// back (`clear_failure`).
    void connect_guarded(QPushButton* button, const char* action, std::function<void()> body,
                         bool command = true);
    QPushButton* row_button(const char* icon, const char* tip);
    ButtonRow* button_row(TextRow* text_row, QPushButton* button);
    /// A browse dialog's answer: nothing for none; else the path into `edit`, the hook
    /// `load_lines`, then the path's stem into the object-name row when the form has one.
    void take_path(QLineEdit* edit, const QString& path);

    FormTexts texts_;
    QVBoxLayout* layout_;
    std::optional<QString> refusal_;
};

} // namespace tavik::widgets::formkit
