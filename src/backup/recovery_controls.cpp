#include "backup/recovery_controls.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <cmath>

namespace {

// Views draw into images of the default resolution; text is measured on one of those too, so
// that what is measured is what is drawn.
QImage& measuringDevice() {
  static QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  return device;
}

constexpr double kButtonHeight = 22;
constexpr double kButtonPadding = 12;
constexpr double kSymbolSize = 20;

}  // namespace

// --- RecoveryStyle --------------------------------------------------------------------------------

QFont RecoveryStyle::font(double pointSize, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Sizes are in points of the window (one point a device-independent pixel).
  font.setPointSizeF(pointSize * 72.0 / measuringDevice().logicalDpiY());
  font.setWeight(weight);
  return font;
}

QSizeF RecoveryStyle::measure(const QString& text, const QFont& font, double maxWidth) {
  const QFontMetricsF metrics(font, &measuringDevice());
  if (maxWidth <= 0) return QSizeF(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
  const QRectF r = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, text);
  return QSizeF(std::ceil(r.width()), std::ceil(r.height()));
}

QColor RecoveryStyle::windowBackground() const { return dark ? QColor(40, 40, 42) : QColor(236, 236, 236); }
QColor RecoveryStyle::listBackground() const { return dark ? QColor(30, 30, 32) : QColor(255, 255, 255); }
QColor RecoveryStyle::separator() const { return dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 26); }
QColor RecoveryStyle::label() const { return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217); }
QColor RecoveryStyle::secondaryLabel() const { return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128); }
QColor RecoveryStyle::disabledLabel() const { return dark ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 64); }
QColor RecoveryStyle::buttonFace(bool pressed) const {
  if (dark) return pressed ? QColor(110, 110, 114) : QColor(88, 88, 92);
  return pressed ? QColor(214, 214, 214) : QColor(255, 255, 255);
}
QColor RecoveryStyle::buttonBorder() const { return dark ? QColor(0, 0, 0, 90) : QColor(0, 0, 0, 50); }
QColor RecoveryStyle::symbol(bool pressed) const {
  return pressed ? (dark ? QColor(200, 200, 204) : QColor(90, 90, 94)) : QColor(142, 142, 147);
}

// --- RecoveryLabel --------------------------------------------------------------------------------

RecoveryLabel::RecoveryLabel(QString text, QFont font, QColor color, bool centredAndWrapped)
    : text_(std::move(text)), font_(std::move(font)), color_(color), wrapped_(centredAndWrapped) {
  setNeedsDisplay();
}

void RecoveryLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setNeedsDisplay();
}

void RecoveryLabel::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  setNeedsDisplay();
}

QSizeF RecoveryLabel::sizeThatFits(double maxWidth) const {
  return RecoveryStyle::measure(text_, font_, wrapped_ ? maxWidth : 0);
}

void RecoveryLabel::draw(QPainter& painter) {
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

// --- RecoveryButton -------------------------------------------------------------------------------

RecoveryButton::RecoveryButton(Kind kind, QString title, RecoveryStyle style)
    : kind_(kind), title_(std::move(title)), style_(style) {
  setNeedsDisplay();
}

void RecoveryButton::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled_) pressed_ = false;
  setNeedsDisplay();
}

QSizeF RecoveryButton::intrinsicSize() const {
  if (kind_ == Kind::deleteSymbol) return QSizeF(kSymbolSize + 4, kSymbolSize + 4);
  return QSizeF(RecoveryStyle::measure(title_, RecoveryStyle::body()).width() + 2 * kButtonPadding, kButtonHeight);
}

void RecoveryButton::performClick() {
  if (!enabled_ || !action) return;
  // The action may take the button out of its window.
  auto keep = shared_from_this();
  auto run = action;
  run();
}

bool RecoveryButton::mouseDown(const kit::Event& event) {
  if (!enabled_) return true;
  pressed_ = true;
  inside_ = bounds().contains(locationOf(event));
  setNeedsDisplay();
  return true;
}

bool RecoveryButton::mouseDragged(const kit::Event& event) {
  if (!pressed_) return true;
  const bool inside = bounds().contains(locationOf(event));
  if (inside != inside_) {
    inside_ = inside;
    setNeedsDisplay();
  }
  return true;
}

bool RecoveryButton::mouseUp(const kit::Event& event) {
  if (!pressed_) return true;
  pressed_ = false;
  const bool inside = bounds().contains(locationOf(event));
  setNeedsDisplay();
  if (inside) performClick();
  return true;
}

void RecoveryButton::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  const bool highlighted = isHighlighted();
  if (kind_ == Kind::deleteSymbol) {
    // A circle with a cross, drawn in lines as the platform's outlined symbols are.
    const QRectF box = QRectF(QPointF(), QSizeF(kSymbolSize, kSymbolSize)).translated(
        (bounds().width() - kSymbolSize) / 2, (bounds().height() - kSymbolSize) / 2);
    const QRectF circle = box.adjusted(1.5, 1.5, -1.5, -1.5);
    QColor colour = style_.symbol(highlighted);
    if (!enabled_) colour.setAlphaF(colour.alphaF() * 0.4);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const double arm = circle.width() * 0.2;
    const QPointF c = circle.center();
    painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    return;
  }
  const QRectF face = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(style_.buttonBorder(), 1));
  painter.setBrush(style_.buttonFace(highlighted));
  painter.drawRoundedRect(face, 5, 5);
  painter.setFont(RecoveryStyle::body());
  painter.setPen(enabled_ ? style_.label() : style_.disabledLabel());
  painter.drawText(bounds(), Qt::AlignCenter, title_);
}
