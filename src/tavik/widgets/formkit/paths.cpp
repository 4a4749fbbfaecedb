// The file, directory and tree-object rows of the form template and what their buttons do.
#include "tavik/widgets/formkit.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/icon_manager.h"
#include "tavik/utils/misc.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tavik::widgets::formkit
{

using config::base::_;
using utils::misc::getcwd_or_home;
using utils::misc::to_text_string;

namespace
{

bool is_directory(const QString& path)
{
    // An empty text names no directory (QFileInfo would take it as the current one).
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

// Drops the directories and the last suffix: '/data/cube.v2.sgy' gives 'cube.v2'. A name without a
// slash is used whole, because lastIndexOf() then returns -1 and the cut starts at 0. A path
// ending in a slash gives an empty stem.
QString path_stem(const QString& path)
{
    const QString component = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = component.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 marks a hidden name, not a suffix, so '.profile' stays whole.
    if (dot <= 0)
    {
        return component;
    }
    // Cuts only if something other than dots comes before the last dot: '..a' would otherwise
    // shrink to '.', so it is returned whole.
    for (int i = 0; i < dot; ++i)
    {
        if (component[i] != QLatin1Char('.'))
        {
            return component.left(dot);
        }
    }
    return component;
}

// Tries the text itself, then its parent, then the working or home directory, so '/data/new.sgy'
// opens in '/data' even when the file does not exist yet.
QString file_start_directory(const QString& text)
{
    if (is_directory(text))
    {
        return text;
    }
    const int separator = text.lastIndexOf(QLatin1Char('/'));
    // A slash at position 0 needs its own case: left(0) would be empty, and is_directory() rejects
    // an empty text, so '/cube.sgy' would not start at the root.
    const QString parent =
        separator < 0 ? QString() : (separator == 0 ? QStringLiteral("/") : text.left(separator));
    if (is_directory(parent))
    {
        return parent;
    }
    return getcwd_or_home();
}

// Unlike the file variant this does not try the parent: a directory that does not exist leads
// straight to the fallback.
QString directory_start_directory(const QString& text)
{
    return is_directory(text) ? text : getcwd_or_home();
}

QPushButton* HandyDialog::row_button(const char* icon, const char* tip)
{
    auto* button = new QPushButton(utils::icon_manager::icon(icon), QString(), this);
    button->setToolTip(_(tip));
    return button;
}

// setLayout() makes the text row and the button children of the new row, so they are deleted with
// it. The row still has to be placed in the form by the caller, as test() does.
ButtonRow* HandyDialog::button_row(TextRow* text_row, QPushButton* button)
{
    auto* box = new QHBoxLayout;
    box->addWidget(text_row);
    box->addWidget(button);
    box->setContentsMargins(0, 0, 0, 0);
    auto* row = new ButtonRow(this);
    row->lineedit = text_row;
    row->setLayout(box);
    return row;
}

ButtonRow* HandyDialog::create_browsefile(const QString& text, const QString& default_,
                                          const QString& tip, const std::optional<QString>& filters,
                                          bool new_)
{
    TextRow* text_row = create_lineedit(text, default_, tip);
    QLineEdit* edit = text_row->edit;
    QPushButton* button = row_button("FileIcon", "Select file");
    // The handler outlives this call, so it captures its settings by value. The edit pointer stays
    // good because edit and button belong to the same row.
    connect_guarded(button, "Select file",
                    [this, edit, filters, new_]
                    {
                        select_file(edit, filters, new_);
                    });
    return button_row(text_row, button);
}

ButtonRow* HandyDialog::create_browsedir(const QString& text, const QString& default_,
                                         const QString& tip)
{
    TextRow* text_row = create_lineedit(text, default_, tip);
    QLineEdit* edit = text_row->edit;
    QPushButton* button = row_button("DirOpenIcon", "Select directory");
    connect_guarded(button, "Select directory",
                    [this, edit]
                    {
                        select_directory(edit);
                    });
    return button_row(text_row, button);
}

ButtonRow* HandyDialog::create_grabob(const QString& text, const QString& default_,
                                      const QString& tip, GeomKinds geom)
{
    TextRow* text_row = create_lineedit(text, default_, tip);
    QLineEdit* edit = text_row->edit;
    QPushButton* button = row_button("grab_object", "Grab object from tree");
    connect_guarded(button, "Grab object from tree",
                    [this, edit, geom = std::move(geom)]
                    {
                        grab_object(edit, geom);
                    });
    return button_row(text_row, button);
}

// Only a missing filter is replaced by the one for all files; an empty one is passed on. With new_
// set the save dialog is used, which accepts a name that does not exist yet.
void HandyDialog::select_file(QLineEdit* edit, const std::optional<QString>& filters, bool new_)
{
    const QString start = file_start_directory(to_text_string(edit->text()));
    const QString filter = filters ? *filters : _("All files (*)");
    const QString caption = _("Select file");
    auto& dialogs = gui::dialogs::provider();
    const QString path = new_ ? dialogs.save_file_name(this, caption, start, filter)
                              : dialogs.open_file_name(this, caption, start, filter);
    take_path(edit, path);
}

void HandyDialog::select_directory(QLineEdit* edit)
{
    const QString start = directory_start_directory(to_text_string(edit->text()));
    const QString path =
        gui::dialogs::provider().existing_directory(this, _("Select directory"), start);
    take_path(edit, path);
}

void HandyDialog::grab_object(QLineEdit* edit, const GeomKinds& geom)
{
    // Reached when the form was built without a tree parent, which tree_of() allows if neither
    // set_tree nor set_db is on.
    if (treebase == nullptr)
    {
        throw ValueError("cannot grab an object: form '" + texts_.NAME.toStdString() +
                         "' was not opened from the object tree");
    }
    object = treebase->grab_object(geom);
    if (!object)
    {
        // The user chose nothing: the row keeps its text and the form is not told.
        return;
    }
    edit->setText(QString::fromStdString(object->name));
    load_object();
}

// Shared end of the file and directory rows. An empty path means the dialog was cancelled, so the
// row and the object name stay as they were.
void HandyDialog::take_path(QLineEdit* edit, const QString& path)
{
    if (path.isEmpty())
    {
        return;
    }
    edit->setText(path);
    // The row's text is set first so that load_lines() can read the new path from it.
    load_lines();
    // object_name is optional, hence the test. The stem replaces any name already there, including
    // one that load_lines() has just set: '/data/top.xyz' gives 'top'.
    if (object_name != nullptr)
    {
        object_name->edit->setText(path_stem(path));
    }
}

} // namespace tavik::widgets::formkit
