/*
 * Tells which entries of a drag's peer record hold no function, as a list of their names in
 * declaration order. The list of entries that are expected to stay unfilled is empty.
 */
#include "dragdrop/main_grid_drag_peers.h"

const QStringList& MainGridDragPeers::waitingEntries() {
  // The Dock's own controller comes later.
  static const QStringList entries;
  return entries;
}

// The size check relies on a std::function having the same size whatever its signature. A fortieth
// member stops the build until the 39 is raised, and its note() line has to be added along with
// it. The check sees sizes alone, so the names and their order must be kept in step with the
// header by hand.
QStringList MainGridDragPeers::unsetEntries() const {
  // A new entry must be added here too, or the check that every entry is filled cannot see it.
  static_assert(sizeof(MainGridDragPeers) == 39 * sizeof(std::function<void()>),
                "MainGridDragPeers::unsetEntries must name every entry");
  QStringList unset;
  // Generic because the entries have different signatures; an empty std::function tests as false.
  const auto note = [&unset](const auto& entry, const char* name) {
    if (!entry) unset << QString::fromLatin1(name);
  };
  note(seedPreview, "seedPreview");
  note(samplePointer, "samplePointer");
  note(pointerIsFast, "pointerIsFast");
  note(updatePreviewHover, "updatePreviewHover");
  note(cancelReorderTimer, "cancelReorderTimer");
  note(commitPendingReorder, "commitPendingReorder");
  note(shownLayout, "shownLayout");
  note(showOriginalLayout, "showOriginalLayout");
  note(shownItems, "shownItems");
  note(landPreview, "landPreview");
  note(resetPreview, "resetPreview");
  note(overlayBeginDrag, "overlayBeginDrag");
  note(overlayMove, "overlayMove");
  note(overlayLook, "overlayLook");
  note(overlayEndDrag, "overlayEndDrag");
  note(overlayShowOnPage, "overlayShowOnPage");
  note(overlayDepartIntoFolder, "overlayDepartIntoFolder");
  note(isGroupDragCandidate, "isGroupDragCandidate");
  note(beginGroupDrag, "beginGroupDrag");
  note(groupDrag, "groupDrag");
  note(endGroupDragSoon, "endGroupDragSoon");
  note(dropFolderTilesFromGroupDrag, "dropFolderTilesFromGroupDrag");
  note(finishGroupDrop, "finishGroupDrop");
  note(endGroupDragAfterDrop, "endGroupDragAfterDrop");
  note(releaseGroupFlights, "releaseGroupFlights");
  note(setExpandedFolder, "setExpandedFolder");
  note(expandedFolderId, "expandedFolderId");
  note(armSpringOpen, "armSpringOpen");
  note(cancelOpenArm, "cancelOpenArm");
  note(liftedIconCenter, "liftedIconCenter");
  note(handOverGroupDrag, "handOverGroupDrag");
  note(favoritesUpdateHover, "favoritesUpdateHover");
  note(favoritesInsertionIndex, "favoritesInsertionIndex");
  note(favoritesClearHover, "favoritesClearHover");
  note(addFavorites, "addFavorites");
  note(folderBarFolderId, "folderBarFolderId");
  note(setTargetedFolder, "setTargetedFolder");
  note(canDragToDock, "canDragToDock");
  note(beginDockDragSession, "beginDockDragSession");
  return unset;
}
