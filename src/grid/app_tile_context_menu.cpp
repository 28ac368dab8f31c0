/*
 * Builds a tile's context menu from its record and the current state, then carries out the row the
 * user picks. makeMenu copies the whole object, and the rows that call its actions hold that copy,
 * so they still work once the menu object is gone. Actions ask the catalogue and the favourites
 * services again when they run, because either may have changed while the menu was open. Adding to
 * and removing from a folder open an undo change before the first edit. Hiding and deleting pass
 * their last step through runDeparting, so the tile can leave the screen first.
 */
#include "grid/app_tile_context_menu.h"

#include "catalogue/app_manager.h"
#include "grid/main_grid_tile_services.h"
#include "grid/app_file_actions.h"
#include "grid/context_menu_items.h"
#include "grid/ease_in_out_animation.h"
#include "grid/tile_launch.h"
#include "grid/tile_menu_services.h"
#include "kit/alert.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/standard_output.h"
#include "kit/user_defaults.h"
#include "layout/grid_page_layout.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"

#include <limits>

namespace {

const char* const kAlertContext = "AppRemovalAlerts";

// Fills the "%@" placeholders of a localised format in order.
QString filled(QString format, const QStringList& values) {
  // Each pass replaces the first placeholder still in the text, so the order of the values
  // matters: {"Notes", "Work"} turns "'%@' is already in the folder '%@'." into "'Notes' is
  // already in the folder 'Work'." Values without a placeholder are dropped, and placeholders
  // without a value stay.
  for (const QString& value : values) {
    const qsizetype at = format.indexOf(QStringLiteral("%@"));
    if (at < 0) break;
    format.replace(at, 2, value);
  }
  return format;
}

// A folder tile carries its folder's id in its path, behind "folder_". With the prefix removed the
// rest parses as a QUuid; any other path gives a null id and so no folder.
std::optional<Folder> folderOfTile(const AppInfo& tile, const QList<Folder>& folders) {
  QString text = tile.path;
  text.remove(QStringLiteral("folder_"));
  const QUuid id = QUuid::fromString(text);
  if (id.isNull()) return std::nullopt;
  return AppManager::findFolder(id, folders);
}

// A button of the menu: a localised title with its comment, the symbol's image and an action.
std::shared_ptr<kit::MenuItem> button(const QString& title, const char* symbol, std::function<void()> action,
                                      bool enabled = true) {
  // The action moves into the item's closure, so it lives as long as the item. An empty action is
  // accepted and makes a row that does nothing.
  auto item = kit::MenuItem::create(title, [action = std::move(action)](kit::MenuItem&) {
    if (action) action();
  });
  if (symbol) item->setImage(contextMenuSymbolImage(QString::fromLatin1(symbol)));
  item->setEnabled(enabled);
  return item;
}

QString menuText(const char* english, const char* comment) {
  return kit::localized(kContextMenuTranslationContext, english, comment);
}

}  // namespace

// --- TileEnvironment

AppManager& TileEnvironment::appManager() const { return catalogue ? *catalogue : AppManager::shared(); }
SettingsManager& TileEnvironment::settingsManager() const { return settings ? *settings : SettingsManager::shared(); }
kit::UserDefaults& TileEnvironment::userDefaults() const { return defaults ? *defaults : kit::standardUserDefaults(); }
const MainGridTileServices& TileEnvironment::tileServices() const { return tileServicesOrIdle(tiles); }
TileLaunch& TileEnvironment::tileLaunch() const { return launch ? *launch : idleTileLaunch(); }
void TileEnvironment::print(const QString& line) const {
  if (printLine) {
    printLine(line);
  } else {
    kit::printLine(line);
  }
}
// Call this before the first catalogue edit of an action, as addToFolder and removeFromFolder do.
void TileEnvironment::beginUndoChange() const {
  (undoHistory ? *undoHistory : GridUndoHistory::shared()).beginChange();
}
void TileEnvironment::resetUndo() const { (undoHistory ? *undoHistory : GridUndoHistory::shared()).reset(); }

// --- Alerts

bool AppRemovalAlerts::confirmMoveToTrash(const QString& appName) {
  kit::Alert alert;
  alert.messageText = kit::localized(kAlertContext, "Delete App", "Delete app alert title");
  alert.informativeText = filled(
      kit::localized(kAlertContext, "Are you sure you want to move '%@' to the Trash?", "Delete app alert message"),
      {appName});
  alert.style = kit::Alert::Style::warning;
  // "Delete" has to be added first, because the answer is compared with firstButtonReturn.
  // Swapping the two buttons would make "Cancel" confirm the removal.
  alert.addButton(kit::localized(kAlertContext, "Delete", "Delete button"));
  alert.addButton(kit::localized(kAlertContext, "Cancel", "Cancel button"));
  return alert.runModal() == kit::Alert::firstButtonReturn;
}

void AppRemovalAlerts::showRemoveFailed(const QString& appName) {
  kit::Alert alert;
  alert.messageText = kit::localized(kAlertContext, "Error", "Error alert title");
  alert.informativeText = filled(kit::localized(kAlertContext,
                                                "Failed to remove '%@'. It may be a system app, an app from the App "
                                                "Store, or you may not have permission to remove it for some other "
                                                "reasons.",
                                                "Remove app error message"),
                                 {appName});
  alert.style = kit::Alert::Style::critical;
  alert.addButton(kit::localized(kAlertContext, "OK", "OK button"));
  // With a single button there is no answer to read, so the result is ignored.
  alert.runModal();
}

// --- Facts

bool AppTileContextMenu::showsFileActions() const {
  const kit::UserDefaults& defaults = environment.userDefaults();
  const QString key = QString::fromLatin1(kShowsFileActionsKey);
  // Presence is tested first so that a stored "off" can be told from no stored value, which counts
  // as on.
  return defaults.contains(key) ? defaults.boolValue(key) : true;
}

bool AppTileContextMenu::isFavoritesRowEnabled() const {
  const SettingsManager& settings = environment.settingsManager();
  // One setting switched off is enough to keep "Add to Favorites" out of the menu.
  return settings.compactMode() && settings.macOSLauncherStyle() && settings.showFavoriteAppsRow();
}

bool AppTileContextMenu::isDeleteDisabled() const {
  // The name comparison is exact and case-sensitive. The result only greys out the menu row;
  // deleteApp does not ask again, so another caller has to check this first.
  return AppManager::isSystemApp(app) || app.name == QLatin1String("Tilefold");
}

std::optional<Folder> AppTileContextMenu::containingFolder(const AppInfo& app, const QList<Folder>& folders) {
  for (const Folder& folder : folders) {
    for (const AppInfo& member : folder.apps) {
      // Apps are matched by path, not by id. The folder comes back as a copy, so later catalogue
      // edits do not show in it.
      if (member.path == app.path) return folder;
    }
  }
  return std::nullopt;
}

// --- Menu

std::shared_ptr<kit::Menu> AppTileContextMenu::makeMenu() const {
  auto menu = makeContextMenu();
  // The rows run after makeMenu has returned, so they capture this copy instead of the object
  // itself.
  const AppTileContextMenu self = *this;

  if (favoriteActions) {
    // Pin and Unpin are both shown, with exactly one enabled according to isPinned. These rows
    // call the actions supplied with the favourites tile, not methods of this class.
    const FavoriteTileActions actions = *favoriteActions;
    menu->addItem(button(menuText("Pin", "Favorite apps row: keep the app in its slot"), "pin", actions.pin,
                         !actions.isPinned));
    menu->addItem(button(menuText("Unpin", "Favorite apps row: let a more launched app take the slot"), "pin.slash",
                         actions.unpin, actions.isPinned));
    menu->addItem(
        button(menuText("Remove from Favorites", "Favorite apps row: context menu item"), "star.slash", actions.remove));
    menu->addItem(kit::MenuItem::separator());
  }

  if (isFolderTile()) {
    menu->addItem(button(contextMenuTitle("Edit Folder"), "square.and.pencil", [self] { self.editFolder(); }));
    menu->addItem(kit::MenuItem::separator());
  }

  if (!isFolderTile() && !isEmptyTile()) {
    if (!favoriteActions && isFavoritesRowEnabled()) {
      // When there is nothing to add, or no menu services exist, the row stays visible but greyed
      // out.
      const bool addable = environment.menus && !environment.menus->addableFavorites({app}).isEmpty();
      menu->addItem(button(menuText("Add to Favorites", "Context menu item: put the app in the favorite apps row"),
                           "star", [self] { self.addToFavorites(); }, addable));
    }
    const QList<Folder>& folders = environment.appManager().folders();
    // An app already in a folder is offered only its removal. The submenu for choosing a folder
    // appears for apps outside the folders, so this menu does not put one app into two.
    if (containingFolder(app, folders)) {
      menu->addItem(
          button(contextMenuTitle("Remove from Folder"), "xmark.circle", [self] { self.removeFromFolder(); }));
    } else {
      auto submenu = makeContextMenu();
      submenu->addItem(button(contextMenuTitle("New folder"), "plus.circle", [self] { self.newFolder(); }));
      if (!folders.isEmpty()) {
        submenu->addItem(kit::MenuItem::separator());
        // Each row keeps its own copy of the folder, so addToFolder receives the member list as it
        // stood when the menu was built.
        for (const Folder& folder : folders) {
          // Folder names are shown as the user wrote them.
          submenu->addItem(button(folder.name, nullptr, [self, folder] { self.addToFolder(folder); }));
        }
      }
      menu->addItem(makeContextSubmenuItem("Add to Folder", "folder.badge.plus", submenu));
    }
  }

  menu->addItem(kit::MenuItem::separator());

  if (isFolderTile()) {
    menu->addItem(button(contextMenuTitle("Remove Folder"), "xmark.circle", [self] { self.removeFolder(); }));
  } else if (!isEmptyTile()) {
    if (showsFileActions()) {
      menu->addItem(button(contextMenuTitle("Show in Finder"), "finder", [self] { self.showInFinder(); }));
      menu->addItem(button(contextMenuTitle("Get Info"), "info.circle", [self] { self.getInfo(); }));
      menu->addItem(button(contextMenuTitle("Quick Look"), "eye", [self] { self.quickLook(); }));
      menu->addItem(kit::MenuItem::separator());
    }
    menu->addItem(button(contextMenuTitle("Hide App"), "eye.slash", [self] { self.hideApp(); }));
    if (allowsRename) {
      menu->addItem(button(contextMenuTitle("Rename App"), "character.cursor.ibeam", [self] { self.renameApp(); }));
    }
    menu->addItem(button(kit::localized(kContextMenuTranslationContext, "Delete App"), "trash",
                         [self] { self.deleteApp(); }, !isDeleteDisabled()));
  } else {
    menu->addItem(
        button(contextMenuTitle("Remove Empty Icon"), "xmark.circle", [self] { self.removeEmptyIcon(); }));
  }
  return menu;
}

// --- Actions

void AppTileContextMenu::editFolder() const {
  // The folder is looked up at the click, not when the menu was built. If it has been deleted
  // since then, nothing is posted.
  const std::optional<Folder> folder = folderOfTile(app, environment.appManager().folders());
  if (!folder) return;
  kit::notificationCenter().post(QStringLiteral("openSettingsWithFolderEdit"), {},
                                 {{QStringLiteral("folder"), QVariant::fromValue(*folder)}});
}

void AppTileContextMenu::addToFavorites() const {
  if (!environment.menus) return;
  // The row was enabled from an earlier answer. Asking again covers a favourites row that changed
  // while the menu was open.
  const QList<AppInfo> addable = environment.menus->addableFavorites({app});
  if (addable.isEmpty()) return;
  environment.menus->addFavoriteApps(addable, std::numeric_limits<qsizetype>::max());
}

void AppTileContextMenu::newFolder() const {
  kit::notificationCenter().post(QStringLiteral("openSettingsWithNewFolder"), {},
                                 {{QStringLiteral("app"), QVariant::fromValue(app)}});
}

void AppTileContextMenu::addToFolder(const Folder& chosen) const {
  const bool already = std::any_of(chosen.apps.begin(), chosen.apps.end(),
                                   [&](const AppInfo& member) { return member.path == app.path; });
  // This test comes before beginUndoChange, so a refused app leaves the undo history untouched.
  if (already) {
    kit::Alert alert;
    alert.messageText = kit::localized(kAlertContext, "App Already in Folder", "App already in folder alert title");
    alert.informativeText = filled(
        kit::localized(kAlertContext, "'%@' is already in the folder '%@'.", "App already in folder alert message"),
        {app.name, chosen.name});
    alert.style = kit::Alert::Style::informational;
    alert.addButton(kit::localized(kAlertContext, "OK", "OK button"));
    alert.runModal();
    return;
  }
  AppManager& catalogue = environment.appManager();
  // Opened ahead of both the folder update and the removal of the top-level tile, so one undo
  // change covers the two.
  environment.beginUndoChange();
  Folder folder = chosen;
  // The app must be in the list before the icon is made, since the icon is built from the folder's
  // members.
  folder.apps.append(app);
  folder.icon = catalogue.makeFolderIcon(folder.apps, catalogue.loadHiddenApps());
  catalogue.updateFolder(folder, true);

  QList<AppInfo> apps = catalogue.apps();
  const QUuid id = app.id;
  // Removal goes by id, so only this very tile leaves the top level. If no tile has the id, the
  // pages and the saved order stay as they are.
  if (apps.removeIf([&](const AppInfo& tile) { return tile.id == id; }) > 0) {
    catalogue.setApps(apps);
    // Pages of 21 whatever the presentation; a started page store puts its own arrangement back.
    catalogue.setPages(chunked(apps, 21));
    // Losing a tile can lose a page: 43 tiles make pages of 21, 21 and 1, while 42 make only two.
    // A current page index of 2 would then point past the end, so it is clamped after the new
    // pages are set.
    catalogue.clampCurrentPage();
    catalogue.saveApps();
  }
  // Posted even when no top-level tile was removed, because the folder itself has changed.
  kit::notificationCenter().post(QStringLiteral("ReloadApps"));
}

void AppTileContextMenu::removeFromFolder() const {
  AppManager& catalogue = environment.appManager();
  const std::optional<Folder> folder = containingFolder(app, catalogue.folders());
  // Returning here, before the undo change is opened, means an app outside the folders leaves no
  // empty undo step.
  if (!folder) return;
  environment.beginUndoChange();
  const SettingsManager& settings = environment.settingsManager();
  const LauncherContentLayout layout = settings.launcherContentLayout();
  // The removal is animated only in the two list layouts of the compact launcher style; elsewhere
  // the same call runs plainly.
  const bool animated = settings.compactMode() && settings.macOSLauncherStyle() &&
                        (layout == LauncherContentLayout::list || layout == LauncherContentLayout::listAZ);
  const AppInfo member = app;
  const QUuid folderId = folder->id;
  if (animated) {
    withEaseInOutAnimation(0.3, [&] { catalogue.removeAppFromFolder(member, folderId, true); });
  } else {
    catalogue.removeAppFromFolder(member, folderId, true);
  }
  kit::notificationCenter().post(QStringLiteral("ReloadApps"));
}

void AppTileContextMenu::removeFolder() const {
  // The history is reset here instead of opening a change, so removing a folder does not become an
  // undo step as the other folder edits do.
  environment.resetUndo();
  AppManager& catalogue = environment.appManager();
  catalogue.deleteFolderTile(app);
  catalogue.refreshApps(true, false);
}

// The three file actions each pass a list holding this one path, and do nothing when the
// environment has no menu services.
void AppTileContextMenu::showInFinder() const {
  if (environment.menus) environment.menus->fileActions().showInFinderAfterClose({app.path});
}
void AppTileContextMenu::getInfo() const {
  if (environment.menus) environment.menus->fileActions().getInfoAfterClose({app.path});
}
void AppTileContextMenu::quickLook() const {
  if (environment.menus) environment.menus->fileActions().quickLookAt({app.path});
}

void AppTileContextMenu::hideApp() const {
  // The step may run after the departure animation, when this object is gone, so it captures the
  // catalogue pointer and the path by value. The catalogue has to outlive that animation.
  AppManager* catalogue = &environment.appManager();
  const QString path = app.path;
  runDeparting([catalogue, path] { catalogue->toggleHidden(path); });
}

// The second argument tells the catalogue whether the renaming started from a tile of the
// favourites row.
void AppTileContextMenu::renameApp() const { environment.appManager().beginRenaming(app, favoriteActions.has_value()); }

void AppTileContextMenu::deleteApp() const {
  if (!AppRemovalAlerts::confirmMoveToTrash(app.name)) return;
  AppManager* catalogue = &environment.appManager();
  // The move comes before the departure, so a failed move shows its alert while the tile is still
  // in place. finishMoveToTrash waits until the tile has left.
  if (!catalogue->moveToTrash(app, false)) {
    AppRemovalAlerts::showRemoveFailed(app.name);
    return;
  }
  const AppInfo removed = app;
  runDeparting([catalogue, removed] { catalogue->finishMoveToTrash(removed); });
}

void AppTileContextMenu::removeEmptyIcon() const { environment.appManager().removeEmptyIcon(app.id); }

void AppTileContextMenu::runDeparting(std::function<void()> step) const {
  if (depart) {
    // Whoever supplies depart must run the step it is given; otherwise a hide or a delete never
    // completes.
    depart(std::move(step));
  } else {
    step();
  }
}
