// The global triggers' per-event work: the hot-corner hit test for one pointer move over four
// screens (the pointer away from the corners, and resting latched in one). One runs for every
// pointer move anywhere on the desktop and must stay under 20 µs.

#include "kit/test_backend.h"
#include "triggers/hot_corners_manager.h"

#include <benchmark/benchmark.h>

namespace {

void BM_HotCornerHitTest(benchmark::State& state) {
  kit::TestBackend backend;
  QList<kit::ScreenInfo> screens;
  for (int i = 0; i < 4; ++i) {
    kit::ScreenInfo screen;
    screen.frame = QRectF(i * 1920.0, 0, 1920, 1080);
    screens << screen;
  }
  backend.simulatedScreens().setScreens(screens);
  HotCornersHooks hooks;
  hooks.log = [](const QString&) {};
  HotCornersManager corners(kit::standardUserDefaults(), hooks);
  for (const HotCorner corner : {HotCorner::topLeft, HotCorner::topRight, HotCorner::bottomRight}) {
    corners.toggleCorner(corner);
  }
  const bool latched = state.range(0) == 1;
  if (latched) {
    backend.simulatedScreens().setPointerLocation(QPointF(3 * 1920 + 1, 1079));
    corners.handleMouseMoved();
    backend.virtualClock().advance(1);
  }
  double x = 0;
  for (auto _ : state) {
    x = x > 7000 ? 0 : x + 13;
    backend.simulatedScreens().setPointerLocation(latched ? QPointF(3 * 1920 + 1 + (x > 3500), 1079) : QPointF(x, 540));
    corners.handleMouseMoved();
  }
  benchmark::DoNotOptimize(corners.lastTriggeredCorner);
}
BENCHMARK(BM_HotCornerHitTest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
