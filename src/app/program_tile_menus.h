#pragma once
// The program's answers to what the tile context menus ask: the multi-selection's bulk menu and
// open-menu tile, the favourites row's "Add to Favorites", and the file actions. Main thread only.

#include "grid/tile_menu_services.h"

#include <memory>

class AddToFavoritesAction;
class AppMultiSelection;
class FavoriteAppsStore;

class ProgramTileMenuServices final : public TileMenuServices {
 public:
  ProgramTileMenuServices(AppMultiSelection& selection, FavoriteAppsStore& favorites,
                          std::shared_ptr<AddToFavoritesAction> addToFavorites,
                          std::shared_ptr<AppFileActions> fileActions);

  bool showsBulkMenu(const QUuid& appId) override;
  std::shared_ptr<kit::Menu> makeBulkMenu(const QList<TileMenuFolderChoice>& destinations,
                                          bool includesPageMoves) override;
  void setContextMenuAppId(const QUuid& appId) override;
  void clearContextMenuApp() override;
  std::shared_ptr<kit::MenuItem> addToFavoritesItem(const QString& path) override;
  QList<AppInfo> addableFavorites(const QList<AppInfo>& apps) override;
  void addFavoriteApps(const QList<AppInfo>& apps, qsizetype index) override;
  AppFileActions& fileActions() override { return *fileActions_; }

 private:
  AppMultiSelection& selection_;
  FavoriteAppsStore& favorites_;
  std::shared_ptr<AddToFavoritesAction> addToFavorites_;
  std::shared_ptr<AppFileActions> fileActions_;
};
