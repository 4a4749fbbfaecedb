// The object tree of the main window: the registry of the project's data objects by name, the
// project's current survey, and the choice of an object for the forms' grab rows.
#pragma once

#include <QTreeWidget>

#include <tsl/ordered_map.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavik::api::dataobject
{
class DataObject;
}
namespace tavik::gosurvey::survey
{
class Survey;
}
namespace tavik::gui::mainwindow
{
class MainWindow;
}

namespace tavik::gui::objtree
{

using api::dataobject::DataObject;

/// The registry: object name to data object, in the order the objects were added.
using ObjectData = tsl::ordered_map<std::string, std::shared_ptr<DataObject>>;

/// The kinds a grab accepts ("Point", "Line", "Tsurface", "Gsurface", "Cube", "Label",
/// "Survey"); none accepts every kind.
using GeomKinds = std::optional<std::vector<std::string>>;

/// The tree widget: one branch per kind, one checkable item per object. GUI thread only.
class ObjectTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ObjectTree(QWidget* parent = nullptr);

    /// The main window that shows the tree; none for a tree that stands alone.
    mainwindow::MainWindow* main = nullptr;
    /// Every data object of the project by name. Objects enter through `add_object`.
    ObjectData object_data;
    /// The project's current survey, or none.
    std::shared_ptr<gosurvey::survey::Survey> survey;

    /// Registers `dob` under its name and shows it under its kind's branch, checked. Throws
    /// ValueError when the object is none or its name is empty or already taken.
    void add_object(std::shared_ptr<DataObject> dob);

    /// Makes the object called `name` the tree's current item. Throws KeyError with the name
    /// when the tree has no such object.
    void select(const std::string& name);

    /// The object the user chose for a form: the current item's object when its kind is one of
    /// `geom` (any kind when `geom` is none). Returns none, after a warning in the log, when no
    /// object is current or its kind is not accepted.
    virtual std::shared_ptr<DataObject> grab_object(const GeomKinds& geom);

    /// Unchecks every object item and emits `sig_unchecked_all`.
    void uncheck_all();

Q_SIGNALS:
    /// Every object was unchecked: viewers clear themselves.
    void sig_unchecked_all();

private:
    QTreeWidgetItem* kind_branch(const QString& kind);
};

} // namespace tavik::gui::objtree
