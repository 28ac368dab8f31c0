// Normalising a layout: the unchanged case every sync runs and a reorder that moves a tenth of the
// tiles, for a usual grid of 1,000 tiles and for 60,000; and what a start costs when the stored
// main layout is damaged: capacity 1 and one page of 60,000 keys, a few hundred of them the
// installed applications' among unknown ones, read back (reflowed into pages of one) and
// normalised against the installed order.

#include "bench_support.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_page_layout.h"

#include <benchmark/benchmark.h>

namespace {

QStringList keys(int count, const QString& form = QStringLiteral("/Applications/App %1.app")) {
  QStringList out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) out.append(form.arg(i));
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
BENCHMARK(BM_NormalizeUnchanged)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_NormalizeAfterMoves)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// The installed applications: every 150th stored key, in the stored order but for a few swaps,
// and a handful that the layout does not know.
QStringList installedAmong(const QStringList& stored) {
  QStringList installed;
  for (qsizetype i = 0; i < stored.size(); i += 150) installed.append(stored[i]);
  for (qsizetype i = 0; i + 7 < installed.size(); i += 40) installed.swapItemsAt(i, i + 7);
  for (int i = 0; i < 5; ++i) installed.insert(installed.size() * i / 5, QStringLiteral("/Applications/New %1.app").arg(i));
  return installed;
}

void BM_NormalizeDamagedStoredLayout(benchmark::State& state) {
  const QStringList stored = keys(static_cast<int>(state.range(0)), QStringLiteral("/opt/unknown/%1.app"));
  const QStringList installed = installedAmong(stored);
  const AppGridPageStore::StoredModeLayouts storedLayouts{
      {AppGridPageStore::Mode::fullScreen, AppGridPageStore::StoredLayout{1, {stored}}}};
  for (auto _ : state) {
    AppGridPageStore::ModeLayouts layouts = AppGridPageStore::layoutsFromStored(storedLayouts);
    GridPageLayout& layout = layouts[AppGridPageStore::Mode::fullScreen];
    AppGridPageStore::normalize(installed, {}, {}, layout);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_NormalizeDamagedStoredLayout)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_ReflowOneCrowdedPage(benchmark::State& state) {
  const GridPageLayout base{{keys(static_cast<int>(state.range(0)))}, 1};
  for (auto _ : state) {
    GridPageLayout layout = base;
    layout.reflow(0);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_ReflowOneCrowdedPage)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
