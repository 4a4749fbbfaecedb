#include "tavik/gui/objtree.h"

#include "tavik/api/dataobject.h"
#include "tavik/core/error.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/logger.h"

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

std::vector<std::string> split_names(const std::string& names)
{
    std::vector<std::string> out;
    std::size_t start = 0;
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

ObjectTree::ObjectTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    qRegisterMetaType<std::shared_ptr<DataObject>>();
    // Auto connection: an emit from a worker thread is queued to the GUI thread, where the tree
    // lives; an emit on the GUI thread adds the object at once.
    connect(this, &ObjectTree::sigDataObjectLoaded, this,
            [this](const std::shared_ptr<DataObject>& dob)
            {
                slotguard::slot_guard("sigDataObjectLoaded",
                                      [&]
                                      {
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
    auto* branch = new QTreeWidgetItem(this, QStringList{kind});
    branch->setExpanded(true);
    return branch;
}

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

std::shared_ptr<DataObject> ObjectTree::grab_object(const GeomKinds& geom)
{
    QTreeWidgetItem* item = currentItem();
    const std::string name =
        item == nullptr ? std::string() : item->data(0, k_name_role).toString().toStdString();
    const auto found = object_data.find(name);
    if (name.empty() || found == object_data.end())
    {
        utils::logger::logger.warning("Please select an object in the tree");
        return nullptr;
    }
    const std::string kind = found->second->geometry_type();
    if (geom && std::find(geom->begin(), geom->end(), kind) == geom->end())
    {
        utils::logger::logger.warning("Please select an object of type {}", kinds_text(*geom));
        return nullptr;
    }
    return found->second;
}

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
        itemRightClicked = itemAt(event->pos());
    }
    QTreeWidget::mousePressEvent(event);
}

void ObjectTree::rename_object(const QString& old_name, const QString& new_name)
{
    const std::string from = old_name.trimmed().toStdString();
    const std::string to = new_name.trimmed().toStdString();
    std::shared_ptr<DataObject> dob = object(from);
    if (to.empty())
    {
        throw ValueError("cannot rename object '" + from + "': the new name is empty");
    }
    if (object_data.count(to) != 0)
    {
        throw ValueError("cannot rename object '" + from + "' to '" + to + "': the name is taken");
    }
    ObjectData renamed;
    for (const auto& [name, each] : object_data)
    {
        renamed.insert({name == from ? to : name, each});
    }
    object_data = std::move(renamed);
    dob->name = to;
    QTreeWidgetItem* item = object_item(from);
    item->setText(0, QString::fromStdString(to));
    item->setData(0, k_name_role, QString::fromStdString(to));
    cube_secno.erase(from);
    cube_sections.erase(from);
}

void ObjectTree::remove_object_worker(const QString& names)
{
    const std::vector<std::string> wanted = split_names(names.toStdString());
    for (const std::string& name : wanted)
    {
        object(name);
    }
    for (const std::string& name : wanted)
    {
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
        for (int i = item->childCount() - 1; i >= 0; --i)
        {
            if (item->child(i)->text(0) == QString::fromStdString(name))
            {
                delete item->child(i);
            }
        }
    }
}

// The stand-in tree cannot yet copy an object, fill a property of every kind or turn faces;
// the application gives these their behaviour.
void ObjectTree::copy_object(const QString& /*name*/, const QString& /*new_name*/)
{
    throw NotImplementedError("copy_object");
}

void ObjectTree::create_property_value(const QString& /*object*/, const QString& /*prop*/,
                                       double /*value*/)
{
    throw NotImplementedError("create_property_value");
}

void ObjectTree::face_change(const QString& /*names*/)
{
    throw NotImplementedError("face_change");
}

} // namespace tavik::gui::objtree
