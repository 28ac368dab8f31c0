/*
 * Builds the context menus of application tiles, one kind for the main grid and one for the inside
 * of an open folder. Each menu type carries a tile's state and callbacks and yields an installer:
 * that makes a callbacks target, copies the callbacks into it and builds either the bulk menu or
 * the tile's own menu. Menu items call methods of the target, which forward to the stored
 * callbacks. Choosing a folder travels as an id attached to the menu item. The services are held
 * by reference and learn which tile's menu is open.
 */
#include "grid/tile_context_menus.h"

#include "grid/app_file_actions.h"
#include "grid/context_menu_items.h"

#include <QVariant>
#include <optional>

namespace {

// Callbacks are optional: an item whose callback was not set does nothing, where calling an empty
// std::function would throw.
void call(const std::function<void()>& action) {
  if (action) action();
}

// The exact type test matters because QVariant's own conversion gives a null id for a value it
// cannot convert, and that would pass for a chosen folder. Items without an attached id yield no
// value, and the callers then do nothing.
std::optional<QUuid> folderIdOf(const kit::MenuItem& sender) {
  const QVariant& object = sender.representedObject();
  if (object.typeId() != QMetaType::QUuid) return std::nullopt;
  return object.toUuid();
}

// "New folder", then the offered folders after a separator, each carrying its id.
template <typename Target>
std::shared_ptr<kit::Menu> folderSubmenu(const QList<TileMenuFolderChoice>& choices,
                                         const std::shared_ptr<Target>& target,
                                         void (Target::*choose)(const kit::MenuItem&), const char* chooseName) {
  auto submenu = makeContextMenu();
  submenu->addItem(
      makeContextMenuItem("New folder", "createNewFolder:", "plus.circle", target, &Target::createNewFolder));
  // The separator belongs to the list of folders, so with no choices the submenu is just "New
  // folder".
  if (!choices.isEmpty()) {
    submenu->addItem(kit::MenuItem::separator());
    // The items hold the target weakly, so a menu does not keep it alive; a click after the target
    // is gone does nothing.
    std::weak_ptr<Target> weak = target;
    for (const TileMenuFolderChoice& choice : choices) {
      // Folder names are shown as the user wrote them.
      auto item = kit::MenuItem::create(
          choice.name,
          [weak, choose](kit::MenuItem& sender) {
            // `choose` is the method for this kind of menu, `addToFolder` or `moveToFolder`. It
            // receives the clicked item, since one method serves all the folders and has to read
            // the id from the item.
            if (auto strong = weak.lock()) ((*strong).*choose)(sender);
          },
          QString(), QString::fromLatin1(chooseName));
      // The choice is identified by this id and not by the title, so two folders with the same
      // name stay distinct. It has to be stored as a QUuid, because `folderIdOf` rejects other
      // types.
      item->setRepresentedObject(QVariant::fromValue(choice.id));
      item->setEnabled(true);
      submenu->addItem(item);
    }
  }
  return submenu;
}

// Both items are added whatever the flags say; the flags are passed on to the items, so the menu
// keeps its layout on the first and last page.
template <typename Target>
void addPageMoves(kit::Menu& menu, const std::shared_ptr<Target>& target, bool canMoveNext, bool canMovePrevious) {
  menu.addItem(makeContextMenuItem("Move to Next Page", "moveToNextPage:", "arrow.right", target,
                                   &Target::moveToNextPage, canMoveNext));
  menu.addItem(makeContextMenuItem("Move to Previous Page", "moveToPreviousPage:", "arrow.left", target,
                                   &Target::moveToPreviousPage, canMovePrevious));
}

// The file actions (when shown), "Hide App", "Rename App" and "Delete App".
template <typename Target>
void addAppActions(kit::Menu& menu, const std::shared_ptr<Target>& target, const QString& appPath,
                   bool isDeleteDisabled, TileMenuServices& services) {
  // The services append their file actions straight into this menu, so these come before "Hide
  // App".
  services.fileActions().appendItems(menu, appPath);
  menu.addItem(makeContextMenuItem("Hide App", "hideApp:", "eye.slash", target, &Target::hideApp));
  menu.addItem(
      makeContextMenuItem("Rename App", "renameApp:", "character.cursor.ibeam", target, &Target::renameApp));
  menu.addItem(
      makeContextMenuItem("Delete App", "deleteApp:", "trash", target, &Target::deleteApp, !isDeleteDisabled));
}

void addAddToFavorites(kit::Menu& menu, const QString& appPath, TileMenuServices& services) {
  // The services may return no item for this application, and the menu then has no favourites
  // entry.
  if (auto item = services.addToFavoritesItem(appPath)) menu.addItem(item);
}

// The installer shared by both menus: the target is the view's callbacks, the menu is the bulk
// menu or the tile's own, and the open tile is recorded with the multi-selection.
template <typename Value>
StableAppKitContextMenuInstaller tileInstaller(const Value& value, TileMenuServices& services) {
  using Callbacks = typename Value::MenuCallbacks;
  // The closures copy `value`, so they keep the state and callbacks the tile had when the
  // installer was made; a tile whose state changes needs a new installer. `services` is captured
  // by reference and must outlive the closures.
  StableAppKitContextMenuInstaller installer;
  // A new target starts with empty callbacks and does nothing until `syncTarget` has filled it.
  installer.makeTarget = [] { return std::make_shared<Callbacks>(); };
  installer.syncTarget = [value](ContextMenuTarget& target) {
    // The installer handles targets through their base type, so the cast finds the callbacks type
    // of this menu; a target of another type is left untouched.
    if (auto* callbacks = dynamic_cast<Callbacks*>(&target)) value.syncTarget(*callbacks);
  };
  installer.buildMenu = [value, &services](const std::shared_ptr<ContextMenuTarget>& target) {
    return value.buildMenu(std::dynamic_pointer_cast<Callbacks>(target), services);
  };
  // Opening records this tile's id with the services and closing clears it, so the two hooks have
  // to stay a pair.
  installer.onMenuOpen = [appId = value.appId, &services] { services.setContextMenuAppId(appId); };
  installer.onMenuClose = [&services] { services.clearContextMenuApp(); };
  return installer;
}

}  // namespace

// --- Main grid

void MainGridAppStableContextMenu::MenuCallbacks::editFolder(const kit::MenuItem&) { call(onEditFolder); }
void MainGridAppStableContextMenu::MenuCallbacks::moveToNextPage(const kit::MenuItem&) { call(onMoveToNextPage); }
void MainGridAppStableContextMenu::MenuCallbacks::moveToPreviousPage(const kit::MenuItem&) {
  call(onMoveToPreviousPage);
}
void MainGridAppStableContextMenu::MenuCallbacks::createNewFolder(const kit::MenuItem&) { call(onCreateNewFolder); }
void MainGridAppStableContextMenu::MenuCallbacks::addToFolder(const kit::MenuItem& sender) {
  // Runs the callback when the item carries an id and a callback is set; both tests are needed, as
  // `call` handles just callbacks without arguments.
  if (const auto id = folderIdOf(sender); id && onAddToFolder) onAddToFolder(*id);
}
void MainGridAppStableContextMenu::MenuCallbacks::removeFolder(const kit::MenuItem&) { call(onRemoveFolder); }
void MainGridAppStableContextMenu::MenuCallbacks::removeEmptyIcon(const kit::MenuItem&) { call(onRemoveEmptyIcon); }
void MainGridAppStableContextMenu::MenuCallbacks::hideApp(const kit::MenuItem&) { call(onHideApp); }
void MainGridAppStableContextMenu::MenuCallbacks::renameApp(const kit::MenuItem&) { call(onRenameApp); }
void MainGridAppStableContextMenu::MenuCallbacks::deleteApp(const kit::MenuItem&) { call(onDeleteApp); }

// Every callback is overwritten, including with an empty one, so a target that is synced again
// keeps nothing from an earlier tile state. Target methods read these fields at the click, so
// folder items already built use the new callbacks. A callback added to the type has to be copied
// here too, or its item silently does nothing.
void MainGridAppStableContextMenu::syncTarget(MenuCallbacks& target) const {
  target.onEditFolder = onEditFolder;
  target.onMoveToNextPage = onMoveToNextPage;
  target.onMoveToPreviousPage = onMoveToPreviousPage;
  target.onCreateNewFolder = onCreateNewFolder;
  target.onAddToFolder = onAddToFolder;
  target.onRemoveFolder = onRemoveFolder;
  target.onRemoveEmptyIcon = onRemoveEmptyIcon;
  target.onHideApp = onHideApp;
  target.onRenameApp = onRenameApp;
  target.onDeleteApp = onDeleteApp;
}

std::shared_ptr<kit::Menu> MainGridAppStableContextMenu::buildMenu(const std::shared_ptr<MenuCallbacks>& target,
                                                  TileMenuServices& services) const {
  // The services decide by the tile's id whether the bulk menu applies. That menu gets the folder
  // choices but not `target`, so this tile's callbacks play no part in it.
  if (services.showsBulkMenu(appId)) return services.makeBulkMenu(folders, true);
  return makeTileMenu(target, services);
}

std::shared_ptr<kit::Menu> MainGridAppStableContextMenu::makeTileMenu(const std::shared_ptr<MenuCallbacks>& target,
                                                                     TileMenuServices& services) const {
  auto menu = makeContextMenu();
  // The folder test comes before the empty-icon test here and below, so a tile with both flags set
  // gets the folder's menu.
  if (isFolderApp) {
    menu->addItem(makeContextMenuItem("Edit Folder", "editFolder:", "square.and.pencil", target,
                                      &MenuCallbacks::editFolder));
    menu->addItem(kit::MenuItem::separator());
  }
  // Page moves are common to all three kinds of tile; what follows them depends on the kind.
  addPageMoves(*menu, target, canMoveNext, canMovePrevious);
  menu->addItem(kit::MenuItem::separator());
  if (isFolderApp) {
    menu->addItem(kit::MenuItem::separator());
    menu->addItem(makeContextMenuItem("Remove Folder", "removeFolder:", "xmark.circle", target,
                                      &MenuCallbacks::removeFolder));
  } else if (isEmptyIcon) {
    menu->addItem(kit::MenuItem::separator());
    menu->addItem(makeContextMenuItem("Remove Empty Icon", "removeEmptyIcon:", "xmark.circle", target,
                                      &MenuCallbacks::removeEmptyIcon));
  } else {
    // An ordinary application gets, in order, the favourites entry if there is one, the folder
    // submenu, and after a separator the file actions, hide, rename and delete.
    addAddToFavorites(*menu, appPath, services);
    // The submenu's "New folder" goes to `createNewFolder`, and a listed folder goes to
    // `addToFolder` with its id.
    menu->addItem(makeContextSubmenuItem(
        "Add to Folder", "folder.badge.plus",
        folderSubmenu(folders, target, &MenuCallbacks::addToFolder, "addToFolder:")));
    menu->addItem(kit::MenuItem::separator());
    addAppActions(*menu, target, appPath, isDeleteDisabled, services);
  }
  return menu;
}

StableAppKitContextMenuInstaller MainGridAppStableContextMenu::installer(TileMenuServices& services) const {
  return tileInstaller(*this, services);
}

// --- Folder

void FolderAppStableContextMenu::MenuCallbacks::removeFromFolder(const kit::MenuItem&) { call(onRemoveFromFolder); }
void FolderAppStableContextMenu::MenuCallbacks::createNewFolder(const kit::MenuItem&) { call(onCreateNewFolder); }
void FolderAppStableContextMenu::MenuCallbacks::moveToFolder(const kit::MenuItem& sender) {
  if (const auto id = folderIdOf(sender); id && onMoveToFolder) onMoveToFolder(*id);
}
void FolderAppStableContextMenu::MenuCallbacks::moveToNextPage(const kit::MenuItem&) { call(onMoveToNextPage); }
void FolderAppStableContextMenu::MenuCallbacks::moveToPreviousPage(const kit::MenuItem&) {
  call(onMoveToPreviousPage);
}
void FolderAppStableContextMenu::MenuCallbacks::removeEmptyIcon(const kit::MenuItem&) { call(onRemoveEmptyIcon); }
void FolderAppStableContextMenu::MenuCallbacks::hideApp(const kit::MenuItem&) { call(onHideApp); }
void FolderAppStableContextMenu::MenuCallbacks::renameApp(const kit::MenuItem&) { call(onRenameApp); }
void FolderAppStableContextMenu::MenuCallbacks::deleteApp(const kit::MenuItem&) { call(onDeleteApp); }

// As in the main grid, the whole set is replaced at each sync, so this list has to match the
// fields of the callbacks type.
void FolderAppStableContextMenu::syncTarget(MenuCallbacks& target) const {
  target.onRemoveFromFolder = onRemoveFromFolder;
  target.onCreateNewFolder = onCreateNewFolder;
  target.onMoveToFolder = onMoveToFolder;
  target.onMoveToNextPage = onMoveToNextPage;
  target.onMoveToPreviousPage = onMoveToPreviousPage;
  target.onRemoveEmptyIcon = onRemoveEmptyIcon;
  target.onHideApp = onHideApp;
  target.onRenameApp = onRenameApp;
  target.onDeleteApp = onDeleteApp;
}

std::shared_ptr<kit::Menu> FolderAppStableContextMenu::buildMenu(const std::shared_ptr<MenuCallbacks>& target,
                                                  TileMenuServices& services) const {
  // Inside a folder the bulk menu is offered `destinations`, the same list that the tile's own
  // "Move to Folder" submenu uses.
  if (services.showsBulkMenu(appId)) return services.makeBulkMenu(destinations, true);
  return makeTileMenu(target, services);
}

std::shared_ptr<kit::Menu> FolderAppStableContextMenu::makeTileMenu(const std::shared_ptr<MenuCallbacks>& target,
                                                                   TileMenuServices& services) const {
  auto menu = makeContextMenu();
  // An empty tile has no application to move or mark as favourite, so its menu starts with the
  // page moves: next page, previous page, separator, "Remove Empty Icon". An application's menu
  // has the folder entries and a separator in front of them.
  if (!isEmptyIcon) {
    addAddToFavorites(*menu, appPath, services);
    menu->addItem(makeContextMenuItem("Remove from Folder", "removeFromFolder:", "xmark.circle", target,
                                      &MenuCallbacks::removeFromFolder));
    menu->addItem(makeContextSubmenuItem(
        "Move to Folder", "arrow.forward.folder",
        folderSubmenu(destinations, target, &MenuCallbacks::moveToFolder, "moveToFolder:")));
    menu->addItem(kit::MenuItem::separator());
  }
  addPageMoves(*menu, target, canMoveNext, canMovePrevious);
  menu->addItem(kit::MenuItem::separator());
  if (isEmptyIcon) {
    menu->addItem(makeContextMenuItem("Remove Empty Icon", "removeEmptyIcon:", "xmark.circle", target,
                                      &MenuCallbacks::removeEmptyIcon));
  } else {
    // Hiding, renaming and deleting use the same item code as the main grid, so a change to
    // `addAppActions` shows in both menus.
    addAppActions(*menu, target, appPath, isDeleteDisabled, services);
  }
  return menu;
}

StableAppKitContextMenuInstaller FolderAppStableContextMenu::installer(TileMenuServices& services) const {
  return tileInstaller(*this, services);
}
