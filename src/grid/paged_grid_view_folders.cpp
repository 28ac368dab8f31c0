// Opening and closing folders from the main grid: the latched animation style, preparations
// before the click, opening on "showFolder", closing from every direction, re-applying an open
// folder when the window shows again, reopening the last folder, and the compact window's folder
// presentation.

#include "catalogue/app_manager.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_view.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/compact_window_height_controller.h"
#include "window/compact_window_height_animation.h"

namespace {
const QString kWasInFolderViewKey = QStringLiteral("wasInFolderView");

// Only a value stored as a real bool counts. QVariant::toBool alone would also convert numbers and
// text, so an int 1 or the text "true" gives false here.
bool isTrueBool(const QVariant& value) { return value.metaType() == QMetaType::fromType<bool>() && value.toBool(); }

// Drops the length of "folder_" (7 characters) from the tile's path and parses the rest. Text that
// is no UUID parses to a null QUuid, which becomes nullopt, so callers can't match a tile against
// a null id.
std::optional<QUuid> folderIdOfTile(const AppInfo& tile) {
  if (!tile.isFolderTile()) return std::nullopt;
  const QUuid id = QUuid::fromString(tile.path.mid(QStringLiteral("folder_").size()));
  if (id.isNull()) return std::nullopt;
  return id;
}
}  // namespace

// Sets the value in settings_ and the stored default together. restoreFolderOnAppear reads the one
// in settings_, so writing only one of them would let the two disagree.
void PagedGridView::writeWasInFolderView(bool value) {
  settings_.wasInFolderView = value;
  settings_.userDefaults().set(kWasInFolderViewKey, value);
}

// Reading the style also latches it. While a folder is selected or prepared, the first call pins
// the current setting and later calls return the pin, so a setting that turns from true to false
// during an open folder still gives true here. With neither, the call drops the pin and returns
// the live setting. Code that closes a folder must therefore ask before it clears selectedFolder.
bool PagedGridView::effectiveLaunchpadStyleFolderAnimation() {
  const bool setting = settings_.launchpadStyleFolderAnimation();
  FolderAnimationStyle& style = FolderAnimationStyle::shared();
  const bool active = state_.selectedFolder.has_value() || state_.preparedFolderId.has_value();
  if (active) {
    if (!style.pinned) style.pinned = setting;
    return *style.pinned;
  }
  style.pinned.reset();
  return setting;
}

// In compact mode the first test ends the expression, so the style is not read and its pin stays
// as it was. A layerZoomAvailable service that is not set counts as no layered zoom.
bool PagedGridView::usesLayerFolderZoom() {
  return !settings_.compactMode() && effectiveLaunchpadStyleFolderAnimation() && services_.layerZoomAvailable &&
         services_.layerZoomAvailable();
}

// Undoes a preparation: holds, selection and shown state go back together. Once handleShowFolder
// has reset preparedFolderId this returns at once, which is why a late timer cannot close a folder
// that was really opened.
void PagedGridView::clearPreparedFolder() {
  if (!state_.preparedFolderId) return;
  preparationTime = kit::clock().mediaTime();
  state_.preparedFolderId.reset();
  state_.preparedByHover = false;
  // Timers carry the token they were started with. If the preparation had token 4, this makes it
  // 5, and a timer still holding 4 no longer clears whatever is prepared next.
  ++state_.preparedFolderToken;
  FolderZoomHold::shared().isOpenHeld = false;
  FolderZoomHold::shared().hasHeldGeometry = false;
  ClassicFolderOpenHold::shared().isHeld = false;
  state_.showingFolderView = false;
  state_.selectedFolder.reset();
  state_.folderSourceFrame.reset();
  update();
}

// A Folder in the notification wins and is returned as it came, without a lookup. Otherwise the
// id, as QUuid or as text, is looked up in the current folders; a missing or unreadable id stays
// null and gives nullopt.
std::optional<Folder> PagedGridView::folderFromNotification(const kit::Notification& n) const {
  const QVariant folder = n.userInfo.value(GridUserInfoKey::folder);
  if (folder.metaType() == QMetaType::fromType<Folder>()) return folder.value<Folder>();
  const QVariant idValue = n.userInfo.value(GridUserInfoKey::folderId);
  QUuid id;
  if (idValue.metaType() == QMetaType::fromType<QUuid>()) id = idValue.toUuid();
  else if (idValue.metaType() == QMetaType::fromType<QString>()) id = QUuid::fromString(idValue.toString());
  if (id.isNull()) return std::nullopt;
  return AppManager::findFolder(id, appManager_.folders());
}

// Has two paths. A folder that handlePrepareFolder already put into the state only needs its hold
// released and is presented on the next turn; any other folder is selected here and presented at
// once.
void PagedGridView::handleShowFolder(const kit::Notification& n) {
  const std::optional<Folder> folder = folderFromNotification(n);
  if (!folder) return;
  const bool fullScreen = !settings_.compactMode();
  const bool launchpadStyle = effectiveLaunchpadStyleFolderAnimation();
  if (services_.folderWillOpen) services_.folderWillOpen(fullScreen && launchpadStyle);
  if (fullScreen && services_.armFolderFirstClick) services_.armFolderFirstClick();

  if (state_.preparedFolderId == folder->id && state_.showingFolderView) {
    // The folder was prepared: release the hold.
    if (ClassicFolderOpenHold::shared().isHeld) {
      ClassicFolderOpenHold::shared().isHeld = false;
      kit::notificationCenter().post(GridNotification::classicFolderOpenReleased);
    } else if (FolderZoomHold::shared().isOpenHeld) {
      FolderZoomHold::shared().isOpenHeld = false;
      // Read before the flag is cleared, because the held zoom is opened only when geometry was
      // really held for it.
      const bool held = FolderZoomHold::shared().hasHeldGeometry;
      FolderZoomHold::shared().hasHeldGeometry = false;
      if (held && services_.openHeldFolderZoom) services_.openHeldFolderZoom();
    }
    // The token is left alone. An expiry timer may still match it, but clearPreparedFolder then
    // finds no prepared folder and does nothing.
    state_.preparedFolderId.reset();
    const QVariantMap userInfo = n.userInfo;
    // Folder and userInfo are copied since the lambda runs on a later turn, when the notification
    // behind the reference n may be gone.
    const Folder f = *folder;
    nextTurn([f, userInfo](PagedGridView& self) { self.presentFolder(f, userInfo); });
    return;
  }
  // Must come before the new selection is written: it resets selectedFolder, showingFolderView and
  // folderSourceFrame, and would wipe the values set below if it ran after them.
  clearPreparedFolder();
  appManager_.prerenderFolderIcons(folder->id);
  // Only the Launchpad style gets the tile's frame as its source. The classic style leaves it
  // empty.
  state_.folderSourceFrame =
      effectiveLaunchpadStyleFolderAnimation() ? FolderTileFrames::shared().frame(folder->id) : std::nullopt;
  state_.selectedFolder = folder;
  state_.showingFolderView = true;
  presentFolder(*folder, n.userInfo);
}

// Common end of both paths of handleShowFolder. It expects selectedFolder and showingFolderView to
// be set already, drops the grid's own selection and search, records the folder for the next
// launch and starts hiding the grid in the way the style needs.
void PagedGridView::presentFolder(const Folder& folder, const QVariantMap& userInfo) {
  const bool keyboard = userInfo.value(GridUserInfoKey::keyboardNavigationActive).toBool();
  print(QStringLiteral("=== FOLDER OPENING ==="));
  print(QStringLiteral("Keyboard navigation active: ") + (keyboard ? QStringLiteral("true") : QStringLiteral("false")));
  state_.selectedAppIndex.reset();
  state_.isKeyboardNavigationActive = false;
  state_.animatingAppIndex.reset();
  settings_.setLastSelectedFolderID(uuidString(folder.id));
  writeWasInFolderView(true);
  if (!state_.searchText.isEmpty()) setSearchText(QString());

  const bool launchpadStyle = effectiveLaunchpadStyleFolderAnimation();
  if (launchpadStyle && !usesLayerFolderZoom()) {
    // Without the layered zoom nothing else hides the grid behind the box.
    state_.mainGridZoomScale = 0.955;
    setMainGridOpacity(0, 0.21);
  } else if (!launchpadStyle) {
    // The fade starts 0.05 s later, so the folder can be closed before it begins;
    // fadeClassicGridForFolder checks for that itself.
    after(0.05, [](PagedGridView& self) { self.fadeClassicGridForFolder(); });
  }
  appManager_.setCurrentlyOpenFolder(folder);
  if (appManager_.currentFolderPage != 0) appManager_.currentFolderPage = 0;
  state_.folderKeyboardNavigationActive = keyboard;
  print(QStringLiteral("=== FOLDER OPENED WITH KEYBOARD STATE STORED ==="));
  update();
}

// Tries the layer fade first. If the service is not set or returns false, the grid's opacity is
// animated over 0.15 s instead.
void PagedGridView::fadeClassicGridForFolder() {
  if (!state_.showingFolderView) return;
  // The callback captures a raw this and can run after the view is destroyed. The weak pointer
  // lets it notice that and skip the call.
  std::weak_ptr<bool> alive = alive_;
  const bool faded = services_.classicGridFade && services_.classicGridFade(false, [this, alive] {
                       if (!alive.expired()) classicGridFadeFinished();
                     }, 0, 0.25);
  if (!faded) setMainGridOpacity(0, 0.15);
}

void PagedGridView::classicGridFadeFinished() {
  // The state follows the faded layers without an animation of its own.
  if (state_.showingFolderView) setMainGridOpacity(0, 0);
}

// Turns the grid to the page that holds the folder's tile, brings the grid back and then clears
// the folder state. The order matters: the page search needs the folder's id, and the style must
// be read while the folder is still selected, or the pin would be dropped.
void PagedGridView::onFolderClose() {
  const std::optional<Folder> folder = state_.selectedFolder;
  if (folder) {
    const QList<QList<AppInfo>>& pages = appManager_.pages();
    for (int p = 0; p < pages.size(); ++p) {
      if (pageContainsFolder(pages[p], folder->id)) {
        if (p != currentPage()) appManager_.pageState().setCurrentPage(p);
        break;
      }
    }
  }
  const bool compact = settings_.compactMode();
  if (effectiveLaunchpadStyleFolderAnimation()) {
    // In full screen handleFolderCloseAnimationStarted already starts the grid's return, so the
    // value is just set to 1. That handler returns early in compact mode, which is why the compact
    // window fades over 0.21 s here.
    setMainGridOpacity(1, compact ? 0.21 : 0);
  } else {
    // While the layer fade is running, the state jumps to 1 so that no second 0.15 s fade runs on
    // top of it.
    setMainGridOpacity(1, isClassicGridFading() ? 0 : 0.15);
  }
  state_.mainGridZoomScale = 1;
  state_.showingFolderView = false;
  state_.selectedFolder.reset();
  state_.folderSourceFrame.reset();
  appManager_.setCurrentlyOpenFolder(std::nullopt);
  appManager_.clearFolderLaunchState();
  settings_.setLastSelectedFolderID(std::nullopt);
  writeWasInFolderView(false);
  state_.skipFolderInitialAnimation = false;
  update();
}

void PagedGridView::onFolderAppRemove(const AppInfo& app) {
  if (!state_.selectedFolder) return;
  // Kept as a copy because the branches below reset or replace selectedFolder. The selection is
  // itself a copy of the folder, so when the folder stays open it has to be fetched again to show
  // the list without the removed app.
  const QUuid folderId = state_.selectedFolder->id;
  if (appManager_.removeAppFromFolder(app, folderId, true)) {
    settings_.setLastSelectedFolderID(std::nullopt);
    writeWasInFolderView(false);
    state_.showingFolderView = false;
    state_.selectedFolder.reset();
    appManager_.setCurrentlyOpenFolder(std::nullopt);
  } else {
    state_.selectedFolder = AppManager::findFolder(folderId, appManager_.folders());
  }
  update();
}

void PagedGridView::handleCloseFolder(const kit::Notification& n) {
  // Going back to the first page is honoured only in the compact window. In full screen the
  // request is ignored and the grid stays on its page.
  const bool toFirstPage = settings_.compactMode() && n.userInfo.value(GridUserInfoKey::returnToFirstPage).toBool();
  // Both page changes happen without implicit animations, so the pages don't scroll visibly while
  // the folder goes away.
  kit::Transaction::withoutActions([&] {
    if (toFirstPage && currentPage() != 0) appManager_.pageState().setCurrentPage(0);
    resetFolderPage();
  });
  if (services_.resetFolderZoom) services_.resetFolderZoom();
  state_.showingFolderView = false;
  state_.selectedFolder.reset();
  appManager_.setCurrentlyOpenFolder(std::nullopt);
  state_.mainGridZoomScale = 1;
  // This close uses the same 0.1 s fade for both animation styles and so does not ask for the
  // pinned one.
  setMainGridOpacity(1, 0.1);
  settings_.setLastSelectedFolderID(std::nullopt);
  writeWasInFolderView(false);
  state_.folderSourceFrame.reset();
  if (services_.endFolderDrag) services_.endFolderDrag();
  if (services_.resetFolderDragOutGeometry) services_.resetFolderDragOutGeometry();
  update();
}

// With the layered zoom presentFolder leaves the page area's opacity untouched, and it becomes 0
// only here. The test of showingFolderView keeps a folder closed before its animation ended from
// hiding the grid.
void PagedGridView::handleFolderOpenAnimationFinished() {
  if (!settings_.compactMode() && effectiveLaunchpadStyleFolderAnimation() && state_.showingFolderView) {
    setMainGridOpacity(0, 0);
  }
}

void PagedGridView::handleFolderCloseAnimationStarted() {
  // Works only while the folder still counts as shown, so it has to run before onFolderClose
  // clears showingFolderView.
  if (!state_.showingFolderView || settings_.compactMode()) return;
  if (effectiveLaunchpadStyleFolderAnimation()) {
    // The box shrinks back into its tile while the grid comes back. Under the layered zoom the
    // zoom fades the grid's outer layers in itself; the page area's own opacity, left at 0 when
    // the open ended, must not hide them meanwhile.
    setMainGridOpacity(1, usesLayerFolderZoom() ? 0 : 0.21);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // The mirror of fadeClassicGridForFolder, with true to show the grid. The state's opacity
  // follows to 1 when the layers have finished, or over 0.15 s if no layer fade started.
  const bool faded = services_.classicGridFade && services_.classicGridFade(true, [this, alive] {
                       if (!alive.expired()) setMainGridOpacity(1, 0);
                     }, 0.06, 0.25);
  if (!faded) setMainGridOpacity(1, 0.15);
}

// The one place that moves the pin while a folder is open. From here on
// effectiveLaunchpadStyleFolderAnimation returns the new style.
void PagedGridView::handleFolderAnimationStyleChange(bool launchpadStyle) {
  if (settings_.compactMode() || !state_.showingFolderView || !state_.selectedFolder || isClassicGridFading()) return;
  FolderAnimationStyle& style = FolderAnimationStyle::shared();
  // An empty pin is treated as equal to the new style and changes nothing. With a pin of false and
  // a new style of true the code goes on.
  if (launchpadStyle == style.pinned.value_or(launchpadStyle)) return;
  style.pinned = launchpadStyle;
  // Keeps the folder page now showing for the rebuilt overlay, so that the change of style need
  // not return to the first page.
  style.remountPage = appManager_.currentFolderPage;
  state_.skipFolderInitialAnimation = true;
  state_.mainGridZoomScale = 1;
  setMainGridOpacity(0, 0);
  state_.folderSourceFrame = launchpadStyle ? FolderTileFrames::shared().frame(state_.selectedFolder->id) : std::nullopt;
  // The folder overlay is built again in the new style, without its opening animation.
  folderOverlayFolderId_.reset();
  update();
}

void PagedGridView::handleWindowShown() {
  // Runs in both window modes and without an open folder, so it has to stand before the early
  // return.
  if (services_.beginVisiblePacing) services_.beginVisiblePacing();
  if (settings_.compactMode() || !state_.showingFolderView || !state_.selectedFolder) return;
  // The selected folder is a copy and may be out of date after the window was hidden. If the
  // folder is no longer listed, the old copy stays in use.
  if (auto refreshed = AppManager::findFolder(state_.selectedFolder->id, appManager_.folders())) {
    state_.selectedFolder = refreshed;
  }
  // The folder was open before, so it appears in its final state: no opening animation, the grid
  // hidden at once and, in the Launchpad style, already scaled to 0.955.
  state_.skipFolderInitialAnimation = true;
  setMainGridOpacity(0, 0);
  if (effectiveLaunchpadStyleFolderAnimation()) {
    state_.mainGridZoomScale = 0.955;
    // A frame recorded when the folder opened is kept; the current one is taken only if there is
    // none.
    if (!state_.folderSourceFrame) state_.folderSourceFrame = FolderTileFrames::shared().frame(state_.selectedFolder->id);
  }
  update();
}

bool PagedGridView::reopensLastFolder() const {
  switch (settings_.folderPersistenceOnLaunch()) {
    case FolderPersistenceOnLaunch::never: return false;
    case FolderPersistenceOnLaunch::always: return true;
    case FolderPersistenceOnLaunch::compactOnly: return settings_.compactMode();
  }
  // Reached only if the stored value matches none of the enumerators, in which case no folder is
  // reopened.
  return false;
}

// Needs three things: a setting that allows it, the flag that a folder was open, and a saved id.
// The close paths clear the flag and the id, so a folder closed before quitting does not come
// back.
void PagedGridView::restoreFolderOnAppear() {
  if (!reopensLastFolder()) return;
  if (!settings_.wasInFolderView || !settings_.lastSelectedFolderID()) return;
  const QString wanted = *settings_.lastSelectedFolderID();
  std::optional<Folder> folder;
  for (const Folder& f : appManager_.folders()) {
    // Only the saved text is upper-cased, so the match relies on uuidString giving upper-case text
    // as well.
    if (uuidString(f.id) == wanted.toUpper()) {
      folder = f;
      break;
    }
  }
  // The folder may have been deleted since the id was saved; the main grid then shows as usual.
  if (!folder) return;
  state_.selectedFolder = folder;
  state_.showingFolderView = true;
  state_.skipFolderInitialAnimation = true;
  const QList<QList<AppInfo>>& pages = appManager_.pages();
  for (int p = 0; p < pages.size(); ++p) {
    if (pageContainsFolder(pages[p], folder->id)) {
      if (p != currentPage()) appManager_.pageState().setCurrentPage(p);
      break;
    }
  }
  appManager_.setCurrentlyOpenFolder(folder);
  appManager_.currentFolderPage = 0;
  state_.searchText.clear();
  if (!settings_.compactMode()) {
    setMainGridOpacity(0, 0.15);
    if (effectiveLaunchpadStyleFolderAnimation()) {
      state_.mainGridZoomScale = 0.955;
      const QUuid id = folder->id;
      // The tile's frame is looked up one turn later instead of while the view is appearing. A
      // frame set in the meantime is kept.
      nextTurn([id](PagedGridView& self) {
        if (!self.state_.folderSourceFrame) self.state_.folderSourceFrame = FolderTileFrames::shared().frame(id);
      });
    }
  }
  update();
}

// A tile counts only if its folder still exists in the current list, so a tile left over from a
// deleted folder does not mark the page.
bool PagedGridView::pageContainsFolder(const QList<AppInfo>& page, const QUuid& folderId) const {
  for (const AppInfo& tile : page) {
    const auto id = folderIdOfTile(tile);
    if (id && *id == folderId && AppManager::findFolder(*id, appManager_.folders())) return true;
  }
  return false;
}

// --- Preparing a folder before the click that opens it

void PagedGridView::handlePrepareFolder(const kit::Notification& n) {
  // A preparation puts the folder into the state as if it were open but sets a hold flag, so that
  // the click only has to release it. A click that never comes is undone through
  // clearPreparedFolder, by a timer or by a cancel.
  const bool compact = settings_.compactMode();
  const bool classic = !compact && !effectiveLaunchpadStyleFolderAnimation();
  const bool hover = isTrueBool(n.userInfo.value(GridUserInfoKey::hover));
  // Only a UUID names a folder here; text or anything else prepares nothing.
  const QVariant idValue = n.userInfo.value(GridUserInfoKey::folderId);
  const std::optional<QUuid> id =
      idValue.metaType() == QMetaType::fromType<QUuid>() ? std::optional(idValue.toUuid()) : std::nullopt;
  // Hovering prepares only the full-screen Launchpad style; the classic style waits for the press,
  // and the compact window prepares nothing at all.
  if (hover && (compact || classic)) return;
  // Holding a Launchpad-style open back is the layered zoom's; without it the click opens.
  if (!compact && !classic && !usesLayerFolderZoom()) return;
  // Must stand before the general test below, which returns as soon as any folder is prepared and
  // would leave the pressed folder marked as a hover. A notification without an id can't match
  // here, since preparedFolderId is set.
  if (!hover && state_.preparedFolderId && state_.preparedByHover && state_.preparedFolderId == id) {
    // The press confirms what the hover prepared: it now expires like a click's preparation.
    state_.preparedByHover = false;
    const int token = state_.preparedFolderToken;
    after(1.0, [token](PagedGridView& self) {
      if (self.state_.preparedFolderToken == token) self.clearPreparedFolder();
    });
    return;
  }
  if (compact || state_.showingFolderView || state_.preparedFolderId || !state_.searchText.isEmpty() ||
      services_.isDragDropModeActive()) {
    return;
  }
  if (!id) return;
  const std::optional<Folder> folder = AppManager::findFolder(*id, appManager_.folders());
  if (!folder) return;
  const std::optional<QRectF> tileFrame = FolderTileFrames::shared().frame(*id);
  // The Launchpad zoom starts from the tile, so without a known frame there is nothing to prepare.
  // The classic opening needs no frame.
  if (!classic && !tileFrame) return;
  state_.preparedFolderId = id;
  // Raised before it is captured, so the timer below holds the number of this very preparation.
  // Going from 7 to 8, a timer still holding 7 from an earlier one has no effect.
  const int token = ++state_.preparedFolderToken;
  if (classic) {
    ClassicFolderOpenHold::shared().isHeld = true;
    state_.folderSourceFrame.reset();
  } else {
    FolderZoomHold::shared().isOpenHeld = true;
    // Geometry from an earlier hold must not count for this one, since handleShowFolder opens the
    // held zoom only when this flag is true.
    FolderZoomHold::shared().hasHeldGeometry = false;
    state_.folderSourceFrame = tileFrame;
  }
  appManager_.prerenderFolderIcons(*id);
  preparationTime = kit::clock().mediaTime();
  state_.selectedFolder = folder;
  state_.folderKeyboardNavigationActive = false;
  state_.showingFolderView = true;
  state_.preparedByHover = hover;
  // A press that leads to no click expires after one second. A hover gets no timer here; it lasts
  // until it is cancelled or a press confirms it.
  if (!hover) {
    after(1.0, [token](PagedGridView& self) {
      if (self.state_.preparedFolderToken == token) self.clearPreparedFolder();
    });
  }
  update();
}

void PagedGridView::handleCancelPreparedFolder(const kit::Notification& n) {
  // Without a usable "hover" every preparation is cleared.
  if (isTrueBool(n.userInfo.value(GridUserInfoKey::hover))) {
    // Once a press has confirmed the preparation, preparedByHover is false, and the pointer
    // leaving the tile no longer cancels it.
    if (state_.preparedByHover) clearPreparedFolder();
    return;
  }
  clearPreparedFolder();
}

void PagedGridView::handleIconPressReleased() {
  if (!state_.preparedFolderId) return;
  const int token = state_.preparedFolderToken;
  // Leaves the click time to arrive after the release: 0.45 s for a held classic opening, 0.25 s
  // otherwise. If the click opens the folder first, preparedFolderId is empty and the timer does
  // nothing.
  after(ClassicFolderOpenHold::shared().isHeld ? 0.45 : 0.25, [token](PagedGridView& self) {
    if (self.state_.preparedFolderToken == token) self.clearPreparedFolder();
  });
}

// --- The compact window's folder presentation

void PagedGridView::resetCompactFolderSwitch() {
  // Returns the slide to its resting values: no outgoing folder, the incoming one at offset 0 and
  // fully opaque. Both ways of showing a folder and both compact closes pass through here.
  state_.compactFolderSwitchOutgoingFolderId.reset();
  state_.compactFolderSwitchOutgoingOffsetX = 0;
  state_.compactFolderSwitchOutgoingOpacity = 0;
  state_.compactFolderSwitchIncomingOffsetX = 0;
  state_.compactFolderSwitchIncomingOpacity = 1;
  // Makes the completion of a slide still under way recognise itself as outdated, so it can't
  // clear the outgoing folder of the next one.
  ++state_.compactFolderSwitchToken;
  state_.compactFolderSwitchNeighborsDeferred = false;
  state_.compactFolderExtraRenderedPages.clear();
  ++state_.compactFolderExtraRenderedPagesToken;
  // A slide still running shows its end at once.
  for (const kit::ViewPtr& slot : {compactFolderIncoming_, listSlot_}) {
    if (slot) slot->layer()->removeAllAnimations();
  }
  kit::Transaction::withoutActions([this] { applyCompactFolderSwitchValues(); });
  // Only the folder's pager: a landing it still holds belongs to the switch left behind.
  compactFolderPager().resetMotion(false);
}

// Shows a folder in the compact window without a slide. The search text is cleared only near the
// end, because the favourites row and the window height are decided by whether a search was
// active.
void PagedGridView::presentFolderView(const Folder& folder) {
  state_.hidesFavoritesRowAtOnce =
      showsFavoritesRow() && settings_.hideFavoriteAppsRowInFolders() && !state_.searchText.isEmpty();
  resetCompactFolderSwitch();
  kit::Transaction::withoutActions([this] { resetFolderPage(); });
  state_.selectedFolder = folder;
  kit::Window* window = findMainWindow();
  // Whether the favourites row shows now, and whether the window shows half of it.
  const bool rowWasShowing = isFavoritesRowVisible() && state_.favoritesRowSettledVisible;
  const bool showsHalfRow = rowWasShowing && windowShowsHalfFavoritesRow(window ? window->frame().height() : 0);
  if (state_.searchText.isEmpty() && window) {
    if (const auto request = compactFolderHeightRequest()) heightControl_->applyCompactWindowHeight(*window, *request);
  }
  if (rowWasShowing && hidesFavoritesRowForFolder()) slideGridBackAfterFolder(showsHalfRow);
  state_.showingFolderView = true;
  appManager_.setCurrentlyOpenFolder(folder);
  settings_.setLastSelectedFolderID(uuidString(folder.id));
  writeWasInFolderView(true);
  state_.searchText.clear();
  update();
}

void PagedGridView::selectFolderFromBar(const Folder& folder) {
  // Without the unified bar a click on another folder replaces the shown one without the slide.
  if (settings_.compactMode() && state_.showingFolderView && settings_.unifiedFoldersBar()) openFolderView(folder);
  else presentFolderView(folder);
}

// Replaces the open folder with a slide. With none open it falls back to presentFolderView, and
// choosing the folder already shown does nothing, so its page is kept.
void PagedGridView::openFolderView(const Folder& folder) {
  if (!state_.selectedFolder) {
    presentFolderView(folder);
    return;
  }
  if (state_.selectedFolder->id == folder.id) return;
  // The new folder slides in from the side it lies on in the folders bar.
  const QList<Folder> listed = filteredFolders();
  auto indexOf = [&listed](const QUuid& id) -> std::optional<int> {
    for (int i = 0; i < listed.size(); ++i) {
      if (listed[i].id == id) return i;
    }
    return std::nullopt;
  };
  const double width = isShowingList() && listLayer_ ? state_.launcherListWidth : state_.compactFolderGridWidth;
  // An empty direction means no slide: the folder is then exchanged at once, and the 0 used for d
  // is not applied.
  const std::optional<double> direction =
      compactFolderSwitchDirection(settings_.compactFoldersAnimation() && state_.bookmarkAnimationsEnabled,
                                   indexOf(state_.selectedFolder->id), indexOf(folder.id), width);
  // Has to be read before the resets that follow, because the outgoing folder must keep showing
  // the page it was on.
  const int oldPage = state_.folderCurrentPage;
  resetCompactFolderSwitch();
  state_.suppressNextCompactFolderPageAnimation = true;
  const double d = direction.value_or(0);
  const bool skip = !direction;
  // The start values are put in place without animation, and the movement begins one turn later,
  // so it starts from them instead of from the old folder's resting place.
  kit::Transaction::withoutActions([&] { beginCompactFolderSwitch(folder, oldPage, d, width, skip); });
  nextTurn([d, width, skip](PagedGridView& self) { self.finishCompactFolderSwitch(d, width, skip); });
}

void PagedGridView::beginCompactFolderSwitch(const Folder& folder, int oldPage, double d, double w, bool skip) {
  if (!skip) {
    // Taken before selectedFolder is overwritten below; afterwards the outgoing folder's id would
    // be lost.
    state_.compactFolderSwitchOutgoingFolderId = state_.selectedFolder->id;
    state_.compactFolderSwitchOutgoingPageIndex = oldPage;
    state_.compactFolderSwitchOutgoingOffsetX = 0;
    state_.compactFolderSwitchOutgoingOpacity = 1;
    // With d = 1 and a width of 400 the incoming folder starts at 180, and
    // finishCompactFolderSwitch moves the outgoing one to -100. With d = -1 both signs turn round.
    state_.compactFolderSwitchIncomingOffsetX = d * w * 0.45;
    state_.compactFolderSwitchIncomingOpacity = 0;
    state_.compactFolderSwitchNeighborsDeferred = true;
    state_.compactFolderSwitchStartTime = kit::clock().mediaTime();
  }
  resetFolderPage();
  state_.selectedFolder = folder;
  appManager_.setCurrentlyOpenFolder(folder);
  settings_.setLastSelectedFolderID(uuidString(folder.id));
  writeWasInFolderView(true);
  state_.searchText.clear();
  update();
}

void PagedGridView::finishCompactFolderSwitch(double d, double w, bool skip) {
  // Cleared before the early return, since openFolderView sets it even when there is no slide.
  state_.suppressNextCompactFolderPageAnimation = false;
  if (skip) return;
  // The outgoing folder moves a quarter of the width the other way and fades while the incoming
  // one fades in and springs to its place.
  const int token = state_.compactFolderSwitchToken;
  withPageAnimation(PageAnimation::timing(kit::TimingFunction::easeOut(), 0.16), [&] {
    state_.compactFolderSwitchOutgoingOffsetX = -0.25 * d * w;
    state_.compactFolderSwitchOutgoingOpacity = 0;
    applyCompactFolderSwitchValues();
  });
  withPageAnimation(PageAnimation::timing(kit::TimingFunction::easeOut(), 0.15), [&] {
    state_.compactFolderSwitchIncomingOpacity = 1;
    applyCompactFolderSwitchValues();
  });
  std::weak_ptr<kit::View> weak = weak_from_this();
  withPageAnimation(
      PageAnimation::responseSpring(0.36, 0.78),
      [&] {
        state_.compactFolderSwitchIncomingOffsetX = 0;
        applyCompactFolderSwitchValues();
      },
      [weak, token] {
        auto self = std::static_pointer_cast<PagedGridView>(weak.lock());
        // A newer switch or a close owns the cleanup.
        if (!self || self->state_.compactFolderSwitchToken != token) return;
        // The outgoing folder is already transparent, so dropping it needs no animation. The
        // deferred neighbour pages are allowed again only now that the slide is over.
        kit::Transaction::withoutActions([&] {
          self->state_.compactFolderSwitchOutgoingFolderId.reset();
          self->state_.compactFolderSwitchOutgoingOffsetX = 0;
          self->state_.compactFolderSwitchOutgoingOpacity = 0;
          self->state_.compactFolderSwitchNeighborsDeferred = false;
          self->update();
        });
      });
}

// Shared state change of both compact closes. It neither calls update nor resets the folder's
// page; the callers do that, one after 0.3 s and the other at once.
void PagedGridView::leaveFolder() {
  resetCompactFolderSwitch();
  state_.showingFolderView = false;
  state_.selectedFolder.reset();
  appManager_.setCurrentlyOpenFolder(std::nullopt);
  appManager_.clearFolderLaunchState();
  settings_.setLastSelectedFolderID(std::nullopt);
  writeWasInFolderView(false);
}

void PagedGridView::closeFolderAnimated() {
  CompactWindowHeightController::folderDidClose();
  CompactFolderCloseHold::shared().begin();
  // Runs while the state still has the folder open; leaveFolder clears that on the next line.
  bringBackFavoritesRowOnFolderClose();
  leaveFolder();
  update();
  // A folder opened again within the close keeps its page.
  after(0.3, [](PagedGridView& self) {
    if (!self.state_.showingFolderView) kit::Transaction::withoutActions([&] { self.resetFolderPage(); });
  });
}

void PagedGridView::closeCompactFolderAtOnce() {
  CompactFolderCloseHold::shared().cancel();
  CompactWindowHeightAnimation& heights = CompactWindowHeightAnimation::shared();
  const kit::Window* window = findMainWindow();
  // The null test matters: without a main window the comparison could match an empty
  // controllerWindow.
  if (window && window == heights.controllerWindow) {
    ++state_.ghostFavoritesRowToken;
    state_.showsGhostFavoritesRow = false;
    heights.hidesMainGrid = false;
    heights.hidesFavoritesRow = false;
  }
  // A row the folder hid comes back without its transition.
  if (!showsFavoritesRow() && settings_.compactMode() && settings_.macOSLauncherStyle() &&
      settings_.showFavoriteAppsRow()) {
    // The condition is checked before leaveFolder, while the open folder can still be what hides
    // the row. Afterwards that could no longer be told.
    state_.hidesFavoritesRowAtOnce = true;
  }
  leaveFolder();
  resetFolderPage();
  update();
}

// --- Rubber-band selection in a compact folder

std::optional<QUuid> PagedGridView::compactFolderSelectionScope() const {
  // A selection belongs to one folder, so there is no scope during a search, without an open
  // folder, or while a folder drag preview shows a provisional page.
  if (!state_.searchText.isEmpty() || !state_.showingFolderView || !state_.selectedFolder) return std::nullopt;
  if (folderDragPreviewHasProvisionalPage && folderDragPreviewHasProvisionalPage()) return std::nullopt;
  return state_.selectedFolder->id;
}

QList<std::pair<QUuid, QRectF>> PagedGridView::compactFolderTileFrames(QPointF origin, QSizeF geometry,
                                                                       const QList<QList<AppInfo>>& folderPages,
                                                                       const LayoutInfo& mainLayout) const {
  QList<std::pair<QUuid, QRectF>> frames;
  const FolderLayoutInfo F = folderLayoutInfo(geometry);
  const int c = columns();
  const int page = state_.folderCurrentPage;
  // A page index outside the folder's pages gives an empty list instead of reading past the end.
  if (page < 0 || page >= folderPages.size()) return frames;
  // Centres the columns. With 4 columns of 80 and gaps of 10 the content is 350 wide, so a width
  // of 390 leaves 20 on the left. Content wider than the area starts at the origin instead of left
  // of it.
  const double x0 =
      origin.x() + std::max(0.0, (geometry.width() - ((c - 1) * F.columnSpacing + c * F.cellWidth)) * 0.5);
  const QList<AppInfo>& apps = folderPages[page];
  for (int i = 0; i < apps.size(); ++i) {
    // A hidden empty icon gets no frame but still uses up its index, so the tiles after it keep
    // their places.
    if (apps[i].isEmptyIcon && !settings_.showEmptyIcons()) continue;
    // With the numbers above, origin 0 and icons of 48, tile 5 is in column 1 of row 1: 90 + 20 +
    // 16 = 126. The frame is as wide as the icon but as tall as the whole row.
    const double x = (i % c) * (F.cellWidth + F.columnSpacing) + x0 + (F.cellWidth - F.iconSize) * 0.5;
    const double y = (i / c) * (F.spacing + F.rowHeight) + origin.y() + 0.97 * mainLayout.vPadding;
    frames.append({apps[i].id, QRectF(x, y, F.iconSize, F.rowHeight)});
  }
  return frames;
}
