// Arrows, Return, Tab and Escape over the search results, the main grid and a compact folder.

#include "catalogue/app_manager.h"
#include "grid/grid_keyboard_layer.h"
#include "grid/grid_notifications.h"
#include "grid/grid_orders.h"
#include "grid/paged_grid_view.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"
#include "settings/settings_manager.h"

namespace {

using NavigationMode = PagedGridState::NavigationMode;

// Page sizes in page order, as pagedGridNavigationIndex takes them. An empty page still adds a 0,
// so positions in the list stay equal to page numbers: pages of 20, 0 and 3 tiles give 20, 0, 3.
QList<int> tileCounts(const QList<QList<AppInfo>>& pages) {
  QList<int> counts;
  counts.reserve(pages.size());
  for (const auto& page : pages) counts << static_cast<int>(page.size());
  return counts;
}

// Flattens the pages in order so that selectedAppIndex, which counts across pages, can address a
// tile directly. With 20 tiles on the first page, index 22 is the third tile of the second.
QList<AppInfo> concatenated(const QList<QList<AppInfo>>& pages) {
  QList<AppInfo> tiles;
  for (const auto& page : pages) tiles << page;
  return tiles;
}

// None when the folder is not in the given list, as when the filter hides it. The callers differ
// here: the Tab toggle falls back to 0, while focusTabStop leaves the bar without a selected
// index.
std::optional<int> indexOfFolder(const QList<Folder>& folders, const QUuid& id) {
  for (int i = 0; i < folders.size(); ++i) {
    if (folders[i].id == id) return i;
  }
  return std::nullopt;
}

// The folder a folder tile stands for: its path is "folder_" and the folder's UUID.
std::optional<Folder> folderOfTile(const AppInfo& tile, const QList<Folder>& folders) {
  static const QString prefix = QStringLiteral("folder_");
  if (!tile.path.startsWith(prefix)) return std::nullopt;
  const QUuid id = QUuid::fromString(QStringView(tile.path).mid(prefix.size()));
  // Text that is no UUID parses to a null id, which ends here before the catalogue is searched.
  if (id.isNull()) return std::nullopt;
  return AppManager::findFolder(id, folders);
}

}  // namespace

// The result tells the caller whether the key was claimed, which is not the same as whether it had
// an effect: some paths below act on a key and still return false. The order of the tests sets the
// priority: a rename in progress, then search text, an open compact folder, Escape, Tab, and last
// the bar, the favourites row and the main grid.
bool GridKeyboardLayer::handleNavigationKey(const kit::Event& event) {
  const SettingsManager& settings = grid_.settings();
  AppManager& catalogue = grid_.appManager();
  PagedGridState& s = grid_.mutableState();
  const quint16 key = event.keyCode;
  const bool compact = settings.compactMode();
  if (!settings.enableKeyboardSelection()) return false;
  if (catalogue.renamingAppId) return false;
  if (!s.searchText.isEmpty()) return handleSearchResultKey(event);
  if (!compact && s.showingFolderView) return false;

  // Inside an open compact folder only arrows and Return are settled here. Escape and Tab must
  // fall through to their own blocks below, or the folder could not be closed or left by key.
  if (compact && catalogue.currentlyOpenFolder() && (isArrow(key) || key == kit::KeyCode::returnKey)) {
    if (isArrow(key) && commandHeld(event)) return false;
    // The bar mode counts beside an open folder only under these two settings; otherwise the keys
    // go on to the folder's contents even if the mode still says bookmarksBar.
    if (s.currentNavigationMode == NavigationMode::bookmarksBar &&
        (settings.unifiedFoldersBar() || settings.macOSLauncherStyle())) {
      handleFoldersBarKey(event);
      return true;
    }
    if (s.favoritesSelectedIndex) return handleFavoritesRowKey(event);
    // Extending the multi-selection is tried first, and the plain list move runs only if that
    // declines the key.
    if (grid_.isShowingList()) return extendListSelectionByKey(event) || handleListKey(event, {});
    // The key is claimed even when the folder grid does nothing with it, for instance at an edge,
    // so it does not travel further.
    handleFolderGridKey(event);
    return true;
  }

  // One press of Escape undoes one layer: drag-and-drop mode first, then an icon drag under way,
  // then the open folder. When none applies, the key goes on to the handling below.
  if (key == kit::KeyCode::escape && compact) {
    if (grid_.services().isDragDropModeActive()) {
      if (grid_.services().exitDragDropMode) grid_.services().exitDragDropMode();
      return true;
    }
    if (services_.cancelIconDrag && services_.cancelIconDrag()) return true;
    if (catalogue.currentlyOpenFolder()) {
      closeCompactFolderFromKeyboard();
      return true;
    }
  }

  if (key == kit::KeyCode::tab && compact) {
    if (settings.macOSLauncherStyle()) {
      cycleTabStop((event.modifierFlags & kit::ModifierFlag::shift) != 0);
      return true;
    }
    // Without the launcher style, Tab is a plain toggle between bar and tiles. Each branch clears
    // the other side's flag and index, so the two are not selected at once.
    if (s.currentNavigationMode == NavigationMode::appGrid) {
      s.currentNavigationMode = NavigationMode::bookmarksBar;
      s.isKeyboardNavigationActive = false;
      s.selectedAppIndex.reset();
      s.isBookmarkNavigationActive = true;
      std::optional<int> found;
      if (settings.unifiedFoldersBar() && catalogue.currentlyOpenFolder() && s.selectedFolder) {
        found = indexOfFolder(grid_.filteredFolders(), s.selectedFolder->id);
      }
      // With no folder open, or one missing from the filtered bar, the selection starts on the
      // first tab.
      s.selectedBookmarkIndex = found.value_or(0);
    } else {
      s.currentNavigationMode = NavigationMode::appGrid;
      s.isBookmarkNavigationActive = false;
      s.selectedBookmarkIndex.reset();
      s.isKeyboardNavigationActive = true;
      // Entering the tiles starts on the first one of the page shown. If page 0 holds 20 tiles and
      // page 1 is shown, that is flat index 20.
      s.selectedAppIndex = catalogue.currentlyOpenFolder()
                               ? GridOrders::flatAppIndex(s.folderCurrentPage, 0, grid_.compactFolderPages())
                               : GridOrders::flatAppIndex(grid_.currentPage(), 0, catalogue.pages());
    }
    selectionDidChange();
    return true;
  }

  const bool arrowOrReturn = isArrow(key) || key == kit::KeyCode::returnKey;
  if (s.currentNavigationMode == NavigationMode::bookmarksBar) {
    handleFoldersBarKey(event);
    // The bar has already acted on the key by now; this only decides the claim. Outside the
    // compact launcher style, or with Command held, the event is left to others as well.
    return isCompactLauncherStyle() && arrowOrReturn && !commandHeld(event);
  }
  // The favourites row gets the key before the main grid does, but only while no folder covers the
  // grid.
  if (compact && !catalogue.currentlyOpenFolder() && handleFavoritesRowKey(event)) return true;
  handleMainGridKey(event);
  // Arrows that moved the grid's selection are still reported as unclaimed; only Return in the
  // compact launcher style is claimed.
  return isCompactLauncherStyle() && key == kit::KeyCode::returnKey;
}

// Leaves the folder and forgets it in the stored settings too. The bar is scrolled first, while
// selectedFolder still names the folder being left, since the steps after it may change that
// state.
void GridKeyboardLayer::closeCompactFolderFromKeyboard() {
  PagedGridState& s = grid_.mutableState();
  if (s.selectedFolder && services_.revealFolderInBar) services_.revealFolderInBar(s.selectedFolder->id);
  grid_.appManager().setCurrentlyOpenFolder(std::nullopt);
  kit::notificationCenter().post(GridNotification::closeFolder);
  s.currentNavigationMode = NavigationMode::appGrid;
  s.isKeyboardNavigationActive = false;
  s.selectedAppIndex.reset();
  s.isBookmarkNavigationActive = false;
  s.selectedBookmarkIndex.reset();
  SettingsManager& settings = grid_.settings();
  settings.setLastSelectedFolderID(std::nullopt);
  settings.wasInFolderView = false;
  // The member and the stored default are written together so that both say the folder is closed.
  settings.userDefaults().set(QStringLiteral("wasInFolderView"), false);
  selectionDidChange();
}

// Keys of the search results. False leaves the key to others, which happens for keys other than
// arrows and Return, for Command with an arrow, and for an empty result list.
bool GridKeyboardLayer::handleSearchResultKey(const kit::Event& event) {
  PagedGridState& s = grid_.mutableState();
  const quint16 key = event.keyCode;
  if (!isArrow(key) && key != kit::KeyCode::returnKey) return false;
  if (isArrow(key) && commandHeld(event)) return false;
  const QList<AppInfo> results = grid_.searchResults(s.searchText);
  const int n = static_cast<int>(results.size());
  if (n == 0) return false;
  if (key == kit::KeyCode::returnKey) {
    // The results are fetched anew for each key, so an index set for an earlier text may lie past
    // the end of a shorter list. Return then does nothing here.
    if (!s.isKeyboardNavigationActive || !s.selectedAppIndex || *s.selectedAppIndex < 0 || *s.selectedAppIndex >= n) {
      return false;
    }
    const int i = *s.selectedAppIndex;
    const AppInfo app = results[i];
    // A true answer replaces the launch: neither the animation nor launchApp follows.
    if (grid_.services().togglePauseResume(app)) return true;
    // The index counts within the results, not across the grid's pages, and isSearchResult lets
    // receivers tell the two apart.
    kit::notificationCenter().post(GridNotification::triggerAppButtonAnimation, QVariant(), QVariantMap{{GridUserInfoKey::globalIndex, i}, {GridUserInfoKey::isSearchResult, true}});
    grid_.launchApp(app);
    return true;
  }
  const bool horizontal = key == kit::KeyCode::leftArrow || key == kit::KeyCode::rightArrow;
  // A list has one column, so left and right have no meaning in it and stay unclaimed.
  if (horizontal && grid_.isListLayoutActive()) return false;
  s.searchSelectionMovedByKeys = true;
  // The first arrow, whatever its direction, only makes the selection active on result 0; moving
  // starts with the next one.
  if (!s.isKeyboardNavigationActive) {
    s.isKeyboardNavigationActive = true;
    s.selectionBelongsToSearch = true;
    s.selectedAppIndex = 0;
    selectionDidChange();
    return true;
  }
  // An active selection without an index cannot move. Dropping the flag lets the next arrow start
  // again at result 0.
  if (!s.selectedAppIndex) {
    s.isKeyboardNavigationActive = false;
    return false;
  }
  const int g = *s.selectedAppIndex;
  // Up and down move by a whole row, left and right by one tile. With 10 results in 4 columns,
  // down goes from 3 to 7 but stays on 7, as 11 does not exist; left from 4 crosses to 3 at the
  // end of the row above.
  const int step = grid_.isListLayoutActive() ? 1 : grid_.columns();
  int next = g;
  switch (key) {
    case kit::KeyCode::leftArrow: next = g == 0 ? g : g - 1; break;
    case kit::KeyCode::rightArrow: next = g == n - 1 ? g : g + 1; break;
    case kit::KeyCode::downArrow: next = g + step < n ? g + step : g; break;
    case kit::KeyCode::upArrow: next = g >= step ? g - step : g; break;
    default: break;
  }
  // At an edge next equals g, so nothing is redrawn, yet the key is still claimed below.
  if (next != g && next >= 0 && next < n) {
    s.selectedAppIndex = next;
    selectionDidChange();
  }
  return true;
}

bool GridKeyboardLayer::seedSelectionOnPage(quint16 key, const QList<QList<AppInfo>>& pages, int current) {
  // The first arrow only starts the keyboard selection, on the first tile of the page shown; an
  // arrow while the selection lies on another page (a page turned otherwise) brings it back.
  PagedGridState& s = grid_.mutableState();
  if (!s.isKeyboardNavigationActive) {
    // Return with no active selection ends here as handled, so the callers never open a tile that
    // was not selected by key.
    if (!isArrow(key)) return true;
    s.isKeyboardNavigationActive = true;
    s.selectedAppIndex = GridOrders::flatAppIndex(current, 0, pages);
    selectionDidChange();
    return true;
  }
  if (isArrow(key) && s.selectedAppIndex) {
    const auto position = GridOrders::pagePosition(*s.selectedAppIndex, pages);
    // An index that lies on no page at all, as after tiles were removed, is treated like one on
    // another page.
    if (!position || position->first != current) {
      s.selectedAppIndex = GridOrders::flatAppIndex(current, 0, pages);
      selectionDidChange();
      return true;
    }
  }
  // The caller now moves or opens. Return also gets here with the selection on another page,
  // because only arrows bring it back.
  return false;
}

void GridKeyboardLayer::handleMainGridKey(const kit::Event& event) {
  const quint16 key = event.keyCode;
  if (isArrow(key) && commandHeld(event)) return;
  if (!isArrow(key) && key != kit::KeyCode::returnKey) return;
  const QList<QList<AppInfo>>& pages = grid_.appManager().pages();
  const int current = grid_.currentPage();
  if (seedSelectionOnPage(key, pages, current)) return;
  // direction may be dereferenced only because the tests above let nothing but arrows and Return
  // through.
  if (key == kit::KeyCode::returnKey) activateMainGridSelection();
  else moveMainGridSelection(*direction(key));
}

// Same sequence as the main grid, but over the open folder's pages and its own page number.
void GridKeyboardLayer::handleFolderGridKey(const kit::Event& event) {
  const PagedGridState& s = grid_.state();
  const quint16 key = event.keyCode;
  if (!keyboardSelectionEnabled()) return;
  if (isArrow(key) && commandHeld(event)) return;
  if (!isArrow(key) && key != kit::KeyCode::returnKey) return;
  const QList<QList<AppInfo>> pages = grid_.compactFolderPages();
  const int current = s.folderCurrentPage;
  if (seedSelectionOnPage(key, pages, current)) return;
  if (key == kit::KeyCode::returnKey) activateFolderSelection();
  else moveFolderSelection(*direction(key));
}

void GridKeyboardLayer::moveMainGridSelection(GridArrowDirection arrow) {
  PagedGridState& s = grid_.mutableState();
  if (!s.selectedAppIndex) return;
  const QList<QList<AppInfo>>& pages = grid_.appManager().pages();
  const std::optional<int> next = pagedGridNavigationIndex(*s.selectedAppIndex, arrow, tileCounts(pages), grid_.columns());
  // None means there is no tile to go to in that direction, and the selection stays where it is.
  if (!next) return;
  s.selectedAppIndex = next;
  const auto position = GridOrders::pagePosition(*next, pages);
  // The page follows the selection. The new index is stored before the turn, so code run by the
  // page change already sees it.
  if (position && position->first != grid_.currentPage()) grid_.switchToPage(position->first, false);
  selectionDidChange();
}

void GridKeyboardLayer::moveFolderSelection(GridArrowDirection arrow) {
  PagedGridState& s = grid_.mutableState();
  if (!s.selectedAppIndex || !s.selectedFolder) return;
  const QList<QList<AppInfo>> pages = grid_.compactFolderPages();
  const std::optional<int> next = pagedGridNavigationIndex(*s.selectedAppIndex, arrow, tileCounts(pages), grid_.columns());
  if (!next) return;
  s.selectedAppIndex = next;
  const auto position = GridOrders::pagePosition(*next, pages);
  if (position && position->first != s.folderCurrentPage) {
    // A rename ends before its page is left, so that it does not go on for a tile out of view.
    if (grid_.appManager().renamingAppId) grid_.appManager().endRenaming();
    grid_.setFolderCurrentPage(position->first);
  }
  selectionDidChange();
}

// Opens the selected tile: a folder by notification, an application by launching it. The index is
// checked again because the pages can have changed since it was set.
void GridKeyboardLayer::activateMainGridSelection() {
  const PagedGridState& s = grid_.state();
  if (!s.selectedAppIndex) return;
  const int i = *s.selectedAppIndex;
  const QList<AppInfo> tiles = concatenated(grid_.appManager().pages());
  if (i < 0 || i >= tiles.size()) return;
  const AppInfo tile = tiles[i];
  // An empty slot takes part in the index count but has nothing to open.
  if (tile.isEmptyIcon) return;
  if (tile.path.startsWith(QLatin1String("folder_"))) {
    if (const auto folder = folderOfTile(tile, grid_.appManager().folders())) {
      kit::notificationCenter().post(GridNotification::showFolder, QVariant(), QVariantMap{{GridUserInfoKey::folderId, QVariant::fromValue(folder->id)},
                                      {GridUserInfoKey::keyboardNavigationActive, s.isKeyboardNavigationActive}});
    }
    // Returns even when the folder was not found, so a folder tile's path is never handed to
    // launchApp.
    return;
  }
  if (grid_.services().togglePauseResume(tile)) return;
  // The hold, in seconds, is extended before the animation is announced and the application
  // launched.
  if (services_.extendLaunchAnimationHold) services_.extendLaunchAnimationHold(0.22);
  kit::notificationCenter().post(GridNotification::triggerAppButtonAnimation, QVariant(), QVariantMap{{GridUserInfoKey::globalIndex, i}});
  grid_.launchApp(tile);
}

// Works like activateMainGridSelection, except that the index counts over the folder's pages.
void GridKeyboardLayer::activateFolderSelection() {
  const PagedGridState& s = grid_.state();
  if (!s.selectedAppIndex || !s.selectedFolder) return;
  const int i = *s.selectedAppIndex;
  const QList<AppInfo> tiles = concatenated(grid_.compactFolderPages());
  if (i < 0 || i >= tiles.size()) return;
  const AppInfo tile = tiles[i];
  if (tile.isEmptyIcon) return;
  if (tile.path.startsWith(QLatin1String("folder_"))) {
    if (const auto folder = folderOfTile(tile, grid_.appManager().folders())) {
      kit::notificationCenter().post(GridNotification::showFolder, QVariant(), QVariantMap{{GridUserInfoKey::folderId, QVariant::fromValue(folder->id)},
                                      {GridUserInfoKey::keyboardNavigationActive, s.isKeyboardNavigationActive}});
    }
    return;
  }
  if (grid_.services().togglePauseResume(tile)) return;
  if (services_.extendLaunchAnimationHold) services_.extendLaunchAnimationHold(0.22);
  kit::notificationCenter().post(GridNotification::triggerAppButtonAnimation, QVariant(), QVariantMap{{GridUserInfoKey::globalIndex, i}});
  // Launches from a folder are also recorded in the catalogue, before the launch itself. A paused
  // or resumed application has returned above and is not recorded.
  grid_.appManager().recordFolderAppLaunch(tile);
  grid_.launchApp(tile);
}

// --- Tab stops of the compact launcher style

QList<GridKeyboardLayer::TabStop> GridKeyboardLayer::availableTabStops() const {
  // The order of appending is the order in which Tab visits the stops. Empty ones are left out, so
  // cycling does not stop where nothing can be selected.
  QList<TabStop> stops;
  if (grid_.showsFoldersBar() && !grid_.filteredFolders().isEmpty()) stops << TabStop::foldersBar;
  if (!favoritesRow().isEmpty()) stops << TabStop::favorites;
  if (!listedApps().isEmpty()) stops << TabStop::content;
  return stops;
}

std::optional<GridKeyboardLayer::TabStop> GridKeyboardLayer::currentTabStop() const {
  const PagedGridState& s = grid_.state();
  // The bar mode wins over any index still set elsewhere. The result is none when nothing is
  // selected, and cycleTabStop then starts at an end.
  if (s.currentNavigationMode == NavigationMode::bookmarksBar) return TabStop::foldersBar;
  if (s.favoritesSelectedIndex) return TabStop::favorites;
  if (s.listSelectedIndex) return TabStop::content;
  if (s.isKeyboardNavigationActive && s.selectedAppIndex) return TabStop::content;
  return std::nullopt;
}

void GridKeyboardLayer::cycleTabStop(bool backwards) {
  const QList<TabStop> stops = availableTabStops();
  if (stops.isEmpty()) return;
  const int n = static_cast<int>(stops.size());
  const std::optional<TabStop> current = currentTabStop();
  // Also -1 when the current stop has since become empty and is no longer offered.
  const int i = current ? static_cast<int>(stops.indexOf(*current)) : -1;
  TabStop target;
  if (i < 0) target = backwards ? stops.last() : stops.first();
  else target = stops[backwards ? (i + n - 1) % n : (i + 1) % n];
  focusTabStop(target);
}

void GridKeyboardLayer::focusTabStop(TabStop stop) {
  // Must come before the switch: it clears what the previous stop had selected, and the cases
  // below set only their own fields.
  resetKeyboardSelection();
  clearMultiSelection();
  PagedGridState& s = grid_.mutableState();
  switch (stop) {
    case TabStop::foldersBar: {
      s.currentNavigationMode = NavigationMode::bookmarksBar;
      s.isBookmarkNavigationActive = true;
      // With a folder shown and a separate bar, the selection starts on that folder's tab;
      // otherwise on the first.
      if (s.showingFolderView && !grid_.settings().unifiedFoldersBar() && s.selectedFolder) {
        s.selectedBookmarkIndex = indexOfFolder(grid_.filteredFolders(), s.selectedFolder->id);
      } else {
        s.selectedBookmarkIndex = 0;
      }
      break;
    }
    case TabStop::favorites:
      s.favoritesSelectedIndex = 0;
      break;
    case TabStop::content: {
      if (grid_.isShowingList()) {
        s.listSelectedIndex = listedApps().isEmpty() ? std::nullopt : std::optional<int>(0);
        break;
      }
      const QList<QList<AppInfo>> pages = s.showingFolderView ? grid_.compactFolderPages() : grid_.appManager().pages();
      const int page = s.showingFolderView ? s.folderCurrentPage : grid_.currentPage();
      // With no such page, the selection stays cleared by the reset above.
      if (page < 0 || page >= pages.size()) break;
      int first = 0;
      for (int i = 0; i < pages[page].size(); ++i) {
        // Starts on the first real tile: a page of two empty slots and then an application gives
        // 2. A page of empty slots alone keeps 0.
        if (!pages[page][i].isEmptyIcon) {
          first = i;
          break;
        }
      }
      s.isKeyboardNavigationActive = true;
      s.selectedAppIndex = GridOrders::flatAppIndex(page, first, pages);
      break;
    }
  }
  selectionDidChange();
}
