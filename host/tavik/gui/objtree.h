// The object tree of the main window: the registry of the project's data objects by name, the
// project's current survey, the choice of an object for the forms' grab rows, and the slots
// through which forms and operations hand new objects, properties and sections back.
//
// This class is the whole of what forms, canvases and the operations hub may ask of the tree:
// they call nothing else. The members the application fills in later keep their declarations;
// their behaviour grows behind them.
#pragma once

#include "tavik/core/cube_section.h"
#include "tavik/core/ndarray.h"

#include <QString>
#include <QTreeWidget>

#include <tsl/ordered_map.h>

#include <map>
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

/// Splits a text of object or property names ("a, b") on commas, blanks stripped, empty parts
/// dropped.
std::vector<std::string> split_names(const std::string& names);

/// The objects a form's text of object names means: the whole text, blanks stripped, when
/// `registry` holds an object of exactly that name (a project saved before new names were
/// checked may hold "a, b"), else the names `split` makes of the text.
std::vector<std::string>
object_names(const std::string& names, const ObjectData& registry,
             std::vector<std::string> (*split)(const std::string&) = split_names);

/// The tree widget: one branch per kind, one checkable item per object, one child item per
/// property. GUI thread only, but for `sigDataObjectLoaded`, which any thread may emit.
class ObjectTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ObjectTree(QWidget* parent = nullptr);

    /// The main window that shows the tree; none for a tree that stands alone.
    mainwindow::MainWindow* main = nullptr;
    /// Every data object of the project by name. Objects enter through `add_object` or
    /// `add_item`.
    ObjectData object_data;
    /// The project's current survey, or none.
    std::shared_ptr<gosurvey::survey::Survey> survey;
    /// The item last pressed with the right mouse button (its column 0 text is the object's
    /// name), or none.
    QTreeWidgetItem* itemRightClicked = nullptr;
    /// Section numbers recorded by `update_cube_secno`: cube name → section type → number.
    std::map<std::string, std::map<std::string, double>> cube_secno;
    /// Arbitrary-line sections recorded by `add_cube_section`, per cube name in order.
    std::map<std::string, std::vector<CubeSection>> cube_sections;

    /// Registers `dob` under its name and shows it under its kind's branch, checked. Throws
    /// ValueError when the object is none or its name is empty or already taken.
    void add_object(std::shared_ptr<DataObject> dob);

    /// The host's way of adding a new object: like `add_object`, shown checked or not. A name
    /// the tree already holds is refused with a logged error and the existing object kept;
    /// returns whether the object was added.
    virtual bool add_item(std::shared_ptr<DataObject> dob, bool checked = true);

    /// Shows the new property `prop` of `dob` under the object's item. Throws KeyError when the
    /// tree holds no object of that name.
    virtual void add_object_property(const DataObject& dob, const std::string& prop);

    /// Records an arbitrary-line section of the cube `cube_name`. Throws KeyError when the tree
    /// holds no such object.
    virtual void add_cube_section(const std::string& cube_name, const CubeSection& section);

    /// Records the section number `number` of type `type` ("iline", "xline" or "depth") of the
    /// cube `cube_name`. Throws KeyError for an unknown cube, ValueError for another type.
    virtual void update_cube_secno(const std::string& cube_name, const std::string& type,
                                   double number);

    /// Makes the object called `name` the tree's current item. Throws KeyError with the name
    /// when the tree has no such object.
    void select(const std::string& name);

    /// The object the user chose for a form: the current item's object when its kind is one of
    /// `geom` (any kind when `geom` is none). Returns none, after a warning in the log, when no
    /// object is current or its kind is not accepted.
    virtual std::shared_ptr<DataObject> grab_object(const GeomKinds& geom);

    /// The object called `name`; KeyError with the name when the tree holds none.
    std::shared_ptr<DataObject> object(const std::string& name) const;

    /// Unchecks every object item and emits `sig_unchecked_all`.
    void uncheck_all();

    // The management slots the object and property forms are connected to. Each throws (KeyError
    // for an unknown object or property, ValueError for a taken or empty name) and changes
    // nothing when it fails.

    /// Renames the object `old_name` to `new_name`.
    virtual void rename_object(const QString& old_name, const QString& new_name);
    /// Adds a copy of the object `name` called `new_name`, owning its own arrays.
    virtual void copy_object(const QString& name, const QString& new_name);
    /// Removes the objects named in `names` ("a, b", or the exact name of one object) from the
    /// tree and the registry.
    virtual void remove_object_worker(const QString& names);
    /// Removes the objects of exactly these names from the tree and the registry.
    void remove_objects(const std::vector<std::string>& names);
    /// Adds the property `prop` of `object` with `array` (also called directly by operations).
    virtual void create_property(const std::string& object, const std::string& prop,
                                 const NdArray& array);
    /// The form's variant: a new property of `object` holding `value` at every vertex (every
    /// node of a gridded surface, every sample of a cube).
    virtual void create_property_value(const QString& object, const QString& prop, double value);
    /// Renames the property `old_prop` of `object`.
    virtual void rename_property(const QString& object, const QString& old_prop,
                                 const QString& new_prop);
    /// Removes the properties named in `props` ("a, b") of `object`.
    virtual void remove_property(const QString& object, const QString& props);
    /// Turns the faces of the triangulated surfaces named in `names` ("a, b") the other way.
    virtual void face_change(const QString& names);

    // The items under an object: its properties, with the current one marked, and a cube's
    // arbitrary-line sections, each with a check box.

    /// What a child item of an object item stands for.
    struct ChildItem
    {
        std::string object;
        /// The property's or the section's name.
        std::string name;
        /// True for an arbitrary-line section, false for a property.
        bool section = false;
    };
    /// The object and name of a property or section item; none for any other item.
    static std::optional<ChildItem> child_of(const QTreeWidgetItem* item);
    /// Lists under each object's item every property it holds (those missing added, in the
    /// object's order) with the current one marked in bold, and under each cube's item its
    /// arbitrary-line sections (checked when new). Changes no item that is already right.
    void show_object_children();
    /// Makes `prop` the current property of the object `name` and marks it. Throws KeyError for
    /// an unknown object or property. Emits `sig_current_property`.
    void choose_property(const std::string& name, const std::string& prop);
    /// Removes the arbitrary-line section `section` from the cube `cube_name`, its record and
    /// its item. Throws KeyError for an unknown cube or section.
    void remove_aline_section(const std::string& cube_name, const std::string& section);
    /// The item of the section `section` of the cube `cube_name`, or none.
    QTreeWidgetItem* section_item(const std::string& cube_name, const std::string& section) const;

Q_SIGNALS:
    /// The current property of the object called `name` changed.
    void sig_current_property(const QString& name);
    /// Every object was unchecked: viewers clear themselves.
    void sig_unchecked_all();
    /// A new object for the tree. May be emitted from any thread; the tree adds it on the GUI
    /// thread through `add_item`.
    void sigDataObjectLoaded(std::shared_ptr<tavik::api::dataobject::DataObject> dob);

protected:
    void mousePressEvent(QMouseEvent* event) override;

    /// The item of the object called `name`, or none.
    QTreeWidgetItem* object_item(const std::string& name) const;

private:
    /// The branch of objects of `kind`, made when missing; branches stand in one order of kinds.
    QTreeWidgetItem* kind_branch(const QString& kind);
};

} // namespace tavik::gui::objtree

Q_DECLARE_METATYPE(std::shared_ptr<tavik::api::dataobject::DataObject>)
