/*
 * Holds the loaded data objects by name in object_data and mirrors them as a tree of kind
 * branches, object rows and, below those, property and section rows. An object row is tied to its
 * object by the name stored on the item, so adding, renaming and removing must change registry and
 * row together. Objects arrive through add_item, or through sigDataObjectLoaded from other
 * threads. The operations on lists of names check every name before they change anything.
 * show_object_children adds the rows that the objects' own data calls for.
 */
#include "tavik/gui/objtree.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/dbapi.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"

#include <QFont>
#include <QMouseEvent>

#include <algorithm>
#include <array>

namespace tavik::gui::objtree
{

namespace
{

// The object name sits on the item's user role; branch items carry none.
constexpr int k_name_role = Qt::UserRole;

std::string kinds_text(const std::vector<std::string>& kinds)
{
    std::string text;
    for (const std::string& kind : kinds)
    {
        text += (text.empty() ? "" : ", ") + kind;
    }
    return text;
}

bool is_section_type(const std::string& type)
{
    static const std::array<std::string, 3> k_types{"iline", "xline", "depth"};
    return std::find(k_types.begin(), k_types.end(), type) != k_types.end();
}

} // namespace

// Cuts the text at commas, trims spaces and tabs from each part and drops blank parts, so that "
// a, ,b c," gives a and b c. Order and duplicates are kept, and a blank text gives an empty list.
std::vector<std::string> split_names(const std::string& names)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The end position is included: after a trailing comma start equals the size, where substr
    // still returns an empty part.
    while (start <= names.size())
    {
        std::size_t end = names.find(',', start);
        if (end == std::string::npos)
        {
            end = names.size();
        }
        std::string part = names.substr(start, end - start);
        const auto first = part.find_first_not_of(" \t");
        if (first != std::string::npos)
        {
            const auto last = part.find_last_not_of(" \t");
            out.push_back(part.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return out;
}

// A name may itself contain a comma, so the whole trimmed text is tried as one name first: with an
// object called "A, B" in the registry the text means that object, even if A and B exist too. Only
// otherwise is it split, and the parts are not checked here.
std::vector<std::string> object_names(const std::string& names, const ObjectData& registry,
                                      std::vector<std::string> (*split)(const std::string&))
{
    const std::string whole(strip(names));
    if (registry.contains(whole))
    {
        return {whole};
    }
    return split(names);
}

ObjectTree::ObjectTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // A queued emit copies its arguments through Qt's meta-type system, so the pointer type must
    // be registered before a worker thread emits.
    qRegisterMetaType<std::shared_ptr<DataObject>>();
    // Auto connection: an emit from a worker thread is queued to the GUI thread, where the tree
    // lives; an emit on the GUI thread adds the object at once.
    connect(this, &ObjectTree::sigDataObjectLoaded, this,
            [this](const std::shared_ptr<DataObject>& dob)
            {
                slotguard::slot_guard("sigDataObjectLoaded",
                                      [&]
                                      {
                                          // Not add_object: here a name already taken is logged
                                          // and the object left out, instead of an exception.
                                          add_item(dob, true);
                                      });
            });
}

QTreeWidgetItem* ObjectTree::kind_branch(const QString& kind)
{
    for (int i = 0; i < topLevelItemCount(); ++i)
    {
        if (topLevelItem(i)->text(0) == kind)
        {
            return topLevelItem(i);
        }
    }
    // The kinds keep one order, whatever order their objects come in (a project read back
    // brings them in the order the file holds them): volumes, surfaces, points, lines and
    // labels, any other kind after them.
    static const QStringList order{"Cube", "Tsurface", "Gsurface", "Point", "Line", "Label"};
    // Kinds outside the list share rank 6, the size of the list.
    const auto rank = [](const QString& k)
    {
        const qsizetype at = order.indexOf(k);
        return at < 0 ? order.size() : at;
    };
    // Walks past each branch whose rank is not above the new one's. With Cube (0) and Point (3)
    // present, Gsurface (2) stops at Point and goes in at 1; unlisted kinds line up in order of
    // arrival.
    int at = 0;
    while (at < topLevelItemCount() && rank(topLevelItem(at)->text(0)) <= rank(kind))
    {
        ++at;
    }
    auto* branch = new QTreeWidgetItem(QStringList{kind});
    insertTopLevelItem(at, branch);
    // Expanding works only once the item belongs to a tree, so it follows the insertion.
    branch->setExpanded(true);
    return branch;
}

// Registry and tree change together after the three checks, so a refused object leaves no empty
// branch or stray row behind. geometry_type() picks the branch, and the object starts checked.
void ObjectTree::add_object(std::shared_ptr<DataObject> dob)
{
    if (!dob)
    {
        throw ValueError("cannot add an object to the tree: no object given");
    }
    if (dob->name.empty())
    {
        throw ValueError("cannot add an object to the tree: its name is empty");
    }
    if (object_data.count(dob->name) != 0)
    {
        throw ValueError("cannot add object '" + dob->name + "' to the tree: the name is taken");
    }
    QTreeWidgetItem* branch = kind_branch(QString::fromStdString(dob->geometry_type()));
    auto* item = new QTreeWidgetItem(branch, QStringList{QString::fromStdString(dob->name)});
    item->setData(0, k_name_role, QString::fromStdString(dob->name));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    object_data.insert({dob->name, std::move(dob)});
}

void ObjectTree::select(const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    for (int i = 0; i < topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* branch = topLevelItem(i);
        for (int j = 0; j < branch->childCount(); ++j)
        {
            if (branch->child(j)->data(0, k_name_role).toString() == wanted)
            {
                setCurrentItem(branch->child(j));
                return;
            }
        }
    }
    throw KeyError(name);
}

// Gets an object of an accepted kind, first from the current row, then from a list put to the
// user. No value in geom accepts every kind, while an empty list accepts none. The result is null
// when nothing fits or the user cancels, so callers must test it.
std::shared_ptr<DataObject> ObjectTree::grab_object(const GeomKinds& geom)
{
    const auto accepted = [&geom](const DataObject& dob)
    {
        return !geom || std::find(geom->begin(), geom->end(), dob.geometry_type()) != geom->end();
    };
    // An object of an accepted kind selected in the tree is the user's choice already.
    QTreeWidgetItem* item = currentItem();
    // Branches, properties and sections carry no name in this role, so with one of them current
    // the text is empty and the list is offered.
    const std::string current =
        item == nullptr ? std::string() : item->data(0, k_name_role).toString().toStdString();
    const auto found = object_data.find(current);
    if (!current.empty() && found != object_data.end() && accepted(*found->second))
    {
        return found->second;
    }
    QStringList names;
    for (const auto& [name, dob] : object_data)
    {
        if (accepted(*dob))
        {
            names.push_back(QString::fromStdString(name));
        }
    }
    const std::string kinds = geom ? kinds_text(*geom) : std::string("any kind");
    if (names.isEmpty())
    {
        utils::logger::logger.warning("Please load an object of type {}", kinds);
        return nullptr;
    }
    const QString chosen = dialogs::provider().item(
        this, config::base::_("Grab object"),
        config::base::_("Object of type %1").arg(QString::fromStdString(kinds)), names, 0);
    if (chosen.isEmpty())
    {
        return nullptr;
    }
    return object(chosen.toStdString());
}

// Clears the boxes of the object rows; section rows one level deeper keep theirs. The signal comes
// once, after the last row.
void ObjectTree::uncheck_all()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* branch = topLevelItem(i);
        for (int j = 0; j < branch->childCount(); ++j)
        {
            branch->child(j)->setCheckState(0, Qt::Unchecked);
        }
    }
    Q_EMIT sig_unchecked_all();
}

// Returns false for a name already held; a null object or an empty name still throws, from
// add_object.
bool ObjectTree::add_item(std::shared_ptr<DataObject> dob, bool checked)
{
    if (dob && object_data.count(dob->name) != 0)
    {
        utils::logger::logger.error("Object {} already exists in the tree", dob->name);
        return false;
    }
    add_object(dob);
    if (!checked)
    {
        object_item(dob->name)->setCheckState(0, Qt::Unchecked);
    }
    return true;
}

// Walks the second level of the tree and returns null when no row has the name, unlike select and
// object, which throw.
QTreeWidgetItem* ObjectTree::object_item(const std::string& name) const
{
    const QString wanted = QString::fromStdString(name);
    for (int i = 0; i < topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* branch = topLevelItem(i);
        for (int j = 0; j < branch->childCount(); ++j)
        {
            if (branch->child(j)->data(0, k_name_role).toString() == wanted)
            {
                return branch->child(j);
            }
        }
    }
    return nullptr;
}

std::shared_ptr<DataObject> ObjectTree::object(const std::string& name) const
{
    const auto found = object_data.find(name);
    if (found == object_data.end())
    {
        throw KeyError(name);
    }
    return found->second;
}

void ObjectTree::add_object_property(const DataObject& dob, const std::string& prop)
{
    QTreeWidgetItem* item = object_item(dob.name);
    if (item == nullptr)
    {
        throw KeyError(dob.name);
    }
    const QString text = QString::fromStdString(prop);
    for (int i = 0; i < item->childCount(); ++i)
    {
        if (item->child(i)->text(0) == text)
        {
            return;
        }
    }
    new QTreeWidgetItem(item, QStringList{text});
}

void ObjectTree::add_cube_section(const std::string& cube_name, const CubeSection& section)
{
    // Called for its KeyError: operator[] below would otherwise create an entry for an unknown
    // cube.
    object(cube_name);
    cube_sections[cube_name].push_back(section);
}

void ObjectTree::update_cube_secno(const std::string& cube_name, const std::string& type,
                                   double number)
{
    object(cube_name);
    if (!is_section_type(type))
    {
        throw ValueError("Unknown section type: " + type);
    }
    cube_secno[cube_name][type] = number;
}

void ObjectTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
    {
        // Set before the base class handles the press, so code that runs from there already sees
        // the new item; null over empty space.
        itemRightClicked = itemAt(event->pos());
    }
    QTreeWidget::mousePressEvent(event);
}

// Checks the new name in full before changing anything, then moves registry key, object, row text
// and stored name over. Renaming to the same name fails as taken, since the old entry still holds
// it.
void ObjectTree::rename_object(const QString& old_name, const QString& new_name)
{
    const std::string from = old_name.trimmed().toStdString();
    const std::string to = new_name.trimmed().toStdString();
    std::shared_ptr<DataObject> dob = object(from);
    if (to.empty())
    {
        throw ValueError("cannot rename object '" + from + "': the new name is empty");
    }
    api::dataobject::check_new_object_name(to,
                                           "cannot rename object '" + from + "' to '" + to + "'");
    if (object_data.count(to) != 0)
    {
        throw ValueError("cannot rename object '" + from + "' to '" + to + "': the name is taken");
    }
    ObjectData renamed;
    // A key cannot be edited in place, so the registry is rebuilt in its iteration order: with B
    // renamed to D, the entries A, B, C go in as A, D, C.
    for (const auto& [name, each] : object_data)
    {
        renamed.insert({name == from ? to : name, each});
    }
    object_data = std::move(renamed);
    dob->name = to;
    // Every stored row carries the name: the next save writes the object whole under its new
    // name (and takes the old name's rows out of the file).
    dob->mark_changed();
    // The row still carries the old name, so it is looked up by that and only then updated.
    QTreeWidgetItem* item = object_item(from);
    item->setText(0, QString::fromStdString(to));
    item->setData(0, k_name_role, QString::fromStdString(to));
    // Both maps are keyed by object name; clearing the old key keeps a later object of that name
    // from inheriting the entries.
    cube_secno.erase(from);
    cube_sections.erase(from);
}

void ObjectTree::remove_object_worker(const QString& names)
{
    remove_objects(object_names(names.toStdString(), object_data));
}

void ObjectTree::remove_objects(const std::vector<std::string>& wanted)
{
    // All names are checked first, so one unknown name throws before anything is removed.
    for (const std::string& name : wanted)
    {
        object(name);
    }
    for (const std::string& name : wanted)
    {
        // Deleting the item takes its child rows along. For a name listed twice the second round
        // finds null and absent keys, which do nothing.
        delete object_item(name);
        object_data.erase(name);
        cube_secno.erase(name);
        cube_sections.erase(name);
    }
}

void ObjectTree::create_property(const std::string& object_name, const std::string& prop,
                                 const NdArray& array)
{
    if (prop.empty())
    {
        throw ValueError("cannot create a property of '" + object_name + "': its name is empty");
    }
    std::shared_ptr<DataObject> dob = object(object_name);
    dob->add_property(prop, array);
    add_object_property(*dob, prop);
}

// Renames the map key, the current-property mark and the row in step, so the mark keeps naming an
// existing property. The new name must be unused on this object, and its own old name counts as
// used.
void ObjectTree::rename_property(const QString& object_name, const QString& old_prop,
                                 const QString& new_prop)
{
    std::shared_ptr<DataObject> dob = object(object_name.trimmed().toStdString());
    const std::string from = old_prop.trimmed().toStdString();
    const std::string to = new_prop.trimmed().toStdString();
    if (dob->prop.count(from) == 0)
    {
        throw KeyError(from);
    }
    if (to.empty() || dob->prop.count(to) != 0)
    {
        throw ValueError("cannot rename property '" + from + "' of '" + dob->name + "' to '" + to +
                         "': the name is empty or taken");
    }
    PropMap renamed;
    for (const auto& [name, entry] : dob->prop)
    {
        renamed.insert({name == from ? to : name, entry});
    }
    dob->prop = std::move(renamed);
    if (dob->current_property == from)
    {
        dob->current_property = to;
    }
    dob->mark_changed();
    QTreeWidgetItem* item = object_item(dob->name);
    for (int i = 0; i < item->childCount(); ++i)
    {
        if (item->child(i)->text(0) == QString::fromStdString(from))
        {
            item->child(i)->setText(0, QString::fromStdString(to));
        }
    }
}

void ObjectTree::remove_property(const QString& object_name, const QString& props)
{
    std::shared_ptr<DataObject> dob = object(object_name.trimmed().toStdString());
    const std::vector<std::string> wanted = split_names(props.toStdString());
    // A missing property throws before the first one is erased.
    for (const std::string& name : wanted)
    {
        if (dob->prop.count(name) == 0)
        {
            throw KeyError(name);
        }
    }
    QTreeWidgetItem* item = object_item(dob->name);
    for (const std::string& name : wanted)
    {
        dob->prop.erase(name);
        if (dob->current_property == name)
        {
            dob->current_property.reset();
        }
        // Counts down because deleting a child shifts the later ones forward; counting up would
        // skip a row.
        for (int i = item->childCount() - 1; i >= 0; --i)
        {
            if (item->child(i)->text(0) == QString::fromStdString(name))
            {
                delete item->child(i);
            }
        }
    }
}

namespace
{

// A new, empty object of `kind` called `name`; ValueError for a kind the tree does not know.
std::shared_ptr<DataObject> new_object_of_kind(const std::string& kind, const std::string& name)
{
    if (kind == "Point")
    {
        return std::make_shared<gopoint::point::Point>(name);
    }
    if (kind == "Line")
    {
        return std::make_shared<goline::line::Line>(name);
    }
    if (kind == "Tsurface")
    {
        return std::make_shared<gotsurf::surface::Tsurface>(name);
    }
    if (kind == "Gsurface")
    {
        return std::make_shared<gogsurf::surface::Gsurface>(name);
    }
    if (kind == "Cube")
    {
        return std::make_shared<gocube::cube::Cube>(name);
    }
    if (kind == "Label")
    {
        return std::make_shared<golabel::label::Label>(name);
    }
    throw ValueError("cannot copy an object of type " + kind);
}

// The shape of a property of `dob`: one value per vertex, per grid node or per cube sample.
Shape property_shape(const DataObject& dob)
{
    if (const auto* cube = dynamic_cast<const gocube::cube::Cube*>(&dob))
    {
        const DictVidx& v = cube->dict_vidx;
        // One axis per count, in the order IL, XL, DP: counts of 10, 20 and 50 give 10,000 values.
        return {trunc_to_int64(v.IL_AMNT), trunc_to_int64(v.XL_AMNT), trunc_to_int64(v.DP_AMNT)};
    }
    if (const auto* gsurf = dynamic_cast<const gogsurf::surface::Gsurface*>(&dob))
    {
        return gsurf->gridz.array.array.shape();
    }
    if (const auto* tsurf = dynamic_cast<const gotsurf::surface::Tsurface*>(&dob))
    {
        return {tsurf->n_vertexes()};
    }
    if (const auto* point = dynamic_cast<const gopoint::point::Point*>(&dob))
    {
        return {point->n_vertexes()};
    }
    if (const auto* label = dynamic_cast<const golabel::label::Label*>(&dob))
    {
        return {label->n_vertexes()};
    }
    throw ValueError("cannot make a property of " + dob.name + ", a " + dob.geometry_type());
}

} // namespace

// Checks the new name before the round trip through the store, so a refused name costs no work and
// leaves the tree alone. The loaded object takes its new name at the end and joins the tree
// checked.
void ObjectTree::copy_object(const QString& name, const QString& new_name)
{
    const std::string from = name.trimmed().toStdString();
    const std::string to = new_name.trimmed().toStdString();
    const std::shared_ptr<DataObject> source = object(from);
    if (to.empty() || object_data.count(to) != 0)
    {
        throw ValueError("cannot copy object '" + from + "' to '" + to +
                         "': the name is empty or taken");
    }
    api::dataobject::check_new_object_name(to, "cannot copy object '" + from + "' to '" + to + "'");
    // The copy goes through a single-object store in memory: every record and array of the
    // kind is written and read back, so the copy owns new arrays and misses nothing the kind
    // stores.
    utils::sqlite_array::register_codec();
    auto store = std::make_shared<utils::projvault::ProjVault>(
        std::nullopt, utils::dbapi::Connection::open(":memory:"));
    api::dataobject::save_to_object_file(*source, store);
    // Created under the source's name, because the stored rows carry it; the new name is set after
    // loading.
    std::shared_ptr<DataObject> copy = new_object_of_kind(source->geometry_type(), from);
    api::dataobject::load_from_file(*copy, store, true);
    // The store is temporary, so the copy must not stay bound to it.
    copy->set_database(nullptr);
    copy->set_stamps_file({});
    copy->name = to;
    copy->survey = source->survey;
    add_item(copy, true);
}

// Adds a property that has one value everywhere: 2.5 on a point set of four vertexes gives four
// float64 values of 2.5. property_shape throws for a kind it has no case for.
void ObjectTree::create_property_value(const QString& object_name, const QString& prop,
                                       double value)
{
    const std::shared_ptr<DataObject> dob = object(object_name.trimmed().toStdString());
    NdArray array = NdArray::uninitialized(DType::float64, property_shape(*dob));
    for (double& v : array.values<double>())
    {
        v = value;
    }
    create_property(dob->name, prop.trimmed().toStdString(), array);
}

void ObjectTree::face_change(const QString& names)
{
    // Collected first, so a name that is unknown or not a Tsurface throws before any surface is
    // turned.
    std::vector<std::shared_ptr<gotsurf::surface::Tsurface>> surfaces;
    for (const std::string& name : object_names(names.toStdString(), object_data))
    {
        auto tsurf = std::dynamic_pointer_cast<gotsurf::surface::Tsurface>(object(name));
        if (!tsurf)
        {
            throw TypeError("cannot turn the faces of '" + name + "': it is not a Tsurface");
        }
        surfaces.push_back(std::move(tsurf));
    }
    // Swapping two corners turns a triangle's face the other way; the triangles stay the same.
    for (const auto& tsurf : surfaces)
    {
        NdArray ijk = tsurf->triangles.ijk.array.copy();
        const std::int64_t n = ijk.rows();
        const std::int64_t item = ijk.itemsize();
        for (std::int64_t t = 0; t < n; ++t)
        {
            // Rows are three packed ids, so with 8-byte ids row 2 starts at byte 48. Swapping the
            // bytes of the second and third id turns 4, 7, 9 into 4, 9, 7, whatever the size of an
            // id.
            std::byte* row = ijk.data() + t * 3 * item;
            std::swap_ranges(row + item, row + 2 * item, row + 2 * item);
        }
        tsurf->set_triangles(std::move(ijk));
    }
}

namespace
{

// Child items of an object tell properties and sections apart by this role.
constexpr int k_child_kind_role = Qt::UserRole + 1;
const QString k_section_kind = QStringLiteral("aline");

bool is_section_item(const QTreeWidgetItem* item)
{
    return item->data(0, k_child_kind_role).toString() == k_section_kind;
}

// Bold doubles as the stored state: a row that is already right is left untouched, so the frequent
// passes of show_object_children cause no needless item changes.
void mark_current(QTreeWidgetItem* item, bool current)
{
    QFont font = item->font(0);
    if (font.bold() != current)
    {
        font.setBold(current);
        item->setFont(0, font);
        item->setToolTip(0, current ? config::base::_("Current property") : QString());
    }
}

} // namespace

// Returns the owner's name, the row's text and whether it is a section, for rows at exactly the
// third level. Branches, object rows, deeper rows and null give no value.
std::optional<ObjectTree::ChildItem> ObjectTree::child_of(const QTreeWidgetItem* item)
{
    // Object items hang under a kind's branch, their children one level deeper.
    if (item == nullptr || item->parent() == nullptr || item->parent()->parent() == nullptr ||
        item->parent()->parent()->parent() != nullptr)
    {
        return std::nullopt;
    }
    return ChildItem{item->parent()->data(0, k_name_role).toString().toStdString(),
                     item->text(0).toStdString(), is_section_item(item)};
}

// Brings the child rows up to date with the objects' data by adding what is missing and moving the
// bold mark. It deletes nothing; remove_property and remove_aline_section take out their own rows.
void ObjectTree::show_object_children()
{
    // Runs whenever the event loop goes idle: one pass over the items, not one per object.
    std::map<QString, QTreeWidgetItem*> items;
    for (int i = 0; i < topLevelItemCount(); ++i)
    {
        for (int j = 0; j < topLevelItem(i)->childCount(); ++j)
        {
            QTreeWidgetItem* item = topLevelItem(i)->child(j);
            items[item->data(0, k_name_role).toString()] = item;
        }
    }
    for (const auto& [name, dob] : object_data)
    {
        const auto found = items.find(QString::fromStdString(name));
        if (found == items.end())
        {
            continue;
        }
        QTreeWidgetItem* item = found->second;
        // Kept apart, so that a property and a section with the same text each get a row.
        std::map<QString, QTreeWidgetItem*> properties;
        std::map<QString, QTreeWidgetItem*> sections;
        for (int i = 0; i < item->childCount(); ++i)
        {
            QTreeWidgetItem* child = item->child(i);
            (is_section_item(child) ? sections : properties)[child->text(0)] = child;
        }
        for (const auto& [prop, entry] : dob->prop)
        {
            const QString text = QString::fromStdString(prop);
            QTreeWidgetItem*& child = properties[text];
            if (child == nullptr)
            {
                child = new QTreeWidgetItem(item, QStringList{text});
            }
            mark_current(child, dob->current_property == prop);
        }
        const auto* cube = dynamic_cast<const gocube::cube::Cube*>(dob.get());
        if (cube == nullptr)
        {
            continue;
        }
        for (const CubeSection& section : cube->aline_sections)
        {
            const QString text = QString::fromStdString(section.name);
            if (sections.contains(text))
            {
                continue;
            }
            // Built without a parent and attached when complete, so the tree sends no change
            // signal for the half-finished row.
            auto* child = new QTreeWidgetItem(QStringList{text});
            child->setData(0, k_child_kind_role, k_section_kind);
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(0, Qt::Checked);
            child->setToolTip(0, config::base::_("Arbitrary-line section"));
            item->addChild(child);
            sections[text] = child;
        }
    }
}

// Sets the current property, then updates the rows before the signal, so that connected code finds
// the tree already showing the new choice. An unknown property throws before anything changes.
void ObjectTree::choose_property(const std::string& name, const std::string& prop)
{
    const std::shared_ptr<DataObject> dob = object(name);
    if (dob->prop.count(prop) == 0)
    {
        throw KeyError(prop);
    }
    dob->current_property = prop;
    show_object_children();
    utils::logger::logger.info("Current property of {}: {}", name, prop);
    Q_EMIT sig_current_property(QString::fromStdString(name));
}

QTreeWidgetItem* ObjectTree::section_item(const std::string& cube_name,
                                          const std::string& section) const
{
    QTreeWidgetItem* item = object_item(cube_name);
    const QString text = QString::fromStdString(section);
    for (int i = 0; item != nullptr && i < item->childCount(); ++i)
    {
        if (is_section_item(item->child(i)) && item->child(i)->text(0) == text)
        {
            return item->child(i);
        }
    }
    return nullptr;
}

// Takes the section out of the cube's own list, out of the records in cube_sections and out of the
// tree. The cube's list decides whether it exists; the records may lack it.
void ObjectTree::remove_aline_section(const std::string& cube_name, const std::string& section)
{
    auto cube = std::dynamic_pointer_cast<gocube::cube::Cube>(object(cube_name));
    if (!cube)
    {
        throw KeyError(cube_name);
    }
    const auto named = [&section](const CubeSection& s)
    {
        return s.name == section;
    };
    auto& kept = cube->aline_sections;
    const auto found = std::find_if(kept.begin(), kept.end(), named);
    if (found == kept.end())
    {
        throw KeyError(section);
    }
    // The list has to lose the section too, or show_object_children would add its row again on the
    // next pass.
    kept.erase(found);
    if (const auto recorded = cube_sections.find(cube_name); recorded != cube_sections.end())
    {
        // add_cube_section does not look for duplicates, so all records of the name are removed.
        std::erase_if(recorded->second, named);
    }
    delete section_item(cube_name, section);
    utils::logger::logger.info("Removed section {} of {}", section, cube_name);
}

} // namespace tavik::gui::objtree
