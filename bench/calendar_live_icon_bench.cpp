// The Calendar live icon at a returning user's start: today's stage read from the cache file and
// composed over the stock icon, as the render queue does it beside the catalogue scan. Large
// blocks are mapped fresh for every allocation here, as they are in a new process: each fresh
// page faults, and the "faults" counter shows how many pages an image costs.

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "grid/icon_cache.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"
#include "status/calendar_icon_cache_file.h"
#include "status/calendar_live_icon.h"

#include <QBuffer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>

namespace {

// The stock icon's file: a 1024-pixel PNG, decoded afresh for every icon as the workspace does.
QByteArray stockIconPng() {
  QImage image(1024, 1024, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 1024);
    g.setColorAt(0, QColor(250, 250, 250));
    g.setColorAt(1, QColor(210, 210, 215));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(100, 100, 824, 824), 186, 186);
    p.fillPath(tile, g);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void BM_CalendarLiveIconFromCacheFile(benchmark::State& state) {
  bench::mapLargeBlocksFresh();
  kit::TestBackend backend;
  backend.virtualClock().setWallTime(QDateTime(QDate(2025, 1, 5), QTime(9, 0)));
  SettingsManager settings(backend.standardUserDefaults());
  settings.setShowDynamicCalendarIcon(true);
  AppManager catalogue(backend.standardUserDefaults(), AppManager::Settings{}, false);
  IconCache icons{400};
  IconCache sized{512};
  const QImage face = bench::calendarPlate();
  const QByteArray png = stockIconPng();
  const auto make = [&] {
    CalendarLiveIcon::Environment env;
    env.locale = [] { return QLocale(QStringLiteral("en_US")); };
    env.generation26 = [] { return true; };
    env.workspaceIcon = [&png](const QString&) {
      return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    env.plate = [&face](bool) -> std::optional<QImage> { return face; };
    env.log = [](const QString&) {};
    return std::make_unique<CalendarLiveIcon>(catalogue, settings, icons, sized, env);
  };
  // The first run renders and writes the cache file the measured runs read.
  make()->loadOrRenderLiveIcon();
  backend.virtualClock().runUntilIdle();
  if (!QFile::exists(calendar_icon::diskCacheURL())) {
    state.SkipWithError("no cache file was written");
    return;
  }

  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto calendar = make();
    const long before = bench::minorPageFaults();
    state.ResumeTiming();
    benchmark::DoNotOptimize(calendar->loadOrRenderLiveIcon());
    state.PauseTiming();
    faults += bench::minorPageFaults() - before;
    calendar.reset();
    state.ResumeTiming();
  }
  state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CalendarLiveIconFromCacheFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
