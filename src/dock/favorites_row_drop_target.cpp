/*
 * Maps a pointer position to the gap where a drop would land and signals a change of gap. A drag
 * calls updateHover on its moves, which asks insertionIndex and stores the answer through
 * setHoverIndex.
 */
#include "dock/favorites_row_drop_target.h"

#include <algorithm>
#include <cmath>

FavoritesRowDropTarget& FavoritesRowDropTarget::shared() {
  static FavoritesRowDropTarget* instance = new FavoritesRowDropTarget;
  return *instance;
}

void FavoritesRowDropTarget::setHoverIndex(std::optional<int> index) {
  if (index == hoverIndex_) return;
  hoverIndex_ = index;
  emit hoverIndexChanged();
}

std::optional<int> FavoritesRowDropTarget::insertionIndex(QPointF point) const {
  if (!rowFrame) return std::nullopt;
  const QRectF& r = *rowFrame;
  // The platform's rule: the left and top edges are inside, the right and bottom ones are not.
  if (point.x() < r.left() || point.x() >= r.right() || point.y() < r.top() || point.y() >= r.bottom()) {
    return std::nullopt;
  }
  // With tilesLeading 10, tileStride 50 and a point 85 from the left edge, this is 1.5, which
  // rounds to gap 2.
  const double v = (point.x() - r.left() - tilesLeading) / std::max(tileStride, 1e-9);
  const long nearest = std::lround(v);  // halves away from zero
  return static_cast<int>(std::clamp<long>(nearest, 0, std::max(tileCount, 0)));
}

bool FavoritesRowDropTarget::updateHover(std::optional<QPointF> point) {
  const std::optional<int> index = point ? insertionIndex(*point) : std::nullopt;
  setHoverIndex(index);
  return index.has_value();
}
