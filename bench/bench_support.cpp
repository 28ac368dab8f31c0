/*
 * Sets up the process, the scene and the drawing surface for the benchmarks. A program either
 * calls runInGuiApplication, or picks the platform, makes its own QGuiApplication and then calls
 * runBenchmarks; the platform has to be chosen before that object exists. Scenes are built from
 * generated icons and application records whose names, paths and pictures follow from the
 * arguments alone. A Frame then composites the finished layer tree into an image in memory.
 */
#include "bench_support.h"

#include "kit/screens.h"
#include "kit/test_backend.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

namespace bench {

// A fixed threshold also switches off glibc's own adjustment, which would raise it as mapped
// blocks are freed and let later images reuse heap memory. The setting lasts for the whole
// process.
void mapLargeBlocksFresh() {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // What earlier benchmarks freed would otherwise serve these allocations, already faulted in.
  malloc_trim(0);
}

long minorPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void preferOffscreenPlatform() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

int runInGuiApplication(int argc, char** argv) {
  preferOffscreenPlatform();
  QGuiApplication app(argc, argv);
  return runBenchmarks(argc, argv);
}

void setMainScreen(kit::TestBackend& backend, QSizeF points, double scale, double hertz, QRectF visible) {
  const QRectF frame(QPointF(), points);
  backend.simulatedScreens().setScreens(
      {kit::ScreenInfo{frame, visible.isEmpty() ? frame : visible, scale, 1, hertz, QStringLiteral("Main")}});
}

std::shared_ptr<kit::Window> frontWindow(const QRectF& frame, kit::StyleMask style) {
  auto window = kit::Window::create(frame, style);
  window->orderFront();
  return window;
}

Frame::Frame(QSize pixels, double scale) : image(pixels, QImage::Format_ARGB32_Premultiplied), scale(scale) {
  // QImage leaves new pixels uninitialised, and a draw without a background would blend onto them.
  image.fill(Qt::black);
}

void Frame::draw(const kit::Layer& root, double time, std::optional<QColor> background, double opacity) {
  if (background) image.fill(*background);
  QPainter painter(&image);
  // The tree is laid out in points and only the painter scales: at 2, a 2000 x 1440 image shows
  // 1000 x 720 points. Opacity applies to the tree, not to the background filled above.
  if (scale != 1) painter.scale(scale, scale);
  if (opacity != 1) painter.setOpacity(opacity);
  compositor.render(painter, root, time);
}

QImage roundedIcon(int side, QColor color, double inset, double radius) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), radius, radius);
  return image;
}

// 37 shares no factor with 360, so hues repeat only after 360 icons; i = 10 gives hue 10.
QImage tileIcon(int i) { return roundedIcon(128, QColor::fromHsv((i * 37) % 360, 180, 230), 8, 26); }

QImage bundleIcon(int i) { return roundedIcon(512, QColor::fromHsv((i * 37) % 360, 200, 220), 24, 100); }

kit::LayerPtr tileLayer(int i, const QRectF& cell) {
  constexpr int kIconSide = 128;
  QImage text(180, 28, QImage::Format_ARGB32_Premultiplied);
  text.fill(Qt::transparent);
  {
    // The painter ends with this block, before the image is handed to a layer; a QImage copied
    // while being painted on is copied in full.
    QPainter p(&text);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Sans"), 14));
    p.drawText(text.rect(), Qt::AlignCenter, QStringLiteral("Application %1").arg(i + 1));
  }
  kit::LayerPtr tile = kit::Layer::create(QStringLiteral("tile"));
  tile->setFrame(cell);
  kit::LayerPtr icon = kit::Layer::create(QStringLiteral("icon"));
  icon->setFrame(QRectF((cell.width() - kIconSide) / 2, 20, kIconSide, kIconSide));
  icon->setContents(tileIcon(i));
  kit::LayerPtr title = kit::Layer::create(QStringLiteral("title"));
  title->setFrame(QRectF((cell.width() - 180) / 2, 20 + kIconSide + 10, 180, 28));
  title->setContents(text);
  tile->addSublayer(icon);
  tile->addSublayer(title);
  return tile;
}

QImage calendarPlate() {
  QImage plate(1024, 1024, QImage::Format_RGBA8888_Premultiplied);
  plate.fill(Qt::transparent);
  QPainter p(&plate);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(100, 100, 824, 824), 186, 186);
  p.fillPath(tile, Qt::white);
  // Clips the band to the tile; its top corners would otherwise stick out square past the rounded
  // ones.
  p.setClipPath(tile);
  p.fillRect(QRectF(100, 100, 824, 212), QColor(235, 77, 61));
  return plate;
}

QImage gradientPicture(QSize size, const QGradientStops& stops, QImage::Format format) {
  QImage image(size, format);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setStops(stops);
  p.fillRect(image.rect(), g);
  return image;
}

AppInfo app(const QString& name, const QString& path, const QImage& icon) {
  AppInfo app;
  app.id = QUuid::createUuid();
  app.name = name;
  app.path = path;
  app.icon = icon;
  return app;
}

QList<AppInfo> numberedApps(int count, const QImage& icon, int nameStride) {
  QList<AppInfo> apps;
  apps.reserve(count);
  for (int i = 0; i < count; ++i) {
    // With count 10 and stride 3 the numbers run 0, 3, 6, 9, 2 and so on. The product is 64-bit
    // because i * nameStride can exceed an int. Paths use i, so they stay unique even where a
    // stride makes names repeat.
    apps.append(app(QStringLiteral("Application %1").arg((qint64(i) * nameStride) % count),
                    QStringLiteral("/Applications/App%1.app").arg(i), icon));
  }
  return apps;
}

}  // namespace bench
