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
  std::shared_ptr<ContextMenuTarget> target;
  QUuid appId;
  void menuWillOpen(kit::Menu&) override {
    if (const auto& set = tileMenuServices().setContextMenuAppId) set(appId);
  }
  void menuDidClose(kit::Menu&) override {
    if (const auto& clear = tileMenuServices().clearContextMenuApp) clear();
  }
};

// The menu of `value` with its callbacks kept alive by a hidden item.
template <typename Model>
std::shared_ptr<kit::Menu> makeKeptMenu(const Model& value) {
  auto target = std::make_shared<typename Model::MenuCallbacks>();
  value.syncTarget(*target);
  std::shared_ptr<kit::Menu> menu = value.buildMenu(target);
  if (!menu) return nullptr;
  auto keeper = std::make_shared<MenuKeeper>();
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

std::shared_ptr<kit::Menu> makeMainGridTileMenu(const MainGridAppStableContextMenu& value) { return makeKeptMenu(value); }

std::shared_ptr<kit::Menu> makeFolderTileMenu(const FolderAppStableContextMenu& value) { return makeKeptMenu(value); }

void installMainGridTileMenus() {
  mainGridTileSeams().makeContextMenu = makeMainGridTileMenu;
  folderTileSeams().makeContextMenu = makeFolderTileMenu;
}
