/*
 * Runs the drag of one main-grid tile. beginDrag() fills s_ (the drag) and lifted_ (the icon's
 * offset and look), starts the drag in the catalogue and the manager, and seeds the reorder
 * preview. trackDrag() passes each offset to evaluatePointer(), which decides between the
 * favourites row, a hovered tile or folder, a page edge and a reorder; timers carry on while the
 * pointer rests. A drag can leave through cancelDrag(), handToDock(), handOffToSpring() or
 * tileDisappeared(), which call endState(). Peers may be empty, so they are tested before a call.
 */
#include "dragdrop/main_grid_tile_drag.h"

#include "catalogue/app_manager.h"
#include "dragdrop/main_grid_drag_manager.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "grid/draggable_app_button.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kColumns = 7;
// A folder's tile has this prefix plus the folder's id as its path; folderTileRecord() writes that
// form and folderForTile() reads it back.
const QString kFolderPrefix = QStringLiteral("folder_");

bool isFinite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// A new record for a folder's tile (a fresh id at every call, as the folders bar's hover needs).
AppInfo folderTileRecord(const Folder& folder) {
  AppInfo tile;
  tile.id = QUuid::createUuid();
  tile.name = folder.name;
  tile.icon = folder.icon;
  tile.path = kFolderPrefix + uuidString(folder.id);
  tile.category = QStringLiteral("Folder");
  return tile;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

MainGridTileDrag& MainGridTileDrag::shared() {
  // Both objects are left alive for the whole run, so the drag's reference to its peers stays
  // valid.
  static auto* peers = new MainGridDragPeers;
  static auto* drag = new MainGridTileDrag(*peers);
  return *drag;
}

MainGridTileDrag::MainGridTileDrag(MainGridDragPeers& peers) : peers_(peers) {}
MainGridTileDrag::MainGridTileDrag(MainGridDragPeers& peers, Environment environment)
    : peers_(peers), env_(std::move(environment)) {}

MainGridTileDrag::~MainGridTileDrag() {
  // Without a backend there is no queue on which to cancel anything.
  if (!kit::hasBackend()) return;
  for (kit::TimerId* t : {&hoverTimer_, &pendingHoverTimer_, &shrinkWork_, &badgeWork_, &edgeHoldTimer_}) cancel(*t);
}

AppManager& MainGridTileDrag::catalogue() const { return env_.catalogue ? *env_.catalogue : AppManager::shared(); }
SettingsManager& MainGridTileDrag::settings() const {
  return env_.settings ? *env_.settings : SettingsManager::shared();
}
// An injected store wins, then the one that belongs to the catalogue in use, then the shared one.
AppGridPageStore& MainGridTileDrag::pageStore() const {
  if (env_.pageStore) return *env_.pageStore;
  if (AppGridPageStore* store = AppGridPageStore::forCatalogue(catalogue())) return *store;
  return AppGridPageStore::shared();
}
MainGridDragManager& MainGridTileDrag::manager() const {
  return env_.manager ? *env_.manager : MainGridDragManager::shared();
}
bool MainGridTileDrag::isCompact() const { return settings().compactMode(); }
double MainGridTileDrag::now() const { return kit::clock().mediaTime(); }

// tileRaw_ may dangle once the tile is gone, so it is handed out only while the weak pointer still
// holds.
DraggableAppButton* MainGridTileDrag::tile() const { return tile_.expired() ? nullptr : tileRaw_; }

// The work usually captures `this` without a guard of its own; the token checked here keeps it
// from running after this object is destroyed.
kit::TimerId MainGridTileDrag::after(double seconds, std::function<void()> work) {
  std::weak_ptr<int> alive = alive_;
  return kit::mainQueue().after(seconds, [alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}

// An id of 0 means no timer, so cancelling twice does no harm. Timer actions set their own id to 0
// first for the same reason.
void MainGridTileDrag::cancel(kit::TimerId& timer) {
  if (timer) kit::mainQueue().cancel(timer);
  timer = 0;
}

// ---------------------------------------------------------------------------------------------
// Geometry

QPointF MainGridTileDrag::slotCenter(const LayoutInfo& l, int slot) {
  // With cells 100 wide and 10 apart, and rows 120 high and 20 apart, slot 9 is column 2, row 1,
  // and its centre is (270, 200).
  const int column = slot % kColumns, row = slot / kColumns;
  return {l.cellWidth / 2 + (l.columnSpacing + l.cellWidth) * column, l.rowHeight / 2 + (l.spacing + l.rowHeight) * row};
}

std::optional<QPointF> MainGridTileDrag::liftedCenter(QPointF offset) const {
  // The icon's centre is the centre of its starting slot plus the drag offset, whichever page is
  // shown.
  const QPointF c = slotCenter(s_.layout, lifted_.baseIndexInPage) + offset;
  if (!isFinite(c)) return std::nullopt;
  return c;
}

// Returns -1 at the left edge, 1 at the right edge, else 0. With cells 100 wide and 10 apart the
// grid is 760 wide and the zone 25, so a centre at 25 or less, or at 735 or more, counts. Cells
// narrower than 80 keep a zone of 20.
int MainGridTileDrag::edgeSide(const LayoutInfo& l, int baseIndex, double dx) {
  const double stride = l.cellWidth + l.columnSpacing;
  const double width = kColumns * l.cellWidth + (kColumns - 1) * l.columnSpacing;
  const double x = l.cellWidth / 2 + stride * (baseIndex % kColumns) + dx;
  if (!std::isfinite(x)) return 0;
  const double zone = std::max(l.cellWidth * 0.25, 20.0);
  if (x <= zone) return -1;
  if (x >= width - zone) return 1;
  return 0;
}

// The band is 60 percent of h, but at least 60 and at most h itself: a window 900 high gives 108,
// one 200 high gives 40, and from 1000 up it stays at 120.
double MainGridTileDrag::dockBandHeight(double windowHeight) {
  const double h = std::min(0.2 * windowHeight, 200.0);
  const double t = std::max(0.6 * h, 60.0);
  return std::min(h, t);
}

std::optional<MainGridTileDrag::SlotHover> MainGridTileDrag::slotUnder(const LayoutInfo& l, QPointF c, int page,
                                                                       int rows) {
  if (!isFinite(c)) return std::nullopt;
  // The minimum stride of 1 prevents a division by zero for a layout without sizes.
  const double columnStride = std::max(l.cellWidth + l.columnSpacing, 1.0);
  const double rowStride = std::max(l.rowHeight + l.spacing, 1.0);
  // Half the spacing on either side belongs to a cell: with cells 100 wide and 10 apart, x = 104
  // is still column 0 and x = 106 is column 1. Points outside the grid clamp to the nearest cell.
  const int column = std::clamp(static_cast<int>(std::floor((l.columnSpacing / 2 + c.x()) / columnStride)), 0, kColumns - 1);
  const double rawRow = std::floor((l.spacing / 2 + c.y()) / rowStride);
  const int row = static_cast<int>(std::clamp(rawRow, 0.0, double(std::max(rows - 1, 0))));
  const int slot = column + kColumns * row;
  const QPointF centre = slotCenter(l, slot);
  // Side 0 is the left half of the icon's height band and 1 the right half; 2 means above or below
  // the icon. In movedLayout() only side 1 inserts after the slot.
  int side = 1;
  if (std::abs(c.y() - centre.y()) > l.iconSize / 2) {
    side = 2;
  } else if (c.x() < centre.x()) {
    side = 0;
  }
  return SlotHover{page, slot, side};
}

GridPageLayout MainGridTileDrag::movedLayout(const GridPageLayout& original, const QStringList& keys,
                                             const SlotHover& hover) {
  GridPageLayout moved = original;
  const QSet<QString> dragged(keys.cbegin(), keys.cend());
  // The slot counts the dragged tiles that are still in the page, so those before it are taken
  // off. Dragging A out of A B C D to the right half of C gives slot 3, less one for A: inserting
  // at 2 into B C D makes B C A D.
  int slot = hover.slot + (hover.side == 1 ? 1 : 0);
  if (hover.page >= 0 && hover.page < moved.pages.size()) {
    const QStringList& page = moved.pages[hover.page];
    int before = 0;
    for (int i = 0; i < std::min<int>(slot, page.size()); ++i) before += dragged.contains(page[i]) ? 1 : 0;
    slot -= before;
  }
  moved.removeItems(dragged, true);
  moved.insert(keys, std::max(hover.page, 0), std::max(slot, 0));
  return moved;
}

// ---------------------------------------------------------------------------------------------
// Start

void MainGridTileDrag::beginDrag(DraggableAppButton& tile, QPointF translation, bool startedInDropMode) {
  MainGridDragPeers& seams = this->peers();
  kit::notificationCenter().post(QStringLiteral("cancelPreparedFolder"));
  // A drag of another tile still under way (its end never came) gives way to this one.
  if (s_.active) endState();

  // Delayed work of an earlier drag compares this token and gives up when it has changed.
  tile.setDragSessionToken(tile.dragSessionToken() + 1);
  tile.setDragWasCancelled(false);
  tile.setHandedToSpringDrag(false);
  if (env_.setDragPagingActive) env_.setDragPagingActive(false);
  const AppInfo& app = tile.app();
  const bool candidate = seams.isGroupDragCandidate && seams.isGroupDragCandidate(app);

  tile_ = tile.weak_from_this();
  tileRaw_ = &tile;
  s_ = State{};
  s_.active = true;
  s_.app = app;
  s_.layout = tile.config().layout;
  s_.pageIndex = tile.config().pageIndex;
  s_.startedInDropMode = startedInDropMode;
  s_.token = tile.dragSessionToken();

  tile.setDragging(true);
  lifted_.appId = app.id;
  lifted_.baseIndexInPage = tile.config().appIndex;
  // A group candidate starts at the pointer's offset, so the lift below has no distance to cover;
  // a single tile starts in its slot and moves there in 0.1 seconds.
  lifted_.dragOffset = candidate ? translation : QPointF();
  lifted_.isLifted = false;
  if (seams.overlayBeginDrag) seams.overlayBeginDrag(app, s_.pageIndex, lifted_.baseIndexInPage, lifted_.dragOffset);
  moveLifted(true, translation, 0.1);
  // An earlier drag can leave its look behind; its delayed steps are cancelled first so that they
  // cannot change the new one.
  if (lifted_.isIconShrunk || lifted_.isDeleteBadgeHidden) {
    cancelPendingLiftEffects();
    setLook(false, false, 0.3);
  }

  AppManager& catalogue = this->catalogue();
  // A drag begun in drop mode only names the dragged app, after ending a catalogue drag still
  // under way; the other case starts a full one.
  if (startedInDropMode) {
    if (catalogue.isDragging) catalogue.endDragging();
    catalogue.setDraggedApp(app.id);
  } else {
    catalogue.beginDragging(app.id);
  }
  // The index over all pages: with pages of 35 and 30 tiles, index 4 on page 2 gives 69.
  int flat = tile.config().appIndex;
  const auto& pages = catalogue.pages();
  for (int p = 0; p < std::min<int>(s_.pageIndex, pages.size()); ++p) flat += pages[p].size();
  tile.setDragStartGlobalIndex(flat);

  // Must come before seedDragPreview(), which reads the group this call sets up.
  if (seams.beginGroupDrag) seams.beginGroupDrag(app);
  manager().beginDrag(app.id, s_.pageIndex);
  seedDragPreview(tile);
}

void MainGridTileDrag::seedDragPreview(DraggableAppButton& tile) {
  const QList<AppInfo>& apps = catalogue().apps();
  const GridPageLayout layout = pageStore().mainLayout();
  const QString key = gridLayoutKey(tile.app(), apps);

  QStringList candidates;
  // A group counts only when this tile is its anchor; otherwise the tile travels alone.
  const auto group = peers().groupDrag ? peers().groupDrag() : std::nullopt;
  if (group && group->anchorId == tile.app().id) {
    const QSet<QString> members(group->memberPaths.cbegin(), group->memberPaths.cend());
    // Walking the layout instead of the member list yields the keys in layout order, as the seed
    // requires.
    for (const QString& k : layout.flattened()) {
      if (members.contains(k)) candidates.append(k);
    }
  } else {
    candidates.append(key);
  }
  // The dragged keys must be all laid out or all not, like the anchor's. If the anchor has no
  // place, the members found in the layout drop out here and the next check leaves the anchor
  // alone.
  const bool keyLaidOut = layout.position(key).has_value();
  QStringList keys;
  for (const QString& k : candidates) {
    if (layout.position(k).has_value() == keyLaidOut) keys.append(k);
  }
  if (!keys.contains(key)) keys = QStringList{key};

  s_.original = layout;
  s_.keys = keys;
  s_.anchorKey = key;
  // tileKeys() is read in parallel with apps, one key per app in the same order.
  const QStringList allKeys = tileKeys(apps);
  for (int i = 0; i < apps.size(); ++i) s_.itemsByKey.insert(allKeys[i], apps[i]);

  if (peers().seedPreview) {
    DragPreviewSeed seed{layout, keys, key, s_.pageIndex, s_.itemsByKey, {}};
    std::weak_ptr<int> alive = alive_;
    seed.rehover = [this, alive] {
      if (alive.lock()) rehover();
    };
    peers().seedPreview(seed);
  }
}

// ---------------------------------------------------------------------------------------------
// Tracking

void MainGridTileDrag::trackDrag(DraggableAppButton& tile, QPointF translation, QPointF) {
  // Moves of a tile other than the dragged one are ignored.
  if (!s_.active || tile.app().id != s_.app.id) return;
  lifted_.dragOffset = translation;
  if (peers().overlayMove) peers().overlayMove(lifted_.isLifted, translation, 0);
  evaluatePointer(translation);
  // Tested again because the evaluation calls out to peers, and the hand-over needs a drag that is
  // still active.
  if (s_.active) updateDockHandOver(tile);
}

void MainGridTileDrag::rehover() {
  DraggableAppButton* t = tile();
  // Repeats the evaluation with the last offset, for when the grid changed under a resting
  // pointer; a cancelled or handed-over tile is left alone.
  if (!s_.active || !t || !t->isDragging() || t->dragWasCancelled()) return;
  evaluatePointer(lifted_.dragOffset);
}

void MainGridTileDrag::evaluatePointer(QPointF offset) {
  MainGridDragPeers& seams = this->peers();
  // Sampled first, since updateHover() asks pointerIsFast for the speed.
  if (seams.samplePointer) seams.samplePointer();
  if (seams.favoritesUpdateHover) {
    DraggableAppButton* t = tile();
    if (kit::Window* window = t ? t->window() : nullptr) {
      if (seams.favoritesUpdateHover(window->mouseLocationOutsideOfEventStream())) {
        // On entering the row the hover and the shown reorder are dropped once; later moves inside
        // it only keep the edge timer off.
        if (!s_.isOverFavoritesRow) {
          s_.isOverFavoritesRow = true;
          clearHoverState();
          if (s_.original) {
            if (seams.cancelReorderTimer) seams.cancelReorderTimer();
            if (seams.showOriginalLayout) seams.showOriginalLayout();
            s_.slotHover.reset();
          }
        }
        cancelEdgeHold();
        return;
      }
    }
  }
  s_.isOverFavoritesRow = false;
  // A folder or an empty tile cannot go into another tile, so it skips the hover and may reorder
  // even over an icon.
  const bool reorderOnly = s_.app.isFolderTile() || s_.app.isEmptyIcon;
  if (!reorderOnly) updateHover(offset);
  // Reordering and page turning wait while a tile is being considered, or the grid would move the
  // target away from under the icon.
  if (!s_.lockedTarget && !s_.targetAppUnderHover && !s_.pendingHoverCandidate) {
    updateEdgeHold(offset);
    // The catch zone can be smaller than the icon: at size 64 it reaches 24 from the centre in the
    // normal mode, the icon 32. Between the two there is neither a hover nor a reorder.
    if (reorderOnly || !isOverTileIcon(offset)) {
      updatePreviewHover(offset);
    } else if (seams.cancelReorderTimer) {
      seams.cancelReorderTimer();
    }
  } else {
    cancelEdgeHold();
    if (seams.cancelReorderTimer) seams.cancelReorderTimer();
  }
}

QList<std::pair<int, AppInfo>> MainGridTileDrag::shownItems(int page) const {
  const QList<AppInfo> tiles = catalogue().appsOnPage(page);
  // A live preview knows the current arrangement and replaces the fallbacks below.
  if (peers().shownItems) return peers().shownItems(page, tiles);
  QList<std::pair<int, AppInfo>> items;
  if (s_.original) {
    // Without a live preview the grid keeps its arrangement from before the drag.
    if (page < 0 || page >= s_.original->pages.size()) return items;
    const QStringList& keys = s_.original->pages[page];
    for (int slot = 0; slot < keys.size(); ++slot) {
      // Dragged keys are skipped without renumbering, so their slots stay as holes and the other
      // tiles keep their positions.
      if (s_.keys.contains(keys[slot])) continue;
      if (const auto it = s_.itemsByKey.constFind(keys[slot]); it != s_.itemsByKey.cend()) items.append({slot, *it});
    }
    return items;
  }
  for (int slot = 0; slot < tiles.size(); ++slot) items.append({slot, tiles[slot]});
  return items;
}

bool MainGridTileDrag::skipsAsGroupMember(const AppInfo& item) const {
  if (!peers().groupDrag) return false;
  const auto group = peers().groupDrag();
  // The other members travel with the anchor and so cannot be targets.
  return group && item.id != group->anchorId && group->memberIds.contains(item.id);
}

std::optional<AppInfo> MainGridTileDrag::tileUnderIcon(QPointF offset) const {
  const auto p = liftedCenter(offset);
  DraggableAppButton* t = tile();
  if (!p || !t) return std::nullopt;
  // The tile already considered, from the firmest state to the loosest; its zone grows below so
  // that a small tremble does not lose it.
  std::optional<QUuid> current;
  if (s_.lockedTarget) {
    current = s_.lockedTarget->id;
  } else if (s_.targetAppUnderHover) {
    current = s_.targetAppUnderHover->id;
  } else if (s_.pendingHoverCandidate) {
    current = s_.pendingHoverCandidate->id;
  }
  const bool compact = isCompact();
  for (const auto& [slot, item] : shownItems(t->visiblePage())) {
    if (item.id == s_.app.id || skipsAsGroupMember(item)) continue;
    // The zone is a square around the slot's centre. At icon size 64 the normal mode reaches 24
    // each way, and 28.8 for the current tile; drop mode reaches 36.8.
    double factor = s_.startedInDropMode ? (compact ? 0.75 : 1.15) : (compact ? 0.5 : 0.75);
    if (current && *current == item.id) factor *= 1.2;
    const double radius = factor * s_.layout.iconSize * 0.5;
    const QPointF c = slotCenter(s_.layout, slot);
    if (std::abs(p->x() - c.x()) <= radius && std::abs(p->y() - c.y()) <= radius) return item;
  }
  return std::nullopt;
}

bool MainGridTileDrag::isOverTileIcon(QPointF offset) const {
  const auto p = liftedCenter(offset);
  DraggableAppButton* t = tile();
  if (!p || !t) return false;
  const double half = s_.layout.iconSize / 2;
  for (const auto& [slot, item] : shownItems(t->visiblePage())) {
    if (item.id == s_.app.id || skipsAsGroupMember(item)) continue;
    const QPointF c = slotCenter(s_.layout, slot);
    if (std::abs(p->x() - c.x()) <= half && std::abs(p->y() - c.y()) <= half) return true;
  }
  return false;
}

std::optional<Folder> MainGridTileDrag::folderBarFolderUnderIcon(QPointF offset) const {
  if (!isCompact()) return std::nullopt;
  const QList<Folder>& folders = catalogue().folders();
  std::pair<std::optional<QUuid>, bool> answer{std::nullopt, false};
  if (peers().folderBarFolderId) {
    DraggableAppButton* t = tile();
    kit::Window* window = t ? t->window() : nullptr;
    const QPointF at = window ? window->convertPointFromScreen(t->lastDragLocation()) : t ? t->lastDragLocation() : QPointF();
    answer = peers().folderBarFolderId(at);
  }
  // Once buttons are registered their answer is final: a miss does not fall back to the fixed
  // places.
  if (answer.second) {
    if (!answer.first) return std::nullopt;
    for (const Folder& f : folders) {
      if (f.id == *answer.first) return f;
    }
    return std::nullopt;
  }
  // No button registered: the bar's fixed places above the grid.
  const LayoutInfo& l = s_.layout;
  const int n = lifted_.baseIndexInPage;
  const double y = l.rowHeight / 2 + (l.spacing + l.rowHeight) * (n / kColumns) + offset.y();
  const double x = l.cellWidth / 2 + (l.columnSpacing + l.cellWidth) * (n % kColumns) + offset.x();
  // Heights count from the grid's top, so the bar lies at negative values.
  if (!(y > -94 && y < -20)) return std::nullopt;
  for (int i = 0; i < folders.size(); ++i) {
    // Places repeat every 128 points and are 120 wide: the first spans 50 to 170, the second 178
    // to 298.
    if (128.0 * i + 50 <= x && x <= 128.0 * i + 170) return folders[i];
  }
  return std::nullopt;
}

std::optional<Folder> MainGridTileDrag::folderForTile(const AppInfo& tile) const {
  if (!tile.path.startsWith(kFolderPrefix)) return std::nullopt;
  const QList<Folder>& folders = catalogue().folders();
  // Compact mode compares the whole path as text; otherwise the id is parsed, so its letter case
  // does not matter, and a malformed one gives no folder.
  if (isCompact()) {
    for (const Folder& f : folders) {
      if (kFolderPrefix + uuidString(f.id) == tile.path) return f;
    }
    return std::nullopt;
  }
  QString rest = tile.path;
  rest.remove(kFolderPrefix);
  const QUuid id = QUuid::fromString(rest);
  if (id.isNull()) return std::nullopt;
  for (const Folder& f : folders) {
    if (f.id == id) return f;
  }
  return std::nullopt;
}

std::optional<Folder> MainGridTileDrag::hoveredFolder(const AppInfo& tile) const {
  // In compact mode a folder gets the look of a plain tile: the lifted icon shrinks and no folder
  // is enlarged.
  if (isCompact()) return std::nullopt;
  return folderForTile(tile);
}

// Forgets the target, the lock and the pending candidate, but leaves pendingHoverTimer_ running.
void MainGridTileDrag::dropHoverFields() {
  cancel(hoverTimer_);
  s_.targetAppUnderHover.reset();
  s_.hoverStartTime.reset();
  s_.lockedTarget.reset();
  s_.pendingHoverCandidate.reset();
  s_.pendingHoverStartTime.reset();
}

void MainGridTileDrag::updateHover(QPointF offset) {
  if (s_.app.isFolderTile()) return;
  MainGridDragPeers& seams = this->peers();
  std::optional<AppInfo> candidate = tileUnderIcon(offset);
  if (isCompact()) {
    const std::optional<Folder> folder = folderBarFolderUnderIcon(offset);
    if (seams.setTargetedFolder) seams.setTargetedFolder(folder ? std::optional<QUuid>(folder->id) : std::nullopt);
    // A folder in the bar takes precedence over a tile found in the grid.
    if (folder) candidate = folderTileRecord(*folder);
  }
  if (!candidate || candidate->id == s_.app.id || candidate->isEmptyIcon) {
    endHoverLook();
    if (seams.cancelOpenArm) seams.cancelOpenArm();
    s_.isHoveringOverTarget = false;
    // The pending timer runs out by itself: its action checks the candidate.
    dropHoverFields();
    return;
  }

  const bool isFolderCandidate = candidate->isFolderTile();
  // First stage: a new candidate has to stay under the icon for a moment, so that tiles merely
  // passed over do not react. Drop mode skips this, as does a drag that already has a target.
  if (!s_.startedInDropMode && !s_.lockedTarget && !s_.targetAppUnderHover) {
    const double dwell = isFolderCandidate ? 0.04 : 0.07;
    const bool fast = seams.pointerIsFast && seams.pointerIsFast();
    const bool same = s_.pendingHoverCandidate && s_.pendingHoverCandidate->id == candidate->id;
    // A change of candidate or a fast pointer starts the wait again.
    if (!same || fast) {
      s_.pendingHoverCandidate = candidate;
      s_.pendingHoverStartTime = now();
      cancel(pendingHoverTimer_);
      const QUuid id = candidate->id;
      // Fires for a pointer that rests and sends no more moves. The extra 0.02 seconds makes sure
      // the wait checked below has passed: 0.09 against 0.07 for an app.
      pendingHoverTimer_ = after(dwell + 0.02, [this, id, offset] {
        pendingHoverTimer_ = 0;
        pendingHoverTimerFired(id, offset);
      });
      return;
    }
    if (!s_.pendingHoverStartTime || now() - *s_.pendingHoverStartTime < dwell) return;
  }

  clearPendingHover();
  showHoverLook(*candidate);
  if (const std::optional<Folder> folder = folderForTile(*candidate)) {
    if (seams.armSpringOpen) {
      // The closure may be called much later, so it holds the tile weakly and uses the raw pointer
      // only after both checks.
      std::weak_ptr<kit::View> weak = tile_;
      DraggableAppButton* raw = tileRaw_;
      std::weak_ptr<int> alive = alive_;
      seams.armSpringOpen(*folder, [this, alive, weak, raw]() -> std::optional<SpringHandoff> {
        if (!alive.lock() || weak.expired()) return std::nullopt;
        return handOffToSpring(*raw);
      });
    }
  } else if (seams.cancelOpenArm) {
    seams.cancelOpenArm();
  }

  // Second stage: the target is locked after 0.15 seconds for a folder or 0.5 for an app. Either
  // the timer or a move that finds the time elapsed sets the lock.
  if (!s_.lockedTarget) {
    if (!s_.targetAppUnderHover || s_.targetAppUnderHover->id != candidate->id) {
      s_.targetAppUnderHover = candidate;
      startHoverTimer();
      return;
    }
    if (!s_.hoverStartTime || s_.isHoveringOverTarget) return;
    if (now() - *s_.hoverStartTime >= (isFolderCandidate ? 0.15 : 0.5)) {
      s_.isHoveringOverTarget = true;
      s_.lockedTarget = candidate;
    }
  } else if (s_.lockedTarget->id != candidate->id) {
    // Moving straight to another tile drops the lock, and the new target has to earn its own.
    s_.lockedTarget.reset();
    s_.isHoveringOverTarget = false;
    s_.targetAppUnderHover = candidate;
    startHoverTimer();
  }
}

void MainGridTileDrag::startHoverTimer() {
  cancel(hoverTimer_);
  s_.hoverStartTime = now();
  const bool folder = s_.targetAppUnderHover && s_.targetAppUnderHover->isFolderTile();
  // The lock takes whatever is under the icon when it fires, not what it was started for.
  hoverTimer_ = after(folder ? 0.15 : 0.5, [this] {
    hoverTimer_ = 0;
    s_.isHoveringOverTarget = true;
    s_.lockedTarget = s_.targetAppUnderHover;
  });
}

void MainGridTileDrag::clearPendingHover() {
  cancel(pendingHoverTimer_);
  s_.pendingHoverCandidate.reset();
  s_.pendingHoverStartTime.reset();
}

void MainGridTileDrag::pendingHoverTimerFired(const QUuid& candidateId, QPointF offset) {
  // The candidate may have changed or been dropped since the timer was set, and that timer is not
  // always cancelled.
  if (!s_.active || !s_.pendingHoverCandidate || s_.pendingHoverCandidate->id != candidateId) return;
  if (catalogue().draggedAppId != s_.app.id) return;
  updateHover(offset);
}

void MainGridTileDrag::setLook(bool shrunk, bool badgeHidden, double duration) {
  // Moves ask for the same look again and again; returning here keeps the overlay's animation from
  // being restarted.
  if (lifted_.isIconShrunk == shrunk && lifted_.isDeleteBadgeHidden == badgeHidden) return;
  lifted_.isIconShrunk = shrunk;
  lifted_.isDeleteBadgeHidden = badgeHidden;
  if (peers().overlayLook) peers().overlayLook(shrunk, badgeHidden, duration);
}

void MainGridTileDrag::moveLifted(bool lifted, QPointF offset, double duration) {
  // Kept here as well as in the overlay, because the geometry and rehover() read the offset from
  // lifted_.
  lifted_.isLifted = lifted;
  lifted_.dragOffset = offset;
  if (peers().overlayMove) peers().overlayMove(lifted, offset, duration);
}

void MainGridTileDrag::cancelPendingLiftEffects() {
  cancel(shrinkWork_);
  cancel(badgeWork_);
  if (peers().setExpandedFolder) peers().setExpandedFolder(std::nullopt);
}

void MainGridTileDrag::showHoverLook(const AppInfo& target) {
  if (s_.app.isFolderTile()) return;
  MainGridDragPeers& seams = this->peers();
  const std::optional<Folder> folder = hoveredFolder(target);
  if (!folder) {
    if (seams.setExpandedFolder) seams.setExpandedFolder(std::nullopt);
    // The badge goes first, then the icon shrinks. When the badge is already hidden, a shrink
    // still waiting is brought forward.
    if (lifted_.isDeleteBadgeHidden) {
      if (lifted_.isIconShrunk) return;
      cancel(shrinkWork_);
      shrinkLiftedIcon();
      return;
    }
    cancel(badgeWork_);
    setLook(lifted_.isIconShrunk, true, 0.08);
    if (s_.startedInDropMode) {
      // In drop mode the shrink starts 0.04 seconds after the badge begins to fade.
      shrinkWork_ = after(0.04, [this] {
        shrinkWork_ = 0;
        shrinkLiftedIcon();
      });
    } else {
      shrinkLiftedIcon();
    }
    return;
  }
  // Over a folder the lifted icon returns to full size with its badge hidden, and the folder is
  // enlarged instead.
  cancel(shrinkWork_);
  cancel(badgeWork_);
  if (lifted_.isIconShrunk) setLook(false, lifted_.isDeleteBadgeHidden, 0.3);
  if (!lifted_.isDeleteBadgeHidden) setLook(lifted_.isIconShrunk, true, 0.08);
  if (seams.setExpandedFolder) seams.setExpandedFolder(folder->id);
}

void MainGridTileDrag::shrinkLiftedIcon() {
  // The test for the badge stops a delayed shrink whose hover has ended meanwhile.
  if (lifted_.isDeleteBadgeHidden && !lifted_.isIconShrunk) setLook(true, true, 0.3);
}

void MainGridTileDrag::endHoverLook() {
  cancel(shrinkWork_);
  cancel(badgeWork_);
  if (peers().setExpandedFolder) peers().setExpandedFolder(std::nullopt);
  if (lifted_.isIconShrunk) {
    setLook(false, lifted_.isDeleteBadgeHidden, 0.3);
    // The badge comes back once the icon has grown.
    badgeWork_ = after(0.3, [this] {
      badgeWork_ = 0;
      setLook(lifted_.isIconShrunk, false, 0.08);
    });
  } else if (lifted_.isDeleteBadgeHidden) {
    // Also reached when another move comes during the wait above: its timer was just cancelled and
    // the icon is no longer shrunk, so the badge returns now.
    setLook(false, false, 0.08);
  }
}

// Unlike endHoverLook(), this restores size and badge in a single step and forgets the target too.
void MainGridTileDrag::clearHoverState() {
  cancel(hoverTimer_);
  cancelPendingLiftEffects();
  s_.isHoveringOverTarget = false;
  setLook(false, false, 0.3);
  s_.targetAppUnderHover.reset();
  s_.hoverStartTime.reset();
  s_.lockedTarget.reset();
  s_.pendingHoverCandidate.reset();
  s_.pendingHoverStartTime.reset();
}

void MainGridTileDrag::updatePreviewHover(QPointF offset) {
  DraggableAppButton* t = tile();
  const auto c = liftedCenter(offset);
  if (!t || !c) return;
  const auto hover = slotUnder(s_.layout, *c, t->visiblePage(), t->rowsPerPage());
  if (!hover) return;
  // Recorded even without a live preview to tell.
  s_.slotHover = hover;
  if (peers().updatePreviewHover) peers().updatePreviewHover(hover->page, hover->slot, hover->side);
}

// ---------------------------------------------------------------------------------------------
// Edges and the Dock

void MainGridTileDrag::updateEdgeHold(QPointF offset) {
  const int side = edgeSide(s_.layout, lifted_.baseIndexInPage, offset.x());
  // Staying at the same edge keeps the running timer; restarting it on each move would stop it
  // from ever firing.
  if (side == s_.edgeHoldSide) return;
  cancel(edgeHoldTimer_);
  s_.edgeHoldSide = side;
  if (side == 0) return;
  std::weak_ptr<int> alive = alive_;
  // Repeats, so holding the icon at the edge asks for another page each second.
  edgeHoldTimer_ = kit::mainQueue().every(1.0, [this, alive, side] {
    if (alive.lock()) edgeHoldFired(side);
  });
}

void MainGridTileDrag::edgeHoldFired(int side) {
  DraggableAppButton* t = tile();
  if (!s_.active || !t || !t->isDragging() || side != s_.edgeHoldSide) return;
  const int target = t->visiblePage() + side;
  // There is no page before the first; the upper end is not checked here.
  if (target < 0) return;
  kit::notificationCenter().post(QStringLiteral("MainGridDragEdgeSwitch"), QVariant(),
                                 QVariantMap{{QStringLiteral("targetPage"), target}});
  // Done now, on the next turn of the queue and after 0.55 seconds, since the shown page may
  // change at different moments. The later two also evaluate the pointer against the tiles that
  // have arrived.
  followShownPage();
  std::weak_ptr<int> alive = alive_;
  kit::mainQueue().async([this, alive] {
    if (!alive.lock()) return;
    followShownPage();
    rehover();
  });
  after(0.55, [this] {
    followShownPage();
    rehover();
  });
}

void MainGridTileDrag::followShownPage() {
  // The lifted icon belongs to the page now shown: the overlay over the pager draws it there, and
  // its copy of the tile takes that page. Some page turns fade out first and change the page later.
  DraggableAppButton* t = tile();
  if (!s_.active || !t || !t->isDragging() || !peers().overlayShowOnPage) return;
  peers().overlayShowOnPage(t->visiblePage());
}

void MainGridTileDrag::cancelEdgeHold() {
  cancel(edgeHoldTimer_);
  // Clearing the side makes a return to the edge wait a full second again.
  s_.edgeHoldSide = 0;
}

bool MainGridTileDrag::canDragToDock() const {
  // The peer's answer replaces the rule below, which needs the setting on and no drop mode,
  // neither at the start nor now.
  if (peers().canDragToDock) return peers().canDragToDock(s_.startedInDropMode);
  if (!settings().draggingIconsToDock() || s_.startedInDropMode) return false;
  return !(env_.isDragDropModeActive && env_.isDragDropModeActive());
}

void MainGridTileDrag::updateDockHandOver(DraggableAppButton& tile) {
  if (!canDragToDock()) return;
  kit::Window* window = nullptr;
  for (kit::Window* w : kit::application().orderedWindows()) {
    const bool level = w->level() == kit::WindowLevel::normal || w->level() == kit::WindowLevel::floating;
    if (w->title() == QStringLiteral("Tilefold") && level && w->isVisible()) {
      window = w;
      break;
    }
  }
  if (!window) return;
  const QPointF m = kit::application().mouseLocation();
  const QRectF f = window->frame();
  const bool inside = f.left() <= m.x() && m.x() <= f.right();
  // The pointer's height above the window's bottom edge. Below the window it is negative and still
  // counts; in a window 900 high, 108 or less hands the drag over.
  const double y = f.bottom() - m.y();
  if (inside && y <= dockBandHeight(f.height())) handToDock(tile, *window);
}

void MainGridTileDrag::handToDock(DraggableAppButton& tile, kit::Window& window) {
  MainGridDragPeers& seams = this->peers();
  const AppInfo app = s_.app;
  // Read before clearDragStartedInDropMode() below erases it.
  const std::optional<bool> dropMode = tile.dragStartedInDropMode();
  tile.setDragWasCancelled(true);
  if (seams.cancelOpenArm) seams.cancelOpenArm();
  cancelEdgeHold();
  dropHoverFields();
  manager().endDrag();
  tile.setDragStartGlobalIndex(std::nullopt);
  tile.clearDragStartedInDropMode();
  catalogue().endDragging();
  resetPreview();
  moveLifted(false, QPointF(), 0.2);
  endState();
  const int token = tile.dragSessionToken();
  std::weak_ptr<kit::View> weak = tile.weak_from_this();
  DraggableAppButton* raw = &tile;
  // Waits just past the 0.2 seconds in which the icon moves back. A new drag of the tile in that
  // time changes the token and keeps its dragging look.
  after(0.22, [this, weak, raw, token, id = app.id] {
    // The tile may have left its dragging look already (the catalogue's drag ended); the lifted
    // icon is still registered and ends here.
    if (weak.expired() || raw->dragSessionToken() != token) return;
    raw->setDragging(false);
    endOverlayDrag(id);
  });

  // The system drag takes the pointer over with a loop of its own that swallows the release, so
  // the tile's gesture is ended first, as if released where the pointer is.
  const QPointF pressOnScreen = tile.lastDragLocation() - lifted_.dragOffset;
  const auto press = std::optional<QPointF>(window.convertPointFromScreen(pressOnScreen));
  window.endHostingViewDrag(press);
  // Queued so that the call under way can finish before the system drag begins.
  kit::mainQueue().async([weak, raw, app, dropMode, begin = seams.beginDockDragSession] {
    if (weak.expired() || !begin) return;
    begin(*raw, app, {}, dropMode, true, true);
  });
}

// ---------------------------------------------------------------------------------------------
// Cancel and disappearance

void MainGridTileDrag::endOverlayDrag(const QUuid& id) {
  // Clears the numbers only if they still belong to this app, so a late call cannot wipe those of
  // a newer drag; the overlay is told either way.
  if (lifted_.appId == id) {
    lifted_.appId.reset();
    lifted_.isLifted = false;
    lifted_.dragOffset = QPointF();
  }
  if (peers().overlayEndDrag) peers().overlayEndDrag(id);
}

void MainGridTileDrag::resetPreview() {
  if (peers().resetPreview) peers().resetPreview();
}

void MainGridTileDrag::endState() {
  // The shrink and badge timers are not among these, so ending the state alone does not stop a
  // look that is still changing.
  for (kit::TimerId* t : {&hoverTimer_, &pendingHoverTimer_, &edgeHoldTimer_}) cancel(*t);
  // The token, app and layout are carried over the reset; everything else returns to its defaults,
  // including the active flag.
  const State ended = s_;
  s_ = State{};
  s_.token = ended.token;
  s_.app = ended.app;
  s_.layout = ended.layout;
}

void MainGridTileDrag::cancelDrag() {
  if (!s_.active) return;
  if (peers().cancelOpenArm) peers().cancelOpenArm();
  clearHoverState();
  cancelEdgeHold();
  resetPreview();
  moveLifted(false, QPointF(), 0.25);
  manager().endDrag();
  catalogue().endDragging();
  // Comes last and clears the active flag, which makes a second cancel do nothing.
  endState();
}

std::optional<SpringHandoff> MainGridTileDrag::handOffToSpring(DraggableAppButton& tile) {
  if (!tile.isDragging() || tile.dragWasCancelled()) return std::nullopt;
  MainGridDragPeers& seams = this->peers();
  const std::optional<QPointF> centre =
      seams.liftedIconCenter ? seams.liftedIconCenter(s_.layout.rowHeight) : std::nullopt;
  // Up to here nothing has changed, so a refusal leaves the drag running as before.
  if (!centre) return std::nullopt;
  SpringHandoff handoff;
  handoff.app = tile.app();
  handoff.memberPaths = seams.handOverGroupDrag ? seams.handOverGroupDrag(tile.app()) : QStringList{tile.app().path};
  handoff.home = SpringGrid::main();
  handoff.copyCenter = *centre;
  // Falls back to the tile's own layout when no drag is active here.
  const LayoutInfo& l = s_.active ? s_.layout : tile.config().layout;
  handoff.layout.baseRowSpacing = l.baseRowSpacing;
  handoff.layout.spacing = l.spacing;
  handoff.layout.columnSpacing = l.columnSpacing;
  handoff.layout.cellWidth = l.cellWidth;
  handoff.layout.iconSize = l.iconSize;
  handoff.layout.fontSize = l.fontSize;
  handoff.layout.rowHeight = l.rowHeight;
  handoff.layout.iconTextSpacing = settings().iconLabelSpacing();
  handoff.iconShrunk = lifted_.isIconShrunk;
  handoff.dropMode = tile.dragStartedInDropMode().value_or(false);

  // The end of the tile's gesture, which the spring-loaded drag sends, must not drop the tile.
  tile.setDragWasCancelled(true);
  tile.setHandedToSpringDrag(true);
  clearPendingHover();
  cancelEdgeHold();
  cancelPendingLiftEffects();
  s_.isHoveringOverTarget = false;
  dropHoverFields();
  manager().endDrag();
  tile.setDragStartGlobalIndex(std::nullopt);
  catalogue().endDragging();
  catalogue().clearDropTarget();
  endState();

  const int token = tile.dragSessionToken();
  std::weak_ptr<kit::View> weak = tile.weak_from_this();
  DraggableAppButton* raw = &tile;
  // The tile keeps its dragging look for 0.4 seconds after the hand-over and then drops it without
  // animation, unless a new drag has changed the token.
  after(0.3 + 0.1, [weak, raw, token] {
    if (weak.expired() || raw->dragSessionToken() != token || !raw->isDragging()) return;
    kit::Transaction::withoutActions([&] {
      raw->setDragging(false);
      raw->setHandedToSpringDrag(false);
    });
  });
  return handoff;
}

void MainGridTileDrag::tileDisappeared(DraggableAppButton& tile) {
  // After a hand-over the spring-loaded drag goes on without this tile, so its leaving ends
  // nothing.
  if (!s_.active || tile.app().id != s_.app.id || tile.isHandedToSpringDrag()) return;
  // The tile leaves while its page rebuilds its tiles (a drop that takes it into a folder does
  // so): ending the drag rebuilds that page again, so it waits for the rebuild to finish, and a
  // drop that ended the drag meanwhile leaves nothing to end.
  const QUuid id = tile.app().id;
  const int token = s_.token;
  std::weak_ptr<int> alive = alive_;
  kit::mainQueue().async([this, alive, id, token] {
    // The token tells a new drag of the same app from the one that was under way when the tile
    // left.
    if (!alive.lock() || !s_.active || s_.token != token || s_.app.id != id) return;
    cancel(edgeHoldTimer_);
    endOverlayDrag(id);
    resetPreview();
    // Each is ended only if it still names this app, so a drag of another tile goes on.
    if (manager().draggedAppId() == id) manager().endDrag();
    if (catalogue().draggedAppId == id) catalogue().endDragging();
    endState();
  });
}
