#pragma once
// FolderPageGridLayout: the fixed grid one folder page lays its tiles out in. Row-major, every cell
// the same size, the grid centred horizontally in its bounds and starting at their top edge. A
// plain value rebuilt whenever the page's metrics change; it keeps nothing between calls, so a
// page can be laid out again on every frame of a reflow.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

struct FolderPageGridLayout {
  int columns = 0;
  double cellWidth = 0;
  double rowHeight = 0;
  double columnSpacing = 0;
  double rowSpacing = 0;

  // Columns cells are placed in: fewer than two columns stack every cell in its own row.
  int effectiveColumns() const { return columns >= 2 ? columns : 1; }
  // The width the columns and their gaps take (from `columns` itself: 0 columns take no width).
  double contentWidth() const;
  int rowCount(int cellCount) const;
  // The size the grid asks for: the proposed width when there is one, else the content width;
  // the height of its rows (a proposed height is not looked at).
  QSizeF sizeThatFits(std::optional<double> proposedWidth, int cellCount) const;
  // Where the cell at `index` goes in `bounds`: its centre, and the frame of exactly one cell
  // around it. A grid wider than its bounds overhangs equally on both sides.
  QPointF cellCentre(int index, const QRectF& bounds) const;
  QRectF cellFrame(int index, const QRectF& bounds) const;
};
