#include "grid/main_grid_tile_menu_bridge.h"

#include "grid/draggable_app_button.h"
#include "grid/folder_app_button.h"
#include "grid/tile_context_menus.h"
#include "grid/tile_menu_services.h"
#include "kit/menu.h"

namespace {

// Lives as long as the menu (held by a hidden item): keeps the items' target alive and records
// the open tile while the menu is tracked.
class MenuKeeper : public kit::MenuDelegate {
 public:
  explicit MenuKeeper(TileMenuServices& services) : services(services) {}
  TileMenuServices& services;
  std::shared_ptr<ContextMenuTarget> target;
  QUuid appId;
  void menuWillOpen(kit::Menu&) override { services.setContextMenuAppId(appId); }
  void menuDidClose(kit::Menu&) override { services.clearContextMenuApp(); }
};

// The menu of `value` with its callbacks kept alive by a hidden item.
template <typename Model>
std::shared_ptr<kit::Menu> makeKeptMenu(const Model& value, TileMenuServices& services) {
  auto target = std::make_shared<typename Model::MenuCallbacks>();
  value.syncTarget(*target);
  std::shared_ptr<kit::Menu> menu = value.buildMenu(target, services);
  if (!menu) return nullptr;
  auto keeper = std::make_shared<MenuKeeper>(services);
  keeper->target = target;
  keeper->appId = value.appId;
  // A bulk menu that brings its own delegate records the open tile itself.
  if (!menu->delegate()) menu->setDelegate(keeper.get());
  auto holder = kit::MenuItem::create(QString(), [keeper](kit::MenuItem&) {});
  holder->setHidden(true);
  holder->setEnabled(false);
  menu->addItem(holder);
  return menu;
}

}  // namespace

std::shared_ptr<kit::Menu> makeMainGridTileMenu(const MainGridAppStableContextMenu& value, TileMenuServices& services) {
  return makeKeptMenu(value, services);
}

std::shared_ptr<kit::Menu> makeFolderTileMenu(const FolderAppStableContextMenu& value, TileMenuServices& services) {
  return makeKeptMenu(value, services);
}

void installMainGridTileMenus(std::shared_ptr<TileMenuServices> services, MainGridTileServices& tiles) {
  tiles.makeContextMenu = [services](const MainGridAppStableContextMenu& value) {
    return makeMainGridTileMenu(value, *services);
  };
  tiles.folder.makeContextMenu = [services](const FolderAppStableContextMenu& value) {
    return makeFolderTileMenu(value, *services);
  };
}
