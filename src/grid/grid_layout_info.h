#pragma once
// The metrics of the main grid's layout, computed by the main grid view from the space it has and
// the layout settings, and read by tiles, the drag code and the favourites row. Lengths in points.

struct LayoutInfo {
  double hPadding = 0;        // horizontal inset of the grid on each side
  double vPadding = 0;        // vertical padding of the grid area
  double baseRowSpacing = 0;  // row gap before the row-distance setting applies
  double spacing = 0;         // vertical gap between two rows (row stride rowHeight + spacing)
  double columnSpacing = 0;   // horizontal gap between two columns (stride cellWidth + columnSpacing)
  double cellWidth = 0;       // width of one tile cell
  double iconSize = 0;        // side of a tile's icon
  double fontSize = 0;        // point size of a tile's title
  double rowHeight = 0;       // height of one tile row (icon, gap, title)

  friend bool operator==(const LayoutInfo&, const LayoutInfo&) = default;
};
