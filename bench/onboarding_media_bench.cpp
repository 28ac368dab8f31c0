// The onboarding's pictures: one decoded video frame (the size the artwork tool encodes) turned
// from the decoder's planes into an image, which the media module does off the main thread (it
// must keep up with the video: budget 10 ms), and what the main thread pays per frame for that
// (handing the frame over, taking the image back); the image drawn aspect-fill into the
// 462 x 294 point video view at 2x, which must stay well inside a frame of the video (budget
// 2 ms); and the monitor artwork rendered at scale 2 off the main thread (budget 100 ms).

#include "bench_support.h"
#include "kit/media/video_frame_conversion.h"
#include "onboarding/looping_video_view.h"
#include "onboarding/onboarding_monitor_artwork.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

QImage picture(QSize size) {
  return bench::gradientPicture(size, {{0, QColor(20, 60, 140)}, {1, QColor(30, 150, 110)}});
}

// A decoded frame as the decoder hands it over: planar 4:2:0, luma and chroma gradients.
QVideoFrame decodedFrame(QSize size) {
  QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_YUV420P));
  if (!frame.map(QVideoFrame::WriteOnly)) return {};
  for (int plane = 0; plane < frame.planeCount(); ++plane) {
    const int rows = plane == 0 ? size.height() : size.height() / 2;
    for (int y = 0; y < rows; ++y) {
      uchar* line = frame.bits(plane) + static_cast<qsizetype>(y) * frame.bytesPerLine(plane);
      std::memset(line, (plane * 60 + y) & 0xff, static_cast<size_t>(frame.bytesPerLine(plane)));
    }
  }
  frame.unmap();
  return frame;
}

// The conversion itself, as the media module's worker runs it. A frame keeps the image it was
// converted to: each round converts a new one.
void BM_VideoFrameToImage(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const QVideoFrame frame = decodedFrame(QSize(640, 408));
    state.ResumeTiming();
    QImage image = frame.toImage();
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_VideoFrameToImage)->Unit(benchmark::kMillisecond);

// A frame handed to the conversion and its image taken back: the wall time of the round trip and,
// as "main_ms", what of it the main thread spends.
void BM_VideoFrameConversionRoundTrip(benchmark::State& state) {
  int delivered = 0;
  kit::VideoFrameConversion conversion([&delivered](const QImage& image) { delivered += image.isNull() ? 0 : 1; });
  double mainSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QVideoFrame frame = decodedFrame(QSize(640, 408));
    state.ResumeTiming();
    const int before = delivered;
    QElapsedTimer main;
    main.start();
    conversion.convert(frame);
    qint64 spent = main.nsecsElapsed();
    while (delivered == before) {
      QElapsedTimer turn;
      turn.start();
      const bool worked = QCoreApplication::instance()->thread()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
      if (worked) spent += turn.nsecsElapsed();
    }
    mainSeconds += spent / 1e9;
  }
  state.counters["main_ms"] = benchmark::Counter(mainSeconds * 1000 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_VideoFrameConversionRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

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
