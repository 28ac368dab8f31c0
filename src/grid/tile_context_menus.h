#pragma once
// The context menus of a main-grid tile and of a tile inside an open folder. The tile hands over
// plain facts (identity, path, kind, which page moves are possible, whether deletion is allowed,
// the folders to offer) and one action per item; the menu decides which items appear, in which
// order and which are enabled, and routes the chosen item to its action. A tile that belongs to a
// selection of two or more tiles gets the selection's bulk menu instead.
//
// Use: build the value on each update of the tile and call install(tile, slot, services); the slot
// keeps the transparent right-click view laid over the tile (its target survives the updates).
// `services` (the multi-selection and the favourites row) must outlive the installed menu.

#include "grid/context_menu_installer.h"
#include "grid/tile_menu_services.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

namespace kit {
class Menu;
class MenuItem;
}  // namespace kit

class MainGridAppStableContextMenu {
 public:
  QUuid appId;
  QString appPath;
  bool isFolderApp = false;
  bool isEmptyIcon = false;
  bool canMoveNext = false;
  bool canMovePrevious = false;
  bool isDeleteDisabled = false;
  QList<TileMenuFolderChoice> folders;  // offered under "Add to Folder", in this order
  std::function<void()> onEditFolder;
  std::function<void()> onMoveToNextPage;
  std::function<void()> onMoveToPreviousPage;
  std::function<void()> onCreateNewFolder;
  std::function<void(const QUuid& folderId)> onAddToFolder;
  std::function<void()> onRemoveFolder;
  std::function<void()> onRemoveEmptyIcon;
  std::function<void()> onHideApp;
  std::function<void()> onRenameApp;
  std::function<void()> onDeleteApp;

  // The target of the menu's items: the actions of the view that installed the menu.
  class MenuCallbacks : public ContextMenuTarget {
   public:
    std::function<void()> onEditFolder = [] {};
    std::function<void()> onMoveToNextPage = [] {};
    std::function<void()> onMoveToPreviousPage = [] {};
    std::function<void()> onCreateNewFolder = [] {};
    std::function<void(const QUuid&)> onAddToFolder = [](const QUuid&) {};
    std::function<void()> onRemoveFolder = [] {};
    std::function<void()> onRemoveEmptyIcon = [] {};
    std::function<void()> onHideApp = [] {};
    std::function<void()> onRenameApp = [] {};
    std::function<void()> onDeleteApp = [] {};

    void editFolder(const kit::MenuItem& sender);
    void moveToNextPage(const kit::MenuItem& sender);
    void moveToPreviousPage(const kit::MenuItem& sender);
    void createNewFolder(const kit::MenuItem& sender);
    // Calls onAddToFolder with the sender's represented object when it is a folder id.
    void addToFolder(const kit::MenuItem& sender);
    void removeFolder(const kit::MenuItem& sender);
    void removeEmptyIcon(const kit::MenuItem& sender);
    void hideApp(const kit::MenuItem& sender);
    void renameApp(const kit::MenuItem& sender);
    void deleteApp(const kit::MenuItem& sender);
  };

  // Copies this value's actions into the target.
  void syncTarget(MenuCallbacks& target) const;
  // The bulk menu when the tile is part of a multi-selection, else the tile's own menu.
  std::shared_ptr<kit::Menu> buildMenu(const std::shared_ptr<MenuCallbacks>& target,
                                       TileMenuServices& services) const;
  // The tile's own menu, its items sent to `target`.
  std::shared_ptr<kit::Menu> makeTileMenu(const std::shared_ptr<MenuCallbacks>& target,
                                          TileMenuServices& services) const;

  StableAppKitContextMenuInstaller installer(TileMenuServices& services) const;
  void install(kit::View& tile, std::shared_ptr<PassThroughRightClickNSView>& slot, TileMenuServices& services) const {
    installer(services).install(tile, slot);
  }
};

class FolderAppStableContextMenu {
 public:
  QUuid appId;
  QString appPath;
  bool isEmptyIcon = false;
  bool canMoveNext = false;
  bool canMovePrevious = false;
  bool isDeleteDisabled = false;
  QList<TileMenuFolderChoice> destinations;  // offered under "Move to Folder", in this order
  std::function<void()> onRemoveFromFolder;
  std::function<void()> onCreateNewFolder;
  std::function<void(const QUuid& folderId)> onMoveToFolder;
  std::function<void()> onMoveToNextPage;
  std::function<void()> onMoveToPreviousPage;
  std::function<void()> onRemoveEmptyIcon;
  std::function<void()> onHideApp;
  std::function<void()> onRenameApp;
  std::function<void()> onDeleteApp;

  class MenuCallbacks : public ContextMenuTarget {
   public:
    std::function<void()> onRemoveFromFolder = [] {};
    std::function<void()> onCreateNewFolder = [] {};
    std::function<void(const QUuid&)> onMoveToFolder = [](const QUuid&) {};
    std::function<void()> onMoveToNextPage = [] {};
    std::function<void()> onMoveToPreviousPage = [] {};
    std::function<void()> onRemoveEmptyIcon = [] {};
    std::function<void()> onHideApp = [] {};
    std::function<void()> onRenameApp = [] {};
    std::function<void()> onDeleteApp = [] {};

    void removeFromFolder(const kit::MenuItem& sender);
    void createNewFolder(const kit::MenuItem& sender);
    // Calls onMoveToFolder with the sender's represented object when it is a folder id.
    void moveToFolder(const kit::MenuItem& sender);
    void moveToNextPage(const kit::MenuItem& sender);
    void moveToPreviousPage(const kit::MenuItem& sender);
    void removeEmptyIcon(const kit::MenuItem& sender);
    void hideApp(const kit::MenuItem& sender);
    void renameApp(const kit::MenuItem& sender);
    void deleteApp(const kit::MenuItem& sender);
  };

  void syncTarget(MenuCallbacks& target) const;
  std::shared_ptr<kit::Menu> buildMenu(const std::shared_ptr<MenuCallbacks>& target,
                                       TileMenuServices& services) const;
  std::shared_ptr<kit::Menu> makeTileMenu(const std::shared_ptr<MenuCallbacks>& target,
                                          TileMenuServices& services) const;

  StableAppKitContextMenuInstaller installer(TileMenuServices& services) const;
  void install(kit::View& tile, std::shared_ptr<PassThroughRightClickNSView>& slot, TileMenuServices& services) const {
    installer(services).install(tile, slot);
  }
};
