// One pointer step of a main-grid tile drag on a 1,000-tile layout: the slot under the lifted
// icon and the reflow a drop there makes (the first page, so every later page is pushed along),
// for a single tile and for a group of twelve. A step must stay well under 1 ms.

#include "bench_support.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "layout/grid_page_layout.h"

#include <benchmark/benchmark.h>

namespace {

GridPageLayout fullLayout(int count) {
  QStringList keys;
  for (int i = 0; i < count; ++i) keys.append(QStringLiteral("/Applications/App %1.app").arg(i));
  return {chunked(keys, 35), 35};
}

void BM_TileDragHoverAndReflow(benchmark::State& state) {
  const GridPageLayout layout = fullLayout(1000);
  QStringList dragged;
  for (int i = 0; i < state.range(0); ++i) dragged.append(layout.pages[10 + i][3]);
  LayoutInfo l;
  l.cellWidth = 120;
  l.rowHeight = 130;
  l.columnSpacing = 30;
  l.spacing = 20;
  l.iconSize = 90;
  double x = 0;
  for (auto _ : state) {
    x = x > 900 ? 0 : x + 7;
    const auto hover = MainGridTileDrag::slotUnder(l, QPointF(x, 210), 0, 5);
    benchmark::DoNotOptimize(MainGridTileDrag::movedLayout(layout, dragged, *hover));
  }
}
BENCHMARK(BM_TileDragHoverAndReflow)->Arg(1)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
