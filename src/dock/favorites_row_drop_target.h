#pragma once
// FavoritesRowDropTarget: where the favourites row's tiles are, for the drags that can end on the
// row. The row publishes its frame and tile stride; a drag asks for the insertion index under the
// pointer and sets the gap the row shows (`hoverIndex`, the only observed field: the geometry is
// read on every pointer move and changes without redrawing anything). Points are in the main
// window's content, origin top left. Main thread only.

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <optional>

class FavoritesRowDropTarget : public QObject {
  Q_OBJECT
 public:
  static FavoritesRowDropTarget& shared();

  // The row's geometry, written by the row view that owns it.
  std::optional<QRectF> rowFrame;
  std::optional<QUuid> rowOwner;
  double tilesLeading = 0;  // from the row's left edge to the gap before the first tile
  double tileStride = 1;
  int tileCount = 0;

  // The gap shown during a drag: 0 before the first tile, `tileCount` after the last.
  std::optional<int> hoverIndex() const { return hoverIndex_; }
  void setHoverIndex(std::optional<int> index);

  // None outside the row (its right and bottom edges are outside) or with no row shown.
  std::optional<int> insertionIndex(QPointF point) const;
  // Sets the gap for the point (none without one); true while the pointer is over the row.
  bool updateHover(std::optional<QPointF> point);

 signals:
  void hoverIndexChanged();

 private:
  std::optional<int> hoverIndex_;
};
