/*
 * Paints a small settings window with plain QPainter calls and keeps finished bitmaps of it, one
 * for each appearance asked for. The live view and the bitmap cache share one painting function,
 * so both show the same picture; each first moves the origin by the fade margin, because shadow
 * and fade reach outside the window. prepare() fills the cache and image() just looks it up, so a
 * caller has to prepare an appearance before a bitmap can be had. A change of language or desktop
 * appearance empties the cache, and imagesChanged tells listeners when to look again.
 */
#include "onboarding/settings_window_illustration.h"

#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/screens.h"
#include "kit/system_info.h"
#include "onboarding/onboarding_style.h"
#include "onboarding/onboarding_text.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr double kTextScale = 0.625;

// One line of text at `left`, vertically centred on `midY`, shrunk to fit `maxWidth` down to
// `minimumScale` of its size; returns its width.
double drawLine(QPainter& p, const QString& text, double pointSize, QFont::Weight weight, const QColor& color,
                double left, double midY, double maxWidth = 1e6, double minimumScale = 1, bool centred = false) {
  QFont font = onboardingFont(pointSize, weight);
  QFontMetricsF metrics(font);
  double width = metrics.horizontalAdvance(text);
  // A minimumScale of 1 turns shrinking off. For a text 200 wide with maxWidth 120 and minimum
  // 0.7, the factor is max(0.7, 0.6) = 0.7: the text is still about 140 wide, and the rectangle
  // below cuts it at about 120.
  if (width > maxWidth && minimumScale < 1) {
    const double factor = std::max(minimumScale, maxWidth / width);
    font = onboardingFont(pointSize * factor, weight);
    metrics = QFontMetricsF(font);
    width = metrics.horizontalAdvance(text);
  }
  p.setFont(font);
  p.setPen(color);
  // Centring happens within maxWidth, so a centred call needs a real limit; the default of 1e6
  // would push the text far off to the right.
  const double x = centred ? left + (maxWidth - std::min(width, maxWidth)) / 2 : left;
  p.drawText(QRectF(x, midY - metrics.height() / 2, std::min(width, maxWidth) + 1, metrics.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  return std::min(width, maxWidth);
}

// `maxWidth` counts from the box's left edge, not from the label. The label starts 14.5 in, 5 past
// the box, so a row of 226 leaves it 211.5 before it shrinks, down to 0.75 of its size.
void drawCheckboxRow(QPainter& p, const OnboardingColors& c, const QString& label, bool checked, double left,
                     double midY, double maxWidth) {
  const QRectF box(left, midY - 4.75, 9.5, 9.5);
  QPainterPath shape;
  shape.addRoundedRect(box, 2.5, 2.5);
  p.fillPath(shape, checked ? c.accent() : c.controlBackground());
  if (!checked) p.strokePath(shape, QPen(c.primary(0.3), 0.5));
  if (checked) {
    p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({box.topLeft() + QPointF(2.3, 4.9), box.topLeft() + QPointF(4.1, 6.8),
                              box.topLeft() + QPointF(7.3, 2.8)}));
  }
  drawLine(p, label, OnboardingFonts::bodySize * kTextScale, QFont::Normal, c.primary(), left + 14.5, midY,
           maxWidth - 14.5, 0.75);
}

}  // namespace

void paintSettingsWindowIllustration(QPainter& p, QSizeF size, double fadeMargin, bool dark) {
  const OnboardingColors c = OnboardingColors::forAppearance(dark);
  const double w = size.width(), h = size.height();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // `y` below is a cursor that each block moves on by its own height and gap. The rows do not
  // adapt to the height: in a lower window the clip cuts off the last ones.
  QPainterPath window;
  window.addRoundedRect(QRectF(0, 0, w, h), 10, 10);
  // Shadow: black at 0.16, radius 9, 4 down (a few soft rings).
  for (int i = 9; i >= 1; i -= 2) {
    // Five rings (i = 9, 7, 5, 3, 1) of alpha 0.032 each. Under the window they add up to about
    // 0.15, and fewer overlap further out, which makes the soft edge. The largest reaches 4.5 past
    // the sides and 8.5 past the bottom, so the fade margin has to be at least that wide.
    QPainterPath ring;
    ring.addRoundedRect(QRectF(-i / 2.0, 4 - i / 2.0, w + i, h + i), 10 + i / 2.0, 10 + i / 2.0);
    p.fillPath(ring, QColor::fromRgbF(0, 0, 0, 0.16 / 5));
  }
  p.fillPath(window, c.windowBackground());
  // Keeps the square-cornered fills and lines below inside the rounded window.
  p.setClipPath(window);

  // Title area: title and close dot, then the tab picker.
  double y = 6;
  drawLine(p, kit::localized("Onboarding", "Tilefold Settings", "Settings window title"),
           OnboardingFonts::headlineSize * kTextScale, QFont::Bold, c.primary(0.8), 22, y + 5.5, w - 44, 0.7, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(1.0, 0.37, 0.34));
  p.drawEllipse(QRectF(8, y + 2, 7, 7));
  y += 11 + 7;
  const QStringList tabs = {kit::localized("Onboarding", "Apps", "Settings tab"),
                            kit::localized("Onboarding", "Folders", "Settings tab"),
                            kit::localized("Onboarding", "Options", "Settings tab")};
  const QFont tabFont = onboardingFont(OnboardingFonts::bodySize * kTextScale);
  const QFontMetricsF tabMetrics(tabFont);
  // The 3 is the 1.5 inset at both ends, and the 12 is 6 of padding on either side of a label.
  double pickerWidth = 3;
  for (const QString& tab : tabs) pickerWidth += tabMetrics.horizontalAdvance(tab) + 12;
  pickerWidth = std::min(pickerWidth, w - 30);
  const QRectF picker((w - pickerWidth) / 2, y, pickerWidth, 16);
  QPainterPath pickerShape;
  pickerShape.addRoundedRect(picker, 5, 5);
  p.fillPath(pickerShape, c.primary(0.07));
  double x = picker.left() + 1.5;
  // All segments get the same width whatever their label, so a long one may have to shrink. Labels
  // of 20, 30 and 34 give a picker of 123 and segments of 40; that leaves 28 for text, and the 34
  // is scaled by about 0.82.
  const double segmentWidth = (pickerWidth - 3) / tabs.size();
  for (int i = 0; i < tabs.size(); ++i) {
    const QRectF segment(x, y + 1.5, segmentWidth, 13);
    if (i == 2) {
      QPainterPath selected;
      selected.addRoundedRect(segment, 3.5, 3.5);
      p.fillPath(selected, c.controlBackground());
      p.strokePath(selected, QPen(QColor::fromRgbF(0, 0, 0, 0.12), 0.5));
    }
    drawLine(p, tabs[i], OnboardingFonts::bodySize * kTextScale, QFont::Normal, c.primary(), segment.left() + 6,
             segment.center().y(), segment.width() - 12, 0.7, true);
    x += segmentWidth;
  }
  y = picker.bottom() + 7;
  p.fillRect(QRectF(0, y, w, 0.5), c.primary(0.12));
  y += 0.5;

  // Content: "Open at login", a divider, the "Design" section.
  p.fillRect(QRectF(0, y, w, h - y), QColor(c.controlBackground().red(), c.controlBackground().green(),
                                            c.controlBackground().blue(), int(255 * 0.55)));
  const double left = 12;
  const double rowHeight = 11;
  y += 8;
  drawCheckboxRow(p, c, kit::localized("Onboarding", "Open at login", "Settings: open at login"), false, left,
                  y + rowHeight / 2, w - 2 * left);
  y += rowHeight + 8;
  p.fillRect(QRectF(0, y, w, 0.5), c.primary(0.12));
  y += 0.5 + 8;
  const double headerSize = OnboardingFonts::title2Size * kTextScale;
  // The header's line is 1.3 times its size high, and 0.65 is the middle of that; the chevron uses
  // the same middle to stay level with the text.
  drawLine(p, kit::localized("Onboarding", "Design", "Settings section"), headerSize, QFont::Black, c.secondary(),
           left, y + headerSize * 0.65);
  p.setPen(QPen(c.secondary(), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF chevron(w - left - 4, y + headerSize * 0.65);
  p.drawPolyline(QPolygonF({chevron + QPointF(-3, -1.5), chevron, chevron + QPointF(3, -1.5)}));
  y += headerSize * 1.3 + 7;
  // The switch, off.
  const QRectF capsule(left, y, 23.75, 13.75);
  QPainterPath capsulePath;
  capsulePath.addRoundedRect(capsule, 6.875, 6.875);
  p.fillPath(capsulePath, c.primary(0.12));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(0, 0, 0, 0.25));
  // The knob sits 5 left of the middle, the off position. With radius 6.25 in a capsule of half
  // height 6.875 it keeps a gap of 0.625 at the left, top and bottom. This first ellipse, slightly
  // larger and lower, is its shadow.
  p.drawEllipse(QPointF(capsule.center().x() - 5, capsule.center().y() + 0.4), 6.5, 6.5);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(capsule.center().x() - 5, capsule.center().y()), 6.25, 6.25);
  drawLine(p, kit::localized("Onboarding", "Compact mode", "Settings: compact mode"), OnboardingFonts::bodySize * kTextScale,
           QFont::Bold, c.secondary(), capsule.right() + 5, capsule.center().y());
  y = capsule.bottom() + 7;
  drawCheckboxRow(p, c, kit::localized("Onboarding", "Hide the menu bar", "Settings: hide the menu bar"), true, left,
                  y + rowHeight / 2, w - 2 * left);
  y += rowHeight + 7;
  drawCheckboxRow(p, c,
                  kit::localized("Onboarding", "Show and hide Dock like in Launchpad", "Settings: Launchpad-like Dock"),
                  true, left, y + rowHeight / 2, w - 2 * left);
  y += rowHeight + 7 + 3;
  drawLine(p, kit::localized("Onboarding", "Background style", "Settings: background style"),
           OnboardingFonts::headlineSize * kTextScale, QFont::Bold, c.primary(), left, y + 5);
  // The clip has to go before the outline, half of whose width lies outside the path, and before
  // the fade, which also covers the margins.
  p.setClipping(false);
  p.strokePath(window, QPen(c.primary(0.14), 0.5));

  // The fade into the window background, from 62 % of the window to its bottom edge.
  const double m = fadeMargin;
  QLinearGradient fade(QPointF(0, -m), QPointF(0, h + m));
  // The window colour at alpha 0 rather than Qt::transparent, so that the fade runs within one
  // colour.
  QColor clear = c.windowBackground();
  clear.setAlphaF(0);
  // Stops are fractions of the gradient's whole length, margins included. With h = 168 and m = 16
  // that length is 200: the fade starts at (104.16 + 16) / 200 = 0.60 and is solid from 184 / 200
  // = 0.92, which also hides the shadow below the window.
  fade.setColorAt((0.62 * h + m) / (h + 2 * m), clear);
  fade.setColorAt((h + m) / (h + 2 * m), c.windowBackground());
  fade.setColorAt(1, c.windowBackground());
  p.fillRect(QRectF(-m, -m, w + 2 * m, h + 2 * m), fade);
  p.restore();
}

SettingsWindowIllustration::SettingsWindowIllustration(QSizeF size, double fadeMargin)
    : size_(size), fadeMargin_(fadeMargin) {
  setNeedsDisplay();
}

void SettingsWindowIllustration::setDark(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  setNeedsDisplay();
}

void SettingsWindowIllustration::draw(QPainter& painter) {
  painter.translate(fadeMargin_, fadeMargin_);
  paintSettingsWindowIllustration(painter, size_, fadeMargin_, dark_);
}

OnboardingSettingsArtwork& OnboardingSettingsArtwork::shared() {
  // Created on first use and never deleted, so it outlives whatever still refers to it at exit.
  // Both functions ask the backend anew at each call; without a main screen the scale is 2.
  static auto* artwork = new OnboardingSettingsArtwork(
      [] { return kit::backend().systemInfo().preferredLanguages; },
      [] {
        const auto screen = kit::backend().screens().mainScreen();
        return screen ? screen->backingScale : 2.0;
      });
  return *artwork;
}

OnboardingSettingsArtwork::OnboardingSettingsArtwork(std::function<QStringList()> languages,
                                                     std::function<double()> scale)
    : languages_(std::move(languages)), scale_(std::move(scale)) {
  const QStringList list = languages_();
  if (!list.isEmpty()) language_ = list.first();
  // The callback captures `this`, so the observation is kept as a member. It ignores the new
  // appearance, because clear() drops the light and the dark bitmap alike.
  appearanceObservation_ = kit::observeDesktopAppearance([this](bool) { clear(); });
}

std::optional<QImage> OnboardingSettingsArtwork::image(bool dark) const {
  const auto it = images_.find(dark);
  if (it == images_.end()) return std::nullopt;
  return *it;
}

void OnboardingSettingsArtwork::clear() {
  // No signal when there was nothing to forget, so listeners are not woken for nothing.
  if (images_.isEmpty()) return;
  images_.clear();
  emit imagesChanged();
}

void OnboardingSettingsArtwork::prepare(bool dark) {
  const QStringList list = languages_();
  const std::optional<QString> language = list.isEmpty() ? std::nullopt : std::optional<QString>(list.first());
  // No preferred language counts as a value of its own, so going from none to one is a change too.
  // The cache is emptied here without a signal; the one at the end announces the new bitmap.
  if (language != language_) {
    images_.clear();
    language_ = language;
  }
  if (images_.contains(dark)) return;
  const double scale = scale_();
  const QSizeF points(width + 2 * fadeMargin, height + 2 * fadeMargin);
  // Rounded up so that a fractional scale does not cut the last row or column: 282 x 200 points at
  // 1.25 are 352.5 x 250 pixels and become 353 x 250.
  QImage image(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  // Nothing is stored when the bitmap cannot be allocated, so the next prepare() tries again.
  if (image.isNull()) return;
  // A new QImage holds undefined pixels, and these would show through the transparent parts of the
  // margins.
  image.fill(Qt::transparent);
  {
    // The block ends the painter before the image is copied into the map.
    QPainter p(&image);
    p.scale(scale, scale);
    p.translate(fadeMargin, fadeMargin);
    paintSettingsWindowIllustration(p, QSizeF(width, height), fadeMargin, dark);
  }
  // Set after painting on purpose: QPainter would apply the ratio itself, and together with the
  // scale() above everything would be drawn too large.
  image.setDevicePixelRatio(scale);
  images_.insert(dark, image);
  emit imagesChanged();
}
