// The folder tile's face: which applications the mini-grid shows and where, the glass stand-in's
// plate, and the face of both kinds of tile.

#include "grid/app_preview_grid_classic.h"
#include "grid/liquid_glass_folder_plate.h"

#include <gtest/gtest.h>

namespace {

// Each call makes a new id, so tests compare ids to tell apps apart, while hiding works on the
// path built from the name.
AppInfo app(const QString& name, bool empty = false) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.path = QStringLiteral("/Applications/%1.app").arg(name);
  a.isEmptyIcon = empty;
  QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::blue);
  a.icon = icon;
  return a;
}

QList<AppInfo> apps(int n) {
  QList<AppInfo> list;
  for (int i = 0; i < n; ++i) list << app(QStringLiteral("App%1").arg(i));
  return list;
}

TEST(AppPreviewGridClassicTest, FourAppsFillTheFirstRowAndOneMoreWhileTheOtherSlotsKeepTheirPlace) {
  const QList<AppInfo> four = apps(4);
  const auto cells = AppPreviewGridClassic::cells(four, {}, 100, true);
  // Cells of 19 points with gaps of 8: the three of a row take 73 points, centred in 100.
  for (int i = 0; i < 9; ++i) {
    const auto& cell = cells[size_t(i)];
    // One step is 19 + 8 = 27 points, so slot 5, in column 2 of row 1, starts at x = 13.5 + 54 =
    // 67.5 and y = 40.5.
    EXPECT_EQ(cell.frame, QRectF(13.5 + (i % 3) * 27, 13.5 + (i / 3) * 27, 19, 19)) << i;
    EXPECT_EQ(cell.app.has_value(), i < 4) << i;
    if (cell.app) {
      EXPECT_EQ(cell.app->id, four[i].id);
    }
  }
}

TEST(AppPreviewGridClassicTest, HiddenAppsAndTheTenthAreLeftOutAndEmptyTilesFollowTheirAppearance) {
  // Hidden apps are taken out before the limit of nine applies: 11 less 2 leaves 9, and list[10]
  // gets the last slot. Cutting to nine first would leave only 7.
  QList<AppInfo> list = apps(11);
  list[1].isEmptyIcon = true;
  const QSet<QString> hidden{list[0].path, list[5].path};
  const QList<AppInfo> visible = AppPreviewGridClassic::visibleApps(list, hidden);
  ASSERT_EQ(visible.size(), 9);
  EXPECT_EQ(visible.front().id, list[1].id);
  EXPECT_EQ(visible.back().id, list[10].id);
  struct Case {
    bool emptyVisible;
    double emptyOpacity;
  };
  // With list[0] hidden, the empty tile list[1] moves into cell 0, and only its opacity follows
  // the flag.
  for (const Case c : {Case{true, 0.3}, Case{false, 0.0}}) {
    const auto cells = AppPreviewGridClassic::cells(list, hidden, 80, c.emptyVisible);
    EXPECT_DOUBLE_EQ(cells[0].opacity, c.emptyOpacity);
    EXPECT_TRUE(cells[0].app.has_value()) << "the slot stays";
    EXPECT_DOUBLE_EQ(cells[1].opacity, 1);
  }
}

TEST(AppPreviewGridClassicTest, EveryMiniatureIsALayerOfItsOwn) {
  AppPreviewGridClassic grid;
  grid.update(apps(2), {}, 60, true, 2, false);
  ASSERT_EQ(grid.layer()->sublayers().size(), 9u);
  // All nine layers exist even for two apps; the unused ones simply have no contents.
  for (int i = 0; i < 9; ++i) {
    const kit::Layer& cell = *grid.cellLayers()[size_t(i)];
    EXPECT_EQ(cell.name(), AppPreviewGridClassic::cellLayerName());
    EXPECT_EQ(cell.contents().isNull(), i >= 2) << i;
  }
  // 0.19 x 60 points at two pixels per point.
  EXPECT_EQ(grid.cellLayers()[0]->contents().width(), 23);
}

TEST(FolderTileFaceTest, TheGlassPlateStandsInWhiteAndRoundedAndAnEmptyOneStaysSquare) {
  LiquidGlassFolderBackground empty;
  EXPECT_EQ(empty.layer()->cornerRadius(), 0);
  EXPECT_EQ(empty.layer()->backgroundColor(), QColor::fromRgbF(1, 1, 1, 0.9f));

  FolderTileFace face;
  FolderTileFace::Input input;
  input.apps = apps(3);
  input.iconSize = 64;
  // One face is updated repeatedly, so the plate must be shown and hidden by each update. Glass
  // comes last and stays on for the checks after the loop.
  for (const bool glass : {false, true}) {
    input.glass = glass;
    face.update(input);
    EXPECT_EQ(face.plate().layer()->isHidden(), !glass);
    EXPECT_EQ(face.preview().layer()->bounds().width(), 51);  // 0.796875 x 64
  }
  // The radius follows the plate's side: 0.225 x 51 = 11.475.
  EXPECT_DOUBLE_EQ(face.plate().layer()->cornerRadius(), 0.225 * 51);
  // Expanding scales the plate alone in this check, from 51 to 51 x 1.42 = 72.42.
  input.expanded = true;
  face.update(input);
  EXPECT_DOUBLE_EQ(face.plate().layer()->bounds().width(), 51 * 1.42);
}

}  // namespace
