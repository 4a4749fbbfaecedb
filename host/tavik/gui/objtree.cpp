#include "tavik/gui/objtree.h"

#include "tavik/api/dataobject.h"
#include "tavik/core/error.h"
#include "tavik/utils/logger.h"

#include <algorithm>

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

} // namespace

ObjectTree::ObjectTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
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

} // namespace tavik::gui::objtree
