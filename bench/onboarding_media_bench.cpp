// The onboarding's pictures: one decoded video frame (the size the artwork tool encodes) drawn
// aspect-fill into the 462 x 294 point video view at 2x, which must stay well inside a frame of
// the video (budget 2 ms); and the monitor artwork rendered at scale 2 off the main thread
// (budget 100 ms).

#include "onboarding/looping_video_view.h"
#include "onboarding/onboarding_monitor_artwork.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QImage picture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, QColor(20, 60, 140));
  g.setColorAt(1, QColor(30, 150, 110));
  p.fillRect(image.rect(), g);
  return image;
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

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
