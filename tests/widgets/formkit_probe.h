// A small concrete form and a scripted object tree for the form template's tests.
#pragma once

#include "tavik/core/error.h"
#include "tavik/gui/objtree.h"
#include "tavik/widgets/formkit.h"

#include <QLineEdit>
#include <QPushButton>

#include <deque>
#include <memory>
#include <vector>

namespace tavik::test
{

/// A form that counts its actions and records what its hooks saw.
class ProbeForm : public widgets::formkit::HandyDialog
{
public:
    explicit ProbeForm(QWidget* parent = nullptr, const widgets::formkit::FormFlags& flags = {})
        : HandyDialog(parent, widgets::formkit::form_texts("Probe form", QString("Probe help")),
                      flags)
    {
    }

    int applies = 0;
    bool apply_fails = false;
    bool lines_fail = false;
    int objects_loaded = 0;
    /// The text of `watched` at each `load_lines`.
    std::vector<QString> lines_seen;
    QLineEdit* watched = nullptr;

    void apply() override
    {
        ++applies;
        if (apply_fails)
        {
            throw ValueError("bad input");
        }
    }
    void load_lines() override
    {
        lines_seen.push_back(watched != nullptr ? watched->text() : QString());
        if (lines_fail)
        {
            throw OSError("cannot read the file");
        }
    }
    void load_object() override
    {
        ++objects_loaded;
    }
};

/// A tree that records every grab request and answers from a queue (none when empty).
class ScriptedTree : public gui::objtree::ObjectTree
{
public:
    std::vector<gui::objtree::GeomKinds> asked;
    std::deque<std::shared_ptr<gui::objtree::DataObject>> answers;

    std::shared_ptr<gui::objtree::DataObject>
    grab_object(const gui::objtree::GeomKinds& geom) override
    {
        asked.push_back(geom);
        if (answers.empty())
        {
            return nullptr;
        }
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
};

/// The button of a file, directory or tree-object row.
inline QPushButton* row_button(QWidget* row)
{
    return row->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace tavik::test
