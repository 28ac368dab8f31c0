#pragma once
// The lifted icon of one tile drag: which tile is lifted, the page and slot it came from, how
// far it has moved, the flags of its look and the departure with which it shrinks and fades
// into or out of a folder. The overlay views draw it; the drag code of the main grid, of the
// open folder and of the spring-loaded drag writes it. Three shared instances, one for each of
// those drags. Main thread only.

#include "catalogue/app_info.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <optional>

class DragOverlayModel : public QObject {
  Q_OBJECT

 public:
  // Where the surface that draws the overlay lies (window coordinates) and the grid it draws on.
  struct HostGeometry {
    QRectF frame;
    double cellWidth = 0;
    double columnStride = 0;  // cell width plus column spacing
    double rowStride = 0;
    int columns = 0;
    friend bool operator==(const HostGeometry&, const HostGeometry&) = default;
  };

  static DragOverlayModel& mainGrid();
  static DragOverlayModel& folder();
  static DragOverlayModel& springDrag();

  DragOverlayModel() = default;

  const std::optional<AppInfo>& draggedApp() const { return draggedApp_; }
  std::optional<QUuid> draggedAppId() const;
  bool isLifted() const { return isLifted_; }
  int pageIndex() const { return pageIndex_; }
  int baseIndexInPage() const { return baseIndexInPage_; }
  QPointF dragOffset() const { return dragOffset_; }
  bool isIconShrunk() const { return isIconShrunk_; }
  bool isDeleteBadgeHidden() const { return isDeleteBadgeHidden_; }
  bool isFolderMoveInAnimating() const { return isFolderMoveInAnimating_; }
  std::optional<double> departureScale() const { return departureScale_; }
  double departureOpacity() const { return departureOpacity_; }
  const std::optional<HostGeometry>& hostGeometry() const { return hostGeometry_; }

  // Each setter publishes only a real change; the caller's transaction decides whether the views
  // animate it.
  void setDraggedApp(const std::optional<AppInfo>& app);
  void setLifted(bool lifted);
  void setPageIndex(int page);
  void setBaseIndexInPage(int slot);
  void setDragOffset(QPointF offset);
  void setIconShrunk(bool shrunk);
  void setDeleteBadgeHidden(bool hidden);
  void setFolderMoveInAnimating(bool animating);
  void setDepartureScale(std::optional<double> scale);
  void setDepartureOpacity(double opacity);
  // Written by the drawing surface; not published.
  void setHostGeometry(const HostGeometry& geometry) { hostGeometry_ = geometry; }

  // Lifts `app` from `slot` of `page`, `offset` away from its home; clears the look and departure.
  void beginDrag(const AppInfo& app, int page, int slot, QPointF offset);
  // Ends the drag when this overlay shows the tile `id`; nothing otherwise.
  void endDrag(const QUuid& id);
  // Nothing lifted; the page, slot and host geometry stay.
  void reset();
  // The lifted icon's centre in window coordinates; none without a tile, a measured surface
  // wider than 1 point, or columns.
  std::optional<QPointF> liftedIconCenter(double rowHeight) const;
  // The icon shrinks to 0.65 of its shown scale and fades over 0.18 s (a drop onto a folder).
  void departIntoFolder();
  // The icon goes to `scale` and fades out over `duration` seconds (a drag out of a folder).
  void depart(double duration, double scale);

  // The offset of `slot` from the surface's top-left corner in a grid of `columns` columns laid
  // out as the overlay centres it in `width`: none for fewer than one column.
  static std::optional<QPointF> slotOrigin(int slot, double width, double cellWidth, double columnStride,
                                           double rowStride, int columns);

 signals:
  // Any published property changed.
  void changed();
  // An icon drag began on this overlay (true), or ended here with neither the main grid's nor
  // the folder's overlay showing a tile any more (false). The input hub keeps the flag.
  void iconDragSessionChanged(bool active);

 private:
  void beginDeparture(double duration, std::optional<double> endScale, double factor);

  std::optional<AppInfo> draggedApp_;
  bool isLifted_ = false;
  int pageIndex_ = 0;
  int baseIndexInPage_ = 0;
  QPointF dragOffset_;
  bool isIconShrunk_ = false;
  bool isDeleteBadgeHidden_ = false;
  bool isFolderMoveInAnimating_ = false;
  std::optional<double> departureScale_;
  double departureOpacity_ = 1.0;
  std::optional<HostGeometry> hostGeometry_;
};
