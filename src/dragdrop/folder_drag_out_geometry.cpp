/*
 * Judges where a dragged point lies relative to the open folder, using rectangles that other code
 * writes into the public fields. The forms without a presentation argument look it up and pass it
 * on to the forms that hold the rules, so both answer alike.
 */
#include "dragdrop/folder_drag_out_geometry.h"

#include "settings/settings_manager.h"

#include <algorithm>

namespace {

bool isMeasured(const QRectF& r) { return r.width() > 1 && r.height() > 1; }

}  // namespace

FolderDragOutGeometry::FolderDragOutGeometry(std::function<bool()> compactMode) : compactMode_(std::move(compactMode)) {}

FolderDragOutGeometry& FolderDragOutGeometry::shared() {
  // Allocated once and never deleted, so references to it stay valid until the process ends.
  static FolderDragOutGeometry* geometry = new FolderDragOutGeometry;
  return *geometry;
}

bool FolderDragOutGeometry::compactMode() const {
  return compactMode_ ? compactMode_() : SettingsManager::shared().compactMode();
}

void FolderDragOutGeometry::bumpOverlayHostRefreshToken() {
  ++refreshToken_;
  emit overlayHostRefreshTokenChanged(refreshToken_);
}

void FolderDragOutGeometry::resetFolder() {
  keepZoneGlobal = QRectF();
  overlayHostGlobal = QRectF();
  folderLayout.reset();
}

bool FolderDragOutGeometry::isOutsideKeepZone(QPointF point) const { return isOutsideKeepZone(point, compactMode()); }

bool FolderDragOutGeometry::isNearSideEdge(QPointF point, double band) const {
  return isNearSideEdge(point, band, compactMode());
}

bool FolderDragOutGeometry::isOutsideKeepZone(QPointF p, bool compact) const {
  const QRectF& k = keepZoneGlobal;
  if (!isMeasured(k)) return false;
  // The compact folder hangs from the window's top: only leaving upwards counts.
  if (compact) return p.y() < k.top();
  if (p.y() < k.top() || p.y() > k.bottom()) return true;
  const QRectF& w = windowBoundsGlobal;
  // Until the window has a measured width, only leaving above or below counts. With the window's
  // left at 0 and the folder's at 100, the left limit is 50.
  if (!(w.width() > 1)) return false;
  // The half of each side margin next to the folder still counts as inside it.
  return p.x() < (k.left() + w.left()) / 2 || p.x() > (k.right() + w.right()) / 2;
}

bool FolderDragOutGeometry::isNearSideEdge(QPointF p, double band, bool compact) const {
  if (compact) return false;
  const QRectF& k = keepZoneGlobal;
  if (!isMeasured(k)) return false;
  // A band under 20 is widened: band 5 on a folder from 100 to 400 matches x up to 120 or from
  // 380.
  const double b = std::max(band, 20.0);
  return p.x() <= k.left() + b || p.x() >= k.right() - b;
}
