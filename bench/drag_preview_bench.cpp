// One hover step of a tile drag over a 1,000-tile grid (35 tiles a page): the hover decision and
// the reflow it leads to, with every page's content published, as a pointer move that changes the
// target costs. The budget is 1 ms a step.

#include "bench_support.h"
#include "dragdrop/grid_drag_preview.h"
#include "kit/test_backend.h"

#include <benchmark/benchmark.h>

namespace {

void BM_UpdateHoverAndReflow(benchmark::State& state) {
  kit::TestBackend backend;
  const int count = static_cast<int>(state.range(0));
  QList<AppInfo> apps;
  QStringList keys;
  for (int i = 0; i < count; ++i) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.path = QStringLiteral("/Applications/App %1.app").arg(i);
    apps.append(app);
    keys.append(app.path);
  }
  GridDragPreview preview;
  GridDragPreview::Seed seed;
  seed.original = {chunked(keys, 35), 35};
  seed.keys = {keys[40]};
  seed.anchorKey = keys[40];
  seed.sourcePage = 1;
  seed.apps = apps;
  preview.seed(seed);
  const int pages = static_cast<int>(seed.original.pages.size());
  for (int page = 0; page < pages; ++page) preview.pageContent(page);
  int published = 0;
  preview.observe([&](const GridDragPreviewChange&) { ++published; });

  int step = 0;
  for (auto _ : state) {
    // Back and forth between two slots far apart, so every step reflows many pages.
    const bool far = (step++ % 2) == 0;
    preview.updateHover(far ? pages - 2 : 0, far ? 17 : 3, GridHoverSide::either);
    preview.commitPendingReorder();
    benchmark::DoNotOptimize(preview.preview());
  }
  state.counters["published"] = benchmark::Counter(published, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateHoverAndReflow)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
