/*
 * Compares the text of the zoom trace with exact lines, made from a small hand-built run instead
 * of a live zoom. TraceFixture supplies the geometry, the run, the host layer and the settings.
 * The tests add layers and check the setup lines of an open and a close, then the lines for a
 * close that swaps back to the tile. The expected strings fix wording, order and rounding, so a
 * change to the trace format has to be made here too.
 */
#include "folders/folder_zoom_trace.h"

#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

kit::LayerPtr layerWithFrame(const QRectF& frame) {
  kit::LayerPtr layer = kit::Layer::create();
  layer->setFrame(frame);
  return layer;
}

struct TraceFixture {
  kit::TestBackend backend;
  FolderZoomGeometry g;
  FolderZoomAnimationRun run;
  kit::LayerPtr host = layerWithFrame(QRectF(0, 0, 1000, 800));
  FolderZoomTraceSettings settings{QStringLiteral("LaunchpadStyle"), QStringLiteral("Blur"),
                                   QStringLiteral("Frosted")};

  TraceFixture() {
    g.tileFrame = QRectF(100, 100, 120, 120);
    // A quarter is exact in binary, so 400.25 is a true tie; the expected line has it as 400.2.
    g.boxFrame = QRectF(400, 200, 500, 400.25);
    g.folderIconSize = 64;
    g.startsFromTile = true;
    g.previewCells = {QRectF(410, 210, 64, 64), QRectF(480, 210, 64, 64)};
    run.hostOrigin = QPointF(0, 30);
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    kit::LayerPtr a = layerWithFrame(QRectF(0, 0, 20, 20)), b = layerWithFrame(QRectF(0, 0, 20, 20));
    a->setContents(image);
    // One mini has an image and is handed over, the other neither; the trace marks them + and -(no
    // contents).
    run.tileMinis = {{QRectF(120, 120, 20, 20), a}, {QRectF(150, 120, 20, 20), b}};
    run.handedOverMinis.insert(a.get());
  }
};

TEST(FolderZoomTraceTest, SetupLinesOfAnOpenAndAClose) {
  TraceFixture f;
  // A folder of many icons: the icon-size lines stop at 40, the layer tree at 220 lines.
  for (int i = 0; i < 300; ++i) f.host->addSublayer(layerWithFrame(QRectF(i, 0, 64, 64)));
  // Key 1 is put in first, but a QMap iterates by key, so the trace lists 0 before 1.
  const QMap<int, QPointF> centers{{1, QPointF(512, 242)}, {0, QPointF(442, 242)}};
  const QString open = folderZoomSetupTrace(QStringLiteral("open"), f.g, f.run, centers, f.settings, f.host.get());
  const QStringList lines = open.split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines[0], QStringLiteral("open: tile (100.0,100.0 120.0x120.0) box (400.0,200.0 500.0x400.2) fromTile "
                                     "true iconSize 64 miniSide 18.2 hostOrigin (0.0,30.0) paging LaunchpadStyle "
                                     "background Blur folderGlass Frosted"));
  EXPECT_EQ(lines[1], QStringLiteral("  cells: 0(410.0,210.0 64.0x64.0) 1(480.0,210.0 64.0x64.0)"));
  EXPECT_EQ(lines[2], QStringLiteral("  icon centers: 0(442.0,242.0) 1(512.0,242.0)"));
  EXPECT_EQ(lines[3], QStringLiteral("  tile minis: (120.0,120.0 20.0x20.0)+ (150.0,120.0 20.0x20.0)-(no contents)"));
  EXPECT_EQ(lines[4], QStringLiteral("  plate none handOvers 0 gridLayers 0 folderLayers 0"));
  EXPECT_EQ(lines[5].count(QStringLiteral("Layer(")), 40);
  EXPECT_EQ(lines[6], QStringLiteral("  folder layers:"));
  // Seven lines come before the tree and the host is its first entry, so 219 of the 300 sublayers
  // are listed.
  EXPECT_EQ(lines.size() - 7, 220);
  EXPECT_EQ(lines[7], QStringLiteral("    Layer (0.0,0.0 1000.0x800.0) op 1.00 "));

  const QString close = folderZoomSetupTrace(QStringLiteral("close"), f.g, f.run, centers, f.settings, f.host.get());
  EXPECT_TRUE(close.startsWith(QStringLiteral("close: tile ")));
  EXPECT_FALSE(close.contains(QStringLiteral("folder layers:")));
  EXPECT_FALSE(folderZoomSetupTrace(QStringLiteral("open"), f.g, f.run, centers, f.settings, nullptr)
                   .contains(QStringLiteral("icon-size layers")));
}

TEST(FolderZoomTraceTest, CloseSwapListsTheLayersOverTheTile) {
  TraceFixture f;
  const kit::LayerPtr content = layerWithFrame(QRectF(0, 0, 1000, 800));
  const kit::LayerPtr cell = layerWithFrame(QRectF(100, 130, 120, 120));  // host (100, 100): over the tile
  const kit::LayerPtr far = layerWithFrame(QRectF(600, 600, 50, 50));
  content->addSublayer(cell);
  content->addSublayer(far);
  f.run.gridLayers.add(cell);
  // Less the host origin (0, 30), far lies at (600, 570), clear of the tile, which ends at 220.
  // content covers the tile but is not listed itself, so one line is left.
  const QStringList lines = folderZoomCloseSwapLines(f.run, f.g, *content);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0], QStringLiteral("Layer (100.0,100.0 120.0x120.0) op 1.00 shown 1.00 grid true anim[]"));
}

}  // namespace
