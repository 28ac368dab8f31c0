#pragma once
// Where a click on the main grid counts as a click on the background: the background-click rule,
// the clear zones beside and between the icons of a page, the empty-cell test of the page area,
// the compact window's protected bands and edge, the rectangles of search-result tiles, and the
// diagnostic line of a grid click. Pure geometry; the view acts on the answers.

#include "grid/grid_layout_metrics.h"
#include "settings/settings_options.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace GridTaps {

inline constexpr double kZoneMargin = 5;
inline constexpr double kTapSlop = 3;           // a longer movement is a drag, never a tap
inline constexpr double kCompactEdgeInset = 16;  // clicks this close to the compact window's edge are ignored

// Whether a gesture of this translation counts as a tap.
bool isTap(QPointF translation);

// The background-click rule: never while renaming, else by the behaviour and the mode.
bool closesOnBackgroundTap(bool renaming, BackgroundTapBehavior behavior, bool compactMode);

// The quantities of a page's tile grid laid in a layer `width` wide.
struct PageGridGeometry {
  double gridWidth = 0;
  double gridHeight = 0;
  double gridLeft = 0;
  double iconInset = 0;
  double firstIconLeft = 0;
  double lastIconRight = 0;

  // `horizontalGap`: the gap between columns used for the width (the compact zones use the row
  // spacing).
  static PageGridGeometry make(const LayoutInfo& L, int columns, int rows, double width, double horizontalGap);
};

enum class TapZoneSet { none, renaming, normal, compact };
TapZoneSet tapZoneSet(bool renaming, bool tapZonesActive, bool compactMode, BackgroundTapBehavior behavior);

struct TapZone {
  enum class Kind { left, right, columnGap, rowGap };
  Kind kind = Kind::left;
  int index = 0;  // column of a column gap, row of a row gap
  QRectF rect;    // in the tile grid layer's coordinates
  QString logLine;
};
// The zones of one page's tile grid layer of `size`.
QList<TapZone> tapZones(TapZoneSet set, const LayoutInfo& L, int columns, int rows, QSizeF size);

// The compact page dots' guard rectangle in page coordinates.
QRectF compactPageDotsGuard(const LayoutInfo& L, int pageCount, QSizeF pageSize, int positionPercent);

// The empty-cell test of the page area: whether a click at `point` (grid coordinates: y measured
// from the first row) closes, given the tiles on the page. A click inside `guard` never does.
bool closesOutsideTiles(const LayoutInfo& L, int columns, int rows, QSizeF pageSize, QPointF point, int tileCount,
                        const std::optional<QRectF>& guard);

// The side zones of a folder page in the compact window (only with the "Always" behaviour).
QList<TapZone> compactFolderSideZones(const FolderLayoutInfo& F, const LayoutInfo& L, int columns, int rows,
                                      QSizeF size, BackgroundTapBehavior behavior);
// Whether a click at `location` (page coordinates) on a compact folder page of `tileCount` tiles
// lands on background: outside the columns, below the rows, in a gap or on an empty slot.
bool compactFolderPageClickCloses(const LayoutInfo& L, int columns, int rows, QSizeF size, QPointF location,
                                  int tileCount);

// The compact window's protected areas: the header band, the folders bar while it shows and no
// folder is open, and an open folder's corner. False outside compact mode.
bool isInCompactSafeZone(QPointF point, bool compactMode, bool showsFoldersBar, bool showingFolderView);
// Whether a location in a window lies outside its content bounds inset by 16 points.
bool isOutsideEdgeInset(QPointF locationInWindow, const QRectF& contentBounds);

// The rectangles of `count` search-result tiles, in one centred row or in the grid.
QList<QRectF> searchResultTileFrames(int count, int columns, bool singleRowAllowed, double width, const LayoutInfo& L,
                                     double top, double shift);

// The diagnostic line of a click on a page's tile grid.
QString gridClickLogLine(const LayoutInfo& L, int columns, int rows, QPointF point, QSizeF size);

// A number as the log lines write doubles: "5.0", "86.4".
QString formatDouble(double value);
// A point as the log lines write points: "(12.0, 34.5)".
QString formatPoint(QPointF point);

}  // namespace GridTaps
