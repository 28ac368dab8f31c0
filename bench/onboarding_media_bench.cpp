// The onboarding's pictures: one decoded video frame (the size the artwork tool encodes) drawn
// aspect-fill into the 462 x 294 point video view at 2x, which must stay well inside a frame of
// the video (budget 2 ms); and the monitor artwork rendered at scale 2 off the main thread
// (budget 100 ms).

#include "bench_support.h"
#include "onboarding/looping_video_view.h"
#include "onboarding/onboarding_monitor_artwork.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QImage picture(QSize size) {
  return bench::gradientPicture(size, {{0, QColor(20, 60, 140)}, {1, QColor(30, 150, 110)}});
}

void BM_VideoFrameIntoView(benchmark::State& state) {
  const QImage frame = picture(QSize(640, 408));
  for (auto _ : state) {
    QImage shown = aspectFillFrame(frame, QSizeF(462, 294), 2);
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_VideoFrameIntoView)->Unit(benchmark::kMillisecond);

void BM_MonitorArtworkAtScale2(benchmark::State& state) {
  QTemporaryDir dir;
  const QString wallpaper = dir.filePath(QStringLiteral("Mavericks_Wave.jpg"));
  picture(QSize(2560, 1600)).save(wallpaper, "JPG");
  for (auto _ : state) {
    auto images = OnboardingMonitorArtwork::render(wallpaper, 2);
    benchmark::DoNotOptimize(images);
  }
}
BENCHMARK(BM_MonitorArtworkAtScale2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
