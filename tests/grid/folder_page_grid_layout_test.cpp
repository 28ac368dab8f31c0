/*
 * Checks the arithmetic of a grid with a fixed column count, from its total size to the place of
 * each cell. One table feeds sizeThatFits, where a proposed width replaces the natural one but
 * never changes the rows. The other feeds cellCentre and cellFrame, which must agree on the same
 * centre. Both tables include a column count of zero, which has to behave as one cell per row and
 * not divide by zero.
 */
#include "grid/folder_page_grid_layout.h"

#include <gtest/gtest.h>

namespace {

// 7 columns of 80 pt with 10 pt between them: 620 pt of content.
const FolderPageGridLayout kSeven{7, 80, 100, 10, 20};

struct SizeCase {
  const char* name;
  FolderPageGridLayout layout;
  std::optional<double> proposedWidth;
  int cells;
  QSizeF expected;
};

TEST(FolderPageGridLayoutTest, SizeThatFitsTakesTheProposedWidthAndStacksRows) {
  // The height is rows x 100 plus 20 between rows, so 21 cells in 7 columns give 3 x 100 + 2 x 20
  // = 340. Zero cells give 0, not a negative gap.
  const SizeCase cases[] = {
      {"no cells, no proposal", kSeven, std::nullopt, 0, QSizeF(620, 0)},
      {"no cells, proposal", kSeven, 300.0, 0, QSizeF(300, 0)},
      {"one row", kSeven, std::nullopt, 7, QSizeF(620, 100)},
      {"eight cells take two rows", kSeven, std::nullopt, 8, QSizeF(620, 220)},
      {"21 cells take three rows", kSeven, std::nullopt, 21, QSizeF(620, 340)},
      {"narrow proposal kept", kSeven, 500.0, 21, QSizeF(500, 340)},
      {"one column: one row per cell", {1, 80, 100, 10, 20}, std::nullopt, 3, QSizeF(80, 340)},
      {"no columns: no width, one row per cell", {0, 80, 100, 10, 20}, std::nullopt, 2, QSizeF(0, 220)},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.layout.sizeThatFits(c.proposedWidth, c.cells), c.expected);
  }
}

struct PlaceCase {
  const char* name;
  FolderPageGridLayout layout;
  QRectF bounds;
  int index;
  QPointF centre;
};

TEST(FolderPageGridLayoutTest, CellsAreCentredRowMajorFromTheTop) {
  // Columns repeat every 90 pt and rows every 120 pt. Index 8 is column 1 of row 1, so x is 100 +
  // 40 + 90 + 40 = 270 and y is 30 + 120 + 50 = 200.
  const PlaceCase cases[] = {
      // (700 - 620) / 2 = 40 from the left.
      {"first cell", kSeven, QRectF(0, 0, 700, 400), 0, QPointF(80, 50)},
      {"last of the first row", kSeven, QRectF(0, 0, 700, 400), 6, QPointF(620, 50)},
      {"eighth under the first", kSeven, QRectF(0, 0, 700, 400), 7, QPointF(80, 170)},
      {"bounds origin is added", kSeven, QRectF(100, 30, 700, 400), 8, QPointF(270, 200)},
      // 500 wide: the 620 pt grid overhangs 60 pt on each side.
      {"narrow bounds overhang both sides", kSeven, QRectF(0, 0, 500, 400), 0, QPointF(-20, 50)},
      {"one column stacks", {1, 80, 100, 10, 20}, QRectF(0, 0, 200, 400), 2, QPointF(100, 290)},
      {"no columns stacks around the middle", {0, 80, 100, 10, 20}, QRectF(0, 0, 200, 400), 1,
       QPointF(140, 170)},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.layout.cellCentre(c.index, c.bounds), c.centre);
    const QRectF frame = c.layout.cellFrame(c.index, c.bounds);
    EXPECT_EQ(frame.center(), c.centre);
    EXPECT_EQ(frame.size(), QSizeF(c.layout.cellWidth, c.layout.rowHeight));
  }
}

}  // namespace
