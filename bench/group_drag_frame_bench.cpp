// Frame cost of a group drag on a full-screen page: 35 tiles, the lifted icon in its page layer
// and 20 named flights mid-gather, composited into a 2560 x 1600 frame. The budget is one frame
// at 120 Hz (8.33 ms).

#include "bench_support.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/grid_drag_overlay_view.h"
#include "dragdrop/group_drag_flights_view.h"
#include "kit/layer.h"
#include "kit/test_backend.h"

#include <benchmark/benchmark.h>

namespace {

constexpr QSize kFrame = bench::kRetinaFrame;
constexpr int kColumns = 7, kRows = 5, kIconSize = 128, kFlights = 20;

struct GroupDragScene {
  kit::TestBackend backend;
  kit::LayerPtr root = kit::Layer::create(QStringLiteral("root"));
  DragOverlayModel overlay;
  GroupDragFlights flights;
  std::shared_ptr<GridDragOverlayView> overlayView;
  std::shared_ptr<GroupDragFlightsView> flightsView;

  GroupDragScene() {
    root->setFrame(QRectF(QPointF(), kFrame));
    kit::LayerPtr background = kit::Layer::create(QStringLiteral("backdrop"));
    background->setFrame(root->bounds());
    background->setContents(bench::gradientPicture(kFrame, {{0, QColor(40, 60, 110)}, {1, QColor(30, 90, 100)}},
                                                   QImage::Format_ARGB32_Premultiplied));
    root->addSublayer(background);

    const double left = 150.5, top = 120.25;
    const double cellWidth = (kFrame.width() - 2 * left) / kColumns;
    const double rowHeight = (kFrame.height() - 2 * top) / kRows;
    for (int i = 0; i < kColumns * kRows; ++i) {
      const QRectF cell(left + (i % kColumns) * cellWidth, top + (i / kColumns) * rowHeight, cellWidth, rowHeight);
      root->addSublayer(bench::tileLayer(i, cell));
    }

    // The lifted icon, drawn by the page's layer at its slot plus the drag offset.
    auto content = [&](const AppInfo& app, int, const DragOverlayModel&, const kit::ViewPtr& previous) -> kit::ViewPtr {
      if (previous) return previous;
      auto view = std::make_shared<kit::View>(QRectF(0, 0, cellWidth, rowHeight));
      kit::LayerPtr icon = kit::Layer::create(QStringLiteral("liftedIcon"));
      icon->setFrame(QRectF((cellWidth - kIconSize) / 2, 20, kIconSize, kIconSize));
      icon->setContents(app.icon);
      icon->setShadowOpacity(0.35);
      icon->setShadowRadius(8);
      view->layer()->addSublayer(icon);
      return view;
    };
    overlayView = std::make_shared<GridDragOverlayView>(
        overlay, GridDragOverlayView::Grid{0, cellWidth, cellWidth, rowHeight, kColumns, false}, content);
    overlayView->setFrame(QRectF(left, top, kFrame.width() - 2 * left, kFrame.height() - 2 * top));
    root->addSublayer(overlayView->layer());
    AppInfo anchor;
    anchor.id = QUuid::createUuid();
    anchor.name = QStringLiteral("Anchor");
    anchor.icon = bench::tileIcon(3);
    overlay.beginDrag(anchor, 0, 17, QPointF(140, -90));
    overlay.setLifted(true);

    // Twenty members flying from their cells, named, two of them slotted.
    flights.iconSize = kIconSize;
    flights.columns = kColumns;
    flights.columnStride = cellWidth;
    flights.rowStride = rowHeight;
    QList<GroupDragFlights::Flight> list;
    for (int i = 0; i < kFlights; ++i) {
      GroupDragFlights::Flight f;
      f.id = QUuid::createUuid();
      f.key = QString::number(i);
      f.icon = bench::tileIcon(i + 5);
      f.name = QStringLiteral("Application %1").arg(i + 1);
      if (i < 2) f.stackIndex = i;
      f.gatherFrom = flights.cellOffset(17, (i * 3) % (kColumns * kRows));
      list << f;
    }
    flights.startGather(list, anchor.id, GroupDragFlights::LabelStyle{14, cellWidth, 10, 1});
    flights.isClockSynced = true;
    flightsView = std::make_shared<GroupDragFlightsView>(flights);
    const QRectF home(left + 3 * cellWidth, top + 2 * rowHeight, cellWidth, rowHeight);
    flightsView->setFrame(QRectF(home.center() + QPointF(140, -90) - QPointF(kIconSize, kIconSize) / 2,
                                 QSizeF(kIconSize, kIconSize)));
    flightsView->setCopyOffset(QPointF(140, -90));
    root->addSublayer(flightsView->layer());
  }
};

void BM_GroupDragFrame(benchmark::State& state) {
  GroupDragScene scene;
  bench::Frame frame;
  const double start = scene.flights.phaseStart();
  double t = 0.05;
  for (auto _ : state) {
    // Each frame poses the flights anew, as the display link does, then composites.
    scene.flightsView->drawFrame(start + t);
    frame.draw(*scene.root, start + t);
    t += 0.0083;
    if (t > 0.5) t = 0.05;
    benchmark::DoNotOptimize(frame.image.constBits());
  }
  // The flights' shadows are drawn once, not per frame; no layer needs an offscreen pass.
  state.counters["shadows"] = frame.compositor.stats().shadowsRasterised;
  state.counters["scratch"] = frame.compositor.stats().scratchPasses;
}
BENCHMARK(BM_GroupDragFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
