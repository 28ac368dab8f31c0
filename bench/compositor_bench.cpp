// Frame cost of the compositor on a full grid page, against the floor of one full-window image
// draw of the same size.

#include "kit/compositor.h"
#include "kit/layer.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr QSize kFrame(2560, 1600);
constexpr int kColumns = 7, kRows = 5, kIconSize = 128;

QImage backdropImage() {
  QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient g(0, 0, kFrame.width(), kFrame.height());
  g.setColorAt(0, QColor(40, 60, 110));
  g.setColorAt(0.5, QColor(120, 70, 130));
  g.setColorAt(1, QColor(30, 90, 100));
  p.fillRect(image.rect(), g);
  return image;
}

QImage iconImage(int i) {
  QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromHsv((i * 37) % 360, 180, 230));
  p.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
  return image;
}

QImage titleImage(int i) {
  QImage image(180, 28, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.setFont(QFont(QStringLiteral("Sans"), 14));
  p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Application %1").arg(i + 1));
  return image;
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
      kit::LayerPtr tile = kit::Layer::create(QStringLiteral("tile"));
      tile->setFrame(QRectF(x, y, cellWidth, cellHeight));
      kit::LayerPtr icon = kit::Layer::create(QStringLiteral("icon"));
      icon->setFrame(QRectF((cellWidth - kIconSize) / 2, 20, kIconSize, kIconSize));
      icon->setContents(iconImage(i));
      kit::LayerPtr title = kit::Layer::create(QStringLiteral("title"));
      title->setFrame(QRectF((cellWidth - 180) / 2, 20 + kIconSize + 10, 180, 28));
      title->setContents(titleImage(i));
      tile->addSublayer(icon);
      tile->addSublayer(title);
      carrier->addSublayer(tile);
    }
  }
};

void BM_CompositorGridPage(benchmark::State& state) {
  GridPage page;
  kit::Compositor compositor;
  QImage target(kFrame, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  for (auto _ : state) {
    QPainter painter(&target);
    compositor.render(painter, *page.root, 0);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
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
  kit::Compositor compositor;
  QImage target(kFrame, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  double time = 1.0;
  for (auto _ : state) {
    QPainter painter(&target);
    compositor.render(painter, *page.root, time);
    painter.end();
    time += 0.0011;
    if (time > 1.2) time = 1.0;
    benchmark::DoNotOptimize(target.constBits());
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
  kit::Compositor compositor;
  QImage target(kFrame, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  double time = 1.0;
  for (auto _ : state) {
    QPainter painter(&target);
    compositor.render(painter, *page.root, time);
    painter.end();
    time += 0.0013;
    if (time > 1.21) time = 1.0;
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_CompositorGridPageZooming)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
  // Text rasterising needs a GUI application; offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
