// Frame cost of the compositor on a full grid page, against the floor of one full-window image
// draw of the same size.

#include "bench_support.h"
#include "kit/layer.h"

#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr QSize kFrame = bench::kRetinaFrame;
constexpr int kColumns = 7, kRows = 5;

QImage backdropImage() {
  return bench::gradientPicture(
      kFrame, {{0, QColor(40, 60, 110)}, {0.5, QColor(120, 70, 130)}, {1, QColor(30, 90, 100)}},
      QImage::Format_ARGB32_Premultiplied);
}

// The layer tree of one full-screen page: a blurred backdrop, and a row carrier holding the
// page's tiles (icon and title each), as the grid view builds it.
struct GridPage {
  kit::LayerPtr root = kit::Layer::create(QStringLiteral("root"));
  kit::LayerPtr carrier = kit::Layer::create(QStringLiteral("carrier"));

  GridPage() {
    root->setFrame(QRectF(QPointF(), kFrame));
    kit::LayerPtr backdrop = kit::Layer::create(QStringLiteral("backdrop"));
    backdrop->setFrame(root->bounds());
    backdrop->setContents(backdropImage());
    root->addSublayer(backdrop);
    carrier->setFrame(root->bounds());
    root->addSublayer(carrier);

    // The grid's cells do not fall on whole points.
    const double cellWidth = (kFrame.width() - 2 * 150.5) / kColumns;
    const double cellHeight = (kFrame.height() - 2 * 120.25) / kRows;
    for (int i = 0; i < kColumns * kRows; ++i) {
      const double x = 150.5 + (i % kColumns) * cellWidth, y = 120.25 + (i / kColumns) * cellHeight;
      carrier->addSublayer(bench::tileLayer(i, QRectF(x, y, cellWidth, cellHeight)));
    }
  }
};

void BM_CompositorGridPage(benchmark::State& state) {
  GridPage page;
  bench::Frame frame;
  for (auto _ : state) {
    frame.draw(*page.root, 0);
    benchmark::DoNotOptimize(frame.image.constBits());
  }
}
BENCHMARK(BM_CompositorGridPage)->Unit(benchmark::kMillisecond);

// The same page mid-slide: the carrier's sublayer translation is animated, so every frame reads
// presentation values and draws the tiles at fractional offsets.
void BM_CompositorGridPageSliding(benchmark::State& state) {
  GridPage page;
  kit::BasicAnimation slide(QStringLiteral("sublayerTransform.translation.x"));
  slide.from = 0.0;
  slide.to = -double(kFrame.width());
  slide.duration = 0.5;
  slide.beginTime = 1;
  slide.timingFunction = kit::TimingFunction(0, 0.08, 0.39, 1.0);
  page.carrier->addAnimation(slide, QStringLiteral("slide"));
  bench::Frame frame;
  double time = 1.0;
  for (auto _ : state) {
    frame.draw(*page.root, time);
    time += 0.0011;
    if (time > 1.2) time = 1.0;
    benchmark::DoNotOptimize(frame.image.constBits());
  }
}
BENCHMARK(BM_CompositorGridPageSliding)->Unit(benchmark::kMillisecond);

// The same page zooming out behind an opening folder: every tile is drawn scaled and filtered.
void BM_CompositorGridPageZooming(benchmark::State& state) {
  GridPage page;
  kit::KeyframeAnimation zoom(QStringLiteral("sublayerTransform"));
  for (int i = 0; i <= 26; ++i) zoom.values.emplace_back(QTransform::fromScale(1 - 0.12 * i / 26.0, 1 - 0.12 * i / 26.0));
  zoom.duration = 0.21;
  zoom.beginTime = 1;
  zoom.fillMode = kit::FillMode::Both;
  page.carrier->addAnimation(zoom, QStringLiteral("zoom"));
  bench::Frame frame;
  double time = 1.0;
  for (auto _ : state) {
    frame.draw(*page.root, time);
    time += 0.0013;
    if (time > 1.21) time = 1.0;
    benchmark::DoNotOptimize(frame.image.constBits());
  }
}
BENCHMARK(BM_CompositorGridPageZooming)->Unit(benchmark::kMillisecond);

// A frame of the full-screen show's fade: the wallpaper and its black backings fade in with the
// page (all at half opacity). Over a clear colour the backings and the clear colour are one
// colour, filled once under the wallpaper; drawn over what is there, every fill is drawn.
void BM_CompositorShowFadeFrame(benchmark::State& state) {
  const bool overClearColour = state.range(0) == 1;
  GridPage page;
  kit::LayerPtr backdrop = page.root->sublayers().front();
  backdrop->removeFromSuperlayer();
  kit::LayerPtr backing = kit::Layer::create(QStringLiteral("backing"));
  backing->setFrame(page.root->bounds());
  backing->setBackgroundColor(Qt::black);
  backdrop->setBackgroundColor(Qt::black);
  backing->addSublayer(backdrop);
  page.root->insertSublayer(backing, 0);
  backing->setOpacity(0.5f);
  page.carrier->setOpacity(0.5f);
  QImage target(kFrame, QImage::Format_RGB32);
  kit::Compositor compositor;
  for (auto _ : state) {
    QPainter painter(&target);
    if (overClearColour) {
      compositor.render(painter, *page.root, 0, Qt::black);
    } else {
      painter.fillRect(target.rect(), Qt::black);
      compositor.render(painter, *page.root, 0);
    }
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_CompositorShowFadeFrame)->ArgName("over_clear_colour")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: one plain draw of a full-window image.
void BM_DrawImageFloor(benchmark::State& state) {
  const QImage backdrop = backdropImage();
  QImage target(kFrame, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  for (auto _ : state) {
    QPainter painter(&target);
    painter.drawImage(0, 0, backdrop);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_DrawImageFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
