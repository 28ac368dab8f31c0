// The release of a main-grid tile drag: onto the favourites row, into a folder, onto another
// application (a new folder in that application's slot), or back into the grid as a reorder.
// Every drop that changes the layout records one undo step before its first change.

#include "catalogue/app_manager.h"
#include "dragdrop/main_grid_drag_manager.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "grid/draggable_app_button.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <limits>

// The peers' answer wins whenever they provide one, even an empty one. Otherwise the layout is
// derived from the start of the drag: the original while no slot is hovered, or the original with
// the dragged keys moved to the hovered slot. Nothing is stored here, so clearing s_.slotHover is
// enough to bring the original back.
std::optional<GridPageLayout> MainGridTileDrag::shownLayout() const {
  if (peers().shownLayout) return peers().shownLayout();
  if (!s_.original) return std::nullopt;
  if (!s_.slotHover) return s_.original;
  return movedLayout(*s_.original, s_.keys, *s_.slotHover);
}

// Drops the empty pages of the shown layout, so a page index read from one of the two may not fit
// the other. With page 1 empty, page 3 of the shown layout is page 2 here.
std::optional<GridPageLayout> MainGridTileDrag::droppedLayout() const {
  std::optional<GridPageLayout> layout = shownLayout();
  if (layout) layout->removeEmptyPages();
  return layout;
}

// Returns the apps in the order of s_.keys, not in page order. A key leads to an id through
// itemsByKey, and the id to the catalogue's current record; a key that fails either step is left
// out, so the result can be shorter than the keys, or empty.
QList<AppInfo> MainGridTileDrag::draggedApps() const {
  QList<AppInfo> all;
  for (const QList<AppInfo>& page : catalogue().pages()) all.append(page);
  QList<AppInfo> apps;
  for (const QString& key : s_.keys) {
    const auto item = s_.itemsByKey.constFind(key);
    if (item == s_.itemsByKey.cend()) continue;
    for (const AppInfo& app : all) {
      if (app.id == item->id) {
        apps.append(app);
        break;
      }
    }
  }
  return apps;
}

// Tries the outcomes in a fixed order: favourites row, then a folder or app as target, then the
// reorder. The drag itself is ended later, by the timers of finishReorderDrop and
// scheduleFolderDrop, so the state in s_ has to outlive this call.
void MainGridTileDrag::completeDrag(DraggableAppButton& tile) {
  if (!s_.active || tile.app().id != s_.app.id) return;
  MainGridDragPeers& seams = this->peers();
  if (seams.cancelOpenArm) seams.cancelOpenArm();
  cancel(hoverTimer_);

  if (seams.favoritesInsertionIndex) {
    kit::Window* window = tile.window();
    const auto index = window ? seams.favoritesInsertionIndex(window->mouseLocationOutsideOfEventStream()) : std::nullopt;
    if (index) {
      const QList<AppInfo> apps = draggedApps();
      if (seams.favoritesClearHover) seams.favoritesClearHover();
      s_.isOverFavoritesRow = false;
      clearHoverState();
      // The grid returns to its original arrangement before finishReorderDrop compares layouts.
      // Otherwise a slot hovered on the way to the row could be committed as a move.
      if (s_.original) {
        if (seams.cancelReorderTimer) seams.cancelReorderTimer();
        if (seams.showOriginalLayout) seams.showOriginalLayout();
        s_.slotHover.reset();
      }
      if (seams.addFavorites) seams.addFavorites(apps, *index);
      finishReorderDrop(tile);
      return;
    }
  }
  if (seams.favoritesClearHover) seams.favoritesClearHover();

  std::optional<AppInfo> target;
  // A dragged folder tile or empty icon never goes into a folder: its target stays empty and the
  // drop ends as a reorder.
  if (!s_.app.isFolderTile() && !s_.app.isEmptyIcon) {
    const bool expanded = seams.expandedFolderId && seams.expandedFolderId().has_value();
    const bool hoverLook = lifted_.isIconShrunk || expanded;
    // A locked target wins. A merely hovered one counts only while the icon is shrunk or a folder
    // is expanded, so a tile passed over without that feedback leaves the drop a reorder.
    target = s_.lockedTarget ? s_.lockedTarget : hoverLook ? s_.targetAppUnderHover : std::nullopt;
    if (s_.startedInDropMode) {
      if (isCompact()) {
        if (!target) {
          if (const auto folder = folderBarFolderUnderIcon(lifted_.dragOffset)) {
            AppInfo record;
            // The id is random and so matches no entry of itemsByKey; the path, "folder_" plus the
            // folder's id, therefore becomes the target key further down.
            record.id = QUuid::createUuid();
            record.name = folder->name;
            record.icon = folder->icon;
            record.path = QStringLiteral("folder_") + uuidString(folder->id);
            record.category = QStringLiteral("Folder");
            target = record;
          }
        }
      } else {
        // Outside the compact layout, a drag begun in drop mode needs no shrunk icon: the hovered
        // tile counts as it is, and failing that, the tile found under the icon.
        target = s_.lockedTarget ? s_.lockedTarget : s_.targetAppUnderHover;
        if (!target) target = tileUnderIcon(lifted_.dragOffset);
      }
    }
    if (target && target->isEmptyIcon) target.reset();
  }

  if (!target) {
    clearHoverState();
    finishReorderDrop(tile);
    return;
  }

  const QString line = QStringLiteral("Drag: Completing folder operation with target: '%1' (locked: %2), hovering: %3)")
                           .arg(target->name, s_.lockedTarget ? QStringLiteral("true") : QStringLiteral("false"),
                                s_.isHoveringOverTarget ? QStringLiteral("true") : QStringLiteral("false"));
  if (env_.printLine) env_.printLine(line);

  std::optional<GridPageLayout> layout = shownLayout();
  // The layout key need not equal the target's path, so it is looked up by id; the path serves
  // only when no item has that id.
  QString targetKey = target->path;
  for (auto it = s_.itemsByKey.cbegin(); it != s_.itemsByKey.cend(); ++it) {
    if (it->id == target->id) {
      targetKey = it.key();
      break;
    }
  }
  // Read here and once more after the dragged items are removed. The later reading wins when there
  // is one, because it belongs to the layout that will be stored.
  std::optional<GridPosition> targetPosition = layout ? layout->position(targetKey) : std::nullopt;
  QStringList dragged = s_.keys;
  // Folder tiles of a group go to the peer and come off the removal list, and the layout restarts
  // from the original, where they have not moved. With the keys folder_X, a and b, only a and b
  // are removed below.
  if (std::any_of(dragged.cbegin(), dragged.cend(), [](const QString& k) { return k.startsWith(QLatin1String("folder_")); })) {
    if (seams.dropFolderTilesFromGroupDrag) seams.dropFolderTilesFromGroupDrag(s_.app);
    dragged.removeIf([](const QString& k) { return k.startsWith(QLatin1String("folder_")); });
    layout = s_.original;
  }
  if (layout) {
    layout->removeItems(QSet<QString>(dragged.cbegin(), dragged.cend()), true);
    if (const auto position = layout->position(targetKey)) targetPosition = position;
  }

  // The action runs after a delay, so layout, folder and target are captured by value. s_.app is
  // read only when it runs, so the drag state may not end before it.
  std::function<void()> action;
  if (const std::optional<Folder> folder = folderForTile(*target)) {
    action = [this, layout, folder = *folder] { dropIntoFolder(layout, folder); };
  } else if (!target->isFolderTile()) {
    action = [this, layout, targetKey, target = *target, targetPosition] {
      dropOntoApp(layout, targetKey, target, targetPosition);
    };
  } else {
    // A folder tile whose folder is gone (or whose path names none) takes nothing in.
    cancelPendingLiftEffects();
    s_.isHoveringOverTarget = false;
    setLook(false, false, 0.3);
    dropHoverFields();
    finishReorderDrop(tile);
    return;
  }
  scheduleFolderDrop(tile, std::move(action));
}

// Clears the hover at once but puts the action off, by 0.18 s in the compact layout and 0.23 s
// otherwise.
void MainGridTileDrag::scheduleFolderDrop(DraggableAppButton& tile, std::function<void()> action) {
  cancelEdgeHold();
  cancelPendingLiftEffects();
  s_.isHoveringOverTarget = false;
  dropHoverFields();
  // The token identifies this drag of the tile. If another has begun when the block runs, the
  // tokens differ, and neither the action nor the clean-up takes place.
  const int token = tile.dragSessionToken();
  const QUuid id = s_.app.id;
  if (peers().overlayDepartIntoFolder) peers().overlayDepartIntoFolder();
  std::weak_ptr<kit::View> weak = tile.weak_from_this();
  DraggableAppButton* raw = &tile;
  const double delay = 0.18 + (isCompact() ? 0 : 0.05);
  after(delay, [this, weak, raw, token, id, action = std::move(action)] {
    // The action takes the tile off its page as the page rebuilds for the new folder: the tile is
    // held until this block has ended its drag.
    const std::shared_ptr<kit::View> held = weak.lock();
    if (!held || raw->dragSessionToken() != token) return;
    endOverlayDrag(id);
    manager().endDrag();
    action();
    if (peers().finishGroupDrop) peers().finishGroupDrop();
    resetPreview();
    raw->setDragStartGlobalIndex(std::nullopt);
    catalogue().endDragging();
    catalogue().clearDropTarget();
    if (env_.setDragPagingActive) env_.setDragPagingActive(false);
    raw->setDragging(false);
    // The state ends last because the action still reads s_.app, and only if it has not passed to
    // another drag in the meantime.
    if (s_.token == token) endState();
  });
}

// The undo step comes first so that it covers the stored layout as well as the move. The layout
// passed in already lacks the dragged items; without one, the page store is not written here.
void MainGridTileDrag::dropIntoFolder(const std::optional<GridPageLayout>& layout, const Folder& folder) {
  AppManager& catalogue = this->catalogue();
  if (catalogue.hooks().undoBeginChange) catalogue.hooks().undoBeginChange();
  if (layout) pageStore().setMainLayout(layout->pages, layout->capacity);
  catalogue.moveAppIntoFolder(s_.app, folder.id);
}

// Puts a new folder with both apps in the target's place. The layout arrives without the dragged
// items and loses the target here, since both apps go on inside the folder.
void MainGridTileDrag::dropOntoApp(std::optional<GridPageLayout> layout, const QString& targetKey,
                                   const AppInfo& target, std::optional<GridPosition> targetPosition) {
  AppManager& catalogue = this->catalogue();
  if (catalogue.hooks().undoBeginChange) catalogue.hooks().undoBeginChange();
  if (layout) {
    layout->removeItems({targetKey}, true);
    pageStore().setMainLayout(layout->pages, layout->capacity);
  }
  if (s_.app.isFolderTile() || target.isFolderTile()) return;
  std::optional<int> targetIndex;
  const QList<AppInfo>& apps = catalogue.apps();
  for (int i = 0; i < apps.size(); ++i) {
    if (apps[i].path == target.path) {
      targetIndex = i;
      break;
    }
  }
  const QString name = kit::localized("DraggableAppButton", "New folder", "Default folder name");
  const Folder folder = catalogue.createFolder(name, {s_.app, target}, false);
  // Entered under the key of the folder's tile before insertFolderTile runs, so the slot the
  // target held is already on record when the tile is inserted.
  if (targetPosition) pageStore().pendingMainPlacements().insert(QStringLiteral("folder_") + uuidString(folder.id), *targetPosition);
  catalogue.insertFolderTile(folder, {s_.app.path, target.path}, targetIndex);
}

void MainGridTileDrag::finishReorderDrop(DraggableAppButton& tile) {
  MainGridDragPeers& seams = this->peers();
  cancelEdgeHold();
  // A pending reorder is settled before the layouts are read, so that the landing slot and the
  // commit work from the same arrangement.
  if (seams.commitPendingReorder) seams.commitPendingReorder();

  const int visible = tile.visiblePage();
  const std::optional<GridPageLayout> shown = shownLayout();
  const std::optional<GridPageLayout> dropped = droppedLayout();
  // Without an original, any dropped layout counts as a change. An unchanged one later records no
  // undo step and stores nothing.
  const bool changed = dropped && (!s_.original || dropped->pages != s_.original->pages ||
                                   dropped->capacity != s_.original->capacity);
  const int base = lifted_.baseIndexInPage;
  int landingPage = visible, landingSlot = base;
  if (dropped && !s_.anchorKey.isEmpty()) {
    if (const auto position = dropped->position(s_.anchorKey)) {
      landingPage = position->page;
      landingSlot = position->slot;
    }
  }
  // Counts the empty pages ahead of the visible one. Their removal lowers the index of the pages
  // behind them, so the commit resets the pager's motion when the count is not zero.
  int emptyPagesBefore = 0;
  if (shown) {
    for (int p = 0; p < std::min<int>(visible, shown->pages.size()); ++p) emptyPagesBefore += shown->pages[p].isEmpty();
  }
  const bool wasGroup = s_.keys.size() > 1;
  const LayoutInfo& l = s_.layout;
  // An offset from the tile's starting slot, in whole cells on a grid of 7 columns. From slot 9
  // (column 2, row 1) to slot 15 (column 1, row 2) it is one cell left and one row down.
  const QPointF landing((l.cellWidth + l.columnSpacing) * (landingSlot % 7 - base % 7),
                        (landingSlot / 7 - base / 7) * (l.rowHeight + l.spacing));
  // Kept from before the move, so the group's flights learn how far the release was from the
  // landing: released at (300, 40) with the landing at (-90, 80), they get (390, -40).
  const QPointF lastOffset = lifted_.dragOffset;
  moveLifted(false, landing, 0.25);

  // A group flies its stack to where its members landed on the anchor's landing page; the commit
  // then waits for the flights.
  double commitDelay = 0.25;
  const bool single = s_.keys.size() < 2;
  if (!single && dropped && !s_.anchorKey.isEmpty() && seams.releaseGroupFlights) {
    const auto anchor = dropped->position(s_.anchorKey);
    if (anchor && anchor->page == landingPage) {
      const int columns = 7;
      const QPointF stride(l.cellWidth + l.columnSpacing, l.rowHeight + l.spacing);
      const GridPageLayout& layout = *dropped;
      const int from = anchor->slot;
      // Gives a member's offset from the anchor, or nothing if it landed on another page. It
      // refers to the local dropped layout, so it may be called only while releaseGroupFlights
      // runs.
      const auto landingOffset = [&layout, from, landingPage, stride, columns](const QString& key) -> std::optional<QPointF> {
        const auto place = layout.position(key);
        if (!place || place->page != landingPage) return std::nullopt;
        return QPointF((place->slot % columns - from % columns) * stride.x(), (place->slot / columns - from / columns) * stride.y());
      };
      if (seams.releaseGroupFlights(s_.app.id, landingOffset, lastOffset - landing)) commitDelay = 0.34;
    }
  }

  const int token = tile.dragSessionToken();
  const QUuid id = s_.app.id;
  std::weak_ptr<kit::View> weak = tile.weak_from_this();
  DraggableAppButton* raw = &tile;
  // The commit follows the animation by 0.03 s: 0.28 s after the release, or 0.37 s when group
  // flights are under way.
  after(commitDelay + 0.03, [this, weak, raw, token, id, changed, dropped, emptyPagesBefore, landingPage, wasGroup] {
    // The commit rebuilds the landing page, which may let go of the tile: it is held until this
    // block has ended its drag.
    const std::shared_ptr<kit::View> held = weak.lock();
    if (!held) return;
    // The layout is committed only while the catalogue still has this app as the dragged one. If
    // the drag was ended in the meantime, the lines below merely clear up.
    if (raw->isDragging() && catalogue().draggedAppId == id) {
      commitReorderDrop(*raw, changed, dropped, emptyPagesBefore, landingPage, wasGroup);
      return;
    }
    if (raw->dragSessionToken() != token) return;
    raw->setDragging(false);
    resetPreview();
    endOverlayDrag(id);
    if (s_.token == token) endState();
  });
}

void MainGridTileDrag::commitReorderDrop(DraggableAppButton& tile, bool changed,
                                         const std::optional<GridPageLayout>& dropped, int emptyPagesBefore,
                                         int landingPage, bool wasGroup) {
  AppManager& catalogue = this->catalogue();
  if (dropped && changed) {
    if (emptyPagesBefore > 0 && env_.resetMainPagerMotion) env_.resetMainPagerMotion();
    if (catalogue.hooks().undoBeginChange) catalogue.hooks().undoBeginChange();
    pageStore().commitMainLayout(dropped->pages, dropped->capacity);
    // A pager without an idle check counts as idle. While it is moving, its current page is not
    // changed from here.
    const bool idle = !env_.isMainPagerIdle || env_.isMainPagerIdle();
    if (idle && catalogue.pageState().currentPage() != landingPage) catalogue.pageState().setCurrentPage(landingPage);
  }
  if (wasGroup && peers().endGroupDragAfterDrop) peers().endGroupDragAfterDrop();
  if (changed && peers().landPreview) {
    peers().landPreview();
  } else {
    resetPreview();
  }
  manager().endDrag();
  tile.setDragStartGlobalIndex(std::nullopt);
  catalogue.endDragging();
  tile.setDragging(false);
  endOverlayDrag(tile.app().id);
  // The token is compared once more, so a state that belongs to another drag is left alone.
  if (s_.token == tile.dragSessionToken()) endState();
}
