// The main window's 3-D viewer and the hub's menus: the viewer shows every checked object of the
// tree, the hub's openers hang in the menus and in the tree's context menu.
#include "tavik/app/hubmenus.h"
#include "tavik/app/window.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/plotting/objvisuals.h"
#include "tavik/plotting/scene_viewer.h"
#include "tavik/plotting/surface_visual.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs.h"

#include <QAbstractEventDispatcher>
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
    // Exactly one ancestor is required: a branch has no parent and a property row has a
    // grandparent, so both are refused, as is a null item.
    return item != nullptr && item->parent() != nullptr && item->parent()->parent() == nullptr;
}

} // namespace

// Makes the scene the central widget and ties the tree to it. The handlers for changed items and
// removed rows don't say which object was affected, because sync_viewer compares the whole tree
// with the scene by itself.
void AppWindow::build_viewer()
{
    scene_ = new plotting::scene_viewer::SceneWindow(this, this);
    setCentralWidget(scene_);
    // The item is looked at when it changes (a queued call could find it deleted); the sync is
    // queued, because the tree sets an item's check box before it registers the object.
    connect(treebase, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column)
            {
                // The check box sits in column 0. Changes to section rows are not handled here but
                // in connect_tree_children, since they alter a cube already drawn and not the set
                // of drawn objects.
                if (column == 0 && is_object_item(item))
                {
                    QMetaObject::invokeMethod(
                        this,
                        [this]
                        {
                            sync_viewer();
                        },
                        Qt::QueuedConnection);
                }
            });
    // The signal comes from the model because QTreeWidget has none of its own for removed rows. It
    // is queued so that the code removing the row finishes its own bookkeeping before the tree and
    // object_data are compared.
    connect(
        treebase->model(), &QAbstractItemModel::rowsRemoved, this,
        [this]
        {
            sync_viewer();
        },
        Qt::QueuedConnection);
    connect_tree_children();
}

plotting::scene_viewer::SceneViewer* AppWindow::viewer_canvas() const
{
    // Null until build_viewer has run, so callers test the result before they use it.
    return scene_ != nullptr ? scene_->canvas() : nullptr;
}

// The 3-D visual of `dob` under the viewer key "viewer", made here for the kinds whose visuals
// the viewer does not make itself (it makes a line's).
void AppWindow::prepare_visual(api::dataobject::DataObject& dob)
{
    // A visual made earlier is kept, so an object that is unchecked and checked again comes back
    // with the same visual.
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

// Brings the scene in line with the tree in three steps: drop what no longer belongs, draw what is
// checked and missing, then settle the camera. shown_ maps an object's address to the object and
// its visual and keeps the object alive; seen_ holds weak references to objects already met, so
// that the camera moves only for new ones. Calling it again with nothing changed leaves the set of
// drawn objects as it is.
void AppWindow::sync_viewer()
{
    plotting::scene_viewer::SceneViewer* canvas = viewer_canvas();
    if (canvas == nullptr)
    {
        return;
    }
    // A project just opened, or a scene that was empty, is framed as a whole; later objects
    // are framed one by one when they fall outside the view.
    const bool frame_all = frame_next_sync_ || shown_.empty();
    // Objects gone from the tree or unchecked leave the scene.
    for (auto it = shown_.begin(); it != shown_.end();)
    {
        const auto found = treebase->object_data.find(it->second.dob->name);
        const QTreeWidgetItem* item = object_item_of(it->second.dob->name);
        // The pointers are compared as well as the names: when an object has been replaced by
        // another of the same name, the old one leaves the scene here and the new one is drawn
        // below.
        const bool keep = found != treebase->object_data.end() && found->second == it->second.dob &&
                          item != nullptr && item->checkState(0) == Qt::Checked;
        if (keep)
        {
            ++it;
            continue;
        }
        // The canvas lets go of the visual first, since erasing the entry drops the record through
        // which it is reached.
        canvas->remove_item(it->second.visual);
        it = shown_.erase(it);
    }
    // This runs after the loop above, which may have dropped the last reference to a removed
    // object. seen_ is keyed by address, so without this a new object allocated at a dead one's
    // address would pass for one already seen and would not be framed.
    std::erase_if(seen_,
                  [](const auto& entry)
                  {
                      return entry.second.expired();
                  });
    std::vector<std::shared_ptr<api::dataobject::DataObject>> fresh;
    for (const auto& [name, dob] : treebase->object_data)
    {
        // Read before the object is entered in seen_ below; afterwards it would always be false.
        const bool first_time = !seen_.contains(dob.get());
        const QTreeWidgetItem* item = object_item_of(name);
        if (shown_.contains(dob.get()) || item == nullptr || item->checkState(0) != Qt::Checked)
        {
            // When the scene is framed as a whole, objects left undrawn count as seen too. Take a
            // project opened with A checked and B unchecked: checking B later draws it but leaves
            // the camera where the user put it.
            if (frame_all)
            {
                seen_[dob.get()] = dob;
            }
            continue;
        }
        seen_[dob.get()] = dob;
        // Each object has its own guard, so one that cannot be drawn does not keep the others out
        // of the scene.
        gui::slotguard::slot_guard("show " + name,
                                   [&]
                                   {
                                       prepare_visual(*dob);
                                       canvas->show_object(*dob);
                                       // The record is made only after show_object has come
                                       // through, so an object that failed is not in shown_ and
                                       // the next sync tries it again. at() throws if no visual
                                       // was made under the key.
                                       shown_[dob.get()] = Shown{dob, dob->vs3d.at("viewer")};
                                       // This has to follow the entry in shown_, because
                                       // apply_section_checks finds the cube's visual there.
                                       apply_section_checks(*dob);
                                       if (first_time && !frame_all)
                                       {
                                           fresh.push_back(dob);
                                       }
                                   });
    }
    // A camera saved with the project wins over framing, and it is used once: both it and the flag
    // are cleared, so later syncs leave the view alone.
    if (frame_next_sync_ && restored_camera_)
    {
        gui::slotguard::slot_guard("restore the viewer's camera",
                                   [&]
                                   {
                                       canvas->apply_viewer_options(*restored_camera_);
                                   });
        restored_camera_.reset();
        frame_next_sync_ = false;
    }
    else if (frame_all && !shown_.empty())
    {
        // With nothing drawn this branch is skipped and frame_next_sync_ stays set, so the first
        // object to appear after an empty project is still framed.
        canvas->reset_camera();
        frame_next_sync_ = false;
    }
    if (QAction* perspective = action("view_perspective"))
    {
        // setChecked does not emit triggered, to which the menu entry's handler is connected, so
        // following the canvas here does not set the perspective a second time.
        perspective->setChecked(canvas->perspective());
    }
    // A new object that lies outside the view would stay unseen: the view goes to it.
    for (const auto& dob : fresh)
    {
        // Each object is judged against the view as the previous one left it: if framing the first
        // brings the second into view, the camera does not move again.
        if (!canvas->in_view(*dob) && canvas->frame_object(*dob))
        {
            logger.info("Framed {}: it lay outside the view", dob->name);
        }
    }
    // The canvas shows only what VTK rendered last: a Qt repaint alone would keep the old scene.
    canvas->canvas->request_render();
}

QTreeWidgetItem* AppWindow::object_item_of(const std::string& name) const
{
    // The search compares the name kept under the user role, not the text of the row. It walks the
    // children of each branch and returns the first match, or null when no row carries the name.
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

// Fills the menus made by the other build methods from the hub's table of entries. Menus are found
// by object name, so they must exist before this runs and must keep the names the table uses.
void AppWindow::build_hub_menus()
{
    hub_ = std::make_unique<utils::sprigs::Dava>(treebase);
    for (const hubmenus::HubEntry& e : hubmenus::main_entries())
    {
        QMenu* menu = findChild<QMenu*>(e.menu);
        if (menu == nullptr)
        {
            // The constructor calls this method, so an entry naming an unknown menu stops the
            // window from being built instead of silently missing from it.
            throw ValueError(std::string("no menu ") + e.menu);
        }
        // The member pointer is copied because the action outlives this loop and must not refer to
        // the loop's entry.
        const auto opener = e.opener;
        add_action(menu, e.name, _(e.caption),
                   [this, opener]
                   {
                       ((*hub_).*opener)();
                   });
    }
    // With this policy the tree emits the signal handled below instead of dealing with the request
    // itself.
    treebase->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treebase, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos)
            {
                QTreeWidgetItem* item = treebase->itemAt(pos);
                if (!is_object_item(item))
                {
                    show_child_menu(item, pos);
                    return;
                }
                // The openers take no argument, so the tree carries the clicked item for them. It
                // is set before exec because the chosen entry runs inside that call.
                treebase->itemRightClicked = item;
                // The menu has the window as its parent, but the pointer deletes it when the
                // handler ends; otherwise each right click would leave another menu behind until
                // the window is destroyed.
                std::unique_ptr<QMenu> menu(context_menu(text_of(item)));
                if (menu)
                {
                    // The position is relative to the viewport, as itemAt expects it. Mapping it
                    // from the tree widget instead would shift the menu by the height of the
                    // header.
                    menu->exec(treebase->viewport()->mapToGlobal(pos));
                }
            });
}

// The name of an object item: the tree keeps it under the user role of column 0.
std::string AppWindow::text_of(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toString().toStdString();
}

// Builds the menu for one object from the entries for its geometry type, with framing added for
// each type. The caller owns the result, which is null when the tree holds no object of that name.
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
    // The name is captured and not the object, so the menu does not keep the object alive;
    // frame_object looks it up when the entry is chosen.
    add_action(menu, "rc_frame", _("Frame"),
               [this, name]
               {
                   frame_object(name);
               });
    return menu;
}

// The menu for a row below an object: a section can be removed, a property can be shown. It
// returns null when the row stands for neither or its object is no longer in the tree, and
// otherwise the caller owns it.
QMenu* AppWindow::child_menu(QTreeWidgetItem* item)
{
    const auto child = gui::objtree::ObjectTree::child_of(item);
    if (!child || !treebase->object_data.contains(child->object))
    {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName("child_menu");
    // The actions run after this function has returned, so they capture copies of the strings and
    // not the local child or the row, which removing a section may delete.
    const std::string object = child->object;
    const std::string name = child->name;
    if (child->section)
    {
        add_action(menu, "rc_remove_section", _("Remove section"),
                   [this, object, name]
                   {
                       treebase->remove_aline_section(object, name);
                   });
    }
    else
    {
        add_action(menu, "rc_show_property", _("Show this property"),
                   [this, object, name]
                   {
                       treebase->choose_property(object, name);
                   });
    }
    return menu;
}

void AppWindow::show_child_menu(QTreeWidgetItem* item, const QPoint& pos)
{
    std::unique_ptr<QMenu> menu(child_menu(item));
    if (menu)
    {
        menu->exec(treebase->viewport()->mapToGlobal(pos));
    }
}

// Connects the rows below the objects. Clicking a property row chooses that property, while
// changing a section's check box shows or hides the section in the cube's visual; each handler
// ignores the other's rows.
void AppWindow::connect_tree_children()
{
    // Properties computed or loaded anywhere (a command, the calculator, a project load) show
    // up in the tree once the events that made them are handled.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
    {
        // aboutToBlock is emitted whenever the event loop has run out of work and is about to
        // wait, so this runs very often and show_object_children has to stay cheap when nothing
        // has changed.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [this]
                {
                    gui::slotguard::slot_guard("list properties",
                                               [&]
                                               {
                                                   treebase->show_object_children();
                                               });
                });
    }
    connect(treebase, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int column)
            {
                const auto child = gui::objtree::ObjectTree::child_of(item);
                if (column != 0 || !child || child->section)
                {
                    return;
                }
                // A click is the user's own request, so a failure is also shown in a dialog; the
                // listing above runs unasked and uses the plain guard.
                guarded("show property",
                        [&]
                        {
                            treebase->choose_property(child->object, child->name);
                        });
            });
    connect(treebase, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column)
            {
                const auto child = gui::objtree::ObjectTree::child_of(item);
                if (column != 0 || !child || !child->section)
                {
                    return;
                }
                const auto found = treebase->object_data.find(child->object);
                // itemChanged also fires for changes made by code, possibly when the object is not
                // registered. Such a change is skipped; sync_viewer applies the checks when it
                // draws the cube.
                if (found != treebase->object_data.end())
                {
                    apply_section_checks(*found->second);
                }
            });
}

// Passes the check boxes of a cube's sections on to its visual. Other kinds of object, and cubes
// not in the scene, are left alone, so callers need not test for them.
void AppWindow::apply_section_checks(const api::dataobject::DataObject& dob)
{
    const auto* cube = dynamic_cast<const gocube::cube::Cube*>(&dob);
    const auto shown = shown_.find(&dob);
    if (cube == nullptr || shown == shown_.end())
    {
        return;
    }
    for (const CubeSection& section : cube->aline_sections)
    {
        // A section without a row counts as shown; save_viewer_state follows the same rule, so
        // what is stored matches what is drawn.
        const QTreeWidgetItem* item = treebase->section_item(cube->name, section.name);
        plotting::objvisuals::set_aline_shown(*shown->second.visual, section.name,
                                              item == nullptr ||
                                                  item->checkState(0) == Qt::Checked);
    }
}

void AppWindow::frame_object(const std::string& name)
{
    const std::shared_ptr<api::dataobject::DataObject> dob = treebase->object(name);
    plotting::scene_viewer::SceneViewer* canvas = viewer_canvas();
    if (canvas == nullptr)
    {
        throw ValueError("no viewer to frame " + name + " in");
    }
    if (QTreeWidgetItem* item = object_item_of(name);
        item != nullptr && item->checkState(0) != Qt::Checked)
    {
        item->setCheckState(0, Qt::Checked);
        // The change of the check box only queues a sync, which would run after the framing below.
        // This direct call draws the object first; the queued one then finds it in place.
        sync_viewer();
    }
    // An object can be checked and still have nothing to frame, for instance when drawing it
    // failed. The throw reaches the user through the menu entry's guard.
    if (!canvas->frame_object(*dob))
    {
        throw ValueError("cannot frame " + name + ": the viewer draws nothing of it");
    }
}

void AppWindow::add_view_entries(QMenu* view)
{
    view->addSeparator();
    // The canvas is looked up at each click, because the constructor builds this menu before the
    // viewer exists.
    const auto canvas = [this]
    {
        plotting::scene_viewer::SceneViewer* c = viewer_canvas();
        if (c == nullptr)
        {
            throw ValueError("no viewer");
        }
        return c;
    };
    add_action(view, "view_frame_all", _("Frame all"),
               [canvas]
               {
                   canvas()->frame_all();
               });
    add_action(view, "view_default", _("Default view"),
               [canvas]
               {
                   canvas()->reset_camera();
               });
    add_action(view, "view_from_above", _("Map view"),
               [canvas]
               {
                   canvas()->view_from({-90, 90});
               });
    add_action(view, "view_from_south", _("Side view from the south"),
               [canvas]
               {
                   canvas()->view_from({-90, 0});
               });
    // Checked: perspective; unchecked: the orthographic view.
    QAction* perspective = view->addAction(_("Perspective"));
    perspective->setObjectName("view_perspective");
    perspective->setCheckable(true);
    perspective->setChecked(true);
    // triggered reports the user's choice and not changes made with setChecked, so sync_viewer can
    // update the check mark without coming back here.
    connect(perspective, &QAction::triggered, this,
            [this, canvas](bool on)
            {
                guarded("view_perspective",
                        [&]
                        {
                            canvas()->set_perspective(on);
                        });
            });
}

namespace
{

// A section kept in the viewer's records: its name, a line break, then the inline and
// crossline number of each trace, all separated by blanks.
std::string section_text(const CubeSection& section)
{
    std::string text = section.name + "\n";
    // The grid is written as one flat run of numbers: two traces (10, 20) and (11, 20) give the
    // four values 10, 20, 11, 20, which section_of folds back into two rows.
    const NdArray& grid = section.line_grid;
    for (std::int64_t i = 0; i < grid.size(); ++i)
    {
        text += (i > 0 ? " " : "") + format_double(grid.value_at(i));
    }
    return text;
}

// Reads back what section_text wrote. The result is empty when there is no line break, no name
// before it, no number after it, or an odd count of numbers.
std::optional<CubeSection> section_of(const std::string& text)
{
    // The last break is the one that counts: the numbers contain none, so a name that itself has a
    // line break survives.
    const auto cut = text.rfind('\n');
    if (cut == std::string::npos || cut == 0)
    {
        return std::nullopt;
    }
    std::vector<double> numbers;
    std::size_t at = cut + 1;
    while (at < text.size())
    {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
        {
            // The last number has no blank after it and runs to the end of the text; at then
            // becomes size + 1, which ends the loop.
            end = text.size();
        }
        numbers.push_back(parse_double(std::string_view(text).substr(at, end - at)));
        at = end + 1;
    }
    if (numbers.empty() || numbers.size() % 2 != 0)
    {
        return std::nullopt;
    }
    // Two numbers make one trace, so eight numbers give a grid of four rows and two columns.
    const auto rows = static_cast<std::int64_t>(numbers.size() / 2);
    return CubeSection{"aline", text.substr(0, cut), NdArray::from_values(numbers, {rows, 2})};
}

// These two keys are written into the project's records. If they change, sections in projects
// saved earlier are no longer found by restore_viewer_state.
const std::string k_shown_section = "aline_section";
const std::string k_hidden_section = "aline_section_hidden";

} // namespace

// Collects which objects and sections are checked, under object name, then kind, then text, and
// gives the same records to the canvas and the store. Without a viewer nothing is written.
void AppWindow::save_viewer_state(utils::projvault::ProjVault& store)
{
    plotting::scene_viewer::SceneViewer* canvas = viewer_canvas();
    if (canvas == nullptr)
    {
        return;
    }
    utils::projvault::DisplayState items;
    for (const auto& [name, dob] : treebase->object_data)
    {
        const QTreeWidgetItem* item = object_item_of(name);
        if (item != nullptr && item->checkState(0) == Qt::Checked)
        {
            // Only checked objects get this entry, and its absence is what marks an object as
            // unchecked. A name alone proves nothing, since an unchecked cube still has entries
            // for its sections.
            items[name]["viewer"]["shown"] = true;
        }
        if (const auto* cube = dynamic_cast<const gocube::cube::Cube*>(dob.get()))
        {
            for (const CubeSection& section : cube->aline_sections)
            {
                const QTreeWidgetItem* s = treebase->section_item(name, section.name);
                const bool shown = s == nullptr || s->checkState(0) == Qt::Checked;
                // The section's whole text is the key, so two sections of a cube with the same
                // name and traces are stored as one.
                items[name][shown ? k_shown_section : k_hidden_section][section_text(section)] =
                    true;
            }
        }
    }
    canvas->dpState = items;
    store.save_viewer_status(canvas->viewer_options());
    store.save_viewer_items(items);
}

void AppWindow::restore_viewer_state(const std::optional<project::ViewerRows>& viewer,
                                     const std::string& unreadable)
{
    // Set before the early returns, so a project without a usable viewer state is still framed as
    // a whole at the next sync, and any camera left from before is dropped.
    frame_next_sync_ = true;
    restored_camera_.reset();
    treebase->show_object_children();
    if (!unreadable.empty())
    {
        // The objects matter more than how they were last looked at: the project opens.
        logger.warning("The viewer state of the project cannot be read ({}): everything is shown",
                       unreadable);
        return;
    }
    if (!viewer)
    {
        // A project saved without a viewer state shows everything, framed.
        return;
    }
    const utils::projvault::ViewerOptions& camera = viewer->camera;
    const utils::projvault::DisplayState& items = viewer->items;
    if (plotting::scene_viewer::SceneViewer* canvas = viewer_canvas())
    {
        canvas->dpState = items;
    }
    std::vector<std::pair<std::string, std::string>> hidden_sections;
    for (const auto& [name, dob] : treebase->object_data)
    {
        const auto found = items.find(name);
        // An object missing from the records is treated like one saved unchecked.
        const bool shown = found != items.end() && found->second.contains("viewer");
        if (QTreeWidgetItem* item = object_item_of(name))
        {
            item->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
        }
        auto* cube = dynamic_cast<gocube::cube::Cube*>(dob.get());
        if (cube == nullptr || found == items.end())
        {
            continue;
        }
        for (const std::string& kind : {k_shown_section, k_hidden_section})
        {
            const auto sections = found->second.find(kind);
            if (sections == found->second.end())
            {
                continue;
            }
            for (const auto& [text, flag] : sections->second)
            {
                const std::optional<CubeSection> section = section_of(text);
                if (!section)
                {
                    logger.warning("A section of {} in the viewer's records cannot be read", name);
                    continue;
                }
                // The cube receives the section itself and the tree a row for it; both are needed,
                // as the checks are read from the row and applied to the cube's visual.
                cube->add_aline_section(*section);
                treebase->add_cube_section(name, *section);
                if (kind == k_hidden_section)
                {
                    hidden_sections.emplace_back(name, section->name);
                }
            }
        }
    }
    // The section rows must be in place before the loop below can find and uncheck them, which is
    // why hidden sections were only collected so far.
    treebase->show_object_children();
    for (const auto& [cube, section] : hidden_sections)
    {
        if (QTreeWidgetItem* item = treebase->section_item(cube, section))
        {
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    // The check boxes changed above have only queued their syncs, so the first one to run finds
    // both this camera and frame_next_sync_ set.
    restored_camera_ = camera;
}

} // namespace tavik::app::window
