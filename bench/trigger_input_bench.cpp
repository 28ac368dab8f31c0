// The global triggers' per-event work: the hot-corner hit test for one pointer move over four
// screens (the pointer away from the corners, and resting latched in one), and the pinch
// recognizer's work on one five-finger trackpad frame (discrete, and interactive with a direction
// armed). One runs for every pointer move or touch frame and must stay under 20 µs.

#include "bench_support.h"
#include "kit/test_backend.h"
#include "triggers/hot_corners_manager.h"
#include "window/pinch_gesture_manager.h"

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

void BM_PinchFrame(benchmark::State& state) {
  kit::TestBackend backend;
  const bool interactive = state.range(0) == 1;
  PinchGestureManager::Services services;
  services.enableTrackpadGestures = [] { return true; };
  services.dynamicGestureAnimation = [interactive] { return interactive; };
  services.presenterIsTracking = [] { return true; };
  services.setTargetProgress = [](double) {};
  kit::MultitouchReader reader;
  PinchGestureManager pinch(reader, services);
  pinch.refreshInputs();
  // A candidate (armed in the interactive case) that the measured frames keep feeding without
  // reaching a threshold of the discrete path.
  pinch.handleTouchFrame(kit::MultitouchReader::pinchFrame(5, 1.0, 0));
  backend.virtualClock().advance(0.01);
  pinch.handleTouchFrame(kit::MultitouchReader::pinchFrame(5, 0.9, 0));
  const kit::TouchFrame frames[] = {kit::MultitouchReader::pinchFrame(5, 0.93, 0),
                                    kit::MultitouchReader::pinchFrame(5, 0.95, 0)};
  int i = 0;
  for (auto _ : state) {
    pinch.handleTouchFrame(frames[i++ & 1]);
  }
  benchmark::DoNotOptimize(pinch.candidate());
}
BENCHMARK(BM_PinchFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
