/*
 * Runs the drag of one app tile in an open folder, from the lift to landing, removal, cancel or
 * hand-off. A single State holds the current drag, and the tile's callbacks enter at begin,
 * continue, complete and cancel. Pointer moves go through trackDrag, which chooses between leaving
 * the folder, turning the page and hovering a slot. Storing the new layout or removing the app
 * waits in delayed work until the closing animation has played. Such work can outlast the drag
 * that queued it, so it compares the tile's session token and serial_ before it touches shared
 * state.
 */
#include "folders/folder_tile_drag.h"

#include "catalogue/app_manager.h"
#include "dragdrop/app_group_drag.h"
#include "dragdrop/app_multi_selection.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/group_drag_flights.h"
#include "folders/folder_layout.h"
#include "grid/folder_drag_manager.h"
#include "grid/main_grid_tile_services.h"
#include "grid/grid_notifications.h"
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
#include <limits>

namespace {

constexpr int kColumns = 7;
// The removal after a release outside the box waits for the departure and a little more.
constexpr double kDepartureDuration = 7.0 / 75;
constexpr double kDepartureScale = 1.35;
constexpr double kSpringCloseDelay = 0.4;
constexpr double kTakeOverDelay = 0.03;
constexpr double kEdgeHoldInterval = 1.0;
constexpr double kDockHoldDelay = 1.0;
constexpr double kOverlayReleaseDelay = 0.22;

bool isFinite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// The gesture reports screen points; the folder's rectangles are in its window's coordinates.
QPointF inWindow(const kit::View& tile, QPointF screenPoint) {
  const kit::Window* window = tile.window();
  return window ? window->convertPointFromScreen(screenPoint) : screenPoint;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the drag reaches

const QStringList& FolderTileDragPeers::waitingEntries() {
  static const QStringList entries;
  return entries;
}

QStringList FolderTileDragPeers::unsetEntries() const {
  // A new entry must be added here too, or the check that every entry is filled cannot see it.
  static_assert(sizeof(FolderTileDragPeers) == 7 * sizeof(std::function<void()>),
                "FolderTileDragPeers::unsetEntries must name every entry");
  QStringList unset;
  const auto note = [&unset](const auto& entry, const char* name) {
    if (!entry) unset << QString::fromLatin1(name);
  };
  note(armSpringClose, "armSpringClose");
  note(cancelSpringClose, "cancelSpringClose");
  note(armTakeOver, "armTakeOver");
  note(cancelTakeOver, "cancelTakeOver");
  note(folderBarFolderId, "folderBarFolderId");
  note(canDragToDock, "canDragToDock");
  note(beginDockDragSession, "beginDockDragSession");
  return unset;
}

// ---------------------------------------------------------------------------------------------
// Set-up

FolderTileDrag& FolderTileDrag::shared() {
  // Neither object is ever deleted, so the peers the drag holds by reference last as long as the
  // process.
  static auto* peers = new FolderTileDragPeers;
  static auto* drag = new FolderTileDrag(*peers);
  return *drag;
}

FolderTileDrag::FolderTileDrag(FolderTileDragPeers& peers) : peers_(peers) {}
FolderTileDrag::FolderTileDrag(FolderTileDragPeers& peers, Environment environment)
    : peers_(peers), env_(std::move(environment)) {}

FolderTileDrag::~FolderTileDrag() {
  // The main queue is touched only with a backend installed. Other queued work is not cancelled
  // here; it finds alive_ expired and does nothing.
  if (!kit::hasBackend()) return;
  cancel(edgeHoldTimer_);
  cancel(dockHoldTimer_);
}

void FolderTileDrag::installTileServices(FolderTileServices& tiles) {
  // The callbacks hold a bare pointer, so this object has to outlive the tile services.
  tiles.beginDrag = [this](FolderAppButton& tile, QPointF t, QPointF l) { beginDrag(tile, t, l); };
  tiles.continueDrag = [this](FolderAppButton& tile, QPointF t, QPointF l) { continueDrag(tile, t, l); };
  tiles.completeDrag = [this](FolderAppButton& tile, QPointF t, QPointF l) { completeDrag(tile, t, l); };
  tiles.cancelDrag = [this](FolderAppButton& tile) { cancelDrag(tile); };
  tiles.tileDisappeared = [this](FolderAppButton& tile) { tileDisappeared(tile); };
  tiles.moveApps = [this](const FolderAppButton& tile, int delta) { moveApps(tile, delta); };
}

AppManager& FolderTileDrag::catalogue() const { return env_.catalogue ? *env_.catalogue : AppManager::shared(); }
SettingsManager& FolderTileDrag::settings() const { return env_.settings ? *env_.settings : SettingsManager::shared(); }
AppGridPageStore& FolderTileDrag::pageStore() const {
  // An injected store wins, then the one belonging to the catalogue in use. The shared store is
  // the last resort, so a drag on a separate catalogue commits into that catalogue's own store if
  // it has one.
  if (env_.pageStore) return *env_.pageStore;
  if (AppGridPageStore* store = AppGridPageStore::forCatalogue(catalogue())) return *store;
  return AppGridPageStore::shared();
}
GridDragPreview& FolderTileDrag::preview() const { return env_.preview ? *env_.preview : GridDragPreview::folder(); }
DragOverlayModel& FolderTileDrag::overlay() const { return env_.overlay ? *env_.overlay : DragOverlayModel::folder(); }
FolderDragOutGeometry& FolderTileDrag::geometry() const {
  return env_.geometry ? *env_.geometry : FolderDragOutGeometry::shared();
}
AppMultiSelection& FolderTileDrag::selection() const {
  return env_.selection ? *env_.selection : AppMultiSelection::shared();
}
AppGroupDrag& FolderTileDrag::groupDrag() const { return env_.groupDrag ? *env_.groupDrag : AppGroupDrag::shared(); }
GroupDragFlights& FolderTileDrag::flights() const { return env_.flights ? *env_.flights : GroupDragFlights::shared(); }
kit::NotificationCenter& FolderTileDrag::notifications() const {
  return env_.notifications ? *env_.notifications : kit::notificationCenter();
}
// tile_ only tells whether the view still exists; tileRaw_ carries its full type and must not be
// used once tile_ has expired.
FolderAppButton* FolderTileDrag::tile() const { return tile_.expired() ? nullptr : tileRaw_; }
bool FolderTileDrag::isCompact() const { return settings().compactMode(); }
int FolderTileDrag::rows() const { return isCompact() ? 3 : std::max(settings().normalModeRows(), 1); }

kit::TimerId FolderTileDrag::after(double seconds, std::function<void()> work) {
  // Work may capture `this` freely: it runs only while alive_ exists, and alive_ ends with this
  // object.
  std::weak_ptr<int> alive = alive_;
  return kit::mainQueue().after(seconds, [alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}

void FolderTileDrag::cancel(kit::TimerId& timer) {
  if (timer) kit::mainQueue().cancel(timer);
  // Zero stands for no timer, which armDockBelowBox relies on to see whether a wait is running.
  timer = 0;
}

void FolderTileDrag::withAnimation(double duration, bool easeOut, const std::function<void()>& change) {
  kit::Transaction::Scope scope;
  kit::Transaction::setDisableActions(duration <= 0);
  kit::Transaction::setAnimationDuration(std::max(duration, 0.0));
  kit::Transaction::setAnimationTimingFunction(easeOut ? kit::TimingFunction::easeOut()
                                                       : kit::TimingFunction::easeInEaseOut());
  change();
}

// ---------------------------------------------------------------------------------------------
// Geometry

QPointF FolderTileDrag::slotCenter(const FolderTileLayout& l, int slot) {
  // Slots run row by row. With cells of 80 by 100, column spacing 20 and row spacing 10, slot 9 is
  // column 2 of row 1 and its centre is (240, 160).
  const int column = slot % kColumns, row = slot / kColumns;
  return {l.cellWidth / 2 + (l.cellWidth + l.columnSpacing) * column, l.rowHeight / 2 + (l.rowHeight + l.spacing) * row};
}

double FolderTileDrag::edgeBand(const FolderTileLayout& l) { return std::max(0.25 * l.cellWidth, 20.0); }

FolderTileDrag::DockZone FolderTileDrag::dockZone(double windowHeight) {
  // A 900-point window has a zone of 180 and a commit band of 108; at 400 they are 80 and the
  // minimum of 60. From 1000 on they stay at 200 and 120.
  const double zone = 0.2 * windowHeight;
  if (zone < 200) return {zone, std::max(0.6 * zone, 60.0)};
  return {200, 120};
}

// The landing and the flights use the strides the folder view measured, when it has.
double FolderTileDrag::columnStride() const {
  const double measured = geometry().columnStride;
  return measured > 0 ? measured : s_.layout.cellWidth + s_.layout.columnSpacing;
}

double FolderTileDrag::rowStride() const {
  const double measured = geometry().rowStride;
  return measured > 0 ? measured : s_.layout.rowHeight + s_.layout.spacing;
}

int FolderTileDrag::visiblePage() const {
  const GridDragPreview& p = preview();
  // A slide under way answers with the page it is heading for, so hovers and landings count for
  // that page and not for the one being left. The preview's own answer comes first.
  if (p.viewedPage) return p.viewedPage();
  if (env_.activeSlideTarget) {
    if (const auto target = env_.activeSlideTarget()) return *target;
  }
  return catalogue().currentFolderPage;
}

// ---------------------------------------------------------------------------------------------
// Start

void FolderTileDrag::beginDrag(FolderAppButton& tile, QPointF translation, QPointF screenLocation) {
  const QPointF location = inWindow(tile, screenLocation);
  // A drag of another tile still under way (its end never came) gives way to this one.
  if (s_.active) {
    // The timers are kept outside State, so replacing s_ alone would leave the old drag's timers
    // running.
    cancelEdgeHold();
    disarmDockBelowBox();
  }
  const AppInfo app = tile.app();
  // Delayed work remembers this token and gives up when the tile has since begun another drag.
  tile.setDragSessionToken(tile.dragSessionToken() + 1);
  tile.setDragWasCancelled(false);
  tile_ = tile.weak_from_this();
  tileRaw_ = &tile;
  s_ = State{};
  // serial_ counts drags over all tiles. Work whose tile token still matches may finish its tile,
  // but it leaves the shared preview and manager alone when serial_ has moved on.
  ++serial_;
  s_.active = true;
  s_.app = app;
  s_.layout = tile.config().layout;
  s_.pageIndex = tile.config().pageIndex;
  s_.token = tile.dragSessionToken();
  s_.manager = tile.config().dragManager;
  s_.lastDragGlobalPoint = location;
  disarmDockBelowBox();
  if (env_.setDragPagingActive) env_.setDragPagingActive(false);
  geometry().bumpOverlayHostRefreshToken();

  // The lift.
  const std::optional<Folder>& open = catalogue().currentlyOpenFolder();
  if (open) s_.folderId = open->id;
  // A group starts at the distance already dragged, while a single tile starts at its slot and
  // catches up in the 0.1 second animation below.
  const bool candidate = s_.folderId && selection().isGroupDragCandidate(app, AppMultiSelection::Scope::folder(*s_.folderId));
  kit::Transaction::withoutActions([&] {
    tile.setDragging(true);
    overlay().beginDrag(app, s_.pageIndex, tile.config().slotIndex, candidate ? translation : QPointF());
  });
  withAnimation(0.1, false, [&] {
    overlay().setLifted(true);
    overlay().setDragOffset(translation);
  });

  if (s_.folderId) {
    // This order matters: seedPreview reads the group begun here, and seedFlights reads the keys
    // seedPreview has put into the preview.
    selection().beginGroupDrag(AppMultiSelection::Scope::folder(*s_.folderId), app);
    seedPreview(tile, *s_.folderId);
    seedFlights(app);
  }
  if (FolderDragManager* manager = s_.manager) {
    manager->dragSourcePageIndex = s_.pageIndex;
    manager->setDragging(true);
    manager->setDraggedAppId(app.id);
  }
}

void FolderTileDrag::seedPreview(FolderAppButton& tile, const QUuid& folderId) {
  AppGridPageStore& store = pageStore();
  const QList<AppInfo> visible = catalogue().visibleAppsInFolder(folderId);
  const QList<QList<AppInfo>> pages = store.pagedApps(visible, store.currentFolderLayout(folderId));
  QList<AppInfo> apps;
  for (const QList<AppInfo>& page : pages) apps += page;
  const QStringList allKeys = tileKeys(apps);
  GridPageLayout layout;
  layout.pages = regroupIdsLikePages(allKeys, pages);
  // 21 is the compact page of 3 rows by 7 columns; five rows in normal mode give 35.
  layout.capacity = std::max(isCompact() ? 21 : std::max(settings().normalModeRows(), 1) * kColumns, 1);
  layout.reflow(0);
  layout.removeEmptyPages();

  const QString anchor = gridLayoutKey(tile.app(), apps);
  QStringList keys;
  const auto& group = selection().groupDrag();
  if (group && group->anchorId == tile.app().id) {
    const QSet<QString> members(group->memberPaths.cbegin(), group->memberPaths.cend());
    // Walking the layout puts the group's keys in page order, whatever order the members were
    // selected in.
    for (const QString& key : layout.flattened()) {
      if (members.contains(key)) keys << key;
    }
  } else {
    keys << anchor;
  }
  // The dragged tile is always among the keys; a group that does not contain it shrinks to that
  // tile alone.
  if (!keys.contains(anchor)) keys = QStringList{anchor};

  s_.original = layout;
  s_.keys = keys;
  s_.anchorKey = anchor;
  for (qsizetype i = 0; i < apps.size(); ++i) s_.itemsByKey.insert(allKeys[i], apps[i]);

  GridDragPreview::Seed seed;
  seed.original = layout;
  seed.keys = keys;
  seed.anchorKey = anchor;
  seed.sourcePage = s_.pageIndex;
  seed.folderId = folderId;
  seed.itemsByKey = s_.itemsByKey;
  std::weak_ptr<int> alive = alive_;
  // The preview keeps this callback and may outlive the drag object, hence the alive check.
  seed.rehover = [this, alive] {
    if (alive.lock()) rehover();
  };
  preview().seed(seed);
}

void FolderTileDrag::seedFlights(const AppInfo& app) {
  const auto& group = selection().groupDrag();
  const GridDragPreview& p = preview();
  // Flights are for the other members of a group led by this tile. They need the seeded layout, so
  // a single tile or a missing seed ends here.
  if (!group || group->anchorId != app.id || p.keys().size() <= 1 || !s_.original) return;
  const auto anchorAt = s_.original->position(s_.anchorKey);
  // Written as a negated comparison, the test also turns away a NaN size.
  if (!anchorAt || !(s_.layout.iconSize > 0)) return;
  GroupDragFlights& f = flights();
  f.columns = kColumns;
  f.columnStride = columnStride();
  f.rowStride = rowStride();
  f.iconSize = s_.layout.iconSize;
  QList<GroupDragFlights::Flight> list;
  for (const QString& key : p.keys()) {
    if (key == s_.anchorKey) continue;
    const auto item = p.itemsByKey().constFind(key);
    if (item == p.itemsByKey().cend() || !group->memberIds.contains(item->id)) continue;
    GroupDragFlights::Flight flight;
    flight.id = item->id;
    flight.key = key;
    flight.icon = item->icon;
    flight.name = item->displayName();
    if (list.size() < 2) flight.stackIndex = int(list.size());
    const auto at = s_.original->position(key);
    // Tiles from another page than the dragged one's get no starting offset, as slots of different
    // pages share no distance.
    if (at && at->page == anchorAt->page) flight.gatherFrom = f.cellOffset(anchorAt->slot, at->slot);
    list << flight;
  }
  if (list.isEmpty()) return;
  const GroupDragFlights::LabelStyle style{s_.layout.fontSize, s_.layout.cellWidth, s_.layout.iconTextSpacing,
                                           settings().showsAppNames() ? 1.0 : 0.0};
  selection().groupHidingAnimation.reset();
  f.startGather(list, app.id, style);
}

// ---------------------------------------------------------------------------------------------
// Tracking

void FolderTileDrag::continueDrag(FolderAppButton& tile, QPointF translation, QPointF screenLocation) {
  if (!s_.active || tile.app().id != s_.app.id) return;
  const QPointF location = inWindow(tile, screenLocation);
  kit::Transaction::withoutActions([&] { overlay().setDragOffset(translation); });
  s_.lastDragGlobalPoint = location;
  armDockBelowBox(location.y());
  trackDrag(translation, location);
  // Tracking may run callbacks that end the drag, so s_.active is tested again.
  if (s_.active) tryDockDrag();
}

// Repeats the last move for a pointer that stands still while the page or preview changes under
// it.
void FolderTileDrag::rehover() {
  FolderAppButton* t = tile();
  if (!s_.active || !t || !t->isDragging() || t->dragWasCancelled()) return;
  trackDrag(overlay().dragOffset(), s_.lastDragGlobalPoint);
}

// Takes the first case that fits: another folder in the compact bar, outside the box, the side
// edge, then a slot to hover. Along the way it cancels a delayed close or take-over that no longer
// applies.
void FolderTileDrag::trackDrag(QPointF translation, QPointF location) {
  FolderTileDragPeers& seams = this->peers();
  // An empty icon can be moved within the folder but not taken out of it, so it skips the three
  // cases that suppress hovering.
  const bool movable = !s_.app.isEmptyIcon;
  std::weak_ptr<int> alive = alive_;
  const FolderTileDragPeers::Handoff handoff = [this, alive]() -> std::optional<FolderDragHandoff> {
    if (!alive.lock()) return std::nullopt;
    return handOffDrag();
  };
  if (isCompact() && movable && seams.folderBarFolderId) {
    const std::optional<QUuid> target = seams.folderBarFolderId(location);
    if (target && target != s_.folderId) {
      cancelEdgeHold();
      preview().cancelReorderTimer();
      if (seams.cancelSpringClose) seams.cancelSpringClose();
      if (seams.armTakeOver) seams.armTakeOver(kTakeOverDelay, handoff);
      return;
    }
  }
  if (seams.cancelTakeOver) seams.cancelTakeOver();
  if (movable && geometry().isOutsideKeepZone(location)) {
    cancelEdgeHold();
    // Outside the box the folder shows its original order again. The close is asked for with a
    // delay of 0.4 seconds and cancelled when the pointer returns.
    preview().revertToOriginal();
    if (seams.armSpringClose) seams.armSpringClose(kSpringCloseDelay, handoff);
    return;
  }
  if (seams.cancelSpringClose) seams.cancelSpringClose();
  // Before the first page turn, the edge suppresses reordering. After it, slots near the edge can
  // be hovered again, while the updateEdgeHold below still allows further turns.
  if (movable && !s_.didFolderEdgePageSwitch && geometry().isNearSideEdge(location, edgeBand(s_.layout))) {
    updateEdgeHold(translation, location);
    preview().cancelReorderTimer();
    return;
  }
  updateEdgeHold(translation, location);

  // The slot under the lifted icon's centre and the side of it the icon goes to.
  const FolderTileLayout& l = s_.layout;
  const QPointF c = slotCenter(l, overlay().baseIndexInPage()) + translation;
  // Casting a non-finite value to int is undefined behaviour, so such a position is dropped here.
  if (!isFinite(c)) return;
  const double cs = l.cellWidth + l.columnSpacing, rs = l.rowHeight + l.spacing;
  // Column borders lie in the middle of the gaps. With cells of 80 and gaps of 20, x = 285 gives
  // 2.95 and column 2, x = 291 gives 3.01 and column 3. A centre beyond the grid is clamped to the
  // nearest column.
  const int column = std::clamp(static_cast<int>(std::floor((c.x() + l.columnSpacing / 2) / std::max(cs, 1.0))), 0,
                                kColumns - 1);
  const double rawRow = std::floor((c.y() + l.spacing / 2) / std::max(rs, 1.0));
  const int row = static_cast<int>(std::clamp(rawRow, 0.0, double(rows() - 1)));
  const int slot = column + kColumns * row;
  const int page = visiblePage();
  const QPointF centre = slotCenter(l, slot);
  GridHoverSide side = GridHoverSide::after;
  if (std::abs(c.y() - centre.y()) > l.iconSize / 2) {
    // Above or below the icons the order from before the drag decides.
    const int home = overlay().baseIndexInPage();
    // For a tile from slot 3, hovering slot 10 of the same page gives `before`; one from slot 12
    // gives `after`.
    const bool cameBefore = s_.pageIndex < page || (s_.pageIndex == page && home < slot);
    side = cameBefore ? GridHoverSide::before : GridHoverSide::after;
  } else if (c.x() < centre.x()) {
    side = GridHoverSide::before;
  }
  preview().updateHover(page, slot, side);
}

// Tries the pointer against the measured box first, then the lifted icon's centre against the
// grid. In compact mode, or before the box is measured, only the second test is left. The result
// is -1 for the left edge, 1 for the right and 0 for none.
int FolderTileDrag::edgeSide(QPointF translation, QPointF location) const {
  const FolderTileLayout& l = s_.layout;
  const double band = edgeBand(l);
  const QRectF k = geometry().keepZoneGlobal;
  if (!isCompact() && k.width() > 1 && k.height() > 1 && location.y() >= k.top() && location.y() <= k.bottom()) {
    if (location.x() <= k.left() + band) return -1;
    if (location.x() >= k.right() - band) return 1;
  }
  const double x = l.cellWidth / 2 + (l.cellWidth + l.columnSpacing) * (overlay().baseIndexInPage() % kColumns) +
                   translation.x();
  // Seven cells of 80 with gaps of 20 are 680 wide; with a band of 20 the right edge begins at
  // 660.
  const double width = kColumns * l.cellWidth + (kColumns - 1) * l.columnSpacing;
  if (!std::isfinite(x)) return 0;
  if (x <= band) return -1;
  if (x >= width - band) return 1;
  return 0;
}

void FolderTileDrag::updateEdgeHold(QPointF translation, QPointF location) {
  const int side = edgeSide(translation, location);
  // The timer restarts only when the side changes, so moving along one edge does not put the page
  // turn off.
  if (side == s_.edgeHoldSide) return;
  cancel(edgeHoldTimer_);
  s_.edgeHoldSide = side;
  if (side == 0) return;
  std::weak_ptr<int> alive = alive_;
  edgeHoldTimer_ = kit::mainQueue().every(kEdgeHoldInterval, [this, alive, side] {
    if (alive.lock()) edgeHoldTick(side);
  });
}

void FolderTileDrag::edgeHoldTick(int side) {
  FolderAppButton* t = tile();
  if (!s_.active || !t || !t->isDragging() || side != s_.edgeHoldSide) return;
  const int before = visiblePage();
  const int target = before + side;
  if (target < 0) return;
  notifications().post(GridNotification::folderDragEdgeSwitch, QVariant(),
                       QVariantMap{{QStringLiteral("targetPage"), target}});
  // The receiver may keep its page, so the flag that frees the edge slots is set only when the
  // visible page has really moved.
  if (visiblePage() != before) s_.didFolderEdgePageSwitch = true;
  std::weak_ptr<int> alive = alive_;
  // A still pointer sends no moves, so the hover is worked out again on the next turn and once
  // more after 0.55 seconds.
  kit::mainQueue().async([this, alive] {
    if (alive.lock()) rehover();
  });
  after(0.55, [this] { rehover(); });
}

void FolderTileDrag::cancelEdgeHold() {
  cancel(edgeHoldTimer_);
  s_.edgeHoldSide = 0;
}

// ---------------------------------------------------------------------------------------------
// The Dock

void FolderTileDrag::setDockActivationVisible(bool visible) {
  if (catalogue().dockActivationVisible != visible) catalogue().dockActivationVisible = visible;
}

void FolderTileDrag::armDockBelowBox(double y) {
  FolderAppButton* t = tile();
  const std::optional<bool> dropMode = t ? t->dragStartedInDropMode() : std::nullopt;
  const bool allowed = peers().canDragToDock && peers().canDragToDock(dropMode);
  const QRectF k = geometry().keepZoneGlobal;
  // y grows downwards: with the box's bottom at 700, a pointer at 720 is below it. Any failed
  // condition goes on to the disarm, so the one-second wait starts over next time.
  if (!isCompact() && !s_.app.isEmptyIcon && allowed && k.height() > 1 && k.bottom() < y) {
    if (s_.isFolderDockArmed || dockHoldTimer_) return;
    dockHoldTimer_ = after(kDockHoldDelay, [this] {
      dockHoldTimer_ = 0;
      FolderAppButton* t = tile();
      if (!s_.active || !t || !t->isDragging()) return;
      s_.isFolderDockArmed = true;
      // Tried at once, since the pointer may be resting and send no further move.
      tryDockDrag();
    });
    return;
  }
  disarmDockBelowBox();
}

void FolderTileDrag::disarmDockBelowBox() {
  cancel(dockHoldTimer_);
  s_.isFolderDockArmed = false;
  // In compact mode the Dock needs no arming and this runs with each move, so clearing the flag
  // here would undo what tryDockDrag shows.
  if (!isCompact()) setDockActivationVisible(false);
}

kit::Window* FolderTileDrag::launcherWindow() const {
  for (kit::Window* w : kit::application().orderedWindows()) {
    const bool level = w->level() == kit::WindowLevel::normal || w->level() == kit::WindowLevel::floating;
    if (w->title() == QStringLiteral("Tilefold") && level && w->isVisible()) return w;
  }
  return nullptr;
}

// Returns true only when the drag has gone over to the Dock. Until then it shows or hides the
// activation, by how far the pointer is above the window's bottom.
bool FolderTileDrag::tryDockDrag() {
  FolderAppButton* t = tile();
  if (!s_.active || !t) return false;
  const std::optional<bool> dropMode = t->dragStartedInDropMode();
  const bool allowed = peers().canDragToDock && peers().canDragToDock(dropMode);
  if (!allowed || !(isCompact() || s_.isFolderDockArmed)) {
    setDockActivationVisible(false);
    return false;
  }
  kit::Window* window = launcherWindow();
  if (!window) return false;
  const QPointF m = kit::application().mouseLocation();
  const QRectF f = window->frame();
  const bool inside = f.left() <= m.x() && m.x() <= f.right();
  // With a bottom at 900 and a height of 900, a pointer at 750 is 150 up and only shows the
  // activation; at 800 it is 100 up, within 108, and commits.
  const double aboveBottom = f.bottom() - m.y();
  const DockZone z = dockZone(f.height());
  if (!(inside && aboveBottom <= z.zone)) {
    setDockActivationVisible(false);
    return false;
  }
  setDockActivationVisible(true);
  if (aboveBottom > z.commitBand) return false;

  // The system drag takes the pointer over with a loop of its own that swallows the release: the
  // drag here ends first, and the tile's gesture ends as if released where the pointer is.
  FolderAppButton& tile = *t;
  const AppInfo app = s_.app;
  // Set first, so rehover and handOffDrag refuse this drag from here on.
  tile.setDragWasCancelled(true);
  if (peers().cancelSpringClose) peers().cancelSpringClose();
  cancelEdgeHold();
  disarmDockBelowBox();
  groupDrag().endGroupDragSoon();
  clearManager();
  withAnimation(0.2, false, [&] {
    preview().reset();
    overlay().setDragOffset(QPointF());
    overlay().setLifted(false);
    setDockActivationVisible(false);
  });
  scheduleOverlayRelease(kOverlayReleaseDelay);
  window->endHostingViewDrag(s_.lastDragGlobalPoint - overlay().dragOffset());
  std::weak_ptr<kit::View> weak = tile.weak_from_this();
  FolderAppButton* raw = &tile;
  // The system drag starts on the next turn, after the calls here have returned. It uses copies
  // and the tile's weak pointer, so it does not depend on this object.
  kit::mainQueue().async([weak, raw, app, dropMode, begin = peers().beginDockDragSession] {
    if (weak.expired() || !begin) return;
    begin(*raw, app, dropMode);
  });
  return true;
}

// ---------------------------------------------------------------------------------------------
// Completion

void FolderTileDrag::completeDrag(FolderAppButton& tile, QPointF, QPointF screenLocation) {
  if (!s_.active || tile.app().id != s_.app.id) return;
  const QPointF location = inWindow(tile, screenLocation);
  s_.lastDragGlobalPoint = location;
  if (peers().cancelSpringClose) peers().cancelSpringClose();
  if (peers().cancelTakeOver) peers().cancelTakeOver();
  cancelEdgeHold();
  disarmDockBelowBox();
  // A release at the edge removes the app only if no page was turned in this drag; after a turn
  // the edge belongs to the page.
  const bool nearEdge = !s_.didFolderEdgePageSwitch && geometry().isNearSideEdge(location, edgeBand(s_.layout));
  const bool outside = geometry().isOutsideKeepZone(location);
  if (!s_.app.isEmptyIcon && (nearEdge || outside)) {
    removeFromFolder();
  } else {
    landInFolder();
  }
}

void FolderTileDrag::removeFromFolder() {
  overlay().depart(kDepartureDuration, kDepartureScale);
  const int token = s_.token, serial = serial_;
  const AppInfo app = s_.app;
  std::weak_ptr<kit::View> weak = tile_;
  FolderAppButton* raw = tileRaw_;
  // 7/75 + 0.05 is about 0.14 seconds. If the tile is gone or dragged again by then, the app stays
  // in the folder.
  after(kDepartureDuration + 0.05, [this, weak, raw, token, serial, app] {
    if (weak.expired() || raw->dragSessionToken() != token) return;
    // The removal rebuilds the folder's page, and the tile with it (the folder may even go): the
    // drag's state is ended first, with what the removal needs taken from the tile.
    const std::function<void(const AppInfo&)> remove = raw->config().onAppRemove;
    kit::Transaction::withoutActions([&] {
      // A newer drag of another tile owns the preview, group and manager, so only the old tile and
      // its overlay entry are closed then.
      if (serial == serial_) {
        preview().reset();
        groupDrag().endGroupDragSoon();
        clearManager();
        s_.active = false;
      }
      raw->setDragging(false);
      overlay().endDrag(app.id);
    });
    if (catalogue().hooks().undoBeginChange) catalogue().hooks().undoBeginChange();
    if (remove) remove(app);
  });
}

void FolderTileDrag::landInFolder() {
  GridDragPreview& p = preview();
  // Done first, so a hover still waiting for its timer counts in the layouts read below.
  p.commitPendingReorder();
  const int page = visiblePage();
  const std::optional<GridPageLayout> shown = p.preview() ? p.preview() : p.original();
  const std::optional<GridPageLayout> compacted = p.compactedLayout();
  const std::optional<GridPageLayout>& original = p.original();
  const bool changed = compacted && (!original || compacted->pages != original->pages || compacted->capacity != original->capacity);

  const int home = overlay().baseIndexInPage();
  int landingPage = page, landingSlot = home;
  const QString anchorKey = p.anchorKey().value_or(s_.anchorKey);
  const std::optional<GridPosition> landed = compacted ? compacted->position(anchorKey) : std::nullopt;
  if (landed) {
    landingPage = landed->page;
    landingSlot = landed->slot;
  }
  int emptyPagesBefore = 0;
  if (shown) {
    // With pages of 7, 0 and 5 tiles and page 2 visible this is 1; a count above 0 lets
    // endLandedDrag reset the pager's motion before it commits.
    for (int i = 0; i < std::min<int>(page, shown->pages.size()); ++i) emptyPagesBefore += shown->pages[i].isEmpty() ? 1 : 0;
  }

  // The overlay is offset from its home slot. From slot 3 to 9 with strides 100 and 110 it is one
  // column left and one row down: (-100, 110).
  const QPointF d(columnStride() * (landingSlot % kColumns - home % kColumns),
                  rowStride() * (landingSlot / kColumns - home / kColumns));
  const QPointF before = overlay().dragOffset();
  withAnimation(0.25, true, [&] {
    overlay().setDragOffset(d);
    overlay().setLifted(false);
  });

  double finishDelay = 0.25;
  const bool wasGroup = p.keys().size() > 1;
  GroupDragFlights& f = flights();
  if (compacted && wasGroup && f.isAnchor(s_.app.id) && landed) {
    const GridPageLayout layout = *compacted;
    const int slot = landingSlot, onPage = landingPage;
    f.startRelease(
        [layout, slot, onPage, &f](const QString& key) -> std::optional<QPointF> {
          const auto at = layout.position(key);
          if (!at || at->page != onPage) return std::nullopt;
          return f.cellOffset(slot, at->slot);
        },
        before - d, GroupDragFlights::CopyGlide::grid);
    finishDelay = 0.34;
  }

  const int token = s_.token, serial = serial_;
  const QUuid id = s_.app.id;
  const std::optional<QUuid> folderId = p.folderId() ? p.folderId() : s_.folderId;
  std::weak_ptr<kit::View> weak = tile_;
  FolderAppButton* raw = tileRaw_;
  FolderDragManager* manager = s_.manager;
  // The wait covers the landing animation, 0.25 seconds or 0.34 for a group. The layout is
  // committed only if this is still the current drag and the manager names this app; otherwise
  // just the tile, overlay and preview are cleaned up.
  after(finishDelay + 0.03, [=, this] {
    const bool drags = !weak.expired() && raw->isDragging();
    if (drags && serial == serial_ && manager && manager->draggedAppId() == id) {
      endLandedDrag(changed, folderId ? compacted : std::nullopt, emptyPagesBefore, landingPage, wasGroup);
      return;
    }
    if (weak.expired() || raw->dragSessionToken() != token) return;
    kit::Transaction::withoutActions([&] {
      raw->setDragging(false);
      if (serial == serial_) preview().reset();
      overlay().endDrag(id);
    });
  });
}

void FolderTileDrag::endLandedDrag(bool changed, const std::optional<GridPageLayout>& layout, int emptyPagesBefore,
                                   int landingPage, bool wasGroup) {
  const std::optional<QUuid> folderId = preview().folderId() ? preview().folderId() : s_.folderId;
  if (changed && layout && folderId) {
    if (emptyPagesBefore > 0 && env_.resetFolderPagerMotion) env_.resetFolderPagerMotion();
    // Has to run before the commit, while the folder still has its old layout.
    if (catalogue().hooks().undoBeginChange) catalogue().hooks().undoBeginChange();
    pageStore().commitFolderLayout(*folderId, layout->pages, layout->capacity);
    // Without an idle check the pager counts as idle; while it moves, no landing page is
    // announced.
    const bool idle = !env_.isFolderPagerIdle || env_.isFolderPagerIdle();
    if (idle) {
      notifications().post(GridNotification::folderDragLanded, QVariant(),
                           QVariantMap{{QStringLiteral("page"), landingPage}});
    }
  }
  AppMultiSelection& selection = this->selection();
  if (wasGroup && selection.groupDrag()) {
    selection.setGroupDrag(std::nullopt);
    selection.clearSelection();
  }
  if (changed) {
    preview().land();
  } else {
    preview().reset();
  }
  groupDrag().endGroupDragSoon();
  clearManager();
  const QUuid id = s_.app.id;
  kit::Transaction::withoutActions([&] {
    // Looked up again because the commit above may have rebuilt the page and removed the tile.
    if (FolderAppButton* t = tile()) t->setDragging(false);
    overlay().endDrag(id);
  });
  s_.active = false;
}

void FolderTileDrag::scheduleOverlayRelease(double delay) {
  const int token = s_.token, serial = serial_;
  const QUuid id = s_.app.id;
  std::weak_ptr<kit::View> weak = tile_;
  FolderAppButton* raw = tileRaw_;
  after(delay, [this, weak, raw, token, serial, id] {
    if (weak.expired() || raw->dragSessionToken() != token || !raw->isDragging()) return;
    kit::Transaction::withoutActions([&] {
      raw->setDragging(false);
      overlay().endDrag(id);
    });
    if (serial == serial_) s_.active = false;
  });
}

void FolderTileDrag::clearManager() {
  FolderDragManager* manager = s_.manager;
  if (!manager) return;
  manager->setDragging(false);
  manager->setDraggedAppId(std::nullopt);
  manager->dragSourcePageIndex.reset();
}

// ---------------------------------------------------------------------------------------------
// Hand-off, cancel and disappearance

std::optional<FolderDragHandoff> FolderTileDrag::handOffDrag() {
  FolderAppButton* t = tile();
  // The peers call this after their delay, when the drag may already have ended; then there is
  // nothing to hand over.
  if (!s_.active || !t || !t->isDragging() || t->dragWasCancelled() || !catalogue().currentlyOpenFolder()) {
    return std::nullopt;
  }
  const std::optional<QPointF> centre = overlay().liftedIconCenter(s_.layout.rowHeight);
  if (!centre) return std::nullopt;
  FolderDragHandoff handoff;
  handoff.app = s_.app;
  // Comes after the last early return, as the group changes hands here and a failed hand-off must
  // keep it.
  handoff.memberPaths = groupDrag().handOverGroupDrag(s_.app);
  handoff.homeFolderId = catalogue().currentlyOpenFolder()->id;
  handoff.copyCenter = *centre;
  handoff.layout = s_.layout;
  handoff.iconShrunk = false;
  handoff.dropMode = t->dragStartedInDropMode().value_or(false);

  t->setDragWasCancelled(true);
  // Until the timer below runs, cancelDrag and the cleanup in tileDisappeared leave this drag
  // alone.
  s_.isHandedToSpringDrag = true;
  cancelEdgeHold();
  disarmDockBelowBox();
  preview().rehover = nullptr;
  const int token = s_.token, serial = serial_;
  std::weak_ptr<kit::View> weak = tile_;
  FolderAppButton* raw = t;
  after(0.3 + 0.1, [this, weak, raw, token, serial] {
    if (weak.expired() || raw->dragSessionToken() != token || !raw->isDragging()) return;
    kit::Transaction::withoutActions([&] { raw->setDragging(false); });
    if (serial != serial_) return;
    s_.isHandedToSpringDrag = false;
    if (s_.manager && s_.manager->isDragging()) {
      groupDrag().endGroupDragSoon();
      clearManager();
    }
    s_.active = false;
  });
  return handoff;
}

void FolderTileDrag::cancelDrag(FolderAppButton& tile) {
  if (!s_.active || tile.app().id != s_.app.id || tile.config().isOverlay || !tile.isDragging()) return;
  if (s_.isHandedToSpringDrag) return;
  if (peers().cancelSpringClose) peers().cancelSpringClose();
  tile.setDragWasCancelled(true);
  cancelEdgeHold();
  disarmDockBelowBox();
  groupDrag().endGroupDragSoon();
  clearManager();
  withAnimation(0.2, false, [&] {
    preview().reset();
    overlay().setDragOffset(QPointF());
    overlay().setLifted(false);
  });
  // The release at 0.22 seconds lets the 0.2 second return finish first.
  scheduleOverlayRelease(kOverlayReleaseDelay);
  tile.clearDragStartedInDropMode();
}

void FolderTileDrag::tileDisappeared(FolderAppButton& tile) {
  if (!s_.active || tile.app().id != s_.app.id || tileRaw_ != &tile || tile.config().isOverlay) return;
  // A tile that only moves between its page's views (a page strip rebuilt) is back in a window
  // by the next turn; one that stays out, or is gone, ends its drag.
  const int serial = serial_;
  std::weak_ptr<kit::View> weak = tile_;
  FolderAppButton* raw = tileRaw_;
  std::weak_ptr<int> alive = alive_;
  kit::mainQueue().async([this, alive, weak, raw, serial] {
    if (!alive.lock() || !s_.active || serial_ != serial) return;
    if (!weak.expired() && raw->window()) return;
    cancel(edgeHoldTimer_);
    s_.edgeHoldSide = 0;
    disarmDockBelowBox();
    const bool drags = !weak.expired() && raw->isDragging();
    // A handed-over drag is finished by its own timer, and a tile that lives but no longer drags
    // has been finished elsewhere.
    if (s_.isHandedToSpringDrag || (!weak.expired() && !drags)) return;
    overlay().endDrag(s_.app.id);
    preview().reset();
    if (s_.manager && s_.manager->isDragging()) {
      groupDrag().endGroupDragSoon();
      clearManager();
    }
    if (!weak.expired()) kit::Transaction::withoutActions([&] { raw->setDragging(false); });
    s_.active = false;
  });
}

// ---------------------------------------------------------------------------------------------
// One-page moves

void FolderTileDrag::moveApps(const FolderAppButton& tile, int delta) {
  const std::optional<Folder>& open = catalogue().currentlyOpenFolder();
  if (!open || delta == 0) return;
  if (delta < 0 && tile.config().pageIndex <= 0) return;
  // The tile's own list serves only when the catalogue has no folder with the open id; otherwise
  // the catalogue's current one replaces it.
  QList<AppInfo> apps = tile.config().folderApps;
  for (const Folder& f : catalogue().folders()) {
    if (f.id == open->id) apps = f.apps;
  }
  const AppInfo& app = tile.app();
  const bool among = std::any_of(apps.cbegin(), apps.cend(), [&](const AppInfo& a) { return a.id == app.id; });
  const QString key = among ? gridLayoutKey(app, apps) : app.path;
  withAnimation(0.25, false, [&] { pageStore().moveItems(QStringList{key}, delta, open->id); });
}
