#pragma once
// FolderDragManager: drag state of one folder's tiles, shared by the full-screen folder and the
// folder open in the compact window.

#include <QUuid>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Drag state of one folder's tiles: the in-folder tiles set it while a tile is dragged; the
// folder view keeps the page under the drag built and leaves the page alone meanwhile.
class FolderDragManager {
 public:
  bool isDragging() const { return isDragging_; }
  void setDragging(bool dragging);
  const std::optional<QUuid>& draggedAppId() const { return draggedAppId_; }
  void setDraggedAppId(const std::optional<QUuid>& id);
  // The page on which the running drag began.
  std::optional<int> dragSourcePageIndex;

  // Observers run after every change of `isDragging` or `draggedAppId`.
  int observe(std::function<void()> observer);
  void removeObserver(int token);

 private:
  void changed();
  bool isDragging_ = false;
  std::optional<QUuid> draggedAppId_;
  std::vector<std::pair<int, std::function<void()>>> observers_;
  int nextToken_ = 1;
};
