// The menus of the operations hub's commands: every opener of the hub reachable from the main
// window's menus, and the tree's context menu per kind of object.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QMenu;
class QMenuBar;

namespace tavik::utils::sprigs
{
class Dava;
}

namespace tavik::app::hubmenus
{

/// One menu entry of a hub opener: the menu it sits in (by the menu's object name), the entry's
/// object name, its caption (translated when the menu is built) and the opener.
struct HubEntry
{
    const char* menu;
    const char* name;
    const char* caption;
    void (utils::sprigs::Dava::*opener)();
};

/// Every hub opener of the main menus, in menu order.
const std::vector<HubEntry>& main_entries();

/// The context-menu entries for an object of `geometry_type` ("Point", "Line", "Tsurface",
/// "Gsurface", "Cube", "Label"), in order: each runs its opener for the right-clicked object.
std::vector<HubEntry> context_entries(const std::string& geometry_type);

} // namespace tavik::app::hubmenus
