/*
 * Gives a form dialog its link to the object tree, its standard buttons and one path by which
 * failures reach the user. The constructor resolves the parent to a tree and takes the main window
 * and the object registry from it as the flags ask. A guarded button runs its body through
 * guarded_failure(), where user_error_text() words whatever was thrown, and the result goes to the
 * status bar of the nearest main window above the form. Code run under receive_guarded() within
 * such an action leaves its failure in refusal_ instead, which the button handler reads once the
 * body has returned. The input checks report by throwing, so they rely on a guarded caller.
 */
#include "tavik/widgets/formkit.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/gui/slotguard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tavik::widgets::formkit
{

using config::base::_;

namespace
{

// A parent that is no tree is an error only when the flags ask for something from the tree. A null
// parent is accepted with any flags, which lets a form run on its own; treebase is then null and
// later code must test for it.
gui::objtree::ObjectTree* tree_of(QWidget* parent, const QString& name, const FormFlags& flags)
{
    auto* tree = qobject_cast<gui::objtree::ObjectTree*>(parent);
    if (parent != nullptr && tree == nullptr && (flags.set_tree || flags.set_db))
    {
        throw ValueError("form '" + name.toStdString() + "' needs the object tree as its parent");
    }
    if (tree != nullptr && flags.set_tree && tree->main == nullptr)
    {
        throw ValueError("form '" + name.toStdString() +
                         "' needs an object tree that belongs to a main window");
    }
    return tree;
}

} // namespace

// The texts are translated once, at the first call, and keep that wording for the rest of the run.
const FormTexts& template_texts()
{
    static const FormTexts texts{_("Template Dialog"), _("How to use"),
                                 _("Sorry no help is available")};
    return texts;
}

// Only a missing help body falls back to the template's; a body that is present but empty is kept
// as empty.
FormTexts form_texts(const QString& name, const std::optional<QString>& help_body)
{
    const FormTexts& base = template_texts();
    return {name, base.HELP_HEAD, help_body.value_or(base.HELP_BODY)};
}

HandyDialog::HandyDialog(QWidget* parent, const FormFlags& flags)
    : HandyDialog(parent, template_texts(), flags)
{
}

// Members are initialised in the order the class declares them, so treebase must be declared
// before texts_: tree_of() reads texts.NAME, which the move into texts_ would leave unspecified.
HandyDialog::HandyDialog(QWidget* parent, FormTexts texts, const FormFlags& flags)
    : QDialog(parent)
    , treebase(tree_of(parent, texts.NAME, flags))
    , texts_(std::move(texts))
    , layout_(new QVBoxLayout)
{
    setWindowTitle(texts_.NAME);
    setLayout(layout_);
    // No test of main is needed here, since tree_of() has already thrown for a tree without a main
    // window when set_tree is on.
    if (flags.set_tree && treebase != nullptr)
    {
        mainwindow = treebase->main;
    }
    if (flags.set_db && treebase != nullptr)
    {
        // This points into the tree's own registry rather than at a copy, so the form sees later
        // changes and the pointer is good only while the tree lives.
        database = &treebase->object_data;
    }
    if (flags.test)
    {
        // Called on the base: a derived form is not built yet while this constructor runs.
        HandyDialog::test();
    }
}

void HandyDialog::test()
{
    layout_->addWidget(new QLabel(_("Open existing file")));
    layout_->addWidget(create_browsefile(_("File")));
    layout_->addWidget(new QLabel(_("Create new file")));
    layout_->addWidget(create_browsefile(_("File"), {}, {}, std::nullopt, true));
}

// Must be called from within a catch block: the bare throw raises the current exception again to
// sort it by type, and with none in flight it would end the program. The first matching handler
// wins, so narrower types have to stay ahead of wider ones.
QString user_error_text()
{
    try
    {
        throw;
    }
    catch (const NotImplementedError& e)
    {
        const std::string message = e.what();
        return message.empty() ? _("This command does not apply to the chosen object.")
                               : QString::fromStdString(message);
    }
    catch (const KeyError& e)
    {
        const std::string key = e.what();
        // A KeyError text without a space is taken as a bare key and wrapped in a sentence, so
        // 'top' becomes "There is no object or property named 'top'." A text with spaces, such as
        // the one check_chosen() builds, is already a sentence and passes unchanged.
        if (!key.empty() && key.find(' ') == std::string::npos)
        {
            return _("There is no object or property named '%1'.").arg(QString::fromStdString(key));
        }
        return QString::fromStdString(key);
    }
    catch (const Error& e)
    {
        const std::string message = e.what();
        return QString::fromStdString(message.empty() ? std::string(e.kind()) : message);
    }
    catch (const std::exception& e)
    {
        return QString::fromStdString(e.what());
    }
    catch (...)
    {
        return _("The command failed for an unknown reason.");
    }
}

void check_filled(const std::string& text, const std::string& row)
{
    if (strip(text).empty())
    {
        throw ValueError("Fill in '" + row + "'");
    }
}

// A blank name is a ValueError and an unknown one a KeyError. The lookup uses the name as given,
// not stripped, so surrounding spaces count as part of it.
void check_chosen(const gui::objtree::ObjectData& registry, const std::string& name,
                  const std::string& row)
{
    if (strip(name).empty())
    {
        throw ValueError("Choose an object for '" + row + "'");
    }
    if (registry.count(name) == 0)
    {
        throw KeyError("There is no object '" + name + "' in the project for '" + row + "'");
    }
}

// Checks run from blank to taken to the general naming rules, so the user gets the most specific
// message first.
void check_free_name(const gui::objtree::ObjectData& registry, const std::string& name,
                     const std::string& row)
{
    if (strip(name).empty())
    {
        throw ValueError("Enter a name for '" + row + "'");
    }
    if (registry.count(name) != 0)
    {
        throw ValueError("The name '" + name + "' is taken: choose another name for '" + row + "'");
    }
    api::dataobject::check_new_object_name(name, "The name '" + name + "' for '" + row + "'");
}

std::int64_t whole_number(const QString& text, const std::string& row)
{
    const std::string typed = text.toStdString();
    try
    {
        return parse_int(typed);
    }
    catch (const ValueError&)
    {
        // Replaces the parser's message with one that names the row, because a form can hold many
        // number fields: 'ten' typed for "Inline step" gives "'Inline step' needs a whole number,
        // not 'ten'".
        throw ValueError("'" + row + "' needs a whole number, not '" + typed + "'");
    }
}

// The result holds first, last and step for inline, then crossline, then depth, so index 5 is the
// crossline step. Callers depend on this order. All nine edits must exist, as create_cubeframe()
// leaves them, and the first field that fails to parse ends the call with an error naming it.
std::array<std::int64_t, 9> CubeFrame::whole_numbers() const
{
    const std::array<std::pair<const QLineEdit*, const char*>, 9> rows{{
        {le_il_frst, "Inline first"},
        {le_il_last, "Inline last"},
        {le_il_ncrt, "Inline step"},
        {le_xl_frst, "Crossline first"},
        {le_xl_last, "Crossline last"},
        {le_xl_ncrt, "Crossline step"},
        {le_dp_frst, "Depth first"},
        {le_dp_last, "Depth last"},
        {le_dp_ncrt, "Depth step"},
    }};
    std::array<std::int64_t, 9> out{};
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        out[i] = whole_number(rows[i].first->text(), rows[i].second);
    }
    return out;
}

// Returns the user's wording of a failure, or nothing when the body succeeded. The text has to be
// made inside the catch block, while the exception is current; the rethrow then lets slot_guard()
// see the same exception.
std::optional<QString> guarded_failure(const std::string& where, const std::function<void()>& body)
{
    std::optional<QString> failure;
    gui::slotguard::slot_guard(where,
                               [&]
                               {
                                   try
                                   {
                                       body();
                                   }
                                   catch (...)
                                   {
                                       failure = user_error_text();
                                       throw;
                                   }
                               });
    return failure;
}

namespace
{

// The status bar keeps the failure it shows last under this property, so that a later success
// takes back that failure and no other message.
constexpr const char* k_failure_property = "tavik_failure";

// Starts with the widget itself and climbs through its parents. Qt's statusBar() creates a bar if
// the window has none, so null means that no main window was found.
QStatusBar* status_bar_of(QWidget* from)
{
    for (QWidget* w = from; w != nullptr; w = w->parentWidget())
    {
        if (auto* main = qobject_cast<QMainWindow*>(w))
        {
            return main->statusBar();
        }
    }
    return nullptr;
}

} // namespace

// The property must hold exactly the text shown, title included, because clear_failure() compares
// it with the bar's current message. Without a main window above the widget nothing is displayed.
void show_failure(QWidget* from, const QString& title, const QString& message)
{
    if (QStatusBar* bar = status_bar_of(from))
    {
        const QString shown = title.isEmpty() ? message : title + ": " + message;
        bar->showMessage(shown, k_failure_shown_ms);
        bar->setProperty(k_failure_property, shown);
    }
}

void clear_failure(QWidget* from)
{
    QStatusBar* bar = status_bar_of(from);
    if (bar == nullptr)
    {
        return;
    }
    const QString failure = bar->property(k_failure_property).toString();
    // If the failure has timed out or another message has replaced it, the texts differ and the
    // bar is left alone. The property is emptied in either case, so an old failure cannot match
    // later.
    if (!failure.isEmpty() && bar->currentMessage() == failure)
    {
        bar->clearMessage();
    }
    bar->setProperty(k_failure_property, QString());
}

// For a HandyDialog the failure is only stored, so that the button action in progress can see it,
// keep the form open and show it at the end. Other widgets have no such handler and show it at
// once.
void receive_guarded(QWidget* form, const char* what, const std::function<void()>& body)
{
    const std::optional<QString> failure = guarded_failure(what, body);
    if (!failure)
    {
        return;
    }
    if (auto* dialog = qobject_cast<HandyDialog*>(form))
    {
        dialog->refuse(*failure);
        return;
    }
    show_failure(form, form != nullptr ? form->windowTitle() : QString(), *failure);
}

void HandyDialog::refuse(const QString& message)
{
    refusal_ = message;
}

void HandyDialog::connect_guarded(QPushButton* button, const char* action,
                                  std::function<void()> body, bool command)
{
    const std::string where = (texts_.NAME + ": " + action).toStdString();
    connect(button, &QPushButton::clicked, this,
            [this, where, command, body = std::move(body)](bool)
            {
                // Dropped before each action so that a refusal from an earlier click is not
                // reported again.
                refusal_.reset();
                std::optional<QString> failure = guarded_failure(where, body);
                if (!failure)
                {
                    // An exception from the body takes precedence; a stored refusal counts only
                    // when the body returned normally.
                    failure = refusal_;
                }
                if (failure)
                {
                    show_failure(this, texts_.NAME, *failure);
                }
                else if (command)
                {
                    clear_failure(this);
                }
            });
}

// The returned bar is a child of the form but is not in its layout; the caller has to place it.
// Cancel goes straight to close() and so never runs apply().
QWidget* HandyDialog::create_action(bool ok, const char* apply_label)
{
    QPushButton* ok_button = nullptr;
    if (ok)
    {
        ok_button = new QPushButton(_("OK"));
        connect_guarded(ok_button, "OK",
                        [this]
                        {
                            apply_and_close();
                        });
    }
    auto* apply_button = new QPushButton(_(apply_label));
    connect_guarded(apply_button, "Apply",
                    [this]
                    {
                        apply();
                    });
    auto* cancel_button = new QPushButton(_("Cancel"));
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::close);
    auto* help_button = new QPushButton(_("Help"));
    connect_guarded(
        help_button, "Help",
        [this]
        {
            show_help();
        },
        false);

    auto* box = new QHBoxLayout;
    box->addStretch();
    if (ok_button != nullptr)
    {
        box->addWidget(ok_button);
    }
    box->addWidget(apply_button);
    box->addWidget(cancel_button);
    box->addWidget(help_button);
    auto* bar = new QWidget(this);
    bar->setLayout(box);
    return bar;
}

// The form closes only after a clean apply(): an exception leaves this function before close(),
// and a stored refusal skips it. Either way the user's input stays on screen.
void HandyDialog::apply_and_close()
{
    refusal_.reset();
    apply();
    if (!refusal_)
    {
        close();
    }
}

void HandyDialog::show_help()
{
    gui::dialogs::provider().information(this, texts_.HELP_HEAD, texts_.HELP_BODY);
}

void HandyDialog::apply()
{
    // The empty message makes user_error_text() use its own sentence about the command not
    // applying to the chosen object.
    throw NotImplementedError("");
}

// Does nothing by default; take_path() calls it after the row has received the new path.
void HandyDialog::load_lines()
{
}

// Does nothing by default; grab_object() calls it once object and the row's text are both set.
void HandyDialog::load_object()
{
}

// Turns a missing grab into an error the guarded buttons can display, instead of a null
// dereference in the caller.
const gui::objtree::DataObject& HandyDialog::grabbed_object() const
{
    if (object == nullptr)
    {
        throw ValueError("no object has been grabbed");
    }
    return *object;
}

} // namespace tavik::widgets::formkit
