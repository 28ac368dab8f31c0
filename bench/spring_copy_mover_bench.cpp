// One frame of the spring drag's copy thread: read the pointer, work out the translation and
// write it under the mover's lock, following the pointer and in a glide, with the drag-copy
// trace's counting on. A tick must stay under 20 us.

#include "bench_support.h"
#include "dragdrop/spring_copy_layer_host.h"
#include "dragdrop/spring_copy_mover.h"
#include "kit/test_backend.h"

#include <benchmark/benchmark.h>

namespace {

class PointerSurface final : public SpringCopySurface {
 public:
  void setTranslation(QPointF t) override { shown = t; }
  QPointF shownTranslation() const override { return shown; }
  std::optional<QPointF> pointer() override {
    x = x > 2000 ? 0 : x + 3;
    return QPointF(x, 400);
  }
  double refreshRate() const override { return 120; }
  QPointF shown;
  double x = 0;
};

void BM_SpringCopyMoverFollowTick(benchmark::State& state) {
  kit::TestBackend backend;
  PointerSurface surface;
  SpringCopyMover mover([] { return true; });
  mover.start(&surface, QPointF(100, 50));
  mover.follow(QPointF(-210, -210));
  double t = 0;
  for (auto _ : state) mover.tick(t += 1 / 120.0);
  benchmark::DoNotOptimize(surface.shown);
}
BENCHMARK(BM_SpringCopyMoverFollowTick);

void BM_SpringCopyMoverGlideTickOnTheLayerHost(benchmark::State& state) {
  kit::TestBackend backend;
  SpringCopyLayerHost host;
  SpringCopyMover mover([] { return true; });
  mover.start(&host, QPointF(0, 0));
  mover.place(0, 0);
  const double start = backend.clock().mediaTime();
  double t = start;
  for (auto _ : state) {
    mover.glide(QPointF(800, 600), 1e9);  // never arrives
    mover.tick(t += 1 / 120.0);
  }
  benchmark::DoNotOptimize(host.shownTranslation());
}
BENCHMARK(BM_SpringCopyMoverGlideTickOnTheLayerHost);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
