// The keyboard over the folders bar, the favourites row and the launcher-style list.

#include "catalogue/app_manager.h"
#include "grid/grid_keyboard_layer.h"
#include "grid/grid_notifications.h"
#include "grid/grid_orders.h"
#include "grid/paged_grid_view.h"
#include "kit/animation.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "kit/user_defaults.h"
#include "settings/settings_manager.h"

#include <algorithm>

namespace {

using NavigationMode = PagedGridState::NavigationMode;

// A favourite's index in the tiles' launch animation is offset past every grid index.
constexpr int kFavoriteGlobalIndexOffset = 1000000;

}  // namespace

QList<AppInfo> GridKeyboardLayer::favoritesRow() const {
  // Callers take an empty list to mean that there is no row to move into, so a missing service
  // entry and a hidden row end the same way.
  if (!services_.favoritesRowApps || !services_.isFavoritesRowVisible) return {};
  if (!services_.isFavoritesRowVisible() || !grid_.state().favoritesRowSettledVisible) return {};
  return services_.favoritesRowApps(grid_.appManager().allAvailableApps());
}

QList<AppInfo> GridKeyboardLayer::listedApps() const {
  const PagedGridState& s = grid_.state();
  // The selected folder counts only while the folder view is showing; otherwise the main list is
  // asked for.
  return grid_.contentApps(s.showingFolderView ? s.selectedFolder : std::nullopt);
}

// --- Folders bar

void GridKeyboardLayer::handleFoldersBarKey(const kit::Event& event) {
  PagedGridState& s = grid_.mutableState();
  const quint16 key = event.keyCode;
  if (!keyboardSelectionEnabled()) return;
  if (!isArrow(key) && key != kit::KeyCode::returnKey) return;
  // The first arrow, whichever way it points, only enters the bar at its first folder. Return does
  // nothing until then, and the arrow is not also used to move.
  if (!s.isBookmarkNavigationActive) {
    if (!isArrow(key)) return;
    s.isBookmarkNavigationActive = true;
    s.selectedBookmarkIndex = 0;
    selectionDidChange();
    return;
  }
  if (key == kit::KeyCode::returnKey) openSelectedBarFolder();
  else moveFoldersBarSelection(*direction(key));
}

void GridKeyboardLayer::moveFoldersBarSelection(GridArrowDirection arrow) {
  PagedGridState& s = grid_.mutableState();
  const SettingsManager& settings = grid_.settings();
  if (!s.selectedBookmarkIndex) return;
  // In the compact launcher style an open folder freezes the bar's selection unless the unified
  // folders bar is on.
  if (isCompactLauncherStyle() && s.showingFolderView && !settings.unifiedFoldersBar()) return;
  const int n = static_cast<int>(grid_.filteredFolders().size());
  if (n == 0 || arrow == GridArrowDirection::up || arrow == GridArrowDirection::down) return;
  int index = *s.selectedBookmarkIndex;
  // The ends do not wrap: with three folders, right goes from 0 to 1 to 2 and then stays.
  if (arrow == GridArrowDirection::right && index != n - 1) ++index;
  if (arrow == GridArrowDirection::left && index != 0) --index;
  // The stored index may be out of range if the filtered list has shrunk. With index 5 and three
  // folders, left gives 4, which is refused, so no folder outside the list is ever selected here.
  if (index >= 0 && index < n && index != *s.selectedBookmarkIndex) {
    s.selectedBookmarkIndex = index;
    selectionDidChange();
  }
}

void GridKeyboardLayer::openSelectedBarFolder() {
  PagedGridState& s = grid_.mutableState();
  const QList<Folder> folders = grid_.filteredFolders();
  // The folders are read afresh, so the stored index is checked against this list before it is
  // used.
  if (!s.selectedBookmarkIndex || *s.selectedBookmarkIndex < 0 || *s.selectedBookmarkIndex >= folders.size()) return;
  const Folder folder = folders[*s.selectedBookmarkIndex];
  if (isCompactLauncherStyle()) {
    // The folder is already open, so selecting it again is skipped and only the focus moves to its
    // contents.
    if (s.showingFolderView && s.selectedFolder && s.selectedFolder->id == folder.id) {
      focusTabStop(TabStop::content);
      return;
    }
    // Must be set before the folder changes: selectedFolderDidChange() reads this flag to choose
    // the first list row, then clears it.
    s.selectsFirstListRowInNextFolder = grid_.isShowingList();
    grid_.selectFolderFromBar(folder);
    focusTabStop(TabStop::content);
    return;
  }
  AppManager& catalogue = grid_.appManager();
  SettingsManager& settings = grid_.settings();
  // Both page counters go back to the first page without animation, before the folder is shown, so
  // the opening transition does not also animate a page turn.
  kit::Transaction::withoutActions([&] {
    s.folderCurrentPage = 0;
    catalogue.currentFolderPage = 0;
  });
  s.selectedFolder = folder;
  kit::Transaction::begin();
  kit::Transaction::setAnimationDuration(0.3);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  // The switch and the update sit inside the transaction, so the folder opens with its 0.3 second
  // ease; the bookkeeping after the commit is outside it.
  s.showingFolderView = true;
  grid_.update();
  kit::Transaction::commit();
  catalogue.setCurrentlyOpenFolder(folder);
  settings.setLastSelectedFolderID(uuidString(folder.id));
  settings.wasInFolderView = true;
  settings.userDefaults().set(QStringLiteral("wasInFolderView"), true);
  // Keyboard control passes from the bar to the folder's apps: the bar's index is dropped and app
  // 0 becomes the selected one, so the next arrow moves among the apps.
  s.searchText.clear();
  s.currentNavigationMode = NavigationMode::appGrid;
  s.isBookmarkNavigationActive = false;
  s.isKeyboardNavigationActive = true;
  s.selectedBookmarkIndex.reset();
  s.selectedAppIndex = 0;
  selectionDidChange();
}

// --- Favourites row

bool GridKeyboardLayer::handleFavoritesRowKey(const kit::Event& event) {
  PagedGridState& s = grid_.mutableState();
  const quint16 key = event.keyCode;
  // True means the key was used up here; false leaves it to the caller.
  if (!isArrow(key) && key != kit::KeyCode::returnKey) return false;
  if (isArrow(key) && commandHeld(event)) return false;
  // Extending a multi-selection comes before the row's own handling, so Shift with up or down in
  // the list is not taken as a plain move.
  if (extendListSelectionByKey(event)) return true;
  const QList<AppInfo> row = favoritesRow();
  const int count = static_cast<int>(row.size());
  if (!s.favoritesSelectedIndex) {
    if (row.isEmpty()) return grid_.isShowingList() && handleListKey(event, row);
    // With nothing selected yet, the first arrow of any direction lands on the first favourite
    // instead of moving.
    if (isArrow(key) && !s.isKeyboardNavigationActive && !s.listSelectedIndex) {
      s.favoritesSelectedIndex = 0;
      selectionDidChange();
      return true;
    }
    if (grid_.isShowingList()) return handleListKey(event, row);
    if (key == kit::KeyCode::upArrow && s.isKeyboardNavigationActive && s.selectedAppIndex) {
      const auto position = GridOrders::pagePosition(*s.selectedAppIndex, grid_.appManager().pages());
      // Only the top row of the current page leads up into the favourites, since its positions are
      // those below the column count. The column is kept where the row is long enough: position 3
      // goes to favourite 3, or to favourite 1 when there are only two. The row is known not to be
      // empty by now, so count - 1 is at least 0.
      if (position && position->first == grid_.currentPage() && position->second < grid_.columns()) {
        s.isKeyboardNavigationActive = false;
        s.selectedAppIndex.reset();
        s.favoritesSelectedIndex = std::min(position->second, count - 1);
        selectionDidChange();
        return true;
      }
    }
    return false;
  }
  const int f = *s.favoritesSelectedIndex;
  // The row can shrink while one of its apps is selected. The stale index is dropped and the key
  // is left unused.
  if (f < 0 || f >= count) {
    s.favoritesSelectedIndex.reset();
    selectionDidChange();
    return false;
  }
  switch (key) {
    case kit::KeyCode::leftArrow:
      s.favoritesSelectedIndex = std::max(f - 1, 0);
      break;
    case kit::KeyCode::rightArrow:
      s.favoritesSelectedIndex = std::min(f + 1, count - 1);
      break;
    case kit::KeyCode::upArrow:
      // Nothing lies above the row, so the key is used up with no change and no redraw.
      return true;
    case kit::KeyCode::returnKey: {
      const AppInfo app = row[f];
      // When the toggle takes the press, the app is neither animated nor launched.
      if (grid_.services().togglePauseResume(app)) return true;
      kit::notificationCenter().post(GridNotification::triggerAppButtonAnimation, QVariant(), QVariantMap{{GridUserInfoKey::globalIndex, f + kFavoriteGlobalIndexOffset}});
      grid_.launchApp(app);
      return true;
    }
    case kit::KeyCode::downArrow: {
      // Down leaves the row for whatever is below it: the first list row, the open folder's page
      // or the grid's page. The next cases choose the new selection, and the shared call at the
      // end redraws.
      s.favoritesSelectedIndex.reset();
      if (grid_.isShowingList()) {
        s.listSelectedIndex = listedApps().isEmpty() ? std::nullopt : std::optional<int>(0);
      } else if (s.showingFolderView) {
        const QList<QList<AppInfo>> pages = grid_.compactFolderPages();
        const int p = s.folderCurrentPage;
        // The page number is checked against the folder's pages, and an empty page gets no
        // selection.
        if (p >= 0 && p < pages.size() && !pages[p].isEmpty()) {
          s.isKeyboardNavigationActive = true;
          // Keeps the favourite's column, or takes the last app of a shorter page: from favourite
          // 5 onto a page of three apps it selects position 2. The position is then turned into an
          // index across all pages.
          s.selectedAppIndex = GridOrders::flatAppIndex(p, std::min(f, static_cast<int>(pages[p].size()) - 1), pages);
        }
      } else {
        const int c = grid_.currentPage();
        const int n = static_cast<int>(grid_.appManager().appsOnPage(c).size());
        const int position = n >= 1 ? std::min(f, n - 1) : 0;
        s.isKeyboardNavigationActive = true;
        s.selectedAppIndex = GridOrders::flatAppIndex(c, position, grid_.appManager().pages());
      }
      break;
    }
    default:
      return false;
  }
  selectionDidChange();
  return true;
}

// --- The list

bool GridKeyboardLayer::extendListSelectionByKey(const kit::Event& event) {
  PagedGridState& s = grid_.mutableState();
  const quint16 key = event.keyCode;
  // Multi-selection by keys belongs to the unfiltered list; during a search up and down keep their
  // plain meaning.
  if (!grid_.isListLayoutActive() || !s.searchText.isEmpty()) return false;
  if (key != kit::KeyCode::downArrow && key != kit::KeyCode::upArrow) return false;
  const QList<AppInfo> apps = listedApps();
  QList<QUuid> ids;
  ids.reserve(apps.size());
  for (const AppInfo& app : apps) ids << app.id;
  const bool shift = (event.modifierFlags & kit::ModifierFlag::shift) != 0;
  const bool hasListSelection = services_.hasListSelection && services_.hasListSelection();
  // The first Shift press turns the keyboard's row into the start of a multi-selection. The single
  // index is then given up so that the two kinds of selection do not stand together, and the
  // extension below goes on from that row.
  if (shift && !hasListSelection && s.listSelectedIndex && *s.listSelectedIndex >= 0 &&
      *s.listSelectedIndex < ids.size()) {
    if (services_.beginListSelection) services_.beginListSelection(ids[*s.listSelectedIndex], listScopeFolderId());
    s.listSelectedIndex.reset();
  }
  // The service gets the ids in list order with a step of 1 for down or -1 for up, and says
  // whether it used the key. If it did not, the caller treats the key as a plain move.
  const bool used = services_.extendListSelection &&
                    services_.extendListSelection(key == kit::KeyCode::downArrow ? 1 : -1, shift, ids);
  if (used) selectionDidChange();
  return used;
}

// The row is passed in only to tell whether there are favourites above the list to move up into.
bool GridKeyboardLayer::handleListKey(const kit::Event& event, const QList<AppInfo>& row) {
  PagedGridState& s = grid_.mutableState();
  const QList<AppInfo> apps = listedApps();
  const int n = static_cast<int>(apps.size());
  if (n == 0) return false;
  const std::optional<int> l = s.listSelectedIndex;
  switch (event.keyCode) {
    case kit::KeyCode::returnKey: {
      // Return without a valid selected row is not used up, so the event can go on to others.
      if (!l || *l < 0 || *l >= n) return false;
      grid_.activateSelectedTile(apps[*l]);
      s.listSelectedIndex.reset();
      selectionDidChange();
      return true;
    }
    case kit::KeyCode::upArrow:
      // Up starts at row 0 when nothing is selected. From row 0 it crosses to the first favourite
      // if there is one and otherwise stays put.
      if (!l) s.listSelectedIndex = 0;
      else if (*l == 0 && !row.isEmpty()) {
        s.listSelectedIndex.reset();
        s.favoritesSelectedIndex = 0;
      } else if (*l != 0) s.listSelectedIndex = *l - 1;
      break;
    case kit::KeyCode::downArrow:
      // Stops at the last row: with four rows, down from 3 stays at 3.
      s.listSelectedIndex = l ? std::min(*l + 1, n - 1) : 0;
      break;
    case kit::KeyCode::leftArrow:
    case kit::KeyCode::rightArrow:
      // Sideways arrows have nowhere to go in a list. They can start a selection but never move
      // one, and are used up either way.
      if (!l) s.listSelectedIndex = 0;
      break;
    default:
      return false;
  }
  selectionDidChange();
  return true;
}
