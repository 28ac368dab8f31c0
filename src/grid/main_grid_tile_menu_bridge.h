#pragma once
// The main-grid tile's context menu when the tile asks for it as a menu (from its menu model)
// rather than installing the right-click view: the same items, order, enabling and bulk menu as
// the installed menu, with the open tile recorded with the multi-selection while it shows.

#include <memory>

class TileMenuServices;
struct MainGridTileServices;
namespace kit {
class Menu;
}  // namespace kit
class MainGridAppStableContextMenu;
class FolderAppStableContextMenu;

// `services` outlives the menu.
std::shared_ptr<kit::Menu> makeMainGridTileMenu(const MainGridAppStableContextMenu& value, TileMenuServices& services);
// The same for a tile inside an open folder.
std::shared_ptr<kit::Menu> makeFolderTileMenu(const FolderAppStableContextMenu& value, TileMenuServices& services);
// Makes the main-grid tiles (through `tiles`) and the folders' tiles build their menus with these,
// over `services`.
void installMainGridTileMenus(std::shared_ptr<TileMenuServices> services, MainGridTileServices& tiles);
