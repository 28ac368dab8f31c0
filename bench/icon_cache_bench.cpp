// First display of a page of 35 tiles: from a cold sized-icon cache (placeholders drawn at once,
// bitmaps made on the raster queue) and from a warm one (every bitmap ready).

#include "bench_support.h"
#include "catalogue/app_icon.h"
#include "grid/icon_cache.h"
#include "kit/dispatch_queue.h"
#include "kit/test_backend.h"

#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kTiles = 35;
constexpr double kIconPoints = 72;

QList<IconCache::Item> pageItems(int generation) {
  QList<IconCache::Item> items;
  for (int i = 0; i < kTiles; ++i)
    items.append({QStringLiteral("/Applications/App%1-%2.app").arg(generation).arg(i), genericApplicationIcon()});
  return items;
}

// Draws the page's icons the way a page view does: each in a square of the icon's point size.
void drawPage(IconCache& cache, const QList<IconCache::Item>& items, QImage& canvas) {
  QPainter painter(&canvas);
  painter.scale(2, 2);  // a 2x screen, as the pixel sizes assume
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < items.size(); ++i) {
    const QImage icon = cache.sizedIcon(items[i].first, items[i].second, kIconPoints);
    const QRectF frame((i % 7) * 140.0 + 34, (i / 7) * 140.0 + 20, kIconPoints, kIconPoints);
    painter.drawImage(frame, icon, QRectF(icon.rect()));
  }
}

struct Environment {
  Environment() : backend(kit::TestBackend::Options{false}) {
  }
  kit::TestBackend backend;
};

void BM_ColdPageOnMainThread(benchmark::State& state) {
  Environment env;
  QImage canvas(2000, 1440, QImage::Format_ARGB32_Premultiplied);
  int generation = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<IconCache>(512);
    const auto items = pageItems(generation++);
    state.ResumeTiming();
    drawPage(*cache, items, canvas);
    state.PauseTiming();
    IconCache::rasterQueue().sync([] {});  // let the bitmaps finish before the cache goes
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdPageOnMainThread)->Unit(benchmark::kMillisecond);

void BM_ColdPageUntilAllBitmapsExist(benchmark::State& state) {
  Environment env;
  QImage canvas(2000, 1440, QImage::Format_ARGB32_Premultiplied);
  int generation = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<IconCache>(512);
    const auto items = pageItems(generation++);
    state.ResumeTiming();
    drawPage(*cache, items, canvas);
    IconCache::rasterQueue().sync([] {});
  }
}
BENCHMARK(BM_ColdPageUntilAllBitmapsExist)->Unit(benchmark::kMillisecond);

void BM_WarmPage(benchmark::State& state) {
  Environment env;
  QImage canvas(2000, 1440, QImage::Format_ARGB32_Premultiplied);
  IconCache cache(512);
  const auto items = pageItems(0);
  cache.prefetchSizedIcons(items, IconCache::pixelSize(kIconPoints));
  IconCache::rasterQueue().sync([] {});
  for (auto _ : state) drawPage(cache, items, canvas);
}
BENCHMARK(BM_WarmPage)->Unit(benchmark::kMillisecond);

// The cache's share of a warm page: 35 hits, without drawing.
void BM_WarmPageLookupsOnly(benchmark::State& state) {
  Environment env;
  IconCache cache(512);
  const auto items = pageItems(0);
  cache.prefetchSizedIcons(items, IconCache::pixelSize(kIconPoints));
  IconCache::rasterQueue().sync([] {});
  for (auto _ : state) {
    for (const auto& item : items) benchmark::DoNotOptimize(cache.sizedIcon(item.first, item.second, kIconPoints));
  }
}
BENCHMARK(BM_WarmPageLookupsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
