/*
 * Keeps a folder's drag state and tells observers when it really changes; setting an equal value
 * notifies nobody.
 */
#include "grid/folder_drag_manager.h"

void FolderDragManager::setDragging(bool dragging) {
  if (isDragging_ == dragging) return;
  isDragging_ = dragging;
  changed();
}

void FolderDragManager::setDraggedAppId(const std::optional<QUuid>& id) {
  if (draggedAppId_ == id) return;
  draggedAppId_ = id;
  changed();
}

int FolderDragManager::observe(std::function<void()> observer) {
  // Tokens count up and are not reused, so removing an old one cannot hit a newer observer.
  const int token = nextToken_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void FolderDragManager::removeObserver(int token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void FolderDragManager::changed() {
  // An observer may remove itself or another while the change is delivered.
  const auto observers = observers_;
  // An observer removed during delivery still gets this call.
  for (const auto& [token, observer] : observers) observer();
}
