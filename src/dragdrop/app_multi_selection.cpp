/*
 * Keeps a set of selected tile ids tied to one scope and turns clicks, list steps and mouse
 * presses into changes of it. Command clicks and list operations end in setSelectedIds, which
 * installs a local mouse monitor once something is selected. That monitor feeds
 * handleMonitoredMouse, where a plain press arms a deselect and its release clears the selection
 * through clearSelection. beginGroupDrag freezes the selected tiles into a GroupDrag record, and
 * while that record exists clearSelection does nothing, so a drag has to be set to none before the
 * selection can go.
 */
#include "dragdrop/app_multi_selection.h"

#include "catalogue/app_manager.h"
#include "dragdrop/selection_rectangle_view.h"
#include "grid/grid_notifications.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_undo_history.h"
#include "listview/launcher_list_transfers.h"
#include "settings/settings_manager.h"

#include <algorithm>

// Allocated once and never deleted, so the destructor does not run for this instance at program
// exit, when the objects it would reach may already be gone.
AppMultiSelection& AppMultiSelection::shared() {
  static AppMultiSelection* const instance = new AppMultiSelection();
  return *instance;
}

AppMultiSelection::AppMultiSelection(AppMultiSelectionEnvironment environment) : env_(std::move(environment)) {
  // The observers capture a bare pointer to this model, so each first checks that alive_ still
  // exists; the weak pointer lets a late notification find the model gone without keeping anything
  // alive.
  std::weak_ptr<bool> alive = alive_;
  resetObserver_ = notifications().addObserver(GridNotification::resetAppButtonState,
                                               [alive, this](const kit::Notification&) {
                                                 if (!alive.lock()) return;
                                                 endHeldPress();
                                                 clearSelection();
                                               });
  resignObserver_ = notifications().addObserver(kit::AppNotification::didResignActive,
                                                [alive, this](const kit::Notification&) {
                                                  if (!alive.lock()) return;
                                                  endHeldPress();
                                                  // Losing the foreground keeps the selection. The
                                                  // monitor stays as long as tiles are selected, and
                                                  // goes only if it was kept for a held press.
                                                  // endHeldPress has to come first, because
                                                  // removeMouseMonitor refuses while a press or a
                                                  // suppression is pending.
                                                  if (selectedIds_.isEmpty()) removeMouseMonitor();
                                                });
  // Records moved out of the launcher-style list leave the selection behind.
  listTransferObserver_ = notifications().addObserver(kLauncherListTransferWillBegin,
                                                      [alive, this](const kit::Notification&) {
                                                        if (!alive.lock()) return;
                                                        clearSelection();
                                                      });
}

AppMultiSelection::~AppMultiSelection() {
  // Without a backend the shared centre is not touched; deregistering then happens only through an
  // injected centre. The monitor below follows the same rule with its own hook.
  if (kit::hasBackend() || env_.notificationCenter) {
    if (resetObserver_) notifications().removeObserver(*resetObserver_);
    if (resignObserver_) notifications().removeObserver(*resignObserver_);
    if (listTransferObserver_) notifications().removeObserver(*listTransferObserver_);
  }
  if (mouseMonitor_ && (kit::hasBackend() || env_.removeMonitor)) {
    if (env_.removeMonitor) {
      env_.removeMonitor(*mouseMonitor_);
    } else {
      kit::application().removeMonitor(*mouseMonitor_);
    }
  }
  if (bandOverlay_) bandOverlay_->removeFromSuperview();
}

// --- Surroundings

AppManager& AppMultiSelection::catalogue() const { return env_.catalogue ? *env_.catalogue : AppManager::shared(); }
AppGridPageStore& AppMultiSelection::pageStore() const {
  return env_.pageStore ? *env_.pageStore : AppGridPageStore::shared();
}
SettingsManager& AppMultiSelection::settings() const {
  return env_.settings ? *env_.settings : SettingsManager::shared();
}
kit::Clock& AppMultiSelection::clock() const { return env_.clock ? *env_.clock : kit::clock(); }
kit::MainQueue& AppMultiSelection::mainQueue() const { return env_.mainQueue ? *env_.mainQueue : kit::mainQueue(); }
kit::NotificationCenter& AppMultiSelection::notifications() const {
  return env_.notificationCenter ? *env_.notificationCenter : kit::notificationCenter();
}
const kit::Event* AppMultiSelection::currentEvent() const {
  return env_.currentEvent ? env_.currentEvent() : kit::application().currentEvent();
}
kit::Window* AppMultiSelection::keyWindow() const {
  return env_.keyWindow ? env_.keyWindow() : kit::application().keyWindow();
}
kit::Window* AppMultiSelection::selectionWindow() const { return selectionWindow_.lock().get(); }

void AppMultiSelection::setSuppressBackgroundCloseUntil(double mediaTime) {
  if (env_.setSuppressBackgroundCloseUntil) env_.setSuppressBackgroundCloseUntil(mediaTime);
}

void AppMultiSelection::recordUndoStep() {
  if (env_.recordUndoStep) {
    env_.recordUndoStep();
  } else {
    GridUndoHistory::shared().beginChange();
  }
}

namespace {

// A null window gives an empty weak pointer. Holding the window weakly means the selection never
// prolongs its life, and selectionWindow() answers null once it is gone.
std::weak_ptr<kit::Window> weakWindow(kit::Window* window) {
  return window ? window->weak_from_this() : std::weak_ptr<kit::Window>();
}

}  // namespace

// --- Published state

void AppMultiSelection::setGroupDrag(std::optional<GroupDrag> drag) {
  // Setting an equal drag is silent: no flight reset and no signal. The comparison covers every
  // field, the stack icons included.
  if (drag == groupDrag_) return;
  // Has to be worked out before the assignment below overwrites the old drag. The flights are
  // reset before the signal, so observers of the end already find them cleared.
  const bool ends = groupDrag_ && !drag;
  groupDrag_ = std::move(drag);
  if (ends && env_.resetGroupDragFlights) env_.resetGroupDragFlights();
  emit groupDragChanged();
}

void AppMultiSelection::setListCursor(const std::optional<QUuid>& id) {
  const bool changed = listCursorId_ != id;
  listCursorId_ = id;
  if (changed) emit listCursorChanged();
}

void AppMultiSelection::setDeparting(const QSet<QUuid>& ids) {
  if (departingIds_ == ids) return;
  departingIds_ = ids;
  emit departingChanged();
}

// --- Selection

void AppMultiSelection::clearSelection() {
  // A running group drag protects the selection from every caller, the notification observers
  // included. Code that ends a drag must call setGroupDrag with none first and clear afterwards.
  if (groupDrag_) return;
  isListSelection_ = false;
  listAnchorId_.reset();
  // Observers of the cursor signal run while selectedIds_ still holds the old ids, since the ids
  // are emptied further down.
  setListCursor(std::nullopt);
  listShiftBase_.reset();
  resetBand();
  if (!selectedIds_.isEmpty()) {
    selectedIds_.clear();
    emit selectionChanged();
  }
  if (contextMenuAppId_) {
    contextMenuAppId_.reset();
    emit contextMenuAppChanged();
  }
  removeMouseMonitor();
}

// Installs the monitor on the first non-empty selection and keeps it for later ones. An empty set
// does not remove it here; callers that may empty the selection follow up with removeMouseMonitor
// or clearSelection.
void AppMultiSelection::setSelectedIds(const QSet<QUuid>& ids) {
  if (ids == selectedIds_) return;
  selectedIds_ = ids;
  emit selectionChanged();
  if (ids.isEmpty() || mouseMonitor_) return;
  std::weak_ptr<bool> alive = alive_;
  auto handler = [alive, this](const kit::Event& event) -> std::optional<kit::Event> {
    if (alive.lock()) handleMonitoredMouse(event);
    // Handing the event back lets it travel on to the views; the monitor only watches.
    return event;
  };
  const kit::EventMask mask = kit::EventMasks::leftMouseDown | kit::EventMasks::leftMouseUp;
  // The token is later given to removeMonitor of the same environment, so the two hooks must be
  // replaced together, or a token would go back to a place that did not issue it.
  mouseMonitor_ = env_.addLocalMonitor ? env_.addLocalMonitor(mask, std::move(handler))
                                       : kit::application().addLocalMonitor(mask, std::move(handler));
}

void AppMultiSelection::removeMouseMonitor() {
  // A press this model has let keep the window open must still see its release, which ends that
  // suppression, even when the selection went away meanwhile (a drag of an unselected tile).
  if (isDeselectPressHeld_ || didSuppressBackgroundClose_ || !mouseMonitor_) return;
  if (env_.removeMonitor) {
    env_.removeMonitor(*mouseMonitor_);
  } else {
    kit::application().removeMonitor(*mouseMonitor_);
  }
  mouseMonitor_.reset();
}

bool AppMultiSelection::isHighlighted(const QUuid& id) const {
  return selectedIds_.contains(id) || contextMenuAppId_ == id;
}

QList<AppInfo> AppMultiSelection::scopeApps() const {
  // A folder that no longer exists gives an empty list, so the selected ids then resolve to no
  // tiles although selectedIds_ still holds them.
  if (!scope_.folderId) return catalogue().apps();
  const std::optional<Folder> folder = AppManager::findFolder(*scope_.folderId, catalogue().folders());
  return folder ? folder->apps : QList<AppInfo>{};
}

QList<AppInfo> AppMultiSelection::selectedApps() const {
  QList<AppInfo> picked;
  if (selectedIds_.isEmpty()) return picked;
  // Walking the scope instead of the id set gives the result the scope's order, and drops ids
  // whose tile has left the scope.
  for (const AppInfo& app : scopeApps()) {
    if (selectedIds_.contains(app.id)) picked << app;
  }
  return picked;
}

QList<AppInfo> AppMultiSelection::selectedNonEmptyApps() const {
  QList<AppInfo> picked = selectedApps();
  picked.removeIf([](const AppInfo& app) { return app.isEmptyIcon; });
  return picked;
}

QList<AppInfo> AppMultiSelection::selectedEmptyIcons() const {
  QList<AppInfo> picked = selectedApps();
  picked.removeIf([](const AppInfo& app) { return !app.isEmptyIcon; });
  return picked;
}

bool AppMultiSelection::selectionContainsFolder() const {
  const QList<AppInfo> apps = selectedApps();
  return std::any_of(apps.begin(), apps.end(), [](const AppInfo& app) { return app.isFolderTile(); });
}

// Toggles one tile and returns true when the click was consumed; false leaves it to the caller's
// normal click handling, with the selection untouched.
bool AppMultiSelection::handleCommandClick(const AppInfo& tile, const Scope& scope) {
  if (settings().mouseDragAction() != MouseDragAction::multipleAppsSelection) return false;
  const kit::Event* event = currentEvent();
  if (!event) return false;
  if (!(event->modifierFlags & kit::ModifierFlag::command)) return false;
  if (tile.isEmptyIcon && !settings().showEmptyIcons()) return false;
  // Ids of two scopes are never mixed: the old selection goes before scope_ changes, because
  // scopeApps resolves ids against the current scope.
  if (!(scope == scope_)) {
    clearSelection();
    scope_ = scope;
  }
  if (kit::Window* window = event->window ? event->window : keyWindow()) selectionWindow_ = weakWindow(window);
  QSet<QUuid> copy = selectedIds_;
  if (!copy.remove(tile.id)) copy.insert(tile.id);
  setSelectedIds(copy);
  if (copy.isEmpty()) removeMouseMonitor();
  return true;
}

void AppMultiSelection::beginListSelection(const QUuid& id, const Scope& scope) {
  // Must precede the assignments below, since it resets the list flag, the anchor and the cursor.
  clearSelection();
  scope_ = scope;
  if (kit::Window* window = keyWindow()) selectionWindow_ = weakWindow(window);
  isListSelection_ = true;
  listAnchorId_ = id;
  setListCursor(id);
  listShiftBase_.reset();
  setSelectedIds({id});
}

void AppMultiSelection::selectAllInList(const QList<QUuid>& ordered, const Scope& scope) {
  if (ordered.isEmpty()) return;
  // A list selection already in this scope is replaced directly, which spares observers a passing
  // empty selection.
  if (!(scope == scope_) || !isListSelection_) {
    clearSelection();
    scope_ = scope;
  }
  if (kit::Window* window = keyWindow()) selectionWindow_ = weakWindow(window);
  isListSelection_ = true;
  listAnchorId_ = ordered.first();
  // With no cursor, the next arrow step starts from the anchor, the first row: a step of 1 goes
  // from index 0 to index 1.
  setListCursor(std::nullopt);
  listShiftBase_.reset();
  setSelectedIds(QSet<QUuid>(ordered.begin(), ordered.end()));
}

// Moves the cursor by step rows and selects either that row alone or the range from the anchor to
// it. The start is the cursor, else the anchor, else the last selected row in list order. False
// means nothing was there to move from.
bool AppMultiSelection::extendListSelection(int step, bool extend, const QList<QUuid>& ordered) {
  if (!isListSelection_ || selectedIds_.isEmpty()) return false;
  std::optional<QUuid> current = listCursorId_ ? listCursorId_ : listAnchorId_;
  if (!current) {
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
      if (selectedIds_.contains(*it)) {
        current = *it;
        break;
      }
    }
  }
  if (!current) return false;
  const qsizetype index = ordered.indexOf(*current);
  if (index < 0) return false;
  // Steps past either end stop at the edge: in five rows, index 4 with step 1 stays 4. The list
  // cannot be empty here, because the current row was found in it.
  const qsizetype targetIndex = std::clamp<qsizetype>(index + step, 0, ordered.size() - 1);
  const QUuid target = ordered.at(targetIndex);
  if (extend) {
    const QUuid anchor = listAnchorId_.value_or(*current);
    listAnchorId_ = anchor;
    // The selection at the first extending step is kept as a base, and each range is rebuilt on
    // it, so going back shrinks the range. From row 1, two steps down select rows 1 to 3; one step
    // up then gives rows 1 to 2, and row 3 drops out unless it was in the base.
    if (!listShiftBase_) listShiftBase_ = selectedIds_;
    const qsizetype anchorIndex = ordered.indexOf(anchor);
    if (anchorIndex < 0) return false;
    QSet<QUuid> range = *listShiftBase_;
    for (qsizetype i = std::min(anchorIndex, targetIndex); i <= std::max(anchorIndex, targetIndex); ++i) {
      range.insert(ordered.at(i));
    }
    setSelectedIds(range);
  } else {
    listAnchorId_ = target;
    listShiftBase_.reset();
    setSelectedIds({target});
  }
  setListCursor(target);
  return true;
}

// Shift extends from the anchor if a list selection exists in this scope; otherwise command is
// needed and toggles the row. A plain click, or an empty icon, returns false and changes nothing.
bool AppMultiSelection::handleListClick(const AppInfo& tile, const Scope& scope, const QList<QUuid>& ordered) {
  const kit::Event* event = currentEvent();
  if (!event || tile.isEmptyIcon) return false;
  const bool shift = event->modifierFlags & kit::ModifierFlag::shift;
  const bool command = event->modifierFlags & kit::ModifierFlag::command;
  bool range = false;
  if (shift && !selectedIds_.isEmpty() && scope == scope_) {
    if (isListSelection_) {
      range = true;
    } else if (!command) {
      return false;
    }
  } else if (!command) {
    return false;
  }
  if (!(scope == scope_) || !isListSelection_) {
    clearSelection();
    scope_ = scope;
  }
  if (kit::Window* window = event->window ? event->window : keyWindow()) selectionWindow_ = weakWindow(window);
  isListSelection_ = true;
  QSet<QUuid> copy = selectedIds_;
  bool ranged = false;
  if (range && listAnchorId_) {
    const qsizetype anchorIndex = ordered.indexOf(*listAnchorId_);
    const qsizetype clickedIndex = ordered.indexOf(tile.id);
    if (anchorIndex >= 0 && clickedIndex >= 0) {
      // Adds to what is already selected and leaves the anchor in place. With the anchor at 1, a
      // click at 4 selects 1 to 4; a later click at 2 leaves 3 and 4 selected, unlike a keyboard
      // range.
      for (qsizetype i = std::min(anchorIndex, clickedIndex); i <= std::max(anchorIndex, clickedIndex); ++i) {
        copy.insert(ordered.at(i));
      }
      ranged = true;
    }
  }
  if (!ranged) {
    // Only a newly added row becomes the anchor; taking a row out leaves the anchor where it was.
    if (!copy.remove(tile.id)) {
      copy.insert(tile.id);
      listAnchorId_ = tile.id;
    }
  }
  setListCursor(tile.id);
  listShiftBase_.reset();
  setSelectedIds(copy);
  // Toggling off the last row also ends list mode, with its anchor and cursor, and releases the
  // monitor.
  if (copy.isEmpty()) clearSelection();
  return true;
}

void AppMultiSelection::handleMonitoredMouse(const kit::Event& event) {
  const double now = clock().mediaTime();
  if (event.type == kit::EventType::leftMouseUp) {
    if (isDeselectPressHeld_) {
      // Both flags have to be down before clearSelection, which otherwise could not remove the
      // monitor. Taps are held off by wall-clock time and the window close by media time, each for
      // 0.3 s: a release at media time 50.0 blocks closing until 50.3.
      isDeselectPressHeld_ = false;
      tapSuppressedUntil_ = clock().now().addMSecs(qint64(kTapSuppression * 1000));
      setSuppressBackgroundCloseUntil(now + kTapSuppression);
      didSuppressBackgroundClose_ = false;
      clearSelection();
    } else if (didSuppressBackgroundClose_) {
      setSuppressBackgroundCloseUntil(now);
      didSuppressBackgroundClose_ = false;
    }
    if (selectedIds_.isEmpty()) removeMouseMonitor();
    return;
  }
  if (event.type != kit::EventType::leftMouseDown) return;
  const kit::ModifierFlags flags = event.modifierFlags;
  // Presses that open a menu or change the selection themselves must not arm the deselect:
  // control, command, and shift in a list selection.
  if (flags & kit::ModifierFlag::control) return;
  if (flags & kit::ModifierFlag::command) return;
  if (isListSelection_ && (flags & kit::ModifierFlag::shift)) return;
  if (selectedIds_.isEmpty() || !event.window) return;
  // Presses in another window are ignored. If the selection's window is unknown or gone, a press
  // in any window counts.
  if (kit::Window* window = selectionWindow(); window && window != event.window) return;
  isDeselectPressHeld_ = true;
  // The length of the press is unknown, so the limit is an hour ahead; the release or endHeldPress
  // pulls it back.
  setSuppressBackgroundCloseUntil(now + kHeldPressCloseSuppression);
  didSuppressBackgroundClose_ = true;
}

// Cancels an armed deselect and keeps the selection. Unlike endHeldPress it does nothing once the
// held flag is down, so a suppression left by a started group drag still waits for its mouse
// release.
void AppMultiSelection::releaseDeselectPress() {
  if (!isDeselectPressHeld_) return;
  isDeselectPressHeld_ = false;
  if (didSuppressBackgroundClose_) {
    setSuppressBackgroundCloseUntil(clock().mediaTime());
    didSuppressBackgroundClose_ = false;
  }
}

void AppMultiSelection::endHeldPress() {
  isDeselectPressHeld_ = false;
  if (didSuppressBackgroundClose_) {
    setSuppressBackgroundCloseUntil(clock().mediaTime());
    didSuppressBackgroundClose_ = false;
  }
}

void AppMultiSelection::setContextMenuAppId(const QUuid& id) {
  if (contextMenuAppId_ == id) return;
  contextMenuAppId_ = id;
  emit contextMenuAppChanged();
}

void AppMultiSelection::clearContextMenuApp() {
  if (!contextMenuAppId_) return;
  contextMenuAppId_.reset();
  emit contextMenuAppChanged();
}

// True means the menu should act on the whole selection: several tiles are selected and this is
// one of them. A tile outside the selection clears it, along with any context menu tile set
// earlier, so setContextMenuAppId has to come after this call.
bool AppMultiSelection::prepareContextMenu(const QUuid& id) {
  if (selectedIds_.size() > 1 && selectedIds_.contains(id)) return true;
  if (!selectedIds_.contains(id)) clearSelection();
  return false;
}

// --- Group drag start

bool AppMultiSelection::isGroupDragCandidate(const AppInfo& tile, const Scope& scope) const {
  return !selectedIds_.isEmpty() && scope == scope_ && selectedIds_.contains(tile.id) && !tile.isEmptyIcon &&
         selectedNonEmptyApps().size() > 1;
}

// Starts a group drag only if at least two real tiles, the anchor among them, are selected in this
// scope; otherwise the selection is cleared and groupDrag_ stays as it was.
void AppMultiSelection::beginGroupDrag(const Scope& scope, const AppInfo& anchor) {
  // The press has become a drag, so its release must not clear the selection. The suppression flag
  // stays set for handleMonitoredMouse to end on that release.
  isDeselectPressHeld_ = false;
  groupHidingAnimation = kDefaultGroupHidingAnimation;
  if (selectedIds_.isEmpty()) return;
  QList<AppInfo> members;
  if (scope == scope_ && selectedIds_.contains(anchor.id) && !anchor.isEmptyIcon) members = selectedNonEmptyApps();
  if (members.size() < 2) {
    clearSelection();
    return;
  }
  const QList<AppInfo> apps = scopeApps();
  const auto found = std::find_if(apps.begin(), apps.end(), [&](const AppInfo& app) { return app.id == anchor.id; });
  if (found == apps.end()) {
    clearSelection();
    return;
  }
  GroupDrag drag;
  drag.anchorId = anchor.id;
  drag.anchorPath = anchor.path;
  drag.sourceFolderId = scope.folderId;
  // Counts every tile of the scope, empty icons included: in A, empty, B, C the anchor B has index
  // 2.
  drag.originalIndex = int(found - apps.begin());
  for (const AppInfo& member : members) {
    drag.memberIds.insert(member.id);
    drag.memberPaths << member.path;
    // The first two members other than the anchor, in scope order: dragging B out of A, B, C, D
    // stacks the icons of A and C.
    if (member.id != anchor.id && drag.stackIcons.size() < 2) drag.stackIcons << member.icon;
    if (member.isFolderTile()) drag.containsFolder = true;
  }
  setGroupDrag(std::move(drag));
}

bool AppMultiSelection::isGroupDragFollower(const QUuid& id) const {
  return groupDrag_ && groupDrag_->memberIds.contains(id) && groupDrag_->anchorId != id;
}
