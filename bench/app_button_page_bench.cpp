// First display of a page of 35 main-grid tiles (DraggableAppButton): the tiles are made, laid
// out and drawn once through the compositor at 2x, from a cold sized-icon cache (placeholders
// drawn at once, bitmaps made on the raster queue) and from a warm one (every bitmap ready).

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_cache.h"
#include "grid/tile_titles.h"
#include "kit/dispatch_queue.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <memory>

namespace {

constexpr int kTiles = 35;

// Distinct 512-pixel source icons, as read from application bundles.
QList<AppInfo> pageApps(int generation) {
  QList<AppInfo> apps;
  for (int i = 0; i < kTiles; ++i) {
    apps.append(bench::app(QStringLiteral("Application %1").arg(i),
                           QStringLiteral("/Applications/App%1-%2.app").arg(generation).arg(i), bench::bundleIcon(i)));
  }
  return apps;
}

LayoutInfo pageLayout() {
  LayoutInfo l;
  l.iconSize = 72;
  l.cellWidth = 120;
  l.rowHeight = 118;
  l.fontSize = 12;
  l.spacing = 22;
  l.columnSpacing = 20;
  return l;
}

struct Environment {
  Environment() : backend(kit::TestBackend::Options{false}) {
    bench::setMainScreen(backend, QSizeF(1512, 945), 2);
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [] { return false; };
    catalogueSettings.normalModeRows = [] { return 5; };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    window = bench::frontWindow(QRectF(0, 0, 1000, 720));
  }
  ~Environment() {
    window->contentView()->removeAllSubviews();
  }

  // Makes the page's tiles, lays them out and draws the page once.
  void showPage(const QList<AppInfo>& apps, bench::Frame& frame) {
    auto page = kit::View::make<kit::View>();
    page->setFrame(QRectF(0, 0, 1000, 720));
    const LayoutInfo l = pageLayout();
    for (int i = 0; i < apps.size(); ++i) {
      DraggableAppButton::Config config;
      config.app = apps[i];
      config.layout = l;
      config.appIndex = i;
      config.catalogue = catalogue.get();
      config.settings = settings.get();
      auto tile = kit::View::make<DraggableAppButton>(config);
      tile->setFrame(QRectF(20 + (i % 7) * (l.cellWidth + l.columnSpacing), 20 + (i / 7) * (l.rowHeight + l.spacing),
                            l.cellWidth, l.rowHeight));
      page->addSubview(tile);
    }
    window->contentView()->removeAllSubviews();
    window->contentView()->addSubview(page);
    window->displayIfNeeded();
    frame.draw(*page->layer(), backend.clock().mediaTime(), Qt::transparent);
  }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::shared_ptr<kit::Window> window;
};

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The main thread's share: the page is shown (placeholders) while the raster queue makes the
// bitmaps on its own thread; the time reported is the page's wall time on the main thread, and
// "mainCPU_ms" the main thread's own processor time. "allIcons_ms" is the time until every
// bitmap exists.
void BM_AppButtonPageCold(benchmark::State& state) {
  Environment env;
  bench::Frame frame(QSize(2000, 1440), 2);
  int generation = 1;
  double cpu = 0, untilAll = 0;
  for (auto _ : state) {
    const QList<AppInfo> apps = pageApps(generation++);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadSeconds();
    env.showPage(apps, frame);
    env.backend.virtualClock().runUntilIdle();  // the turn that hands the bitmaps to the raster queue
    const auto shown = std::chrono::steady_clock::now();
    cpu += threadSeconds() - cpuStart;
    IconCache::rasterQueue().sync([] {});  // the bitmaps arrive off the main thread
    untilAll += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
  state.counters["mainCPU_ms"] = benchmark::Counter(cpu * 1000 / double(state.iterations()));
  state.counters["allIcons_ms"] = benchmark::Counter(untilAll * 1000 / double(state.iterations()));
}
BENCHMARK(BM_AppButtonPageCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AppButtonPageWarm(benchmark::State& state) {
  Environment env;
  bench::Frame frame(QSize(2000, 1440), 2);
  const QList<AppInfo> apps = pageApps(0);
  QList<IconCache::Item> items;
  for (const AppInfo& app : apps) items.append({app.path, app.icon});
  IconCache::sizedIcons().prefetchSizedIcons(items, IconCache::pixelSize(pageLayout().iconSize));
  IconCache::rasterQueue().sync([] {});
  env.showPage(apps, frame);  // titles rendered once, as after the first page of a run
  for (auto _ : state) env.showPage(apps, frame);
}
BENCHMARK(BM_AppButtonPageWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
