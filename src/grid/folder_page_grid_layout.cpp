/*
 * Computes a folder page's size and cell positions from an index and the grid's metrics.
 */
#include "grid/folder_page_grid_layout.h"

#include <algorithm>

double FolderPageGridLayout::contentWidth() const {
  // Three columns of 100 with gaps of 10 take 2 * 10 + 3 * 100 = 320.
  return std::max(0, columns - 1) * columnSpacing + columns * cellWidth;
}

int FolderPageGridLayout::rowCount(int cellCount) const {
  const int c = effectiveColumns();
  // Rounds up: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows.
  return cellCount > 0 ? (cellCount + c - 1) / c : 0;
}

QSizeF FolderPageGridLayout::sizeThatFits(std::optional<double> proposedWidth, int cellCount) const {
  const int rows = rowCount(cellCount);
  const double height = rowSpacing * std::max(0, rows - 1) + rowHeight * rows;
  return QSizeF(proposedWidth.value_or(contentWidth()), height);
}

QPointF FolderPageGridLayout::cellCentre(int index, const QRectF& bounds) const {
  const int c = effectiveColumns();
  // Goes negative when the content is wider: 320 in bounds of 300 starts 10 points to the left.
  const double x0 = bounds.x() + (bounds.width() - contentWidth()) * 0.5;
  const int column = index % c;
  const int row = index / c;
  return QPointF(x0 + column * (cellWidth + columnSpacing) + cellWidth * 0.5,
                 bounds.y() + row * (rowSpacing + rowHeight) + rowHeight * 0.5);
}

QRectF FolderPageGridLayout::cellFrame(int index, const QRectF& bounds) const {
  const QPointF centre = cellCentre(index, bounds);
  return QRectF(centre.x() - cellWidth * 0.5, centre.y() - rowHeight * 0.5, cellWidth, rowHeight);
}
