/*
 * Checks the numbers a folder's zoom starts from: the widest the box may be, the box narrowed to
 * that width, and the geometry made from frames, anchor and layout. The geometry tests start from
 * openedInputs and change fields where a case needs it. Two fixture tests then go through a live
 * FolderDetailView, which gathers such inputs from its own fields and from services.
 * FolderFirstClick::shared outlives a test, so its box frame is cleared again at the end.
 */
#include "folders/folder_view_fixture.h"
#include "folders/folder_first_click.h"
#include "folders/folder_zoom_geometry.h"
#include "folders/recording_zoom_transition.h"

namespace {

using namespace folder_view_test;

TEST(FolderBoxMaxWidthTest, LimitByColumnDistance) {
  struct Case {
    int percent;
    bool launcherSize;
    std::optional<double> width;
  };
  // Up to 149 percent the limit rises in a straight line, by 1.7 a percent, or 1.3 with the
  // launcher size: 1195 + 49 * 1.7 = 1278.3 and 1235 + 49 * 1.3 = 1298.7. At 150 and 180 there is
  // no limit.
  for (const Case& c : {Case{100, false, 1195}, Case{100, true, 1235}, Case{149, false, 1278.3},
                        Case{149, true, 1298.7}, Case{50, false, 1110}, Case{50, true, 1170},
                        Case{150, false, std::nullopt}, Case{180, true, std::nullopt}}) {
    FolderGeometrySettings s;
    s.normalModeFolderColumnsDistancePercent = c.percent;
    s.launchpadStyleFolderSize = c.launcherSize;
    const auto w = folderBoxMaxWidth(s);
    ASSERT_EQ(w.has_value(), c.width.has_value()) << c.percent;
    if (w) {
      EXPECT_NEAR(*w, *c.width, 1e-9) << c.percent;
    }
  }
}

TEST(FolderBoxMaxWidthTest, BoxRectNarrowsAboutTheMidpoint) {
  // Going from 1400 to 1200 takes 100 off each side, so the left edge moves from 100 to 200. A box
  // already below the limit is not widened.
  EXPECT_EQ(folderZoomBoxRect(QRectF(100, 50, 1400, 700), 1200.0), QRectF(200, 50, 1200, 700));
  EXPECT_EQ(folderZoomBoxRect(QRectF(100, 50, 1000, 700), 1200.0), QRectF(100, 50, 1000, 700));
  EXPECT_EQ(folderZoomBoxRect(QRectF(100, 50, 1400, 700), std::nullopt), QRectF(100, 50, 1400, 700));
}

FolderZoomInputs openedInputs() {
  FolderZoomInputs in;
  in.folderBoxFrame = QRectF(120, 150, 1200, 600);
  in.overlayBounds = QRectF(0, 0, 1440, 900);
  FolderLayoutInfo f;
  f.cellWidth = 100;
  f.columnSpacing = 10;
  f.rowHeight = 120;
  f.spacing = 8;
  f.iconSize = 50;
  in.latestFolderLayout = f;
  // More apps than the nine previews, so that the cap shows.
  in.firstPageCount = 12;
  in.validZoomSource = QRectF(100, 100, 80, 80);
  in.overlayHostGlobal = QRectF(170, 200, 1000, 500);
  in.gridZoomAnchor = QPointF(720, 450);
  in.gridZoomAmount = 0.045;
  return in;
}

TEST(FolderZoomGeometryTest, FromATile) {
  const FolderZoomGeometry g = makeFolderZoomGeometry(openedInputs());
  EXPECT_EQ(g.tileFrame, QRectF(100, 100, 80, 80));
  EXPECT_EQ(g.boxFrame, QRectF(122.5, 150, 1195, 600));  // narrowed to 1195 about 720
  EXPECT_EQ(g.gridAnchor, QPointF(720, 450));
  EXPECT_DOUBLE_EQ(g.gridScale, 0.955);
  EXPECT_EQ(g.folderIconSize, 50);
  EXPECT_EQ(g.boxCornerRadius, 34);
  EXPECT_EQ(g.collapsedBoxScale, 0.11);
  EXPECT_TRUE(g.startsFromTile);
  // Nine cells: seven in the first row, two in the second.
  ASSERT_EQ(g.previewCells.size(), 9);
  // Columns are 100 + 10 = 110 apart and rows 120 + 8 = 128, counted from the host's corner. Index
  // 8 is the second cell of the second row: 170 + 110 and 200 + 128.
  EXPECT_EQ(g.previewCells[0], QRectF(170, 200, 100, 120));
  EXPECT_EQ(g.previewCells[6], QRectF(170 + 6 * 110, 200, 100, 120));
  EXPECT_EQ(g.previewCells[8], QRectF(170 + 110, 328, 100, 120));
}

TEST(FolderZoomGeometryTest, PreviewCellsNeedTheFirstPageLaidOutInsideTheBox) {
  struct Case {
    const char* name;
    std::function<void(FolderZoomInputs&)> change;
    qsizetype cells;
  };
  // The margin counts from the box as laid out, at (120, 150): a left edge at 117 passes and 110
  // does not. Counted from the narrowed edge, 122.5, even 117 would be too far out.
  const std::vector<Case> cases{
      {"three apps", [](FolderZoomInputs& in) { in.firstPageCount = 3; }, 3},
      {"no apps", [](FolderZoomInputs& in) { in.firstPageCount = 0; }, 0},
      {"another page", [](FolderZoomInputs& in) { in.currentPage = 1; }, 0},
      {"no layout", [](FolderZoomInputs& in) { in.latestFolderLayout.reset(); }, 0},
      {"no host", [](FolderZoomInputs& in) { in.overlayHostGlobal = QRectF(); }, 0},
      {"host outside the box", [](FolderZoomInputs& in) { in.overlayHostGlobal.moveTopLeft({110, 200}); }, 0},
      {"host just inside the 4-point margin", [](FolderZoomInputs& in) { in.overlayHostGlobal.moveTopLeft({117, 147}); }, 9},
      {"no zoom source", [](FolderZoomInputs& in) { in.validZoomSource.reset(); }, 0},
  };
  for (const Case& c : cases) {
    FolderZoomInputs in = openedInputs();
    c.change(in);
    EXPECT_EQ(makeFolderZoomGeometry(in).previewCells.size(), c.cells) << c.name;
  }
}

TEST(FolderZoomGeometryTest, WithoutATileTheBoxGrowsFromItsCentre) {
  FolderZoomInputs in = openedInputs();
  in.validZoomSource.reset();
  in.gridZoomAnchor.reset();
  in.gridZoomAmount = 0;
  in.settings.compactMode = true;
  const FolderZoomGeometry g = makeFolderZoomGeometry(in);
  // With no source the tile is an empty rectangle at the box's centre, 120 + 600 and 150 + 300.
  EXPECT_EQ(g.tileFrame, QRectF(720, 450, 0, 0));
  EXPECT_EQ(g.gridAnchor, QPointF(720, 450));  // the overlay's centre
  EXPECT_EQ(g.gridScale, 1);
  EXPECT_EQ(g.collapsedBoxScale, 0.8);
  EXPECT_FALSE(g.startsFromTile);
  EXPECT_EQ(g.boxCornerRadius, 20);
}

TEST(FolderZoomGeometryTest, IconSizeBeforeTheFirstLayoutFollowsTheScreen) {
  FolderZoomInputs in = openedInputs();
  in.latestFolderLayout.reset();
  // The gap between columns; seven columns have six. The first case gives 0.5 * (1190 - 49.7664) /
  // 7, about 81.4.
  const double gs = 8.2944;
  EXPECT_DOUBLE_EQ(makeFolderZoomGeometry(in).folderIconSize, 0.5 * (1280 - 90 - 6 * gs) / 7);
  in.mainScreenWidth = 1024;
  EXPECT_DOUBLE_EQ(makeFolderZoomGeometry(in).folderIconSize, 0.5 * (1024 - 90 - 6 * gs) / 7);
  // The wide screen does not set the size here: the expected value starts from 1300, not 2560.
  in.mainScreenWidth = 2560;
  in.settings.launchpadStyleFolderSize = true;
  EXPECT_DOUBLE_EQ(makeFolderZoomGeometry(in).folderIconSize, 0.52 * (1300 - 50 - 6 * 9.95) / 7);
}

TEST_F(FolderViewTest, ViewBuildsItsZoomFromItsStateAndPublishesTheFirstClickBox) {
  settings->setLaunchpadStyleFolderSize(false);
  QRectF host(170, 200, 1000, 500);
  services.overlayHostGlobal = [&] { return host; };
  FolderDetailView& v = open(addFolder(apps(4)), QRectF(100, 100, 80, 80), true, QPointF(720, 450), 0.045);
  EXPECT_FALSE(v.makeZoomGeometry().startsFromTile);  // the box has not been laid out
  v.folderBoxFrame = QRectF(120, 150, 1200, 600);
  v.overlayBounds = QRectF(0, 0, 1440, 900);
  FolderLayoutInfo f;
  f.cellWidth = 100;
  f.rowHeight = 120;
  f.iconSize = 50;
  v.latestFolderLayout = f;
  const FolderZoomGeometry g = v.makeZoomGeometry();
  EXPECT_TRUE(g.startsFromTile);
  EXPECT_EQ(g.previewCells.size(), 4);
  EXPECT_DOUBLE_EQ(g.gridScale, 0.955);

  // Cleared first, so that the frame checked next must come from this call.
  FolderFirstClick::shared().boxFrame = QRectF();
  v.publishFirstClickBoxFrame();
  EXPECT_EQ(FolderFirstClick::shared().boxFrame, QRectF(122.5, 150, 1195, 600));
  settings->setCompactMode(true);
  v.folderBoxFrame = QRectF(0, 0, 500, 500);
  v.publishFirstClickBoxFrame();
  EXPECT_EQ(FolderFirstClick::shared().boxFrame, QRectF(122.5, 150, 1195, 600));  // untouched
  FolderFirstClick::shared().boxFrame = QRectF();
}

TEST_F(FolderViewTest, TheZoomComesThroughTheServices) {
  FolderDetailView& v = open(addFolder(apps(2)));
  EXPECT_EQ(v.zoomTransition(), nullptr);  // idle: none installed
  RecordingZoomTransition zoom;
  // Installed after the view was opened, so the view has to ask the service again instead of
  // keeping its first answer.
  services.zoomTransition = [&]() -> FolderZoomTransition* { return &zoom; };
  ASSERT_EQ(v.zoomTransition(), &zoom);
  zoom.setOpenHeld(true);
  v.zoomTransition()->open(v.makeZoomGeometry());
  EXPECT_FALSE(zoom.opened);  // held: only recorded
  EXPECT_TRUE(zoom.takeHeldGeometry());
  EXPECT_FALSE(zoom.takeHeldGeometry());
}

}  // namespace
