#pragma once
// MainGridDragManager: whether a tile of the main grid is being dragged, which one, and from which
// page. The grid's tiles and its pager read it; every end of a main-grid tile drag clears it. One
// shared instance for the run. Main thread only.

#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>

class MainGridDragManager : public QObject {
  Q_OBJECT
 public:
  static MainGridDragManager& shared();
  MainGridDragManager() = default;

  bool isDragging() const { return isDragging_; }
  std::optional<QUuid> draggedAppId() const { return draggedAppId_; }
  // Not published: readers ask when they need it.
  std::optional<int> dragSourcePageIndex() const { return dragSourcePageIndex_; }

  void beginDrag(const QUuid& appId, int sourcePage);
  // Lets the group drag end, drops the folders bar's highlighted button, then clears the flags.
  void endDrag();

  // What ending a drag tells the multi-selection and the folders bar; empty: nothing to tell.
  std::function<void()> endGroupDragSoon;
  std::function<void()> clearTargetedFolder;

 signals:
  void changed();

 private:
  bool isDragging_ = false;
  std::optional<QUuid> draggedAppId_;
  std::optional<int> dragSourcePageIndex_;
};
