/*
 * Paints the pictures of a monitor and of a launcher screen from a bundled wallpaper, and hands
 * them over without blocking the main thread. prepare() starts at most one rendering at a time.
 * render() runs on a background queue, reads a reduced wallpaper, blurs a copy and paints both
 * bitmaps through drawBitmap(). The result returns to the main queue, where the members are
 * changed and imagesChanged is emitted. The background part touches no member, so no lock is
 * needed.
 */
#include "onboarding/onboarding_monitor_artwork.h"

#include "kit/backend.h"
#include "kit/bundle_resources.h"
#include "kit/dispatch_queue.h"
#include "kit/image_blur.h"
#include "kit/main_queue.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Scales while decoding, so a large picture is never held at full size. The box is square, so the
// limit on the long side holds whichever way the orientation data turns the picture. Smaller
// pictures keep their size; a failed read gives a null image.
QImage readThumbnail(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid() && std::max(size.width(), size.height()) > OnboardingMonitorArtwork::thumbnailLongSide) {
    reader.setScaledSize(size.scaled(OnboardingMonitorArtwork::thumbnailLongSide,
                                     OnboardingMonitorArtwork::thumbnailLongSide, Qt::KeepAspectRatio));
  }
  return reader.read();
}

// A transparent bitmap of `w` x `h` points at `scale`, drawn by `draw` in points with y down.
QImage drawBitmap(double w, double h, double scale, const std::function<void(QPainter&)>& draw) {
  // Rounds up so a fractional size loses no edge: 10.5 points at scale 1.5 are 15.75 and become 16
  // pixels.
  QImage image(int(std::ceil(w * scale)), int(std::ceil(h * scale)), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  // A new QImage has undefined contents, so it must be cleared before painting.
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    draw(p);
  }
  // Set only after painting: a painter applies the ratio itself, and together with scale() above
  // it would enlarge the drawing twice.
  image.setDevicePixelRatio(scale);
  return image;
}

// The shadow of `shape` (in points): black at `alpha`, blurred by `blur` points, moved down by
// `dy` points; drawn under whatever comes next.
void drawShadow(QPainter& p, const QPainterPath& shape, double alpha, double dy, double blur) {
  // Reads the horizontal scale alone, so the painter's transform must be uniform and unrotated.
  const double scale = p.worldTransform().m11();
  // The mask is in device pixels, with room for the blur to fade out. A blur of 12 at scale 2 adds
  // 72 pixels on each side and is passed on as 12 below.
  const QRectF area = p.worldTransform().mapRect(shape.boundingRect()).adjusted(-blur * 3 * scale, -blur * 3 * scale,
                                                                                blur * 3 * scale, blur * 3 * scale);
  QImage mask(area.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter m(&mask);
    m.setRenderHint(QPainter::Antialiasing);
    m.translate(-area.topLeft());
    // Combined with the translation: the shape is first mapped as in the target, then shifted into
    // the mask.
    m.setTransform(p.worldTransform(), true);
    m.fillPath(shape, QColor::fromRgbF(0, 0, 0, alpha));
  }
  mask = kit::gaussianBlurImage(mask, blur * scale / 2);
  p.save();
  // The mask is already in device pixels, so the painter's scale must not act on it again; that is
  // why dy is scaled by hand.
  p.resetTransform();
  p.drawImage(area.topLeft() + QPointF(0, dy * scale), mask);
  p.restore();
}

// Symmetric about the centre c, with h as half the width. For a width of 62, the top edge reaches
// 21.39 to each side and the foot the full 31.
QPainterPath standOutline(const QRectF& r) {
  const double c = r.center().x(), h = r.width() / 2, t = r.top(), H = r.height();
  QPainterPath path;
  path.moveTo(c - 0.69 * h, t);
  path.lineTo(c + 0.69 * h, t);
  path.lineTo(c + 0.74 * h, t + 0.56 * H);
  path.cubicTo(c + 0.76 * h, t + 0.68 * H, c + 0.84 * h, t + 0.8 * H, c + h, t + 0.87 * H);
  path.lineTo(c + h, t + 0.92 * H);
  path.quadTo(c + h, t + H, c + 0.88 * h, t + H);
  path.lineTo(c - 0.88 * h, t + H);
  path.quadTo(c - h, t + H, c - h, t + 0.92 * H);
  path.lineTo(c - h, t + 0.87 * H);
  path.cubicTo(c - 0.84 * h, t + 0.8 * H, c - 0.76 * h, t + 0.68 * H, c - 0.74 * h, t + 0.56 * H);
  path.closeSubpath();
  return path;
}

QColor gray(double level, double alpha = 1) { return QColor::fromRgbF(level, level, level, alpha); }

void drawMonitor(QPainter& p, const QImage& wallpaper) {
  // Moves the origin in, so the body's shadow is not cut off at the bitmap's edge.
  p.translate(OnboardingMonitorArtwork::shadowMargin, OnboardingMonitorArtwork::shadowMargin);
  const QRectF body(0, 0, 206, 129);
  QPainterPath bodyPath;
  bodyPath.addRoundedRect(body, 7, 7);
  drawShadow(p, bodyPath, 0.28, 4, 12);
  p.fillPath(bodyPath, gray(0.05));
  // The wallpaper is stretched to fill 192 x 108. That leaves a border of 7 at the top and sides
  // and 14 at the bottom.
  p.drawImage(QRectF(7, 7, 192, 108), wallpaper);
  p.setPen(Qt::NoPen);
  p.setBrush(gray(0.22));
  p.drawEllipse(QRectF(101.75, 2.5, 2.5, 2.5));
  // Sheen across the body.
  p.save();
  // Without the clip the sheen would fill the square corners outside the rounded body.
  p.setClipPath(bodyPath);
  QLinearGradient sheen(QPointF(0, 129), QPointF(206, 0));
  sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
  sheen.setColorAt(0.45, QColor::fromRgbF(1, 1, 1, 0));
  sheen.setColorAt(0.62, QColor::fromRgbF(1, 1, 1, 0.1));
  sheen.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.03));
  p.fillRect(body, sheen);
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(gray(0.42), 0.6));
  // Inset by half the pen's 0.6, so the line stays within the body; the radius shrinks by the same
  // 0.3.
  p.drawRoundedRect(QRectF(0.3, 0.3, 205.4, 128.4), 6.7, 6.7);
  // The stand.
  const QRectF stand(72, 129, 62, 33);
  p.save();
  p.setClipPath(standOutline(stand));
  QLinearGradient vertical(QPointF(0, 129), QPointF(0, 162));
  const std::pair<double, double> stops[] = {{0, 0.5},     {0.19, 0.58}, {0.36, 0.65}, {0.5, 0.78}, {0.55, 0.79},
                                             {0.61, 0.66}, {0.68, 0.5},  {0.71, 0.5},  {0.76, 0.58}, {0.84, 0.65},
                                             {0.91, 0.67}, {0.96, 0.88}, {1, 0.72}};
  for (const auto& [at, level] : stops) vertical.setColorAt(at, gray(level));
  p.fillRect(stand, vertical);
  // Darkens the sides over the vertical shading: the black fades out within 22% of the width,
  // about 13.6 points.
  QLinearGradient horizontal(QPointF(72, 0), QPointF(134, 0));
  horizontal.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.22));
  horizontal.setColorAt(0.22, QColor::fromRgbF(0, 0, 0, 0));
  horizontal.setColorAt(0.78, QColor::fromRgbF(0, 0, 0, 0));
  horizontal.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.22));
  p.fillRect(stand, horizontal);
  p.restore();
}

void drawLaunchpadScreen(QPainter& p, const QImage& blurred) {
  const QRectF all(0, 0, OnboardingMonitorArtwork::screenWidth, OnboardingMonitorArtwork::screenHeight);
  p.drawImage(all, blurred);
  p.fillRect(all, QColor::fromRgbF(0, 0, 0, 0.1));
  const QList<QColor>& colors = OnboardingMonitorArtwork::tileColors();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 5; ++c) {
      // Columns repeat every 32 and rows every 28; the last tile ends at x = 168, y = 90.
      const QRectF tile(24 + 32 * c, 18 + 28 * r, 16, 16);
      QPainterPath path;
      path.addRoundedRect(tile, 3.5, 3.5);
      const QColor color = colors[5 * r + c];
      drawShadow(p, path, 0.25, 0.5, 2);
      p.fillPath(path, color);
      QLinearGradient shine(tile.topLeft(), tile.bottomLeft());
      // The top colour moves each channel 18% of the way to white: 0.5 becomes 0.59, and 1 stays
      // 1.
      shine.setColorAt(0, QColor::fromRgbF(color.redF() + (1 - color.redF()) * 0.18,
                                           color.greenF() + (1 - color.greenF()) * 0.18,
                                           color.blueF() + (1 - color.blueF()) * 0.18));
      shine.setColorAt(1, color);
      p.fillPath(path, shine);
    }
  }
}

}  // namespace

OnboardingMonitorArtwork& OnboardingMonitorArtwork::shared() {
  // Created on first use and never deleted, so it is not torn down among the statics at exit.
  static auto* artwork = new OnboardingMonitorArtwork;
  return *artwork;
}

const QList<QColor>& OnboardingMonitorArtwork::tileColors() {
  static const QList<QColor> colors = [] {
    const double rgb[15][3] = {{0, 0.48, 1},     {0.2, 0.78, 0.35}, {1, 0.58, 0},      {1, 0.18, 0.33},
                               {0.69, 0.32, 0.87}, {0.35, 0.68, 0.8}, {1, 0.23, 0.19},   {1, 0.8, 0},
                               {0.35, 0.34, 0.84}, {0, 0.78, 0.75},  {0.35, 0.75, 0.98}, {1, 0.58, 0},
                               {0, 0.48, 1},      {0.2, 0.78, 0.35}, {0.56, 0.56, 0.58}};
    QList<QColor> list;
    for (const auto& c : rgb) list << QColor::fromRgbF(c[0], c[1], c[2]);
    return list;
  }();
  return colors;
}

QString OnboardingMonitorArtwork::sampleWallpaperPath() {
  return kit::pathForResource(kit::backend().mainBundle(), QStringLiteral("Mavericks_Wave"), QStringLiteral("jpg"));
}

// Gives both pictures or nothing.
std::optional<OnboardingMonitorArtwork::Images> OnboardingMonitorArtwork::render(const QString& wallpaperPath,
                                                                                 double scale) {
  scale = std::max(scale, 1.0);
  if (wallpaperPath.isEmpty()) return std::nullopt;
  const QImage sharp = readThumbnail(wallpaperPath);
  if (sharp.isNull()) return std::nullopt;
  QImage blurred = kit::gaussianBlurImage(sharp, blurSigma);
  // A failed blur is tolerated; the launcher screen then shows the sharp wallpaper.
  if (blurred.isNull()) blurred = sharp;
  Images images;
  images.monitor = drawBitmap(monitorWidth, monitorHeight, scale, [&](QPainter& p) { drawMonitor(p, sharp); });
  if (images.monitor.isNull()) return std::nullopt;
  images.launchpadScreen =
      drawBitmap(screenWidth, screenHeight, scale, [&](QPainter& p) { drawLaunchpadScreen(p, blurred); });
  if (images.launchpadScreen.isNull()) return std::nullopt;
  return images;
}

void OnboardingMonitorArtwork::prepare(double scale) {
  // After a failed rendering both are unset again, so a later call retries.
  if (images_ || isPreparing_) return;
  isPreparing_ = true;
  const QString path = sampleWallpaperPath();
  const double atScale = std::max(scale, 1.0);
  // The artwork may be gone when the bitmaps are ready (a page's own artwork, not the shared one).
  QPointer<OnboardingMonitorArtwork> self(this);
  kit::DispatchQueue::global(kit::QualityOfService::UserInitiated).async([self, path, atScale] {
    auto result = std::make_shared<std::optional<Images>>(render(path, atScale));
    kit::mainQueue().async([self, result] {
      // Checked on the main queue, right before the members are used.
      if (!self) return;
      self->images_ = std::move(*result);
      self->isPreparing_ = false;
      // Emitted after a failure too, so receivers must check that there are images.
      emit self->imagesChanged();
    });
  });
}
