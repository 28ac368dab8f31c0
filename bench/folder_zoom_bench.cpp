// The layered folder zoom in a 1280 x 800 point window at 2x (2560 x 1600 pixels): a grid page of
// 35 tiles (one of them the folder's, with its nine miniatures) behind a zoom container that
// hosts a folder box of 35 icons with their labels.
// - BM_FolderZoomOpenRun: building one open run (the samples, the walk of the folder's layers,
//   the miniatures found in the grid page, every animation queued and started). Goal: under 2 ms.
// - BM_FolderZoomFrame: drawing frames of a running open at successive times. Goal: under 8.33 ms
//   (one frame at 120 Hz).

#include "bench_support.h"
#include "folders/folder_zoom_container_view.h"
#include "folders/folder_zoom_transition.h"
#include "grid/folder_zoom_markers.h"
#include "kit/test_backend.h"
#include "kit/transaction.h"
#include "kit/window.h"

#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kItems = 35;

QImage iconImage(int i, int side) {
  return bench::roundedIcon(side, QColor::fromHsv((i * 37) % 360, 200, 220), side * 0.05, side * 0.2);
}

QImage labelImage(int width) {
  QImage label(width * 2, 32, QImage::Format_ARGB32_Premultiplied);
  label.fill(Qt::transparent);
  QPainter p(&label);
  p.fillRect(QRectF(width * 0.3, 8, width * 1.4, 16), QColor(255, 255, 255, 230));
  return label;
}

struct Environment {
  Environment() : backend(kit::TestBackend::Options{false}) {
    bench::setMainScreen(backend, QSizeF(1280, 800), 2);
    window = bench::frontWindow(QRectF(0, 0, 1280, 800));
    kit::View* content = window->contentView();
    content->setFrame(QRectF(0, 0, 1280, 800));
    auto background = std::make_shared<kit::View>(QRectF(0, 0, 1280, 800));
    background->layer()->setBackgroundColor(QColor(16, 18, 26));
    content->addSubview(background);
    auto marker = std::make_shared<FolderZoomGridStartMarkerView>();
    marker->setFrame(folderZoomMarkerFrame(QPointF(640, 400)));
    content->addSubview(marker);
    auto grid = std::make_shared<kit::View>(QRectF(0, 0, 1280, 800));
    content->addSubview(grid);
    auto page = std::make_shared<kit::View>(QRectF(0, 0, 1280, 800));
    grid->addSubview(page);
    // 7 × 5 tiles of 120 points; the folder's tile is the ninth.
    const QImage gridIcon = iconImage(1, 192);
    const QImage gridLabel = labelImage(120);
    for (int i = 0; i < kItems; ++i) {
      const QRectF cell(100 + (i % 7) * 150, 60 + (i / 7) * 140, 120, 120);
      auto tile = std::make_shared<kit::View>(cell);
      auto icon = std::make_shared<kit::View>(QRectF(12.2, 0, 95.6, 95.6));
      auto label = std::make_shared<kit::View>(QRectF(0, 100, 120, 16));
      label->layer()->setContents(gridLabel);
      tile->addSubview(icon);
      tile->addSubview(label);
      page->addSubview(tile);
      if (i == 8) {
        tileFrame = cell;
        icon->layer()->setBackgroundColor(QColor(255, 255, 255, 230));
        icon->layer()->setCornerRadius(21);
        const double m0 = 120 * 0.796875 * 0.19;
        const double d = 120 * 0.796875 * 0.27;
        for (int m = 0; m < 9; ++m) {
          kit::LayerPtr mini = kit::Layer::create();
          mini->setContents(iconImage(m, 40));
          const QPointF c(47.8 + (m % 3 - 1) * d, 47.8 + (m / 3 - 1) * d);
          mini->setFrame(QRectF(c.x() - m0 / 2, c.y() - m0 / 2, m0, m0));
          icon->layer()->addSublayer(mini);
        }
      } else {
        icon->layer()->setContents(gridIcon);
      }
    }
    auto folder = std::make_shared<kit::View>(QRectF(0, 0, 1280, 800));
    boxFrame = QRectF(140, 120, 1000, 560);
    // The fill sits in a view of its own, as the folder view places it: a view that holds the
    // fill directly is the box's background and nothing below it is walked, so a fill straight
    // under the folder's root would hide every icon from the walk.
    auto boxBackground = std::make_shared<kit::View>(boxFrame);
    auto box = std::make_shared<FolderZoomBoxBackgroundView>();
    box->setFrame(QRectF(QPointF(), boxFrame.size()));
    box->setFillColor(QColor(255, 255, 255, 60));
    box->setCornerRadius(34);
    boxBackground->addSubview(box);
    folder->addSubview(boxBackground);
    auto boxContent = std::make_shared<kit::View>(boxFrame);
    folder->addSubview(boxContent);
    const QImage label = labelImage(100);
    for (int i = 0; i < kItems; ++i) {
      auto cell = std::make_shared<kit::View>(QRectF(40 + (i % 7) * 135, 30 + (i / 7) * 105, 100, 100));
      auto icon = std::make_shared<kit::View>(QRectF(10, 0, 80, 80));
      icon->layer()->setContents(iconImage(i, 160));
      auto title = std::make_shared<kit::View>(QRectF(0, 84, 100, 16));
      title->layer()->setContents(label);
      cell->addSubview(icon);
      cell->addSubview(title);
      boxContent->addSubview(cell);
    }
    container = std::make_shared<FolderZoomContainerView>(folder, &zoom);
    container->setFrame(QRectF(0, 0, 1280, 800));
    grid->addSubview(container);
    window->displayIfNeeded();
  }

  ~Environment() {
    // The views go while the zoom they registered with is still there.
    window->contentView()->removeAllSubviews();
    window->close();
  }

  FolderZoomGeometry geometry() const {
    FolderZoomGeometry g;
    g.tileFrame = tileFrame;
    g.boxFrame = boxFrame;
    g.gridAnchor = QPointF(640, 400);
    g.gridScale = 0.955;
    for (int i = 0; i < 9; ++i) g.previewCells << QRectF();
    g.folderIconSize = 80;
    g.boxCornerRadius = 34;
    g.collapsedBoxScale = 0.11;
    g.startsFromTile = true;
    return g;
  }

  kit::TestBackend backend;
  LayeredFolderZoom zoom;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<FolderZoomContainerView> container;
  QRectF tileFrame, boxFrame;
};

void BM_FolderZoomOpenRun(benchmark::State& state) {
  Environment env;
  for (auto _ : state) {
    env.zoom.open(env.geometry());
    state.PauseTiming();
    env.zoom.reset();
    state.ResumeTiming();
  }
  // What one run animates.
  env.zoom.open(env.geometry());
  state.counters["folderLayers"] = double(env.zoom.run().folderLayers.size());
  state.counters["gridLayers"] = double(env.zoom.run().gridLayers.size());
  state.counters["tileMinis"] = double(env.zoom.run().tileMinis.size());
  state.counters["icons"] = double(env.zoom.iconCenters().size());
}
BENCHMARK(BM_FolderZoomOpenRun)->Unit(benchmark::kMillisecond);

void BM_FolderZoomFrame(benchmark::State& state) {
  Environment env;
  env.zoom.open(env.geometry());
  const double start = env.zoom.startTime();
  const double duration = env.zoom.duration();
  bench::Frame frame(bench::kRetinaFrame, 2);
  int step = 0;
  for (auto _ : state) {
    // Successive 120 Hz frames through the run, from its first to its last.
    const double t = start + duration * double(step++ % 26) / 25.0;
    frame.draw(*env.window->contentView()->layer(), t, Qt::black);
  }
}
BENCHMARK(BM_FolderZoomFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
