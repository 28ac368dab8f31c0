#pragma once
// BookmarkButton: one folder button of the main folders bar, a rounded chip with the folder's
// name. A click opens the folder 0.1 s later (after the press shrink), a right click opens the
// folder menu, a press-and-drag reorders the buttons, and a dragged application dropped on it goes
// into the folder. It registers with the drop-target registry by a marker and by its frame, with
// the folders-bar glide by its frame, and lights up while a tile drag targets it. Main thread only.

#include "bars/folder_bar_chip.h"

#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>

class FolderBarButtonMarker;

class BookmarkButton : public FolderBarChip {
 public:
  using Environment = FolderBarChip::Environment;

  BookmarkButton(Folder folder, std::function<void()> onTap, bool isSelected, Environment environment);
  ~BookmarkButton() override;
  void setInputs(const Folder& folder, std::function<void()> onTap, bool isSelected);

  bool isTargeted() const;
  bool isPressed() const { return isPressed_; }
  QColor fillColor() const;

  void handleTap();
  // A drop of the dragged application (`hasFileURL`: a provider carries a file URL); whether the
  // drop was taken.
  bool handleDrop(bool hasFileURL);
  // A drag over the button that its own drop target accepts (only this program's drags).
  bool isDropTargeted() const { return isDropTargeted_; }

  // Drop target: the launcher-style list's drag, and the grid's application in drag-and-drop
  // mode; drags from other programs are refused.
  int draggingEntered(const kit::DraggingInfo& info) override;
  void draggingExited() override;
  bool performDragOperation(const kit::DraggingInfo& info) override;

  void layout() override;
  void draw(QPainter& painter) override;
  void viewDidMoveToWindow() override;

 private:
  void setPressed(bool pressed);
  void setDropTargeted(bool targeted);
  void recordFrame();

  std::function<void()> onTap_;
  bool isSelected_ = false;
  bool isPressed_ = false;
  bool isDropTargeted_ = false;
  std::shared_ptr<FolderBarButtonMarker> marker_;
  QMetaObject::Connection targetedConnection_;
  std::optional<QRectF> reportedFrame_;
};
