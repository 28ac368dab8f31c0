/*
 * Computes the looks and measures of tile decorations: title colours and shadows, the room a title
 * has beside its dot, the badge bitmap, the alias artwork and the hit shape. Most of it is plain
 * arithmetic on the fields of small value types, which callers fill in before asking. The alias
 * image is the one piece of lazily loaded shared state, read once and then handed out by
 * reference.
 */
#include "grid/tile_badges.h"

#include "kit/backend.h"
#include "kit/main_bundle.h"

#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>

TilefoldLabelColor TilefoldLabelColor::make(bool showsShadows, bool whiteText, bool rasterizes) {
  TilefoldLabelColor c;
  c.foreground = whiteText ? QColor(Qt::white) : QColor(Qt::black);
  const Shadow clear{QColor(0, 0, 0, 0), 0, QPointF(0, 0)};
  // With a shadow, exactly one of `rasterizedShadow` and `compositingGroup` is set, depending on
  // `rasterizes`. Without one, black text still asks for the compositing group and white text for
  // neither.
  if (showsShadows && whiteText) {
    c.shadow = {QColor::fromRgbF(0, 0, 0, 0.35f), 1, QPointF(0, 0.4)};
    c.rasterizedShadow = rasterizes;
    c.compositingGroup = !rasterizes;
  } else {
    c.shadow = clear;
    c.compositingGroup = !whiteText;
  }
  return c;
}

QColor updateDotColor(UpdateIndicatorKind kind) {
  static const QColor blue = QColor::fromRgbF(60 / 255.0f, 143 / 255.0f, 247 / 255.0f, 1).toExtendedRgb();
  static const QColor yellow = QColor::fromRgbF(241 / 255.0f, 205 / 255.0f, 67 / 255.0f, 1).toExtendedRgb();
  return kind == UpdateIndicatorKind::recentlyUpdated ? blue : yellow;
}

// The order is the priority: the application's own progress wins over a folder's, and the title
// shows when neither flag is set.
AppNameWithUpdateDot::Content AppNameWithUpdateDot::content() const {
  if (hasUpdateProgress) return Content::applicationProgress;
  if (hasFolderUpdateProgress) return Content::folderProgress;
  return Content::title;
}

double AppNameWithUpdateDot::maxTextWidth() const {
  if (!kind) return cellWidth;
  const double f = fontSize;
  // The room is a gap that grows with the font plus the dot's size, each with a minimum. At 13
  // points it is 3 + 2 - 0.5 + 9 = 13.5, so a cell 120 wide leaves 106.5 for the text. Wide cells
  // are first capped, at 147.5 * 0.975 = 143.8 for this font size.
  const double room = std::max(0.22 * f, 3.0) + 2 - 0.5 + std::max(f * 0.975 * 9 / 13, 9.0);
  return std::max(0.0, std::min(147.5 * f * 0.975 / 13, cellWidth) - room);
}

std::optional<QColor> AppNameWithUpdateDot::dotColor() const {
  if (!kind) return std::nullopt;
  return updateDotColor(*kind);
}

// Longer texts get a smaller share of the circle. For a diameter of 20 and a digit scale of 1, "5"
// gets 20 * 0.62 * 0.82 = 10.2 points and "99+" gets 7.5; three or more characters ignore
// `digitScale`.
double NotificationBadgeView::textPointSize() const {
  double f = 0.46, g = digitScale;
  switch (countText.size()) {
    case 0: break;
    case 1: f = 0.62; break;
    case 2: f = 0.52; break;
    default: g = 1; break;
  }
  return diameter * f * 0.82 * g;
}

QImage NotificationBadgeView::render(double scale) const {
  const double side = diameter + 2 * kShadowRoom;
  // Rounded up so that a fractional size does not cut the edge, and at least one pixel so that the
  // image is not null. A diameter of 20 at scale 2 gives (20 + 8) * 2 = 56 pixels.
  const int pixels = std::max(1, int(std::ceil(side * scale)));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(scale, scale);
  const QRectF circle(kShadowRoom, kShadowRoom, diameter, diameter);
  // The shadow: black at 0.5, 2.2 points soft, 0.6 points down, as a few widening rings.
  p.setPen(Qt::NoPen);
  // The rings overlap, so the shadow is darkest near the circle and fades outwards. The widest
  // reaches 2.2 + 0.6 = 2.8 points below the circle, which fits into the 4 points of
  // `kShadowRoom`; a softer or lower shadow needs more room there.
  for (int i = 4; i >= 1; --i) {
    const double grow = 2.2 * i / 4;
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.5f / 4));
    p.drawEllipse(circle.adjusted(-grow, -grow, grow, grow).translated(0, 0.6));
  }
  p.setBrush(color);
  p.drawEllipse(circle);
  QFont font;
  // Qt does not accept a point size of zero or less, which a zero diameter would give.
  font.setPointSizeF(std::max(0.1, textPointSize()));
  font.setWeight(QFont::Normal);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(circle, Qt::AlignCenter, countText);
  return image;
}

NotificationBadgeView NotificationBadgeView::forCount(int count, double iconSize) {
  NotificationBadgeView badge;
  // Counts below 1 show as "1", so a caller that wants no badge for zero has to decide that
  // itself.
  badge.countText = count > 99 ? QStringLiteral("99+") : QString::number(std::max(1, count));
  badge.diameter = std::max(13.0, 0.387 * iconSize);
  badge.color = QColor::fromRgbF(1, 0, 0, 0.9f);
  badge.digitScale = 1;
  return badge;
}

QImage AliasBadgeOverlay::load(const QString& filePath, const QString& resourceName) {
  if (!filePath.isEmpty() && QFileInfo(filePath).isFile()) {
    QImageReader reader(filePath);
    const QImage image = reader.read();
    if (!image.isNull()) return image;
  }
  if (!resourceName.isEmpty()) {
    // The resource is a PNG: read as one without asking every image plugin about it first.
    QImageReader reader(resourceName, QFileInfo(resourceName).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) return image;
  }
  return {};
}

const QImage& AliasBadgeOverlay::image() {
  static std::once_flag once;
  static QImage image;
  // The first call fixes the result for the rest of the run, a null image included. Without a
  // backend or bundle path `file` stays empty, and `load` goes straight to the resource.
  std::call_once(once, [] {
    QString file;
    if (kit::hasBackend()) {
      const QString bundle = kit::backend().mainBundle().bundlePath;
      if (!bundle.isEmpty()) file = bundle + QStringLiteral("/MacAliasBadge.icns");
    }
    image = load(file, QStringLiteral(":/tilefold/MacAliasBadge.png"));
  });
  return image;
}

QRectF CenteredRoundedRectHitShape::rect(const QRectF& in) const {
  // A rectangle 100 wide with a `width` of 80 gives a strip starting 10 in from the left; a
  // `width` of 150 is cut to 100.
  const double w = std::min(width.value_or(in.width()), in.width());
  return {in.center().x() - w / 2, in.top(), w, in.height()};
}

QPainterPath CenteredRoundedRectHitShape::path(const QRectF& in) const {
  QPainterPath path;
  path.addRoundedRect(rect(in), cornerRadius, cornerRadius);
  return path;
}
