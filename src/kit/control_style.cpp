#include "kit/control_style.h"

#include "kit/appearance.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <cmath>

namespace kit {

namespace {

// Views draw into images of the default resolution; text is measured on one of those too, so
// that what is measured is what is drawn.
QImage& measuringDevice() {
  static QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  return device;
}

struct MeasureKey {
  QString text;
  QFont font;
  double maxWidth;
  bool operator==(const MeasureKey&) const = default;
  friend size_t qHash(const MeasureKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.maxWidth); }
};

}  // namespace

QColor ControlStyle::accent() { return controlAccentColor(); }

ControlStyle ControlStyle::current() { return ControlStyle{desktopPrefersDark()}; }

// --- ControlStyle --------------------------------------------------------------------------------

QFont ControlStyle::font(double pointSize, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Sizes are in points of the window (one point a device-independent pixel).
  font.setPointSizeF(pointSize * 72.0 / measuringDevice().logicalDpiY());
  font.setWeight(weight);
  return font;
}

QSizeF ControlStyle::measure(const QString& text, const QFont& font, double maxWidth) {
  // Layouts ask for the same texts again and again (a stack asks each row, the row each of its
  // parts): shaping a text costs far more than looking it up. The table is emptied when it grows
  // large, so texts no longer shown do not pile up.
  thread_local QHash<MeasureKey, QSizeF> measured;
  MeasureKey key{text, font, std::max(0.0, maxWidth)};
  if (const auto it = measured.constFind(key); it != measured.cend()) return *it;
  const QFontMetricsF metrics(font, &measuringDevice());
  QSizeF size;
  if (maxWidth <= 0) {
    size = QSizeF(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
  } else {
    const QRectF r = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, text);
    size = QSizeF(std::ceil(r.width()), std::ceil(r.height()));
  }
  if (measured.size() >= 4096) measured.clear();
  measured.insert(std::move(key), size);
  return size;
}

QColor ControlStyle::windowBackground() const { return dark ? QColor(40, 40, 42) : QColor(236, 236, 236); }
QColor ControlStyle::listBackground() const { return dark ? QColor(30, 30, 32) : QColor(255, 255, 255); }
QColor ControlStyle::separator() const { return dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 26); }
QColor ControlStyle::label() const { return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217); }
QColor ControlStyle::secondaryLabel() const { return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128); }
QColor ControlStyle::disabledLabel() const { return dark ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 64); }
QColor ControlStyle::buttonFace(bool pressed) const {
  if (dark) return pressed ? QColor(110, 110, 114) : QColor(88, 88, 92);
  return pressed ? QColor(214, 214, 214) : QColor(255, 255, 255);
}
QColor ControlStyle::buttonBorder() const { return dark ? QColor(0, 0, 0, 90) : QColor(0, 0, 0, 50); }
QColor ControlStyle::symbol(bool pressed) const {
  return pressed ? (dark ? QColor(200, 200, 204) : QColor(90, 90, 94)) : QColor(142, 142, 147);
}

// --- Label --------------------------------------------------------------------------------

Label::Label(QString text, QFont font, QColor color, bool centredAndWrapped)
    : text_(std::move(text)), font_(std::move(font)), color_(color), wrapped_(centredAndWrapped) {
  setNeedsDisplay();
}

void Label::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setNeedsDisplay();
}

void Label::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  setNeedsDisplay();
}

QSizeF Label::sizeThatFits(double maxWidth) const {
  return ControlStyle::measure(text_, font_, wrapped_ ? maxWidth : 0);
}

void Label::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font_);
  painter.setPen(color_);
  if (wrapped_) {
    painter.drawText(bounds(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text_);
  } else {
    const QFontMetricsF metrics(font_, &measuringDevice());
    painter.drawText(bounds(), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text_, Qt::ElideMiddle, bounds().width()));
  }
}

}  // namespace kit
