// The end of a spring-loaded drag: the drop on the favourites row, on a target (into a folder, or
// a new folder with the application under the icon), outside the open folder, or into a grid's
// previewed slot with the copy's glide; the cancel; and the end every outcome runs last. A drop's
// catalogue change comes after the copy's animation and records one undo step before it begins.
// What the change moves is fixed at the release: a session begun before the change runs must not
// lend it its applications.

#include "dragdrop/spring_folder_drag.h"

#include "catalogue/app_manager.h"
#include "diagnostics/drag_copy_diagnostics.h"
#include "dragdrop/app_group_drag.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/group_drag_flights.h"
#include "dragdrop/spring_drag_copy_overlay.h"
#include "dragdrop/spring_folder_state.h"
#include "grid/grid_notifications.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/transaction.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <limits>

// What a drop works on, as it was at the release.
struct SpringFolderDrag::CapturedDrop {
  std::optional<AppInfo> app;
  Grid home;
  QStringList memberPaths;
  QList<AppInfo> members;
  // The main grid preview's shown layout (else its layout from before the drag) and dragged keys.
  std::optional<GridPageLayout> mainLayout;
  QStringList mainKeys;
};

SpringFolderDrag::CapturedDrop SpringFolderDrag::captureDrop() const {
  CapturedDrop c;
  c.app = app_;
  c.home = home_;
  c.memberPaths = memberPaths_;
  c.members = memberApps();
  const GridDragPreview& preview = mainPreview();
  c.mainLayout = preview.preview() ? preview.preview() : preview.original();
  c.mainKeys = preview.keys();
  return c;
}

// Looks the paths up in the catalogue as it is at the time of the call. The result follows the
// catalogue's order, not that of `paths`; an application that has gone is left out, and a home
// folder that has gone gives an empty list.
QList<AppInfo> SpringFolderDrag::memberAppsOf(const Grid& home, const QStringList& paths) const {
  QList<AppInfo> source;
  if (home.isMain()) {
    source = catalogue().apps();
  } else if (const std::optional<Folder> folder = AppManager::findFolder(*home.folder, catalogue().folders())) {
    source = folder->apps;
  }
  QList<AppInfo> members;
  for (const AppInfo& a : source) {
    if (paths.contains(a.path)) members << a;
  }
  return members;
}

QList<AppInfo> SpringFolderDrag::memberApps() const { return memberAppsOf(home_, memberPaths_); }

QStringList SpringFolderDrag::memberKeys(const QList<AppInfo>& apps) const {
  // Keys are made for the whole list and matched to it by index, so the filtering has to come
  // afterwards.
  const QStringList keys = tileKeys(apps);
  QStringList kept;
  for (int i = 0; i < apps.size(); ++i) {
    if (memberPaths_.contains(apps[i].path)) kept << keys[i];
  }
  return kept;
}

void SpringFolderDrag::holdCopy() {
  if (overlay_) overlay_->mover().hold();
}

// May be called repeatedly: drop() removes the monitor early and endSession() calls this again.
void SpringFolderDrag::removeMouseMonitor() {
  if (mouseMonitor_ && kit::hasBackend()) kit::application().removeMonitor(*mouseMonitor_);
  mouseMonitor_.reset();
}

void SpringFolderDrag::finishGroup(bool dropped) { groupDrag().finishHandedOverGroupDrag(dropped); }

void SpringFolderDrag::fadeOutCopy() { copy_.setOpacity(0); }

// ---------------------------------------------------------------------------------------------
// The drop

void SpringFolderDrag::drop() {
  if (!isActive_ || !app_) return;
  DragCopyDiagnostics& t = trace();
  if (t.isEnabled()) logState(QStringLiteral("drop"), false);

  SpringFolderDragPeers& s = peers();
  // The favourites row is asked before any target or slot. Once it yields an index, the
  // applications are added there while the session still knows its members, and the session then
  // ends as a cancel, so the previews go back and no grid placement is committed.
  if (s.favoritesRowShown && s.favoritesRowShown() && s.favoritesInsertionIndex) {
    if (const std::optional<QPointF> point = pointerInContent()) {
      if (const std::optional<int> index = s.favoritesInsertionIndex(*point)) {
        if (s.addFavorites) s.addFavorites(memberApps(), *index);
        if (s.favoritesClearHover) s.favoritesClearHover();
        removeMouseMonitor();
        cancelSession();
        return;
      }
    }
  }

  // Both values are read before clearTarget(), which empties target_ and puts the icon scale back
  // to 1. A copy shrunk to 0.5 over a target is set to 0.5 again below, and dropOnTarget() chooses
  // its departure scale from that.
  const std::optional<Target> target = target_;
  const double scale = copy_.iconScale();
  stopEdgeTimer();
  clearTarget(false);
  cancelOpenArm();
  cancelCloseArm();
  setTargetedFolder(std::nullopt);
  copy_.setIconScale(scale);
  holdCopy();
  removeMouseMonitor();
  // A release before this time counts as a cancel even over a target. The timers, target and
  // monitor have already been cleared by then.
  if (now() < hoverReadyAt_) {
    cancelSession();
    return;
  }
  // The target comes first, then the phase decides: the main grid takes a slot, and an open folder
  // takes one only while the pointer is inside its keep zone.
  if (target) {
    dropOnTarget(*target);
  } else if (phase_.isMain()) {
    place(std::nullopt);
  } else if (geometry().isOutsideKeepZone(pointer_)) {
    dropOutsideFolder(*phase_.folder);
  } else {
    place(phase_.folder);
  }
}

void SpringFolderDrag::dropOnTarget(const Target& target) {
  withAnimation(kTargetDeparture, false, [&] {
    // The departure scale multiplies the icon scale. With a layout scale of 1, a copy at 0.5 ends
    // at 0.5 x 0.325 = 0.1625, and a full-size one at 0.65.
    copy_.setDepartureScale(copy_.iconScale() < 1 ? 0.325 : 0.65);
    copy_.setOpacity(0);
    copy_.setLifted(false);
  });
  const CapturedDrop captured = captureDrop();
  // The target is captured by value because target_ is already empty. The catalogue changes before
  // the previews are reset, all in one animation, and the session ends only after the group drag
  // has been told of the drop.
  after(kTargetDeparture + kCommitGap, [this, target, captured] {
    withAnimation(0.3, false, [&] {
      commitTargetDrop(target, captured);
      mainPreview().reset();
      folderPreview().reset();
    });
    finishGroup(true);
    endSession(0);
  });
}

// Without a folder id the target is an application, and a new folder is made around it. A folder
// deleted during the departure is no longer found, so nothing is moved.
void SpringFolderDrag::commitTargetDrop(const Target& target, const CapturedDrop& captured) {
  AppManager& catalogue = this->catalogue();
  if (catalogue.hooks().undoBeginChange) catalogue.hooks().undoBeginChange();
  if (!target.folderId) {
    makeFolderWithTarget(target, captured);
  } else if (AppManager::findFolder(*target.folderId, catalogue.folders())) {
    moveMembersIntoFolder(*target.folderId, captured);
  }
}

void SpringFolderDrag::makeFolderWithTarget(const Target& target, const CapturedDrop& captured) {
  // A folder's tile cannot become a member of a new folder.
  if (target.item.path.startsWith(QLatin1String("folder_"))) return;
  AppManager& catalogue = this->catalogue();
  AppGridPageStore& store = pageStore();
  const QList<AppInfo> members = captured.members;
  if (captured.home.folder) {
    for (const AppInfo& m : members) catalogue.removeAppFromFolder(m, *captured.home.folder, false);
  }
  // Starts from the layout captured at the release. The target's position is read after the
  // dragged keys are removed but before its own key is, so the new folder gets the place the
  // target holds once the members are gone.
  GridPageLayout layout = captured.mainLayout ? *captured.mainLayout : store.mainLayout();
  layout.removeItems(QSet<QString>(captured.mainKeys.cbegin(), captured.mainKeys.cend()), true);
  const QString targetKey = gridLayoutKey(target.item, catalogue.apps());
  const std::optional<GridPosition> targetPosition = layout.position(targetKey);
  layout.removeItems({targetKey}, true);
  store.setMainLayout(layout.pages, layout.capacity);
  // The target's index is looked up before createFolder() and insertFolderTile() work on the
  // catalogue. It stays empty if the target is no longer in the list.
  std::optional<int> targetIndex;
  const QList<AppInfo>& apps = catalogue.apps();
  for (int i = 0; i < apps.size(); ++i) {
    if (apps[i].path == target.item.path) {
      targetIndex = i;
      break;
    }
  }
  const QString name = kit::localized("DraggableAppButton", "New folder", "Default folder name");
  const Folder folder = catalogue.createFolder(name, QList<AppInfo>(members) << target.item, false);
  // The position is registered under the folder tile's key, "folder_" and the id, before
  // insertFolderTile() puts that tile into the catalogue.
  if (targetPosition) store.pendingMainPlacements().insert(QStringLiteral("folder_") + uuidString(folder.id), *targetPosition);
  QSet<QString> paths;
  for (const AppInfo& m : members) paths.insert(m.path);
  catalogue.insertFolderTile(folder, paths << target.item.path, targetIndex);
}

// Used both for a drop on a folder and for a placement inside one. Members are looked up again by
// path, so those that left their home during the animation are skipped.
void SpringFolderDrag::moveMembersIntoFolder(const QUuid& f, const CapturedDrop& captured) {
  AppManager& catalogue = this->catalogue();
  const QList<AppInfo> members = memberAppsOf(captured.home, captured.memberPaths);
  if (captured.home.isMain()) {
    AppGridPageStore& store = pageStore();
    // The keys come from the current application list, so the tiles leave the page layout before
    // the loop below moves their applications out of that list.
    GridPageLayout layout = store.mainLayout();
    const QStringList keys = tileKeys(catalogue.apps());
    QSet<QString> memberKeys;
    for (int i = 0; i < catalogue.apps().size(); ++i) {
      if (captured.memberPaths.contains(catalogue.apps()[i].path)) memberKeys.insert(keys[i]);
    }
    layout.removeItems(memberKeys, true);
    store.setMainLayout(layout.pages, layout.capacity);
    for (const AppInfo& m : members) catalogue.moveAppIntoFolder(m, f);
    return;
  }
  // A reorder within one folder moves no application; commitFolderPlacement() then only writes the
  // new layout.
  if (captured.home.folder == f) return;
  for (const AppInfo& m : members) {
    if (m.isEmptyIcon) continue;
    // The owner is searched for afresh instead of being taken from the captured home. An
    // application that no folder holds is moved straight in.
    std::optional<Folder> owner;
    for (const Folder& folder : catalogue.folders()) {
      if (std::any_of(folder.apps.cbegin(), folder.apps.cend(), [&](const AppInfo& a) { return a.path == m.path; })) {
        owner = folder;
        break;
      }
    }
    if (!owner) {
      catalogue.moveAppIntoFolder(m, f);
      continue;
    }
    if (owner->id == f) continue;
    // The destination is read again on each turn, as earlier turns may have changed it. The check
    // comes before the removal, so an application the destination already holds, or one whose
    // destination has gone, stays with its present owner.
    const std::optional<Folder> into = AppManager::findFolder(f, catalogue.folders());
    if (!into || std::any_of(into->apps.cbegin(), into->apps.cend(), [&](const AppInfo& a) { return a.path == m.path; })) {
      continue;
    }
    catalogue.removeAppFromFolder(m, owner->id, false);
    catalogue.moveAppIntoFolder(m, f);
  }
}

// Only a drop outside the members' own folder changes the catalogue: they leave it, as one undo
// step. Over another folder the drop just asks for that folder to close, and the group drag is
// told that nothing was dropped.
void SpringFolderDrag::dropOutsideFolder(const QUuid& f) {
  const CapturedDrop captured = captureDrop();
  // False for a drag that began in the main grid, whose home has no folder id.
  const bool own = captured.home.folder == f;
  withAnimation(kOutsideDeparture, false, [&] {
    copy_.setDepartureScale(1.35);
    copy_.setOpacity(0);
    copy_.setLifted(false);
  });
  after(kOutsideDeparture + kCommitGap, [this, f, own, captured] {
    kit::Transaction::withoutActions([&] {
      if (own) {
        AppManager& catalogue = this->catalogue();
        if (catalogue.hooks().undoBeginChange) catalogue.hooks().undoBeginChange();
        for (const AppInfo& m : memberAppsOf(captured.home, captured.memberPaths)) catalogue.removeAppFromFolder(m, f, true);
      } else {
        kit::notificationCenter().post(GridNotification::springCloseFolder);
      }
      folderPreview().reset();
      mainPreview().reset();
    });
    finishGroup(own);
    endSession(0);
  });
}

// ---------------------------------------------------------------------------------------------
// Cancel and end

void SpringFolderDrag::cancelSession() {
  if (!isActive_) return;
  holdCopy();
  withAnimation(kCancelFade, false, [&] {
    mainPreview().reset();
    folderPreview().reset();
    fadeOutCopy();
  });
  finishGroup(false);
  endSession(kCancelEnd);
}

// Stops every timer, arm and observer of the session immediately; only hiding the copy waits for
// `delay`. A delay of 0 hides it before the call returns.
void SpringFolderDrag::endSession(double delay) {
  SpringFolderDragPeers& s = peers();
  if (s.favoritesClearHover) s.favoritesClearHover();
  endTileCopy();
  stopEdgeTimer();
  clearTarget(false);
  cancelOpenArm();
  cancelCloseArm();
  setTargetedFolder(std::nullopt);
  removeMouseMonitor();
  if (cancelObserver_) kit::notificationCenter().removeObserver(*cancelObserver_);
  cancelObserver_.reset();
  cancelOpenArm();
  cancelCloseArm();
  ++transitionToken_;
  isActive_ = false;
  key_.reset();
  if (transit().folderId()) transit().clear();
  if (s.setDragPagingActive) s.setDragPagingActive(false);
  // The icon drag flag stays set while either grid's own overlay still holds a dragged
  // application.
  if (!mainOverlay().draggedApp() && !folderOverlay().draggedApp() && s.setIconDragSessionActive) {
    s.setIconDragSessionActive(false);
  }
  holdCopy();
  // A new session may begin during the delay. It uses the same copy and overlay, so this late step
  // leaves them alone when a session is active.
  const auto finish = [this] {
    if (isActive_) return;
    kit::Transaction::withoutActions([&] { copy_.reset(); });
    if (overlay_) overlay_->remove();
  };
  if (delay > 0) after(delay, finish);
  else finish();
}

// ---------------------------------------------------------------------------------------------
// Placement in a grid

void SpringFolderDrag::morphCopyLayout(const FolderLayoutInfo& L, double duration) {
  if (copy_.layout() == L) return;
  const double ratio = copy_.layout().iconSize / std::max(L.iconSize, 1.0);
  kit::Transaction::withoutActions([&] { copy_.setLayout(L, ratio); });
  if (std::abs(ratio - 1) > 0.001) withAnimation(duration, true, [&] { copy_.resetScale(SpringDragCopyModel::Scale::Layout); });
}

// Lands the drag in the main grid (no id) or in a folder. The slot, page and members are settled
// now, the copy glides or fades, and the catalogue is changed afterwards. Without a dragged key, a
// preview layout or an existing folder, it cancels instead.
void SpringFolderDrag::place(std::optional<QUuid> folderId) {
  const bool main = !folderId;
  GridDragPreview& preview = main ? mainPreview() : folderPreview();
  // A reorder still waiting for its timer is applied first, so that the layout read below includes
  // the slot last hovered.
  if (preview.isReorderTimerArmed() && preview.pendingTarget()) preview.commitPendingReorder();
  if (!key_) {
    cancelSession();
    return;
  }
  std::optional<GridPageLayout> layout = preview.compactedLayout();
  if (!layout) {
    cancelSession();
    return;
  }
  if (!main && !AppManager::findFolder(*folderId, catalogue().folders())) {
    cancelSession();
    return;
  }
  // When the layout has no place for the dragged key, the dragged tiles go in at the end of the
  // last page: with three pages, page index 2. The largest int serves as a slot past all real
  // ones.
  if (!layout->position(*key_) && !preview.keys().isEmpty()) {
    layout->insert(preview.keys(), layout->pages.isEmpty() ? 0 : static_cast<int>(layout->pages.size()) - 1,
                   std::numeric_limits<int>::max());
  }
  const std::optional<GridPosition> position = layout->position(*key_);
  const int page = position ? position->page : 0;
  const int slot = position ? position->slot : 0;
  const CapturedDrop captured = captureDrop();
  const int viewed = main ? viewedMainPage() : viewedFolderPage();
  const std::optional<DragOverlayModel::HostGeometry> g = main ? mainOverlay().hostGeometry() : folderHostGeometry();
  const bool usable = isUsable(g);
  std::optional<FolderLayoutInfo> L;
  if (main) {
    if (mainGridLayout_) L = folderLayoutOf(*mainGridLayout_);
  } else {
    L = geometry().folderLayout;
  }
  if (L && !(L->iconSize > 0)) L.reset();
  // Needed for the slot's vertical centre. The copy's own metrics stand in when the grid has no
  // layout or its icon size is not positive.
  const double h = L ? L->rowHeight : copy_.layout().rowHeight;
  double duration = kGlide;
  bool onMain = false;
  QPointF dest;
  // The copy glides only to a slot on the page being viewed. Otherwise it is held where it is and
  // fades out there.
  const bool landsInView = app_ && page == viewed && usable;
  if (landsInView) {
    dest = slotCenter(slot, *g, h);
    // For a group led by this icon, the other icons fly to their slots too, and the copy glides on
    // the main thread. The changed `duration` only sets the wait before the commit; the copy's own
    // glide still takes kGlide.
    if (flights().isAnchor(app_->id) && position && position->page == page) {
      releaseFlights(*layout, page, slot, *g, L ? *L : copy_.layout(), dest);
      duration = kGroupGlide;
      onMain = true;
    }
  }
  if (L) morphCopyLayout(*L, kGlide);
  if (!landsInView) holdCopy();
  else if (overlay_) overlay_->glide(dest, kGlide, onMain);
  withAnimation(kGlide, true, [&] {
    if (!landsInView) copy_.setOpacity(0);
    copy_.setLifted(false);
    copy_.setIconScale(1);
  });
  const GridPageLayout landed = *layout;
  // Captures the layout and the members by value, since the preview and the session may change
  // during the glide. The final endSession() delay leaves the copy over the landed tile for a
  // moment while the grid takes the change in.
  after(duration + kPlacementGap, [this, folderId, captured, landed, page] {
    kit::Transaction::withoutActions([&] {
      if (folderId) commitFolderPlacement(*folderId, captured, landed, page);
      else commitMainPlacement(captured, landed, page);
    });
    endSession(kPlacementGap);
  });
}

void SpringFolderDrag::releaseFlights(const GridPageLayout& layout, int page, int slot,
                                      const DragOverlayModel::HostGeometry& g, const FolderLayoutInfo& L, QPointF dest) {
  GroupDragFlights& f = flights();
  // The flights keep their former measures when the grid reports no columns or a stride that is
  // not positive.
  if (g.columns > 0 && g.columnStride > 0 && g.rowStride > 0) {
    f.columns = g.columns;
    f.columnStride = g.columnStride;
    f.rowStride = g.rowStride;
    f.iconSize = L.iconSize;
    const bool titles = peers().showsAppNames ? peers().showsAppNames() : true;
    f.setLabelStyle(GroupDragFlights::LabelStyle{L.fontSize, L.cellWidth, L.iconTextSpacing, titles ? 1.0 : 0.0});
  }
  // Offsets are counted from the leading icon's slot. A tile that lands on another page gets none.
  const auto landingOffset = [layout, page, slot, &f](const QString& key) -> std::optional<QPointF> {
    const std::optional<GridPosition> p = layout.position(key);
    if (!p || p->page != page) return std::nullopt;
    return f.cellOffset(slot, p->slot);
  };
  // The middle argument is how far the icon was from its landing place at the release: an icon at
  // (500, 300) bound for (460, 280) gives (40, 20).
  f.startRelease(landingOffset, pointer_ + grabOffset_ - dest, GroupDragFlights::CopyGlide::springCopy);
}

void SpringFolderDrag::commitMainPlacement(const CapturedDrop& captured, const GridPageLayout& layout, int page) {
  AppManager& catalogue = this->catalogue();
  if (catalogue.hooks().undoBeginChange) catalogue.hooks().undoBeginChange();
  // Members leave their folder before the layout is committed, so that the layout with their
  // chosen slots is applied last.
  if (captured.home.folder) {
    for (const AppInfo& m : captured.members) catalogue.removeAppFromFolder(m, *captured.home.folder, true);
  }
  pageStore().commitMainLayout(layout.pages, layout.capacity);
  mainPreview().land();
  folderPreview().reset();
  finishGroup(true);
  // The page follows the drop only while the pager is at rest; a missing hook counts as at rest.
  // The bound is checked after the commit, against the pages that exist then.
  const bool idle = peers().isMainPagerIdle ? peers().isMainPagerIdle() : true;
  AppManagerPageState& state = catalogue.pageState();
  if (idle && page != state.currentPage() && page < catalogue.pages().size()) state.setCurrentPage(page);
}

void SpringFolderDrag::commitFolderPlacement(const QUuid& folderId, const CapturedDrop& captured,
                                             const GridPageLayout& layout, int page) {
  AppManager& catalogue = this->catalogue();
  // A folder deleted meanwhile takes nothing in.
  if (!AppManager::findFolder(folderId, catalogue.folders())) {
    mainPreview().reset();
    folderPreview().reset();
    finishGroup(false);
    return;
  }
  if (catalogue.hooks().undoBeginChange) catalogue.hooks().undoBeginChange();
  // The members are in the folder before its layout is written, so the layout holding their slots
  // has the final say on order.
  moveMembersIntoFolder(folderId, captured);
  pageStore().commitFolderLayout(folderId, layout.pages, layout.capacity);
  folderPreview().land();
  mainPreview().reset();
  finishGroup(true);
  kit::notificationCenter().post(QStringLiteral("FolderDragLanded"), {}, {{QStringLiteral("page"), page}});
}
