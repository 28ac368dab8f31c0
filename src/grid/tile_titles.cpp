/*
 * Measures titles, renders them to bitmaps and works out where bitmap and dot go under a tile. A
 * title's text, size, width limit, scale and resolved settings form a key; the shared cache
 * returns the bitmap for it or renders one, and placement then needs just the label's stored
 * measures. Measuring and drawing use the same fonts at 72 dpi, and several formulas are repeated
 * between rendering and placement, so they have to change together. Colour and shadow are part of
 * the key, so a settings change picks other bitmaps without clearing the cache.
 */
#include "grid/tile_titles.h"

#include "grid/tile_badges.h"

#include "kit/image_blur.h"

#include "settings/settings_manager.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Font sizes are in points of the platform, where a point is one logical pixel: fonts are made
// and measured on a 72 dpi device so that Qt's points are those points.
constexpr int kDotsPerMeterAt72Dpi = 2835;

const QImage& measuringDevice() {
  // One pixel is enough, as only the image's resolution matters: 2835 dots per metre times 0.0254
  // is 72 dots per inch.
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    return image;
  }();
  return device;
}

QFont systemFont(double size, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSizeF(size);
  font.setWeight(weight);
  // Coloured subpixel edges would be fixed into a transparent bitmap that is later drawn over
  // other backgrounds.
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

QFontMetricsF metrics(const QFont& font) { return QFontMetricsF(font, &measuringDevice()); }

double lineHeightOf(const QFont& font) {
  const QFontMetricsF m = metrics(font);
  return std::ceil(m.ascent() + m.descent() + m.leading());
}

// At 13 points the formula gives 8.775, so the floor of 9 applies; at 26 points it gives 17.55.
double dotDiameter(double f) { return std::max(0.975 * 9 * f / 13, 9.0); }
// At 13 points 2.86 is raised to 3, which makes a gap of 4.5.
double dotGap(double f) { return std::max(0.22 * f, 3.0) + 2 - 0.5; }

// The horizontal shift that centres a truncated title and its dot in the cell, as the folder
// view computes it.
double titleDotShift(double textWidth, double cellWidth, double f) {
  // Puts the dot's left edge half the capped cell width left of the box's centre. At 13 points the
  // cap is 143.81, so a text 130 wide in a cell of 200 shifts by 65 + 13.5 - 71.91 = 6.59.
  return 0.5 * textWidth + (dotGap(f) + dotDiameter(f)) - 0.5 * std::min(0.975 * 147.5 * f / 13, cellWidth);
}

}  // namespace

namespace LaunchpadLabelRenderer {

size_t KeyHash::operator()(const Key& key) const {
  // +0.0 folds a negative zero into zero, as equality does.
  size_t h = qHash(key.text);
  for (double v : {key.fontSize + 0.0, key.maxWidth + 0.0, key.scale + 0.0}) h = h * 31 + qHash(v);
  // Each flag has its own bit, giving 0 to 7. Equal keys must hash alike, so a field may be added
  // to equality alone, but never to the hash alone.
  return h * 31 + (size_t(key.white) << 2 | size_t(key.shadow) << 1 | size_t(key.style == Style::folderTitle));
}

Label render(const Key& key) {
  // A scale of zero or less is drawn as 1, which keeps the divisions below defined.
  const double f = key.fontSize, s = key.scale > 0 ? key.scale : 1;
  const QFont font = key.style == Style::appTitle ? systemFont(0.975 * f, QFont::Medium) : systemFont(f, QFont::Light);
  const QFontMetricsF m = metrics(font);

  const double fullWidth = m.horizontalAdvance(key.text);
  QString shown = key.text;
  if (key.maxWidth < fullWidth) {
    const QString truncated = m.elidedText(key.text, Qt::ElideRight, key.maxWidth);
    // If eliding leaves nothing, the whole text is drawn.
    if (!truncated.isEmpty()) shown = truncated;
  }
  const double w = m.horizontalAdvance(shown), a = m.ascent(), d = m.descent();
  // An application title takes the line height of the regular font at full size, not of its own
  // smaller medium font, so it agrees with layouts that use labelLineHeight.
  const double t = key.style == Style::folderTitle ? lineHeightOf(font) : labelLineHeight(f);

  const double r = s > 1 ? 0.6 * s : s;  // shadow radius in points
  const double R = r * s;                // and in pixels
  // The margin makes room for offset and blur: at scale 2, R is 2.4 and the inset is ceil(3.6 + 1)
  // = 5 points; at scale 1 it is 4. It is the same with the shadow off, so placement does not
  // depend on that setting.
  const double inset = std::ceil(3 * R / s + 1);
  const double W = std::ceil(w) + 2 * inset, H = 2 * inset + t;
  const int pw = std::max(1, int(std::ceil(s * W))), ph = std::max(1, int(std::ceil(s * H)));

  Label label;
  label.imageSize = QSizeF(W, H);
  label.inset = inset;
  label.lineHeight = t;
  // Compares widths, so it is also set when eliding left nothing and the whole text was drawn.
  label.isTruncated = fullWidth > key.maxWidth;

  QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
  image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
  image.fill(Qt::transparent);

  // Centres ascent plus descent in the line, measured from the bottom; application titles then sit
  // 0.07 of the font size higher. titleCapCentreOffset repeats this sum and must follow any change
  // here.
  double baselineFromBottom = inset + (t - (a + d)) / 2 + d;
  if (key.style == Style::appTitle) baselineFromBottom += 0.07 * f;
  // The width was rounded up, so the remainder is split between both sides; the height is flipped
  // because the painter's y runs downwards.
  const QPointF origin(inset + (std::ceil(w) - w) / 2, H - baselineFromBottom);

  auto drawText = [&](QImage& target, QColor colour, QPointF at) {
    QPainter p(&target);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(s, s);
    // Binding the font to the bitmap, which has the measuring device's resolution, makes the drawn
    // width match the measured one; the painter's scale adds the pixels.
    p.setFont(QFont(font, &target));
    p.setPen(colour);
    p.drawText(at, shown);
  };
  if (key.shadow) {
    // Offset R pixels downwards, blurred over 2R pixels, black at 0.2.
    QImage shadow(pw, ph, QImage::Format_ARGB32_Premultiplied);
    shadow.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    shadow.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    shadow.fill(Qt::transparent);
    drawText(shadow, Qt::black, origin + QPointF(0, R / s));
    kit::boxBlurShadow(shadow, int(std::lround(R)));
    QPainter p(&image);
    p.setOpacity(0.2);
    p.drawImage(0, 0, shadow);
  }
  // Drawn last, so that the text lies over its shadow.
  drawText(image, key.white ? Qt::white : Qt::black, origin);

  label.image = image;
  label.byteCount = qsizetype(image.height()) * image.bytesPerLine();
  return label;
}

const Label& LabelCache::label(const Key& key) {
  if (const auto found = labels_.find(key); found != labels_.end()) return found->second;
  Label fresh = render(key);
  if (cachedBytes_ + fresh.byteCount > byteLimit_) {
    // Emptying the map ends every reference returned earlier, so a caller must not keep one across
    // another call. With a limit of 100 and 70 held, a label of 40 leaves 40; one of 150 is still
    // stored, alone, and goes at the next miss.
    labels_.clear();
    cachedBytes_ = 0;
  }
  cachedBytes_ += fresh.byteCount;
  return labels_.emplace(key, std::move(fresh)).first->second;
}

LabelCache& labelCache() {
  static LabelCache cache;
  return cache;
}

Key keyFor(const SettingsManager& settings, const QString& text, double fontSize, double maxWidth, double scale,
           Style style) {
  const bool white = settings.effectiveTextColorStyle();
  // Titles are bitmaps, so their shadow is always the rasterised one.
  const TilefoldLabelColor color = TilefoldLabelColor::make(settings.effectiveShowAppTitleShadows(), white, true);
  return Key{text, fontSize, maxWidth, scale, white, color.rasterizedShadow, style};
}

}  // namespace LaunchpadLabelRenderer

double labelLineHeight(double fontSize) {
  static std::map<double, double> memo;
  if (const auto found = memo.find(fontSize); found != memo.end()) return found->second;
  // Sizes match exactly as doubles, so a continuously changing size would add an entry for each
  // value; the bound stops that growth.
  if (memo.size() > 64) memo.clear();
  const double height = lineHeightOf(systemFont(fontSize, QFont::Normal));
  memo.emplace(fontSize, height);
  return height;
}

double titleCapCentreOffset(double f) {
  const QFontMetricsF m = metrics(systemFont(0.975 * f, QFont::Medium));
  const double A = m.ascent(), D = -m.descent(), C = m.capHeight(), L = labelLineHeight(f);
  // The baseline's height in the line box, as render places it, plus half the capital height, less
  // half the line.
  return 0.07 * f + ((L - (A - D)) * 0.5 - D) + 0.5 * C - 0.5 * L;
}

double tileLabelTextWidth(const QString& text, double fontSize) {
  struct Key {
    QString name;
    double fontSize;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    size_t operator()(const Key& k) const { return qHash(k.name) * 31 + qHash(k.fontSize + 0.0); }
  };
  static std::unordered_map<Key, double, Hash> memo;  // SelectionOverlayTextWidths
  const Key key{text, fontSize};
  if (const auto found = memo.find(key); found != memo.end()) return found->second;
  if (memo.size() > 4000) memo.clear();
  // The font and the rounding are those of render, so for an untruncated title this equals the
  // bitmap's width without its insets.
  const double width = std::ceil(metrics(systemFont(0.975 * fontSize, QFont::Medium)).horizontalAdvance(text));
  memo.emplace(key, width);
  return width;
}

double updateDotTitleWidth(double measured, double f) {
  // At 13 points a width of 200 is capped at 143.81 and leaves 130.31 beside the dot; a width of
  // 10 leaves 0.
  return std::max(0.0, std::min(measured, 0.975 * (f * 147.5) / 13) - (dotGap(f) + dotDiameter(f)));
}

LaunchpadLabelRenderer::Key AppLabelText::key(const SettingsManager& settings, double scale) const {
  return LaunchpadLabelRenderer::keyFor(settings, text, fontSize, maxWidth, scale,
                                        LaunchpadLabelRenderer::Style::appTitle);
}

AppLabelPlacement AppLabelText::place(const LaunchpadLabelRenderer::Label& label, double f, double maxWidth,
                                      bool hasDot, double cellWidth, double scale) {
  AppLabelPlacement placement;
  placement.boxSize = QSizeF(maxWidth, label.lineHeight);
  double shift = 0;
  // A title that fits stays centred and its dot hangs to the left; a truncated one moves right to
  // make room.
  if (hasDot && label.isTruncated) {
    const double raw = titleDotShift(label.imageSize.width() - 2 * label.inset, cellWidth, f);
    // Whole pixels keep the bitmap from being resampled by the shift: 6.59 at scale 2 becomes 13 /
    // 2 = 6.5.
    shift = std::round(raw * scale) / scale;  // halves away from zero
  }
  // The image is centred in the box; its inset margin overhangs the box on every side.
  const QPointF centre(maxWidth / 2 + shift, label.lineHeight / 2);
  placement.imageFrame = QRectF(centre.x() - label.imageSize.width() / 2, centre.y() - label.imageSize.height() / 2,
                                label.imageSize.width(), label.imageSize.height());
  if (hasDot) {
    const double D = dotDiameter(f);
    // Adding the inset starts from the text's edge, not from that of the shadow margin.
    const double x = placement.imageFrame.left() + label.inset - dotGap(f) - D;
    // Level with the middle of the capitals, which lies above the line's centre.
    const double y = centre.y() - D / 2 - titleCapCentreOffset(f);
    placement.dotFrame = QRectF(x, y, D, D);
  }
  return placement;
}

void AppLabelText::paint(QPainter& painter, const QRectF& box, const SettingsManager& settings, double scale) const {
  // The reference stays valid here because no other label is requested before the bitmap is drawn.
  const auto& label = LaunchpadLabelRenderer::labelCache().label(key(settings, scale));
  const AppLabelPlacement placement = place(label, fontSize, maxWidth, leadingDotColor.has_value(), cellWidth, scale);
  const QPointF origin = box.center() - QPointF(placement.boxSize.width() / 2, placement.boxSize.height() / 2);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(placement.imageFrame.translated(origin), label.image);
  if (placement.dotFrame) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The dot's frame is set just when there is a dot colour, so the dereference holds.
    painter.setBrush(*leadingDotColor);
    painter.drawEllipse(placement.dotFrame->translated(origin));
  }
  painter.restore();
}

LaunchpadLabelRenderer::Key FolderTitleText::key(const SettingsManager& settings, double scale) const {
  // The largest double as the limit means no width exceeds it, so the text is never elided.
  return LaunchpadLabelRenderer::keyFor(settings, text, kFontSize, std::numeric_limits<double>::max(), scale,
                                        LaunchpadLabelRenderer::Style::folderTitle);
}

QRectF FolderTitleText::imageFrame(const LaunchpadLabelRenderer::Label& label) {
  // The bitmap is the line height plus two insets high, so its top is at minus the inset: -5 at
  // scale 2.
  return QRectF(-label.imageSize.width() / 2, label.lineHeight / 2 - label.imageSize.height() / 2,
                label.imageSize.width(), label.imageSize.height());
}
