// The Launchpad backdrop: the filter on a Retina-sized desktop picture for its screen (it may run
// on the main thread), and one compositor frame of a large window showing the screen-anchored
// backdrop while the window is dragged. Each must fit in a 120 Hz frame (8.33 ms).

#include "bench_support.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/launchpad_blur_filter.h"
#include "settings/settings_manager.h"
#include "settings/wallpaper_snapshot.h"
#include "window/screen_anchored_wallpaper_view.h"

#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QImage desktopPicture(QSize size) {
  QImage image = bench::gradientPicture(
      size, {{0, QColor(20, 60, 140)}, {0.4, QColor(200, 120, 60)}, {1, QColor(30, 150, 110)}});
  QPainter p(&image);
  for (int i = 0; i < 40; ++i) {
    p.setBrush(QColor::fromHsv((i * 53) % 360, 200, 230));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF((i * 211) % size.width(), (i * 137) % size.height()), 120, 80);
  }
  return image;
}

void BM_LaunchpadBlurredImage(benchmark::State& state) {
  const QImage picture = desktopPicture(QSize(3024, 1964));
  const QColorSpace sRGB(QColorSpace::SRgb);
  for (auto _ : state) {
    QImage out = launchpadBlurredImage(picture, sRGB, 1512, 982);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(BM_LaunchpadBlurredImage)->Unit(benchmark::kMillisecond);

// A 2560 × 1600 window on a screen of that size, its wallpaper background following a drag: each
// frame moves the backdrop by the eased step and draws the window.
void BM_WallpaperDragFrame(benchmark::State& state) {
  kit::TestBackend backend;
  bench::setMainScreen(backend, QSizeF(bench::kRetinaFrame), 1, 60);
  SettingsManager settings(backend.standardUserDefaults());
  settings.setBackgroundStyle(BackgroundStyle::appleLaunchpadBlur);
  settings.cachedWallpaperImageByScreenNumber.insert(1, desktopPicture(QSize(2560, 1600)));
  auto window = kit::Window::create(QRectF(0, 0, 2560, 1600), kit::WindowStyle::borderless);
  auto view = std::make_shared<AppleLaunchpadWallpaperBlurBackgroundView>(settings);
  view->setFrame(QRectF(0, 0, 2560, 1600));
  window->setContentView(view);
  backend.testWindowServer().setPressedMouseButtons(1);

  bench::Frame frame;
  double x = 0;
  for (auto _ : state) {
    x = x > 40 ? 0 : x + 3;
    window->setFrame(QRectF(x, 0, 2560, 1600));
    view->dragTick(backend.virtualClock().mediaTime());
    backend.virtualClock().advance(1.0 / 120);
    frame.draw(*view->layer(), backend.virtualClock().mediaTime(), Qt::transparent);
    benchmark::DoNotOptimize(frame.image.constBits());
  }
}
BENCHMARK(BM_WallpaperDragFrame)->Unit(benchmark::kMillisecond);

// A returning start on a 1920 x 1080 screen: the stored snapshot of the default picture (1920 x
// 1200, as written for that screen) decoded, with fresh pages as in a new process.
void BM_StoredSnapshotDecode(benchmark::State& state) {
  bench::mapLargeBlocksFresh();
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("DefaultWallpaperSnapshot.jpg"));
  QImageWriter writer(path, "jpeg");
  writer.setQuality(90);
  writer.write(desktopPicture(QSize(1920, 1200)));
  long faults = 0;
  for (auto _ : state) {
    const long before = bench::minorPageFaults();
    QImage image = downsampledImage(path, 1920);
    benchmark::DoNotOptimize(image.constBits());
    faults += bench::minorPageFaults() - before;
  }
  state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StoredSnapshotDecode)->Unit(benchmark::kMillisecond);

// The same start's backdrop: a full-screen window's wallpaper view made from that snapshot (the
// filter, then the picture at the screen's pixels) and put into its host, with fresh pages.
void BM_BackdropForNewSnapshot(benchmark::State& state) {
  bench::mapLargeBlocksFresh();
  kit::TestBackend backend;
  bench::setMainScreen(backend, QSizeF(1920, 1080), 1, 60);
  SettingsManager settings(backend.standardUserDefaults());
  settings.setBackgroundStyle(BackgroundStyle::appleLaunchpadBlur);
  const QImage snapshot = desktopPicture(QSize(1920, 1200));
  auto window = kit::Window::create(QRectF(0, 0, 1920, 1080), kit::WindowStyle::borderless);
  auto view = std::make_shared<AppleLaunchpadWallpaperBlurBackgroundView>(settings);
  view->setFrame(QRectF(0, 0, 1920, 1080));
  window->setContentView(view);
  backend.virtualClock().runUntilIdle();
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new picture each time: nothing is kept from the last one.
    settings.cachedWallpaperImageByScreenNumber.insert(1, snapshot.copy());
    const int shown = view->backdropApplications();
    const long before = bench::minorPageFaults();
    state.ResumeTiming();
    settings.setWallpaperSnapshotVersion(settings.wallpaperSnapshotVersion() + 1);
    backend.virtualClock().runUntilIdle();
    state.PauseTiming();
    faults += bench::minorPageFaults() - before;
    if (view->backdropApplications() != shown + 1) state.SkipWithError("no backdrop was shown");
    state.ResumeTiming();
  }
  state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BackdropForNewSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
