#pragma once
// The tile menus' services for a test: each answer is a function the test may set; an unset one
// answers as no selection and no favourites row would. The file actions are the test's to replace
// (by default they show no items).

#include "grid/app_file_actions.h"
#include "grid/tile_menu_services.h"
#include "kit/menu.h"

#include <functional>

class FakeTileMenuServices final : public TileMenuServices {
 public:
  std::function<bool(const QUuid&)> prepareContextMenu;
  std::function<std::shared_ptr<kit::Menu>(const QList<TileMenuFolderChoice>&, bool)> bulkMenu;
  std::function<void(const QUuid&)> menuOpened;
  std::function<void()> menuClosed;
  std::function<std::shared_ptr<kit::MenuItem>(const QString&)> favoritesItem;
  std::function<QList<AppInfo>(const QList<AppInfo>&)> addable;
  std::function<void(const QList<AppInfo>&, qsizetype)> added;
  std::shared_ptr<AppFileActions> files = std::make_shared<AppFileActions>(AppFileActionServices{});

  bool showsBulkMenu(const QUuid& appId) override { return prepareContextMenu && prepareContextMenu(appId); }
  std::shared_ptr<kit::Menu> makeBulkMenu(const QList<TileMenuFolderChoice>& destinations,
                                          bool includesPageMoves) override {
    return bulkMenu ? bulkMenu(destinations, includesPageMoves) : nullptr;
  }
  void setContextMenuAppId(const QUuid& appId) override {
    if (menuOpened) menuOpened(appId);
  }
  void clearContextMenuApp() override {
    if (menuClosed) menuClosed();
  }
  std::shared_ptr<kit::MenuItem> addToFavoritesItem(const QString& path) override {
    return favoritesItem ? favoritesItem(path) : nullptr;
  }
  QList<AppInfo> addableFavorites(const QList<AppInfo>& apps) override {
    return addable ? addable(apps) : QList<AppInfo>{};
  }
  void addFavoriteApps(const QList<AppInfo>& apps, qsizetype index) override {
    if (added) added(apps, index);
  }
  AppFileActions& fileActions() override { return *files; }
};
