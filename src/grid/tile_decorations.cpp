/*
 * Works out the geometry and colours of the marks laid on grid tiles, and paints the edit-mode
 * badge into an image. The badge's offset, symbol size, hit area and picture all derive from
 * diameter(), so they stay in step. The selection plate and its fill are only computed here, not
 * drawn, and a tile's wobble is a pure function of one seed.
 */
#include "grid/tile_decorations.h"

#include "kit/image_blur.h"

#include "kit/appearance.h"
#include "settings/settings_manager.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

// A 100 point icon gets a 24 point badge; icons under about 79 points stay at 19, those above
// about 121 at 29.
double DragDropDeleteBadge::diameter() const { return std::clamp(iconSize * 0.24, 19.0, 29.0); }

QPointF DragDropDeleteBadge::offset() const {
  const double d = diameter();
  return QPointF(-0.12 * d, -0.12 * d);
}

double DragDropDeleteBadge::symbolPointSize() const { return diameter() * (symbolIsBlack() ? 0.5 : 0.45); }

bool DragDropDeleteBadge::symbolIsBlack() const { return symbol == QLatin1String("minus"); }

bool DragDropDeleteBadge::hitTest(QPointF point) const {
  const double r = diameter() / 2;
  return std::hypot(point.x() - r, point.y() - r) <= r;
}

void DragDropDeleteBadge::click() const {
  if (action) action();
}

QImage DragDropDeleteBadge::render(double scale) const {
  const double d = diameter(), room = kShadowRoom, side = d + 2 * room;
  const int pixels = std::max(1, int(std::ceil(side * scale)));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const QRectF disc(room, room, d, d);

  // The two shadows of the disc, drawn as one group under it.
  struct Shadow {
    double opacity, radius, dy;
  };
  for (const Shadow s : {Shadow{0.32, 2.5, 1.2}, Shadow{0.14, 5, 2.5}}) {
    QImage shadow(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
      // This painter must be gone before the blur works on the same pixels, hence the block around
      // it.
      QPainter p(&shadow);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(scale, scale);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawEllipse(disc.translated(0, s.dy));
    }
    // Half the radius in device pixels: at scale 2 the two shadows blur by 3 (2.5 rounded) and 5.
    kit::boxBlurShadow(shadow, int(std::lround(s.radius * scale / 2)));
    QPainter p(&image);
    p.setOpacity(s.opacity);
    p.drawImage(0, 0, shadow);
  }

  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale, scale);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(disc);

  // The symbol, drawn as strokes of a weight that follows its size.
  const double size = symbolPointSize();
  QColor grey(Qt::gray);
  grey.setAlphaF(0.96f);
  QPen pen(grey, size * (symbolIsBlack() ? 0.2 : 0.18), Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  const QPointF c = disc.center();
  const double h = size * 0.35;
  if (symbolIsBlack()) {
    p.drawLine(c - QPointF(h, 0), c + QPointF(h, 0));
  } else {
    p.drawLine(c - QPointF(h, h), c + QPointF(h, h));
    p.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
  }
  return image;
}

AppSelectionHighlight::Plate AppSelectionHighlight::plate(bool compactMode) const {
  const double k = compactMode ? std::min(iconSize / 88, 1.0) : 1.0;
  // The plate reaches 13.95 k above the content and 10.15 k below it: centring alone gives a top
  // of -12.05 k, and dy lifts it by a further 1.9 k. The width is used as given, without side
  // padding added.
  const double height = contentHeight + 13.95 * k + 10.15 * k;
  const double dy = (10.15 * k - 13.95 * k) / 2;
  const QRectF frame(0, (contentHeight - height) / 2 + dy, width, height);
  return Plate{k, 14 * k, frame, isSelected ? 1.0 : 0.0};
}

std::optional<QColor> selectionBackdropColor(bool blends, BackgroundStyle style, bool compactMode, bool dark) {
  const QColor black14 = QColor::fromRgbF(0, 0, 0, 0.14f), white15 = QColor::fromRgbF(1, 1, 1, 0.15f);
  // The picture backgrounds: "AppleLaunchpadBlurWallpaper" and "Background picture".
  if (style == BackgroundStyle::appleLaunchpadBlur || style == BackgroundStyle::colorfulBlur) {
    if (blends) return std::nullopt;
    return black14;
  }
  // The picture styles have returned by now, so the switch serves the other styles when blending
  // or in compact mode.
  if (!blends && !compactMode) return black14;
  switch (style) {
    case BackgroundStyle::transparentWhite:
      return black14;
    case BackgroundStyle::transparentBlack:
    case BackgroundStyle::darkBlur:  // "AppleLaunchpadBlur"
      return white15;
    default:  // "RealLiquidGlass" and "Classic"
      return dark ? white15 : black14;
  }
}

std::optional<QColor> selectionBackdropColor(bool blends) {
  const SettingsManager& settings = SettingsManager::shared();
  return selectionBackdropColor(blends, settings.backgroundStyle(), settings.compactMode(), kit::desktopPrefersDark());
}

JiggleParameters jiggleParametersFromSeed(quint64 seed) {
  const quint64 s = seed | 1;
  // Gives draw number k of the seed with SplitMix64's mixing. Each index is computed on its own,
  // so adding or dropping a draw leaves the others unchanged. The top 53 bits fill a double's
  // precision, for a value from 0 up to but not including 1.
  auto unit = [s](quint64 k) {
    quint64 z = s + k * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    return double(z >> 11) * 0x1.0p-53;
  };
  // 2 * unit - 1 spreads a draw over -1 to 1: a draw of 0.75 makes the rotation half period 0.1275
  // s.
  return JiggleParameters{
      unit(1) < 0.5 ? -1.5 : 1.5,
      0.115 + 0.025 * (2 * unit(3) - 1),
      0.2 * unit(4),
      0.85 * (2 * unit(5) - 1),
      0.85 * (2 * unit(6) - 1),
      0.135 + 0.025 * (2 * unit(7) - 1),
  };
}

JiggleParameters jiggleParameters(const QUuid& applicationId) {
  // The process's own hash: stable for the run, free to differ between runs.
  return jiggleParametersFromSeed(quint64(qHash(applicationId, QHashSeed::globalSeed())));
}
