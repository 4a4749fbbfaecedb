// The main window's 3-D viewer and the hub's menus: the viewer shows every checked object of the
// tree, the hub's openers hang in the menus and in the tree's context menu.
#include "tavik/app/hubmenus.h"
#include "tavik/app/window.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/plotting/objvisuals.h"
#include "tavik/plotting/scene_viewer.h"
#include "tavik/plotting/surface_visual.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidgetItem>

namespace tavik::app::window
{

using config::base::_;
using utils::logger::logger;

namespace
{

// An object's item hangs under its kind's branch; property items hang under object items.
bool is_object_item(const QTreeWidgetItem* item)
{
    return item != nullptr && item->parent() != nullptr && item->parent()->parent() == nullptr;
}

} // namespace

void AppWindow::build_viewer()
{
    scene_ = new plotting::scene_viewer::SceneWindow(this, this);
    setCentralWidget(scene_);
    // Queued: the tree sets an item's check box before it registers the object.
    connect(
        treebase, &QTreeWidget::itemChanged, this,
        [this](QTreeWidgetItem* item, int column)
        {
            if (column == 0 && is_object_item(item))
            {
                sync_viewer();
            }
        },
        Qt::QueuedConnection);
    connect(
        treebase->model(), &QAbstractItemModel::rowsRemoved, this,
        [this]
        {
            sync_viewer();
        },
        Qt::QueuedConnection);
}

plotting::scene_viewer::SceneViewer* AppWindow::viewer_canvas() const
{
    return scene_ != nullptr ? scene_->canvas() : nullptr;
}

// The 3-D visual of `dob` under the viewer key "viewer", made here for the kinds whose visuals
// the viewer does not make itself (it makes a line's).
void AppWindow::prepare_visual(api::dataobject::DataObject& dob)
{
    if (dob.vs3d.contains("viewer"))
    {
        return;
    }
    if (auto* ts = dynamic_cast<gotsurf::surface::Tsurface*>(&dob))
    {
        dob.vs3d.insert({"viewer", plotting::surface_visual::SurfaceVisual::of_tsurf(*ts)});
    }
    else if (auto* gs = dynamic_cast<gogsurf::surface::Gsurface*>(&dob))
    {
        dob.vs3d.insert({"viewer", plotting::surface_visual::SurfaceVisual::of_gsurf(*gs)});
    }
    else
    {
        plotting::objvisuals::ensure_vs3d(dob);
    }
}

void AppWindow::sync_viewer()
{
    plotting::scene_viewer::SceneViewer* canvas = viewer_canvas();
    if (canvas == nullptr)
    {
        return;
    }
    const bool was_empty = shown_.empty();
    // Objects gone from the tree or unchecked leave the scene.
    for (auto it = shown_.begin(); it != shown_.end();)
    {
        const auto found = treebase->object_data.find(it->second.dob->name);
        const QTreeWidgetItem* item = object_item_of(it->second.dob->name);
        const bool keep = found != treebase->object_data.end() && found->second == it->second.dob &&
                          item != nullptr && item->checkState(0) == Qt::Checked;
        if (keep)
        {
            ++it;
            continue;
        }
        canvas->remove_item(it->second.visual);
        it = shown_.erase(it);
    }
    for (const auto& [name, dob] : treebase->object_data)
    {
        const QTreeWidgetItem* item = object_item_of(name);
        if (shown_.contains(dob.get()) || item == nullptr || item->checkState(0) != Qt::Checked)
        {
            continue;
        }
        gui::slotguard::slot_guard("show " + name,
                                   [&]
                                   {
                                       prepare_visual(*dob);
                                       canvas->show_object(*dob);
                                       shown_[dob.get()] = Shown{dob, dob->vs3d.at("viewer")};
                                   });
    }
    if (was_empty && !shown_.empty())
    {
        canvas->reset_camera();
    }
    // The canvas shows only what VTK rendered last: a Qt repaint alone would keep the old scene.
    canvas->canvas->request_render();
}

QTreeWidgetItem* AppWindow::object_item_of(const std::string& name) const
{
    const QString wanted = QString::fromStdString(name);
    for (int i = 0; i < treebase->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* branch = treebase->topLevelItem(i);
        for (int j = 0; j < branch->childCount(); ++j)
        {
            if (branch->child(j)->data(0, Qt::UserRole).toString() == wanted)
            {
                return branch->child(j);
            }
        }
    }
    return nullptr;
}

void AppWindow::build_hub_menus()
{
    hub_ = std::make_unique<utils::sprigs::Dava>(treebase);
    for (const hubmenus::HubEntry& e : hubmenus::main_entries())
    {
        QMenu* menu = findChild<QMenu*>(e.menu);
        if (menu == nullptr)
        {
            throw ValueError(std::string("no menu ") + e.menu);
        }
        const auto opener = e.opener;
        add_action(menu, e.name, _(e.caption),
                   [this, opener]
                   {
                       ((*hub_).*opener)();
                   });
    }
    treebase->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treebase, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos)
            {
                QTreeWidgetItem* item = treebase->itemAt(pos);
                if (!is_object_item(item))
                {
                    return;
                }
                treebase->itemRightClicked = item;
                std::unique_ptr<QMenu> menu(context_menu(text_of(item)));
                if (menu)
                {
                    menu->exec(treebase->viewport()->mapToGlobal(pos));
                }
            });
}

// The name of an object item: the tree keeps it under the user role of column 0.
std::string AppWindow::text_of(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toString().toStdString();
}

QMenu* AppWindow::context_menu(const std::string& name)
{
    const auto found = treebase->object_data.find(name);
    if (found == treebase->object_data.end())
    {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName("context_menu");
    for (const hubmenus::HubEntry& e : hubmenus::context_entries(found->second->geometry_type()))
    {
        const auto opener = e.opener;
        add_action(menu, e.name, _(e.caption),
                   [this, opener]
                   {
                       ((*hub_).*opener)();
                   });
    }
    return menu;
}

} // namespace tavik::app::window
