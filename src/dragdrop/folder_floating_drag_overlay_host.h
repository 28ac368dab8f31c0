#pragma once
// The layer over the whole compact window that keeps the folder's lifted icon exactly over the
// open folder's page. The folder may move under the window (the favourites row's reveal, the
// window's height), so the geometry is frozen when a drag begins or turns a page: the host's own
// place, the folder page's place and the strides, each taken only when it is measured. Nothing
// is drawn until all of them are. Main thread only.

#include "dragdrop/grid_drag_overlay_view.h"

#include <QMetaObject>
#include <QRectF>
#include <optional>

class FolderDragOutGeometry;

class FolderFloatingDragOverlayHost : public kit::View {
 public:
  FolderFloatingDragOverlayHost(int columns, GridDragOverlayView::Content content, DragOverlayModel& model,
                                FolderDragOutGeometry& geometry);
  ~FolderFloatingDragOverlayHost() override;

  std::optional<int> activePageIndex() const { return activePageIndex_; }
  QRectF frozenHost() const { return frozenHost_; }
  QRectF frozenLocal() const { return frozenLocal_; }
  // The drawing layer while the host shows an icon, else null.
  GridDragOverlayView* overlay() const { return overlay_.get(); }

  // What a group drag adds around the lifted icon, given to the drawing layer.
  void setGroupDecoration(GridDragOverlayView::GroupDecoration decoration);

  // Takes each measured value; an unmeasured one leaves the frozen value as it was.
  void freeze();
  // The host's own frame in the window changed (the owner calls it after moving the host).
  void noteOwnFrame();

  View* hitTest(QPointF) override { return nullptr; }
  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;

 private:
  void modelChanged();
  void freezeAtModelPage();

  int columns_;
  GridDragOverlayView::Content content_;
  std::optional<GridDragOverlayView::GroupDecoration> decoration_;
  DragOverlayModel& model_;
  FolderDragOutGeometry& geometry_;
  std::optional<int> activePageIndex_;
  QRectF latestLocalGlobal_;
  QRectF frozenLocal_, frozenHost_;
  double frozenCellWidth_ = 0, frozenColumnStride_ = 0, frozenRowStride_ = 0;
  std::optional<QUuid> lastAppId_;
  std::optional<int> lastPage_;
  std::shared_ptr<GridDragOverlayView> overlay_;
  QMetaObject::Connection modelConnection_;
  QMetaObject::Connection tokenConnection_;
};
