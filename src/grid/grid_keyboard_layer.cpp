/*
 * Turns key presses and changes of the grid's state into keyboard selection. While the layer is
 * shown, a local key monitor sends each key through handleKeyboardEvent(), which either uses it up
 * or passes it on. Separately, stateDidChange() compares a snapshot of the state and settings with
 * the last one and runs a handler for each difference, dropping selections that no longer fit.
 * Both paths write to the grid's shared PagedGridState, and selectionDidChange() redraws after a
 * key has moved the selection. Work that runs later holds a weak alive flag, so it does nothing
 * once the layer is gone.
 */
#include "grid/grid_keyboard_layer.h"

#include "catalogue/app_manager.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_view.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/key_codes.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "search/launchpad_search_chrome_model.h"
#include "settings/settings_manager.h"
#include "window/compact_window_height_animation.h"

#include <limits>

namespace {

// A change of the folder shown this soon after the grid prepared a folder (or dropped one) is
// part of that preparation and leaves the multi-selection alone.
constexpr double kFolderPreparationHold = 0.15;
// A page turn this soon after an arrow or Return is the arrow's own and keeps the selection.
constexpr double kNavigationKeyHold = 1.0;

bool isNavigationTimestampKey(quint16 keyCode) {
  return GridKeyboardLayer::isArrow(keyCode) || keyCode == kit::KeyCode::returnKey;
}

}  // namespace

const QStringList& GridKeyboardServices::waitingEntries() {
  // Static so that the returned reference stays valid after the call.
  static const QStringList entries;
  return entries;
}

QStringList GridKeyboardServices::unsetEntries() const {
  // A new entry must be added here too, or the check that every entry is filled cannot see it.
  static_assert(sizeof(GridKeyboardServices) == 17 * sizeof(std::function<void()>),
                "GridKeyboardServices::unsetEntries must name every entry");
  QStringList unset;
  const auto note = [&unset](const auto& entry, const char* name) {
    if (!entry) unset << QString::fromLatin1(name);
  };
  note(lastNavigationKeyUptime, "lastNavigationKeyUptime");
  note(setLastNavigationKeyUptime, "setLastNavigationKeyUptime");
  note(favoritesRowApps, "favoritesRowApps");
  note(isFavoritesRowVisible, "isFavoritesRowVisible");
  note(revealFolderInBar, "revealFolderInBar");
  note(cancelIconDrag, "cancelIconDrag");
  note(extendLaunchAnimationHold, "extendLaunchAnimationHold");
  note(clearMultiSelection, "clearMultiSelection");
  note(selectAllInList, "selectAllInList");
  note(beginListSelection, "beginListSelection");
  note(extendListSelection, "extendListSelection");
  note(hasListSelection, "hasListSelection");
  note(observeJiggleMode, "observeJiggleMode");
  note(startPageStore, "startPageStore");
  note(holdFirstAppearance, "holdFirstAppearance");
  return unset;
}

// Minus infinity stands for no navigation key yet: the time since the last key then comes out
// infinite, so no page turn is mistaken for one made by a key.
GridKeyboardLayer::GridKeyboardLayer(PagedGridView& grid, GridKeyboardServices& services)
    : grid_(grid), services_(services), ownLastNavigationKeyUptime_(-std::numeric_limits<double>::infinity()) {
  // Starting from the current state means the first stateDidChange() reports only what changed
  // after construction.
  seen_ = snapshot();
  kit::NotificationCenter& center = kit::notificationCenter();
  observers_.push_back(center.addObserver(AppGridPageStore::didChangeNotification, [this](const kit::Notification&) {
    ++grid_.mutableState().pageStoreRevision;
  }));
  observers_.push_back(center.addObserver(GridNotification::clearSearchText,
                                          [this](const kit::Notification&) { handleClearSearchText(); }));
  if (services_.observeJiggleMode) {
    // The callback may still be held elsewhere when the layer dies, so it checks the flag before
    // it touches this object.
    std::weak_ptr<bool> alive = alive_;
    stopObservingJiggleMode_ = services_.observeJiggleMode([this, alive](bool active) {
      const auto live = alive.lock();
      if (live && *live) jiggleModeDidChange(active);
    });
  }
}

void GridKeyboardLayer::jiggleModeDidChange(bool active) {
  // Entering drag-and-drop mode starts from no multi-selection; leaving it keeps what is selected.
  if (active) clearMultiSelection();
}

GridKeyboardLayer::~GridKeyboardLayer() {
  *alive_ = false;
  // The flag was lowered first, so a callback that runs during or after this teardown finds the
  // layer dead and returns.
  if (stopObservingJiggleMode_) stopObservingJiggleMode_();
  if (keyboardEventMonitor_) {
    if (services_.removeMonitor) services_.removeMonitor(*keyboardEventMonitor_);
    else if (kit::hasBackend()) kit::application().removeMonitor(*keyboardEventMonitor_);
  }
  // The notification centre is reached only while a backend exists, because the layer can be
  // destroyed after the backend has gone.
  if (kit::hasBackend()) {
    for (kit::ObserverToken token : observers_) kit::notificationCenter().removeObserver(token);
  }
}

// --- Keys and modifiers

bool GridKeyboardLayer::isArrow(quint16 keyCode) {
  // Relies on left having the lowest arrow code and up the highest, with the other two between.
  // Every code accepted here must also be mapped by direction(), whose result is dereferenced
  // unchecked for the folders bar.
  return keyCode >= kit::KeyCode::leftArrow && keyCode <= kit::KeyCode::upArrow;
}

bool GridKeyboardLayer::commandHeld(const kit::Event& event) {
  return (event.modifierFlags & kit::ModifierFlag::command) != 0;
}

// Unlike commandHeld(), this refuses Command together with another modifier such as Shift. The
// mask first removes the bits that do not stand for a modifier as such.
bool GridKeyboardLayer::commandAlone(const kit::Event& event) {
  return ((event.modifierFlags & 0xFFFFFFFFu) & kit::ModifierFlag::deviceIndependentMask) ==
         kit::ModifierFlag::command;
}

std::optional<GridArrowDirection> GridKeyboardLayer::direction(quint16 keyCode) {
  switch (keyCode) {
    case kit::KeyCode::leftArrow: return GridArrowDirection::left;
    case kit::KeyCode::rightArrow: return GridArrowDirection::right;
    case kit::KeyCode::downArrow: return GridArrowDirection::down;
    case kit::KeyCode::upArrow: return GridArrowDirection::up;
    default: return std::nullopt;
  }
}

bool GridKeyboardLayer::isCompactLauncherStyle() const {
  return grid_.settings().compactMode() && grid_.settings().macOSLauncherStyle();
}

bool GridKeyboardLayer::keyboardSelectionEnabled() const { return grid_.settings().enableKeyboardSelection(); }

// The time is kept by the service when it supplies one and in this layer otherwise. The getter and
// the setter choose separately, so the two entries have to be filled together.
double GridKeyboardLayer::lastNavigationKeyUptime() const {
  return services_.lastNavigationKeyUptime ? services_.lastNavigationKeyUptime() : ownLastNavigationKeyUptime_;
}

void GridKeyboardLayer::setLastNavigationKeyUptime(double uptime) {
  if (services_.setLastNavigationKeyUptime) services_.setLastNavigationKeyUptime(uptime);
  else ownLastNavigationKeyUptime_ = uptime;
}

void GridKeyboardLayer::clearMultiSelection() {
  if (services_.clearMultiSelection) services_.clearMultiSelection();
}

// The preparation time is shared by all grids, as it belongs to the class and not to this grid.
bool GridKeyboardLayer::withinFolderPreparationHold() const {
  return kit::clock().mediaTime() - PagedGridView::preparationTime < kFolderPreparationHold;
}

void GridKeyboardLayer::selectionDidChange() {
  // The tiles, the results and the list draw their highlight from the state when they are
  // derived; the folder's pages follow their own paging state.
  grid_.rebuildPages();
  grid_.update();
  if (grid_.state().showingFolderView) grid_.compactFolderPagingDidChange();
}

void GridKeyboardLayer::redrawGridTileHighlight() {
  // Runs inside the grid's own update, which derives the results and the list afterwards; only
  // the tiles of the pages keep what they were given until they are refreshed.
  grid_.rebuildPages();
  if (grid_.state().showingFolderView) grid_.compactFolderPagingDidChange();
}

// --- Appearing and disappearing

void GridKeyboardLayer::layerDidAppear() {
  std::weak_ptr<bool> alive = alive_;
  // Queued rather than set at once, so whatever is drawn during this appearance still sees the
  // flag as it was.
  kit::mainQueue().async([this, alive] {
    if (const auto live = alive.lock(); live && *live) grid_.mutableState().bookmarkAnimationsEnabled = true;
  });
  // Appearing twice without disappearing must not add a second monitor, or each key would be
  // handled twice.
  if (!keyboardEventMonitor_) {
    kit::LocalEventHandler handler = [this, alive](const kit::Event& event) -> std::optional<kit::Event> {
      const auto live = alive.lock();
      if (!live || !*live) return event;
      // An empty result stops the key here; returning the event lets it travel on to the focused
      // view.
      return handleKeyboardEvent(event);
    };
    if (services_.addLocalMonitor) {
      keyboardEventMonitor_ = services_.addLocalMonitor(kit::EventMasks::keyDown, std::move(handler));
    } else {
      keyboardEventMonitor_ = kit::application().addLocalMonitor(kit::EventMasks::keyDown, std::move(handler));
    }
  }
  if (services_.startPageStore) services_.startPageStore();
  syncFavoritesRowSettings();
}

void GridKeyboardLayer::layerDidDisappear() {
  if (keyboardEventMonitor_) {
    // The monitor is removed through the service if there is one, matching the way it was added.
    // Clearing the handle lets the next appearance add a new one.
    if (services_.removeMonitor) services_.removeMonitor(*keyboardEventMonitor_);
    else kit::application().removeMonitor(*keyboardEventMonitor_);
    keyboardEventMonitor_.reset();
  }
  resetKeyboardSelection();
}

// --- Routing

std::optional<kit::Event> GridKeyboardLayer::handleKeyboardEvent(const kit::Event& event) {
  // Stamped before the key is acted on, so a page turn it causes finds a fresh time and keeps the
  // selection.
  if (isNavigationTimestampKey(event.keyCode)) setLastNavigationKeyUptime(kit::clock().mediaTime());
  kit::Window* window = event.window;
  if (!window) return event;
  // Other windows of the program (the settings window) keep their keys.
  if (window->title() != QStringLiteral("Tilefold")) return event;
  if (window->level() != 0 && window->level() != 3) return event;
  // Text the drawn chrome still holds back reaches the search before the key acts on the results.
  if (isNavigationTimestampKey(event.keyCode) && grid_.launchpadSearchChrome()) {
    grid_.launchpadSearchChrome()->commitDeferredText();
  }
  // Tried before the keyboard selection setting is looked at, so Command-A works in the list even
  // when that setting is off.
  if (selectAllListedApps(event)) return std::nullopt;
  if (keyboardSelectionEnabled() && handleNavigationKey(event)) return std::nullopt;
  return event;
}

bool GridKeyboardLayer::selectAllListedApps(const kit::Event& event) {
  if (event.keyCode != kit::KeyCode::a || !commandAlone(event)) return false;
  if (!grid_.isShowingList() || !grid_.state().searchText.isEmpty()) return false;
  // While an app is being renamed, Command-A is left to the name being edited.
  if (grid_.appManager().renamingAppId) return false;
  if (const auto* field = event.window ? dynamic_cast<const kit::TextField*>(event.window->firstResponder()) : nullptr) {
    // A focused field with text in it keeps Command-A for selecting that text; an empty field has
    // nothing to select, so the list takes the key.
    if (!field->text().isEmpty()) return false;
  }
  QList<QUuid> ids;
  for (const AppInfo& app : listedApps()) {
    // Placeholder entries are not apps and must not end up in the selection.
    if (!app.isEmptyIcon) ids << app.id;
  }
  if (services_.selectAllInList) services_.selectAllInList(ids, listScopeFolderId());
  return true;
}

// No value means the main list, not a folder; a folder that is selected but not showing also
// counts as the main list.
std::optional<QUuid> GridKeyboardLayer::listScopeFolderId() const {
  const PagedGridState& s = grid_.state();
  if (s.showingFolderView && s.selectedFolder) return s.selectedFolder->id;
  return std::nullopt;
}

// --- Resets and seeding

void GridKeyboardLayer::resetKeyboardSelection() {
  // Changes only the state. Callers redraw where a highlight may still be on screen.
  PagedGridState& s = grid_.mutableState();
  s.favoritesSelectedIndex.reset();
  s.listSelectedIndex.reset();
  s.selectedAppIndex.reset();
  s.isKeyboardNavigationActive = false;
  s.selectionBelongsToSearch = false;
  s.animatingAppIndex.reset();
  s.selectedBookmarkIndex.reset();
  s.isBookmarkNavigationActive = false;
  s.currentNavigationMode = PagedGridState::NavigationMode::appGrid;
}

// Starts from a full reset, so an old grid, list or favourites index cannot survive into the
// results. With no results, or with keyboard selection off, nothing is selected; otherwise result
// 0 is, marked as belonging to the search so that it is not taken for a grid tile.
void GridKeyboardLayer::selectFirstSearchResult() {
  resetKeyboardSelection();
  PagedGridState& s = grid_.mutableState();
  s.searchSelectionMovedByKeys = false;
  if (keyboardSelectionEnabled() && !grid_.searchResults(s.searchText).isEmpty()) {
    s.isKeyboardNavigationActive = true;
    s.selectionBelongsToSearch = true;
    s.selectedAppIndex = 0;
  }
}

void GridKeyboardLayer::dropKeyboardSelectionAfterPageChange() {
  PagedGridState& s = grid_.mutableState();
  if (!s.selectedAppIndex) return;
  // A key at 10.0 and a page turn at 10.4 are 0.4 seconds apart, so the selection stays; a turn at
  // 11.5 drops it.
  if (kit::clock().mediaTime() - lastNavigationKeyUptime() < kNavigationKeyHold) return;
  s.selectedAppIndex.reset();
  s.isKeyboardNavigationActive = false;
  s.selectionBelongsToSearch = false;
}

// --- State changes

GridKeyboardLayer::Snapshot GridKeyboardLayer::snapshot() const {
  // Settings and the window animation's flag are copied along with the grid's state, so one
  // comparison catches changes from all three.
  const PagedGridState& s = grid_.state();
  Snapshot snap;
  if (s.selectedFolder) snap.selectedFolderId = s.selectedFolder->id;
  snap.showingFolderView = s.showingFolderView;
  snap.searchText = s.searchText;
  snap.folderCurrentPage = s.folderCurrentPage;
  snap.compactLauncherStyle = isCompactLauncherStyle();
  snap.hideFavoritesInFolders = grid_.settings().hideFavoriteAppsRowInFolders();
  snap.hidesFavoritesRow = CompactWindowHeightAnimation::shared().hidesFavoritesRow;
  return snap;
}

void GridKeyboardLayer::stateDidChange() {
  // The handlers change the state again; each round compares with what the last one saw.
  if (observing_) return;
  observing_ = true;
  // At most four rounds, so handlers that keep changing the state cannot loop for ever. A change
  // made in the last round is found at the next call.
  for (int round = 0; round < 4; ++round) {
    const Snapshot was = seen_;
    const Snapshot now = snapshot();
    // Stored before the handlers run, so anything they change shows up as a difference in the next
    // round.
    seen_ = now;
    bool changed = false;
    if (now.selectedFolderId != was.selectedFolderId) {
      changed = true;
      selectedFolderDidChange();
    }
    if (now.hidesFavoritesRow != was.hidesFavoritesRow) {
      changed = true;
      favoritesRowHiddenDidChange(now.hidesFavoritesRow);
    }
    if (now.hideFavoritesInFolders != was.hideFavoritesInFolders) {
      changed = true;
      hideFavoritesInFoldersDidChange(now.hideFavoritesInFolders);
    }
    if (now.searchText != was.searchText) {
      changed = true;
      searchTextDidChange();
    }
    if (now.folderCurrentPage != was.folderCurrentPage) {
      changed = true;
      pageDidChange();
    }
    // Read once, so both folder checks below agree even if the hold runs out between them.
    const bool preparing = withinFolderPreparationHold();
    if (now.selectedFolderId != was.selectedFolderId && !preparing) clearMultiSelection();
    // Only starting or ending a search clears the multi-selection: going from nothing to "a" does,
    // going from "a" to "ab" does not.
    if (now.searchText.isEmpty() != was.searchText.isEmpty()) clearMultiSelection();
    // This only clears the multi-selection and runs no other handler, so it does not ask for
    // another round.
    if (now.showingFolderView != was.showingFolderView && !preparing) clearMultiSelection();
    if (now.compactLauncherStyle != was.compactLauncherStyle) {
      changed = true;
      // Only leaving the launcher style needs work here; entering it just causes one more
      // comparison.
      if (!now.compactLauncherStyle) grid_.launcherStyleDidEnd();
    }
    if (!changed) break;
  }
  observing_ = false;
}

void GridKeyboardLayer::handleClearSearchText() {
  PagedGridState& s = grid_.mutableState();
  s.searchText.clear();
  s.isSearchEditing = false;
  // The cached apps and the last query go before the update, so the grid is not derived from the
  // old search.
  grid_.appManager().cachedAllAvailableApps.clear();
  grid_.appManager().lastSearchQuery.clear();
  grid_.update();
}

void GridKeyboardLayer::searchTextDidChange() {
  // A tile of the grid drawn as selected: the reset below takes its selection away, and the
  // tile must stop showing it (the grid comes back without it when the text is cleared).
  const PagedGridState& s = grid_.state();
  // Must be read before selectFirstSearchResult(), which resets the index and the search mark it
  // depends on.
  const bool gridTileHighlighted = s.selectedAppIndex && !s.selectionBelongsToSearch;
  grid_.appManager().cachedAllAvailableApps.clear();
  grid_.appManager().lastSearchQuery.clear();
  kit::Transaction::withoutActions([this, gridTileHighlighted] {
    selectFirstSearchResult();
    if (gridTileHighlighted) redrawGridTileHighlight();
  });
}

void GridKeyboardLayer::selectedFolderDidChange() {
  PagedGridState& s = grid_.mutableState();
  // openSelectedBarFolder() sets this flag for one folder change. It is cleared below whichever
  // way the change went, so a later change made with the mouse starts with no row selected.
  if (s.selectsFirstListRowInNextFolder) {
    s.listSelectedIndex = listedApps().isEmpty() ? std::nullopt : std::optional<int>(0);
  } else {
    s.listSelectedIndex.reset();
  }
  s.selectsFirstListRowInNextFolder = false;
  s.favoritesSelectedIndex.reset();
}

void GridKeyboardLayer::pageDidChange() {
  // The keyboard's selection survives a page turn made by a recent key, but the multi-selection is
  // cleared whatever turned the page.
  dropKeyboardSelectionAfterPageChange();
  clearMultiSelection();
}

void GridKeyboardLayer::favoritesRowHiddenDidChange(bool hidden) {
  // Only the row's return matters here; hiding it leaves the ghost row as it is.
  if (hidden) return;
  PagedGridState& s = grid_.mutableState();
  ++s.ghostFavoritesRowToken;
  s.showsGhostFavoritesRow = false;
}

void GridKeyboardLayer::hideFavoritesInFoldersDidChange(bool hide) {
  PagedGridState& s = grid_.mutableState();
  // With a folder open the remembered value is left alone, so the new setting is not recorded as
  // seen while it would affect the row on screen.
  if (s.showingFolderView) return;
  s.favoritesRowHideInFoldersSeen = hide;
}

void GridKeyboardLayer::syncFavoritesRowSettings() {
  const SettingsManager& settings = grid_.settings();
  PagedGridState& s = grid_.mutableState();
  s.favoritesRowHideInFoldersSeen = settings.hideFavoriteAppsRowInFolders();
  s.favoritesRowSettledVisible = settings.compactMode() && settings.macOSLauncherStyle() && settings.showFavoriteAppsRow();
  const auto word = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
  // Joins the three settings in a fixed order, so a change in any one gives a different key:
  // compact mode and launcher style on with the row off gives "true|true|false".
  s.favoritesRowSettingsKey = word(settings.compactMode()) + QLatin1Char('|') + word(settings.macOSLauncherStyle()) +
                              QLatin1Char('|') + word(settings.showFavoriteAppsRow());
  // The row is wanted but an open folder hides it: the window takes the height without it once
  // it has first appeared.
  if (s.favoritesRowSettledVisible && !grid_.showsFavoritesRow()) {
    std::weak_ptr<bool> alive = alive_;
    kit::mainQueue().async([this, alive] {
      if (const auto live = alive.lock(); live && *live) applyFavoritesRowAfterFirstAppearance();
    });
  }
}

void GridKeyboardLayer::applyFavoritesRowAfterFirstAppearance() {
  std::weak_ptr<bool> alive = alive_;
  // The service may hold this back and run it much later, so it checks the flag again and asks
  // about the row's visibility only when it runs.
  auto apply = [this, alive] {
    if (const auto live = alive.lock(); live && *live) grid_.updateFavoritesRowVisibility(grid_.showsFavoritesRow());
  };
  if (services_.holdFirstAppearance) services_.holdFirstAppearance(PagedGridView::findMainWindow(), std::move(apply));
  else apply();
}
