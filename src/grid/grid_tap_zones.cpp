/*
 * Computes where a click lands relative to the tiles, from layout metrics and sizes passed in,
 * without keeping state. For zones, `tapZoneSet` picks the set and `tapZones` turns it into
 * rectangles, taking the icon edges from `PageGridGeometry::make`. The point tests instead take
 * one click and work out its column and row, so they need the number of tiles on the page.
 * Coordinates differ between functions: some measure y from the first row, others from the top of
 * the page or window.
 */
#include "grid/grid_tap_zones.h"

#include <QLocale>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace GridTaps {

// The diagonal length counts, not each axis: (2, 2) is about 2.83 and a tap, while (3, 0) has
// reached the limit and is not.
bool isTap(QPointF translation) { return std::hypot(translation.x(), translation.y()) < kTapSlop; }

bool closesOnBackgroundTap(bool renaming, BackgroundTapBehavior behavior, bool compactMode) {
  if (renaming) return false;
  switch (behavior) {
    case BackgroundTapBehavior::always: return true;
    case BackgroundTapBehavior::normalModeOnly: return !compactMode;
    case BackgroundTapBehavior::never: return false;
  }
  // Reached only by a value that is none of the three enumerators; it then does not close.
  return false;
}

// For 7 columns of 100 with icons of 60, gaps of 20, padding 40 and width 1000, the grid is 820
// wide. The 100 left over inside the padding is halved, so the grid starts at 40 + 50 = 90 and its
// icons span 110 to 890.
PageGridGeometry PageGridGeometry::make(const LayoutInfo& L, int columns, int rows, double width,
                                        double horizontalGap) {
  PageGridGeometry g;
  g.gridWidth = columns * L.cellWidth + (columns - 1) * horizontalGap;
  g.gridHeight = rows * L.rowHeight + (rows - 1) * L.spacing;
  // Both limits at zero matter in a narrow layer: a grid wider than the space starts at the
  // padding and runs over on the right instead of getting a negative offset.
  g.gridLeft = L.hPadding + std::max(std::max(width - 2 * L.hPadding, 0.0) - g.gridWidth, 0.0) / 2;
  g.iconInset = (L.cellWidth - L.iconSize) / 2;
  g.firstIconLeft = g.gridLeft + g.iconInset;
  g.lastIconRight = g.gridLeft + g.iconInset + (columns - 1) * (L.cellWidth + horizontalGap) + L.iconSize;
  return g;
}

// Renaming is tested first and so overrides mode and behaviour. `tapZonesActive` matters only in
// full screen, where the behaviour is not looked at here; the compact set depends on the behaviour
// alone.
TapZoneSet tapZoneSet(bool renaming, bool tapZonesActive, bool compactMode, BackgroundTapBehavior behavior) {
  if (renaming) return TapZoneSet::renaming;
  if (tapZonesActive && !compactMode) return TapZoneSet::normal;
  if (compactMode && behavior == BackgroundTapBehavior::always) return TapZoneSet::compact;
  return TapZoneSet::none;
}

QList<TapZone> tapZones(TapZoneSet set, const LayoutInfo& L, int columns, int rows, QSizeF size) {
  QList<TapZone> zones;
  if (set == TapZoneSet::none) return zones;
  const bool compact = set == TapZoneSet::compact;
  const double W = size.width();
  const double H = size.height();
  const PageGridGeometry g = PageGridGeometry::make(L, columns, rows, W, compact ? L.spacing : L.columnSpacing);
  const double m = kZoneMargin;
  // The side and column zones stop at the layer's bottom when the rows are taller than it.
  const double zoneHeight = std::min(g.gridHeight, H);
  const QString prefix = compact ? QStringLiteral("[Compact] ") : QString();

  const double wl = std::max(g.firstIconLeft - m, 0.0);
  // A strip of one point or less is left out, here and for the other zones, so the result can hold
  // fewer zones than there are gaps.
  if (wl > 1) {
    zones << TapZone{TapZone::Kind::left, 0, QRectF(0, 0, wl, zoneHeight),
                     prefix + QStringLiteral("Left side tapped x=0..") + formatDouble(wl) +
                         QStringLiteral(" firstIconLeft=") + formatDouble(g.firstIconLeft) +
                         QStringLiteral(" margin=") + formatDouble(m)};
  }
  const double start = g.lastIconRight + m;
  const double wr = std::max(W - start, 0.0);
  if (wr > 1) {
    zones << TapZone{TapZone::Kind::right, 0, QRectF(start, 0, wr, zoneHeight),
                     prefix + QStringLiteral("Right side tapped x=") + formatDouble(start) + QStringLiteral("..") +
                         formatDouble(start + wr) + QStringLiteral(" lastIconRight=") + formatDouble(g.lastIconRight) +
                         QStringLiteral(" margin=") + formatDouble(m)};
  }
  // The compact set consists of the side strips alone; the gaps between columns and rows get zones
  // only in the other sets.
  if (compact) return zones;

  const double stride = L.cellWidth + L.columnSpacing;
  for (int c = 0; c <= columns - 2; ++c) {
    // The zone runs from icon to icon, not from cell to cell, so it includes the empty cell
    // margins. With the grid at 90, cells of 100, icons of 60 and gaps of 20, column 0 gives 175
    // to 225: the icons end at 170 and resume at 230, less 5 on either side.
    const double left = g.gridLeft + c * stride + g.iconInset + L.iconSize + m;
    const double right = g.gridLeft + (c + 1) * stride + g.iconInset - m;
    const double width = std::max(right - left, 0.0);
    if (width <= 1) continue;
    zones << TapZone{TapZone::Kind::columnGap, c, QRectF(left, 0, width, zoneHeight),
                     QStringLiteral("Column gap tapped (col=") + QString::number(c) + QStringLiteral(") range=") +
                         formatDouble(left) + QLatin1Char('-') + formatDouble(right) + QStringLiteral(" width=") +
                         formatDouble(width)};
  }
  // Takes 5 points off the top and bottom of the row gap. With rows of 120 and a spacing of 30,
  // the gap after the first row is 120 to 150, its centre 135 and the zone 125 to 145.
  const double h = std::max(L.spacing - 10, 0.0);
  if (h > 1) {
    for (int r = 1; r <= rows - 1; ++r) {
      const double centreY = r * (L.rowHeight + L.spacing) - L.spacing / 2;
      zones << TapZone{TapZone::Kind::rowGap, r, QRectF(g.gridLeft, centreY - h / 2, g.gridWidth, h),
                       QStringLiteral("Row gap tapped (row=") + QString::number(r) + QStringLiteral(") centerY=") +
                           formatDouble(centreY) + QStringLiteral(" height=") + formatDouble(h)};
    }
  }
  return zones;
}

QRectF compactPageDotsGuard(const LayoutInfo& L, int pageCount, QSizeF pageSize, int positionPercent) {
  const int K = pageCount;
  // Three pages give 24 + 24 + 30 = 78. The count is not limited here, so it should be at least 1.
  const double dotsWidth = 8.0 * K + 12.0 * (K - 1) + 30;
  // Each percent that `positionPercent` falls below 100 moves the rectangle down by one point.
  const double y0 = 0.03 * pageSize.height() + (100 - positionPercent) + L.vPadding + 2 * L.spacing +
                    2 * L.rowHeight + 120;
  return QRectF((pageSize.width() - dotsWidth) / 2, y0 - 0.97 * L.vPadding - 19, dotsWidth, 38);
}

// The guard comes first, so it also wins outside the columns. Beside the grid or below its rows a
// click closes; above the first row it does not. Inside, the point is assigned to a cell and
// closes if that cell's index has no tile: with 7 columns, row 1 and column 2 are index 9, which
// closes on a page of 9 tiles but not on one of 10.
bool closesOutsideTiles(const LayoutInfo& L, int columns, int rows, QSizeF pageSize, QPointF point, int tileCount,
                        const std::optional<QRectF>& guard) {
  if (guard && guard->contains(point)) return false;
  const double W = pageSize.width();
  const double x = point.x();
  const double y = point.y();
  if (x < 0 || x > W) return true;
  const PageGridGeometry g = PageGridGeometry::make(L, columns, rows, W, L.columnSpacing);
  const double xg = x - g.gridLeft;
  if (xg < 0 || xg > g.gridWidth) return true;
  if (y < 0) return false;
  if (y > g.gridHeight) return true;
  // Dividing by cell plus gap counts a gap as part of the cell before it, so a click in the gap
  // after an occupied cell does not close here. The clamp keeps a point exactly on the far edge in
  // the last column when the spacing is 0.
  const int column = std::clamp(static_cast<int>(xg / (L.cellWidth + L.columnSpacing)), 0, columns - 1);
  const int row = std::clamp(static_cast<int>(y / (L.spacing + L.rowHeight)), 0, rows - 1);
  return row * columns + column >= tileCount;
}

QList<TapZone> compactFolderSideZones(const FolderLayoutInfo& F, const LayoutInfo& L, int columns, int rows,
                                      QSizeF size, BackgroundTapBehavior behavior) {
  QList<TapZone> zones;
  if (behavior != BackgroundTapBehavior::always) return zones;
  const double m = kZoneMargin;
  const double side = (F.cellWidth - F.iconSize) * 0.5;
  // The first column starts a fifth of a cell in. Cells of 100 with icons of 60 put the first icon
  // at 20 + 20 = 40, and the left zone ends at 35.
  const double firstIconLeft = 0.2 * F.cellWidth + side;
  const double zoneHeight = std::min((rows - 1) * F.spacing + rows * L.rowHeight, size.height());
  const double wl = std::max(firstIconLeft - m, 0.0);
  if (wl > 1) {
    zones << TapZone{TapZone::Kind::left, 0, QRectF(0, 0, wl, zoneHeight),
                     QStringLiteral("[Compact Folder] Left side tapped x=0..") + formatDouble(wl) +
                         QStringLiteral(" firstIconLeft=") + formatDouble(firstIconLeft) + QStringLiteral(" margin=") +
                         formatDouble(m)};
  }
  const double lastIconRight = firstIconLeft + (columns - 1) * (F.cellWidth + F.columnSpacing) + F.iconSize;
  const double start = lastIconRight + m;
  const double wr = std::max(size.width() - start, 0.0);
  if (wr > 1) {
    zones << TapZone{TapZone::Kind::right, 0, QRectF(start, 0, wr, zoneHeight),
                     QStringLiteral("[Compact Folder] Right side tapped x=") + formatDouble(start) +
                         QStringLiteral("..") + formatDouble(start + wr) + QStringLiteral(" lastIconRight=") +
                         formatDouble(lastIconRight) + QStringLiteral(" margin=") + formatDouble(m)};
  }
  return zones;
}

bool compactFolderPageClickCloses(const LayoutInfo& L, int columns, int rows, QSizeF size, QPointF location,
                                  int tileCount) {
  const double x = location.x();
  // Moves the page coordinate so that 0 is the top of the first row; the tests and divisions below
  // rely on it.
  const double y = location.y() - 0.97 * L.vPadding;
  if (x < 0 || x > size.width()) return true;
  const double xg = x - L.hPadding;
  if (xg < 0 || xg > (columns - 1) * L.columnSpacing + columns * L.cellWidth) return true;
  if (y < 0) return false;
  if (y > (rows - 1) * L.spacing + rows * L.rowHeight) return true;
  const double columnPitch = L.columnSpacing + L.cellWidth;
  const double rowPitch = L.spacing + L.rowHeight;
  // Unlike `closesOutsideTiles`, gaps close here. The remainder within one cell plus gap tells
  // where the point lies: with cells of 100 and gaps of 20, x 110 is in a gap and x 130 is 10 into
  // the second cell. Negative values, whose remainder would be negative too, have already
  // returned.
  if (std::fmod(xg, columnPitch) > L.cellWidth || std::fmod(y, rowPitch) > L.rowHeight) return true;
  const int column = std::clamp(static_cast<int>(xg / columnPitch), 0, columns - 1);
  const int row = std::clamp(static_cast<int>(y / rowPitch), 0, rows - 1);
  return row * columns + column >= tileCount;
}

// The header band is y 0 to 96. The folders bar adds 71 to 165, overlapping the header, and an
// open folder adds x 20 to 110 by y 68 to 158. The last two exclude each other through
// `showingFolderView`.
bool isInCompactSafeZone(QPointF p, bool compactMode, bool showsFoldersBar, bool showingFolderView) {
  if (!compactMode) return false;
  constexpr double header = 66 + 30;
  if (QRectF(0, 0, 2000, header).contains(p)) return true;  // also holds the title strip
  if (showsFoldersBar && !showingFolderView && QRectF(0, header - 25, 2000, 94).contains(p)) return true;
  if (showingFolderView && QRectF(20, header + 22 - 30 - 5 - 15, 90, 90).contains(p)) return true;
  return false;
}

// For bounds of 800 by 600 at the origin the inner rectangle is 16 to 784 by 16 to 584.
// `QRectF::contains` includes the edges, so a point at exactly 16 is not outside.
bool isOutsideEdgeInset(QPointF locationInWindow, const QRectF& contentBounds) {
  const QRectF inner = contentBounds.adjusted(kCompactEdgeInset, kCompactEdgeInset, -kCompactEdgeInset,
                                              -kCompactEdgeInset);
  return !inner.contains(locationInWindow);
}

QList<QRectF> searchResultTileFrames(int n, int columns, bool singleRowAllowed, double W, const LayoutInfo& L,
                                     double top, double shift) {
  QList<QRectF> frames;
  const double y0 = top + shift;
  // A full row of `columns` tiles already takes the grid path. Three tiles of 100 with gaps of 20
  // are 340 wide and start at 330 in a width of 1000; in the grid path they would start at the
  // first column. No tiles give an empty list on either path.
  if (n < columns && singleRowAllowed) {
    const double rowWidth = (n - 1) * L.columnSpacing + n * L.cellWidth;
    const double x0 = std::max((W - rowWidth) / 2, 0.0);
    for (int i = 0; i < n; ++i) {
      frames << QRectF(x0 + i * (L.cellWidth + L.columnSpacing), y0, L.cellWidth, L.rowHeight);
    }
    return frames;
  }
  // From here the tiles are placed like a page's grid, centred inside the padding. `columns` must
  // be above 0, since the loop divides by it.
  const double inner = std::max(W - 2 * L.hPadding, 0.0);
  const double x0 =
      std::max((inner - ((columns - 1) * L.columnSpacing + columns * L.cellWidth)) / 2, 0.0) + L.hPadding;
  for (int i = 0; i < n; ++i) {
    const int column = i % columns;
    const int row = i / columns;
    frames << QRectF(x0 + column * (L.cellWidth + L.columnSpacing), y0 + row * (L.spacing + L.rowHeight), L.cellWidth,
                     L.rowHeight);
  }
  return frames;
}

QString gridClickLogLine(const LayoutInfo& L, int columns, int rows, QPointF point, QSizeF size) {
  QPointF nearest(0, 0);
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const QPointF centre(j * (L.cellWidth + L.columnSpacing) + L.hPadding + L.cellWidth / 2,
                           i * (L.spacing + L.rowHeight) + L.rowHeight / 2);
      const double d = std::hypot(point.x() - centre.x(), point.y() - centre.y());
      // The strict comparison keeps the earlier cell, in row order, when two centres are equally
      // far. Without rows or columns the nearest point stays (0, 0).
      if (d < best) {
        best = d;
        nearest = centre;
      }
    }
  }
  const double dist = std::hypot(point.x() - nearest.x(), point.y() - nearest.y());
  return QString::asprintf(
      "Grid click at x=%.1f y=%.1f \u2192 nearestIcon=(%.1f,%.1f) dist=%.1f gridW=%.1f gridH=%.1f cellW=%.1f "
      "rowSpacing=%.1f colSpacing=%.1f hPad=%.1f",
      point.x(), point.y(), nearest.x(), nearest.y(), dist, size.width(), size.height(), L.cellWidth, L.spacing,
      L.columnSpacing, L.hPadding);
}

QString formatDouble(double value) {
  // Whole numbers go through an integer to get their ".0". The limit of 1e16 keeps the cast within
  // the range of qint64; larger, fractional and non-finite values take the shortest form that
  // reads back as the same double.
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e16) {
    return QString::number(static_cast<qint64>(value)) + QStringLiteral(".0");
  }
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString formatPoint(QPointF point) {
  return QLatin1Char('(') + formatDouble(point.x()) + QStringLiteral(", ") + formatDouble(point.y()) +
         QLatin1Char(')');
}

}  // namespace GridTaps
