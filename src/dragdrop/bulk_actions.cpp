/*
 * Builds the context menu of a multi-selection and carries out its commands. A chosen item goes
 * through BulkMenuTarget to the shared AppMultiSelection, which reads the selection at that
 * moment, not as it was when the menu was built. Folder moves, hiding and deletion first mark the
 * tiles as departing, change the catalogue from a main-queue timer and lift the mark afterwards.
 * Those delayed callbacks hold a weak pointer to alive_ and do nothing once it has expired. Apps
 * and empty tiles are counted and handled apart, so one selection can fill both parts of the menu.
 */
#include "dragdrop/bulk_actions.h"

#include "catalogue/app_manager.h"
#include "dragdrop/app_multi_selection.h"
#include "grid/app_file_actions.h"
#include "grid/context_menu_items.h"
#include "grid/ease_in_out_animation.h"
#include "kit/alert.h"
#include "kit/clock.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/backend.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <QVariant>
#include <algorithm>

// "Get Info" with a count of 3 becomes "Get Info (3)", and "Get Info…" becomes "Get Info (3)…".
// Only the single character U+2026 counts as an ellipsis; three full stops stay in front of the
// count.
QString bulkMenuTitle(const char* englishTitle, int count) {
  QString title = contextMenuTitle(englishTitle);
  const QString number = QString::number(count);
  const QChar ellipsis(0x2026);
  if (title.endsWith(ellipsis)) {
    title.chop(1);
    return title + QStringLiteral(" (") + number + QStringLiteral(")") + ellipsis;
  }
  return title + QStringLiteral(" (") + number + QStringLiteral(")");
}

// --- Commands

BulkMenuTarget& BulkMenuTarget::shared() {
  // Allocated once and never deleted, so an item's action can still reach it while static objects
  // are being destroyed at exit.
  static BulkMenuTarget* const target = new BulkMenuTarget();
  return *target;
}

void BulkMenuTarget::moveToNextPage(const kit::MenuItem&) { AppMultiSelection::shared().moveSelectionToAdjacentPage(true); }
void BulkMenuTarget::moveToPreviousPage(const kit::MenuItem&) {
  AppMultiSelection::shared().moveSelectionToAdjacentPage(false);
}
void BulkMenuTarget::createNewFolder(const kit::MenuItem&) { AppMultiSelection::shared().createFolderFromSelection(); }
void BulkMenuTarget::moveToFolder(const kit::MenuItem& sender) {
  const QVariant& object = sender.representedObject();
  // The type must be exactly QUuid. A string that toUuid() could convert is refused too, and the
  // selection is left as it was.
  if (object.typeId() != QMetaType::QUuid) return;
  AppMultiSelection::shared().moveSelectionToFolder(object.toUuid());
}
void BulkMenuTarget::removeFromFolder(const kit::MenuItem&) { AppMultiSelection::shared().removeSelectionFromFolder(); }
void BulkMenuTarget::showInFinder(const kit::MenuItem&) { AppMultiSelection::shared().showSelectionInFinder(); }
void BulkMenuTarget::getInfo(const kit::MenuItem&) { AppMultiSelection::shared().getInfoForSelection(); }
void BulkMenuTarget::quickLook(const kit::MenuItem&) { AppMultiSelection::shared().quickLookSelection(); }
void BulkMenuTarget::hideApps(const kit::MenuItem&) { AppMultiSelection::shared().hideSelectedApps(); }
void BulkMenuTarget::deleteApps(const kit::MenuItem&) { AppMultiSelection::shared().deleteSelectedApps(); }
void BulkMenuTarget::removeEmptyIcons(const kit::MenuItem&) { AppMultiSelection::shared().removeSelectedEmptyIcons(); }

namespace {

using Command = void (BulkMenuTarget::*)(const kit::MenuItem&);

// The item keeps a member pointer and looks the target up when it is chosen, so it owns nothing of
// the selection. Action and symbol names pass through fromLatin1 and must stay within Latin-1; a
// null symbol gives a row without an image.
std::shared_ptr<kit::MenuItem> bulkItem(const QString& title, const char* actionName, const char* symbol,
                                        Command command, bool enabled = true) {
  auto item = kit::MenuItem::create(
      title, [command](kit::MenuItem& sender) { (BulkMenuTarget::shared().*command)(sender); }, QString(),
      QString::fromLatin1(actionName));
  if (symbol) item->setImage(contextMenuSymbolImage(QString::fromLatin1(symbol)));
  item->setEnabled(enabled);
  return item;
}

// The counted title, or the plain one where a folder tile in the selection makes the row moot.
QString countedTitle(const char* englishTitle, int count, bool plain) {
  return plain ? contextMenuTitle(englishTitle) : bulkMenuTitle(englishTitle, count);
}

// "New folder" comes first even when there is nowhere else to go. The separator is added only when
// destinations follow, so it never ends the submenu.
std::shared_ptr<kit::Menu> makeBulkFolderSubmenu(const QList<TileMenuFolderChoice>& destinations) {
  auto submenu = makeContextMenu();
  submenu->addItem(bulkItem(contextMenuTitle("New folder"), "createNewFolder:", "plus.circle",
                            &BulkMenuTarget::createNewFolder));
  if (destinations.isEmpty()) return submenu;
  submenu->addItem(kit::MenuItem::separator());
  for (const TileMenuFolderChoice& choice : destinations) {
    // Folder names are shown as the user wrote them.
    auto item = bulkItem(choice.name, "moveToFolder:", nullptr, &BulkMenuTarget::moveToFolder);
    // The id travels with the item, because the title alone could not tell two folders of the same
    // name apart. moveToFolder accepts it only as a QUuid.
    item->setRepresentedObject(QVariant::fromValue(choice.id));
    submenu->addItem(item);
  }
  return submenu;
}

// This row has no command of its own, it only opens the submenu. Disabling it shuts off everything
// beneath it, as happens with "Add to Folder" when a folder tile is selected.
std::shared_ptr<kit::MenuItem> submenuHolder(const QString& title, const char* symbol, std::shared_ptr<kit::Menu> submenu,
                                             bool enabled) {
  auto item = kit::MenuItem::create(title);
  if (symbol) item->setImage(contextMenuSymbolImage(QString::fromLatin1(symbol)));
  item->setSubmenu(std::move(submenu));
  item->setEnabled(enabled);
  return item;
}

}  // namespace

// Adds the groups in a fixed order, and each group for apps needs n > 0. All but the last of them
// close with their own separator, which works because the hide and delete rows follow whenever n >
// 0. With neither apps nor empty tiles selected the menu comes back empty.
std::shared_ptr<kit::Menu> AppMultiSelection::makeBulkMenu(const QList<TileMenuFolderChoice>& destinations,
                                                           bool offersPageMoves) {
  auto menu = makeContextMenu();
  const QList<AppInfo> apps = selectedNonEmptyApps();
  const int n = int(apps.size());
  const int k = int(selectedEmptyIcons().size());
  const bool folderFlag = selectionContainsFolder();
  const bool inFolder = scope_.folderId.has_value();
  // Shared by the folder and the grid branch, of which at most one runs. The row is left out when
  // no factory is set or when it returns null. A folder tile can only disable the row; an item the
  // factory itself disabled is never enabled here.
  const auto addFavorites = [&] {
    if (!env_.favoritesMenuItem) return;
    auto item = env_.favoritesMenuItem(apps, countedTitle("Add to Favorites", n, folderFlag));
    if (!item) return;
    if (folderFlag) item->setEnabled(false);
    menu->addItem(item);
  };
  if (n > 0 && inFolder) {
    addFavorites();
    menu->addItem(bulkItem(bulkMenuTitle("Remove from Folder", n), "removeFromFolder:", "xmark.circle",
                           &BulkMenuTarget::removeFromFolder));
    menu->addItem(submenuHolder(bulkMenuTitle("Move to Folder", n), "arrow.forward.folder",
                                makeBulkFolderSubmenu(destinations), true));
    menu->addItem(kit::MenuItem::separator());
  }
  // These rows keep their count and stay available with a folder tile selected, unlike the file
  // actions below. Only the backward move can be disabled, when the first selected tile has no
  // page before it.
  if (n > 0 && offersPageMoves) {
    menu->addItem(bulkItem(bulkMenuTitle("Move to Next Page", n), "moveToNextPage:", "arrow.right",
                           &BulkMenuTarget::moveToNextPage));
    menu->addItem(bulkItem(bulkMenuTitle("Move to Previous Page", n), "moveToPreviousPage:", "arrow.left",
                           &BulkMenuTarget::moveToPreviousPage, canMoveSelectionToPreviousPage()));
    menu->addItem(kit::MenuItem::separator());
  }
  if (n > 0 && !inFolder) {
    addFavorites();
    menu->addItem(submenuHolder(countedTitle("Add to Folder", n, folderFlag), "folder.badge.plus",
                                makeBulkFolderSubmenu(destinations), !folderFlag));
    menu->addItem(kit::MenuItem::separator());
  }
  if (n > 0 && settings().showMoreOptionsInContextMenus()) {
    menu->addItem(bulkItem(countedTitle("Show in Finder", n, folderFlag), "showInFinder:", "finder",
                           &BulkMenuTarget::showInFinder, !folderFlag));
    menu->addItem(bulkItem(countedTitle("Get Info", n, folderFlag), "getInfo:", "info.circle",
                           &BulkMenuTarget::getInfo, !folderFlag));
    menu->addItem(bulkItem(countedTitle("Quick Look", n, folderFlag), "quickLook:", "eye", &BulkMenuTarget::quickLook,
                           !folderFlag));
    menu->addItem(kit::MenuItem::separator());
  }
  if (n > 0) {
    // The delete row counts only what can be removed. With 5 apps selected of which 2 are
    // removable, the rows read "Hide Selected Apps (5)" and "Delete Apps (2)"; with none removable
    // the delete row is disabled.
    const int d = int(deletableSelectedApps().size());
    menu->addItem(bulkItem(countedTitle("Hide Selected Apps", n, folderFlag), "hideApps:", "eye.slash",
                           &BulkMenuTarget::hideApps, !folderFlag));
    menu->addItem(bulkItem(countedTitle("Delete Apps", d, folderFlag), "deleteApps:", "trash",
                           &BulkMenuTarget::deleteApps, !folderFlag && d > 0));
  }
  // The hide and delete group adds no separator after itself, so one is needed here, but only when
  // the row for empty tiles follows. A selection of empty tiles alone gets that single row.
  if (n > 0 && k > 0) menu->addItem(kit::MenuItem::separator());
  if (k > 0) {
    menu->addItem(bulkItem(bulkMenuTitle("Remove Empty Icons", k), "removeEmptyIcons:", "xmark.circle",
                           &BulkMenuTarget::removeEmptyIcons));
  }
  return menu;
}

// --- Departures

void AppMultiSelection::departAndRun(const QList<AppInfo>& apps, double duration, std::function<void()> action) {
  // The action waits for the animation plus 0.05 s, or for the animation alone in compact mode: a
  // duration of 0.18 runs it at 0.23 s or at 0.18 s. The selection stays until the action has run,
  // so callers pass the apps by value and do not depend on it later.
  const double extraDelay = settings().compactMode() ? 0 : 0.05;
  QSet<QUuid> ids;
  for (const AppInfo& app : apps) ids.insert(app.id);
  withEaseInOutAnimation(duration, [&] { setDeparting(ids); });
  std::weak_ptr<bool> alive = alive_;
  mainQueue().after(duration + extraDelay, [alive, this, action = std::move(action)] {
    // The timer may fire after this object is gone, so the captured this must not be touched
    // before the check. The queued block below repeats it, since another turn of the queue passes
    // in between.
    if (!alive.lock()) return;
    if (action) action();
    clearSelection();
    // The mark is lifted one queue turn after the action, when the catalogue has already changed.
    // Tiles that the action left in place show again at once, without an animation.
    mainQueue().async([alive, this] {
      if (alive.lock()) withoutAnimation([this] { setDeparting({}); });
    });
  });
}

void AppMultiSelection::departThenPerform(const QSet<QUuid>& ids, std::function<void()> first,
                                          std::function<void()> then) {
  // Unlike departAndRun, this drops the selection at the start and runs two steps. Tiles are
  // marked at 0 s, `first` runs at 0.12 s and `then` at 0.62 s, and one queue turn later the mark
  // is lifted with a 0.12 s animation. The tiles stay marked across both steps, so the change made
  // by `then` happens while they are still departed.
  clearSelection();
  withEaseInOutAnimation(0.12, [&] { setDeparting(ids); });
  std::weak_ptr<bool> alive = alive_;
  // The lambda is mutable because it moves `then` on into the inner timer; a const capture would
  // be copied instead.
  mainQueue().after(0.12, [alive, this, first = std::move(first), then = std::move(then)]() mutable {
    if (!alive.lock()) return;
    if (first) first();
    mainQueue().after(0.5, [alive, this, then = std::move(then)] {
      if (!alive.lock()) return;
      if (then) withoutAnimation(then);
      mainQueue().async([alive, this] {
        if (alive.lock()) withEaseInOutAnimation(0.12, [this] { setDeparting({}); });
      });
    });
  });
}

// --- Page moves

QStringList AppMultiSelection::selectedTileKeys() const {
  // Keys and apps are matched by index, so both must come from the same list. The result follows
  // the order of that list and not the order of clicking, which is why callers may treat
  // keys.first() as the earliest selected tile. Empty tiles are skipped.
  const QList<AppInfo> all = scopeApps();
  const QStringList keys = tileKeys(all);
  QStringList picked;
  for (qsizetype i = 0; i < all.size() && i < keys.size(); ++i) {
    if (selectedIds_.contains(all.at(i).id) && !all.at(i).isEmptyIcon) picked << keys.at(i);
  }
  return picked;
}

// Only the first selected tile is looked at. If it lies on page 0 the answer is no, even when
// other selected tiles lie on page 2. An empty selection, a folder without a stored layout and a
// key the layout does not know also give no.
bool AppMultiSelection::canMoveSelectionToPreviousPage() const {
  const QStringList keys = selectedTileKeys();
  if (keys.isEmpty()) return false;
  std::optional<GridPageLayout> layout;
  if (scope_.folderId) {
    layout = pageStore().folderLayout(*scope_.folderId);
  } else {
    layout = pageStore().mainLayout();
  }
  if (!layout) return false;
  const std::optional<GridPosition> position = layout->position(keys.first());
  return position && position->page > 0;
}

// Handles a selection that takes in every tile of the current page, by switching to the page
// before it first and moving the tiles afterwards. If page 2 holds A, B and C, selecting A and B
// returns false and the caller makes an ordinary move. Selecting all three switches to page 1 at
// 0.12 s and moves them at 0.62 s. Nothing has been changed when it returns false.
bool AppMultiSelection::moveWholePageToPrevious(const QStringList& keys, const QSet<QUuid>& ids) {
  if (keys.isEmpty()) return false;
  const GridPageLayout layout = pageStore().mainLayout();
  const int current = catalogue().pageState().currentPage();
  const std::optional<GridPosition> first = layout.position(keys.first());
  // Page 0 has no page before it, and a selection that starts on another page does not clear out
  // the one on screen.
  if (!first || first->page != current || current == 0) return false;
  const QStringList pageKeys = current < layout.pages.size() ? layout.pages.at(current) : QStringList{};
  for (const QString& key : pageKeys) {
    if (!keys.contains(key)) return false;
  }
  std::weak_ptr<bool> alive = alive_;
  departThenPerform(
      ids, [current] { postMainPageSwitch(current - 1); },
      [alive, this, keys] {
        if (alive.lock()) pageStore().moveItems(keys, -1, std::nullopt);
      });
  return true;
}

void AppMultiSelection::moveSelectionToAdjacentPage(bool forward) {
  // The keys are read before anything clears the selection, since they are worked out from it. The
  // whole-page path exists only for backward moves on the main grid; forward moves and moves
  // inside a folder go straight to the page store.
  const QStringList keys = selectedTileKeys();
  const std::optional<QUuid> folderId = scope_.folderId;
  if (!forward && !folderId) {
    QSet<QUuid> ids;
    for (const AppInfo& app : selectedNonEmptyApps()) ids.insert(app.id);
    if (moveWholePageToPrevious(keys, ids)) return;
  }
  clearSelection();
  withEaseInOutAnimation(0.25, [&] { pageStore().moveItems(keys, forward ? 1 : -1, folderId); });
}

// --- Folders

void AppMultiSelection::createFolderFromSelection() {
  const QList<AppInfo> apps = selectedNonEmptyApps();
  if (selectionContainsFolder() || apps.isEmpty()) return;
  // The folder is not made here. The apps are left in the catalogue before the notification goes
  // out, so an observer that answers at once already finds the full list; the notification itself
  // carries only the first app.
  catalogue().pendingNewFolderApps = apps;
  clearSelection();
  notifications().post(QStringLiteral("openSettingsWithNewFolder"), {},
                       {{QStringLiteral("app"), QVariant::fromValue(apps.first())}});
}

void AppMultiSelection::moveSelectionToFolder(const QUuid& destinationId) {
  if (selectionContainsFolder()) return;
  if (!AppManager::findFolder(destinationId, catalogue().folders())) return;
  const QList<AppInfo> apps = selectedNonEmptyApps();
  if (apps.isEmpty()) return;
  // The source folder is captured now, so a change of scope during the 0.18 s departure cannot
  // redirect the move. The destination is checked here and again in performMoveToFolder, since it
  // can vanish in that time.
  const std::optional<QUuid> source = scope_.folderId;
  std::weak_ptr<bool> alive = alive_;
  departAndRun(apps, 0.18, [alive, this, source, apps, destinationId] {
    if (alive.lock()) performMoveToFolder(source, apps, destinationId);
  });
}

// A move out of a folder goes app by app through the manager; a move from the grid edits one copy
// of the destination and stores it once. Both record a single undo step before the first change,
// so one undo covers the whole selection.
void AppMultiSelection::performMoveToFolder(const std::optional<QUuid>& sourceFolderId, const QList<AppInfo>& apps,
                                            const QUuid& destinationId) {
  AppManager& manager = catalogue();
  if (sourceFolderId) {
    recordUndoStep();
    for (const AppInfo& app : apps) {
      // Looked up afresh for each app, because the moves of earlier ones change the folder list.
      // Once the destination is gone, the remaining apps stay where they are.
      if (!AppManager::findFolder(destinationId, manager.folders())) return;
      if (app.isEmptyIcon) continue;
      const QList<Folder>& folders = manager.folders();
      const auto holder = std::find_if(folders.begin(), folders.end(), [&](const Folder& folder) {
        return std::any_of(folder.apps.begin(), folder.apps.end(), [&](const AppInfo& a) { return a.path == app.path; });
      });
      // Apps are matched to folders by path, not by id. One that no folder holds any more is
      // simply moved in, with nothing to remove first.
      if (holder == folders.end()) {
        manager.moveAppIntoFolder(app, destinationId);
        continue;
      }
      if (holder->id == destinationId) continue;
      // This lookup cannot come back empty: the destination was found at the top of this pass and
      // nothing has changed since. If it already lists the path, the app stays in its holder and
      // no second copy is made.
      const std::optional<Folder> destination = AppManager::findFolder(destinationId, folders);
      if (std::any_of(destination->apps.begin(), destination->apps.end(),
                      [&](const AppInfo& a) { return a.path == app.path; })) {
        continue;
      }
      manager.removeAppFromFolder(app, holder->id, false);
      // The removal may have changed the folder list, so the destination is checked once more
      // before the app is added.
      if (AppManager::findFolder(destinationId, manager.folders())) manager.moveAppIntoFolder(app, destinationId);
    }
    return;
  }
  // A destination deleted while the tiles departed takes nothing: the apps stay on the grid
  // rather than leave it for a folder that no longer exists.
  std::optional<Folder> destination = AppManager::findFolder(destinationId, manager.folders());
  if (!destination) return;
  // Recorded only once the destination is known to exist, so an abandoned move leaves no undo step
  // behind.
  recordUndoStep();
  QSet<QString> held;
  for (const AppInfo& a : destination->apps) held.insert(a.path);
  QSet<QUuid> moved;
  for (const AppInfo& app : apps) {
    // Marked as moved before the test for duplicates. If the folder already holds P and the
    // selection is P and Q, only Q is added but both leave the grid.
    moved.insert(app.id);
    if (held.contains(app.path)) continue;
    destination->apps << app;
    held.insert(app.path);
  }
  // `destination` is a copy, so the icon is made from its new app list and nothing reaches the
  // manager until updateFolder.
  destination->icon = manager.makeFolderIcon(destination->apps, manager.loadHiddenApps());
  manager.updateFolder(*destination, false);
  QList<AppInfo> remaining = manager.apps();
  remaining.removeIf([&](const AppInfo& app) { return moved.contains(app.id); });
  manager.setApps(remaining);
  // Pages are rebuilt from the shortened list before the current page is clamped, as the move may
  // have emptied the last page. Saving comes last and so stores the final state.
  manager.rebuildPages();
  manager.clampCurrentPage();
  manager.saveApps();
}

void AppMultiSelection::removeSelectionFromFolder() {
  if (!scope_.folderId) return;
  const QList<AppInfo> apps = selectedNonEmptyApps();
  if (apps.isEmpty()) return;
  // Taken before the departure, so the apps leave the folder they were selected in even if the
  // scope changes meanwhile.
  const QUuid folderId = *scope_.folderId;
  std::weak_ptr<bool> alive = alive_;
  departAndRun(apps, 0.12, [alive, this, apps, folderId] {
    if (alive.lock()) performRemoveFromFolder(apps, folderId);
  });
}

void AppMultiSelection::performRemoveFromFolder(const QList<AppInfo>& apps, const QUuid& folderId) {
  // One undo step covers the whole loop, not one for each app.
  recordUndoStep();
  for (const AppInfo& app : apps) {
    // The folder goes away with its last real app.
    if (AppManager::findFolder(folderId, catalogue().folders())) catalogue().removeAppFromFolder(app, folderId, true);
  }
}

// --- File actions, hiding, the Trash, empty tiles

namespace {

QStringList pathsOf(const QList<AppInfo>& apps) {
  QStringList paths;
  for (const AppInfo& app : apps) paths << app.path;
  return paths;
}

}  // namespace

void AppMultiSelection::showSelectionInFinder() {
  // The paths are collected first, because clearing the selection would leave nothing to show.
  // getInfoForSelection keeps the same order.
  const QStringList paths = pathsOf(selectedNonEmptyApps());
  clearSelection();
  if (env_.fileActions) env_.fileActions->showInFinderAfterClose(paths);
}

void AppMultiSelection::getInfoForSelection() {
  const QStringList paths = pathsOf(selectedNonEmptyApps());
  clearSelection();
  if (env_.fileActions) env_.fileActions->getInfoAfterClose(paths);
}

void AppMultiSelection::quickLookSelection() {
  // The selection is kept here, unlike in the two actions above.
  if (env_.fileActions) env_.fileActions->quickLookAt(pathsOf(selectedNonEmptyApps()));
}

void AppMultiSelection::hideSelectedApps() {
  const QList<AppInfo> apps = selectedNonEmptyApps();
  if (selectionContainsFolder() || apps.isEmpty()) return;
  std::weak_ptr<bool> alive = alive_;
  departAndRun(apps, 0.12, [alive, this, apps] {
    if (alive.lock()) performHide(apps);
  });
}

void AppMultiSelection::performHide(const QList<AppInfo>& apps) {
  recordUndoStep();
  // The hidden set is loaded after the departure and only added to, so paths hidden earlier or
  // during the animation are kept. Hiding goes by path, and a path already in the set changes
  // nothing.
  QSet<QString> hidden = catalogue().loadHiddenApps();
  for (const AppInfo& app : apps) hidden.insert(app.path);
  catalogue().setHiddenApps(hidden);
}

// Supplies both the count in the menu and the list that gets deleted, so the two follow the same
// rule. Folder tiles are dropped before canRemoveApp is asked about them.
QList<AppInfo> AppMultiSelection::deletableSelectedApps() const {
  QList<AppInfo> apps = selectedNonEmptyApps();
  apps.removeIf([](const AppInfo& app) { return app.isFolderTile() || !AppManager::canRemoveApp(app); });
  return apps;
}

void AppMultiSelection::deleteSelectedApps() {
  const QList<AppInfo> deletable = deletableSelectedApps();
  if (selectionContainsFolder() || deletable.isEmpty()) return;
  kit::Alert confirm;
  confirm.messageText = kit::localized("BulkActions", "Delete Apps", "Delete several apps alert title");
  confirm.informativeText =
      kit::localized("BulkActions", "Are you sure you want to move %1 apps to the Trash?", "Delete several apps alert message")
          .arg(deletable.size());
  confirm.style = kit::Alert::Style::warning;
  confirm.addButton(kit::localized("BulkActions", "Delete", "Delete button"));
  confirm.addButton(kit::localized("BulkActions", "Cancel", "Cancel button"));
  // Delete must stay the first button added, since only the first button's code goes on. Any other
  // answer leaves the files and the selection alone.
  if (confirm.runModal() != kit::Alert::firstButtonReturn) return;

  QList<AppInfo> trashed;
  QStringList failedNames;
  // Files go to the Trash before any tile departs, so only apps that really went are animated
  // away. Failures are gathered and reported in one alert after the loop.
  for (const AppInfo& app : deletable) {
    if (catalogue().moveToTrash(app, false)) {
      trashed << app;
    } else {
      failedNames << app.name;
    }
  }
  if (!failedNames.isEmpty()) {
    kit::Alert failure;
    failure.messageText = kit::localized("BulkActions", "Error", "Error alert title");
    // The message supplies the outer quotes and the join the inner ones, so A and B read as 'A',
    // 'B'.
    failure.informativeText =
        kit::localized("BulkActions",
                       "Failed to remove '%1'. It may be a system app, an app from the App Store, or you may not have "
                       "permission to remove it for some other reasons.",
                       "Remove app error message")
            .arg(failedNames.join(QStringLiteral("', '")));
    failure.style = kit::Alert::Style::critical;
    failure.addButton(kit::localized("BulkActions", "OK", "OK button"));
    failure.runModal();
  }
  // When every move failed no tile departs, and the selection is dropped here because departAndRun
  // will not do it.
  if (trashed.isEmpty()) {
    clearSelection();
    return;
  }
  const std::optional<QUuid> folderId = scope_.folderId;
  std::weak_ptr<bool> alive = alive_;
  departAndRun(trashed, 0.12, [alive, this, trashed, folderId] {
    if (alive.lock()) finishBulkTrash(trashed, folderId);
  });
}

void AppMultiSelection::finishBulkTrash(const QList<AppInfo>& apps, const std::optional<QUuid>& folderId) {
  for (const AppInfo& app : apps) {
    if (mainQueue().isMainThread()) {
      catalogue().removeAppAfterTrash(app);
    } else {
      std::weak_ptr<bool> alive = alive_;
      mainQueue().async([alive, this, app] {
        if (alive.lock()) catalogue().removeAppAfterTrash(app);
      });
    }
    // The catalogue entry goes first and the folder's own entry second. The folder is looked up
    // again for each app because it may have gone with an earlier one.
    if (folderId && AppManager::findFolder(*folderId, catalogue().folders())) {
      catalogue().removeAppFromFolder(app, *folderId, false);
    }
  }
}

void AppMultiSelection::removeSelectedEmptyIcons() {
  // The list is taken before the selection is cleared. Empty tiles are removed by id and at once,
  // with no departure.
  const QList<AppInfo> empties = selectedEmptyIcons();
  clearSelection();
  for (const AppInfo& tile : empties) catalogue().removeEmptyIcon(tile.id);
}

// --- Page switches

void postMainPageSwitch(int page) { kit::notificationCenter().post(QStringLiteral("MainPageSwitch"), page); }

// The page travels in the key and value map, while postMainPageSwitch passes it as the second
// argument, so observers of the two must read it differently.
void postFolderPageSwitch(int page) {
  kit::notificationCenter().post(QStringLiteral("FolderPageSwitch"), {}, {{QStringLiteral("page"), page}});
}
