/*
 * Holds which main-grid tile is being dragged and from which page, emitting changed() when the
 * drag or its tile changes.
 */
#include "dragdrop/main_grid_drag_manager.h"

MainGridDragManager& MainGridDragManager::shared() {
  static MainGridDragManager* manager = new MainGridDragManager;
  return *manager;
}

void MainGridDragManager::beginDrag(const QUuid& appId, int sourcePage) {
  const bool changes = !isDragging_ || draggedAppId_ != appId;
  isDragging_ = true;
  draggedAppId_ = appId;
  dragSourcePageIndex_ = sourcePage;
  if (changes) emit changed();
}

void MainGridDragManager::endDrag() {
  if (endGroupDragSoon) endGroupDragSoon();
  if (clearTargetedFolder) clearTargetedFolder();
  // Read before the reset, so ending a drag twice emits nothing the second time.
  const bool changes = isDragging_ || draggedAppId_;
  isDragging_ = false;
  draggedAppId_.reset();
  dragSourcePageIndex_.reset();
  if (changes) emit changed();
}
