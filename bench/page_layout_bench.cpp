// Normalising a 1,000-tile layout: the unchanged case every sync runs, and a reorder that moves
// a tenth of the tiles.

#include "bench_support.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_page_layout.h"

#include <benchmark/benchmark.h>

namespace {

QStringList keys(int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out.append(QStringLiteral("/Applications/App %1.app").arg(i));
  return out;
}

GridPageLayout layoutOf(const QStringList& order) { return {chunked(order, 35), 35}; }

void BM_NormalizeUnchanged(benchmark::State& state) {
  const QStringList order = keys(static_cast<int>(state.range(0)));
  const GridPageLayout base = layoutOf(order);
  for (auto _ : state) {
    GridPageLayout layout = base;
    AppGridPageStore::normalize(order, {}, {}, layout);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_NormalizeUnchanged)->Arg(1000);

void BM_NormalizeAfterMoves(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const QStringList order = keys(count);
  QStringList moved = order;
  for (int i = 0; i < count / 10; ++i) moved.move((i * 37) % count, (i * 91 + 13) % count);
  moved.append(QStringLiteral("/Applications/New.app"));
  const GridPageLayout base = layoutOf(order);
  for (auto _ : state) {
    GridPageLayout layout = base;
    AppGridPageStore::normalize(moved, {}, {}, layout);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_NormalizeAfterMoves)->Arg(1000);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
