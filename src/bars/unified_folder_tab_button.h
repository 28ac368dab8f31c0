#pragma once
// UnifiedFolderTabButton: one folder tab of the unified folders bar shown while a folder is open:
// the folder's name in a rounded tab, highlighted for the open folder, ringed for the keyboard's
// selection (dashed when both), blue while a drag targets it. A click calls its action at once.
// It reports its frame to the drop-target registry and to the folders-bar glide, and offers the
// folder menu. Main thread only.

#include "bars/folder_bar_chip.h"

#include <QMetaObject>
#include <functional>
#include <optional>

class UnifiedFolderTabButton : public FolderBarChip {
 public:
  UnifiedFolderTabButton(Folder folder, bool isKeyboardSelected, bool isCurrentFolder, std::function<void()> onTap,
                         Environment environment);
  ~UnifiedFolderTabButton() override;
  void setInputs(const Folder& folder, bool isKeyboardSelected, bool isCurrentFolder, std::function<void()> onTap);

  bool isDropTargeted() const;
  bool isKeyboardSelected() const { return isKeyboardSelected_; }
  bool isCurrentFolder() const { return isCurrentFolder_; }
  QColor fillColor() const;
  // The outline's colour and width (width 0: none).
  std::pair<QColor, double> border() const;
  // Which keyboard ring shows: the solid one, the dashed one (a current tab), or none.
  enum class Ring { none, solid, dashed };
  Ring ring() const;

  // A tab that is only there to fade out takes no clicks.
  void setHitTestable(bool hitTestable) { hitTestable_ = hitTestable; }
  kit::View* hitTest(QPointF point) override;

  // Reports the tab's frame in the window, when it changed (the bar calls it after scrolls too).
  void recordFrame();

  // Drop target for the launcher-style list's drag (this program's own drags only): it lights
  // the tab and puts the dragged records into the folder; the open folder's tab refuses.
  int draggingEntered(const kit::DraggingInfo& info) override;
  void draggingExited() override;
  bool performDragOperation(const kit::DraggingInfo& info) override;

  void layout() override;
  void draw(QPainter& painter) override;
  void viewDidMoveToWindow() override;

 private:
  bool takesListDrag(const kit::DraggingInfo& info) const;
  bool isOpenFolder() const;

  bool isKeyboardSelected_ = false;
  bool isCurrentFolder_ = false;
  std::function<void()> onTap_;
  bool hitTestable_ = true;
  QMetaObject::Connection targetedConnection_;
  std::optional<QRectF> reportedFrame_;
};
