/*
 * Sizes, draws and handles the mouse for two button shapes, a titled push button and a circled
 * cross. Mouse events feed press_, and a release it accepts goes on to performClick(), which is
 * also the entry for clicks made from code and the one place the action runs. The enabled state is
 * tested at the press and again at the click.
 */
#include "backup/recovery_controls.h"

#include <QPainterPath>
#include <cmath>

namespace {

constexpr double kButtonHeight = 22;
constexpr double kButtonPadding = 12;
constexpr double kSymbolSize = 20;

}  // namespace

// --- RecoveryButton -------------------------------------------------------------------------------

RecoveryButton::RecoveryButton(Kind kind, QString title, RecoveryStyle style)
    : kind_(kind), title_(std::move(title)), style_(style) {
  setNeedsDisplay();
}

void RecoveryButton::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // mouseDragged() and mouseUp() don't look at enabled_, so a press under way has to be ended
  // here.
  if (!enabled_) press_.cancel();
  setNeedsDisplay();
}

QSizeF RecoveryButton::intrinsicSize() const {
  // The symbol button is 24 points square, which leaves 2 points on each side of the 20-point
  // symbol; a push button whose title measures 60 is 84 wide.
  if (kind_ == Kind::deleteSymbol) return QSizeF(kSymbolSize + 4, kSymbolSize + 4);
  return QSizeF(RecoveryStyle::measure(title_, RecoveryStyle::body()).width() + 2 * kButtonPadding, kButtonHeight);
}

void RecoveryButton::performClick() {
  if (!enabled_ || !action) return;
  // The action may take the button out of its window.
  auto keep = shared_from_this();
  // The copy keeps the running function and its captures alive if the action replaces or clears
  // `action`.
  auto run = action;
  run();
}

bool RecoveryButton::mouseDown(const kit::Event& event) {
  if (enabled_) press_.press(event);
  return true;
}

bool RecoveryButton::mouseDragged(const kit::Event& event) {
  press_.drag(event);
  return true;
}

bool RecoveryButton::mouseUp(const kit::Event& event) {
  if (press_.release(event)) performClick();
  return true;
}

void RecoveryButton::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  const bool highlighted = isHighlighted();
  if (kind_ == Kind::deleteSymbol) {
    // A circle with a cross, drawn in lines as the platform's outlined symbols are.
    const QRectF box = QRectF(QPointF(), QSizeF(kSymbolSize, kSymbolSize)).translated(
        (bounds().width() - kSymbolSize) / 2, (bounds().height() - kSymbolSize) / 2);
    // The circle is 17 points across, so its 1.6-point line stays inside the box and each arm of
    // the cross reaches 3.4 points.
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
  // Half a point of inset keeps the one-point border within the bounds.
  const QRectF face = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(style_.buttonBorder(), 1));
  painter.setBrush(style_.buttonFace(highlighted));
  painter.drawRoundedRect(face, 5, 5);
  painter.setFont(RecoveryStyle::body());
  painter.setPen(enabled_ ? style_.label() : style_.disabledLabel());
  painter.drawText(bounds(), Qt::AlignCenter, title_);
}
