/*
 * The leading spoke comes from the media clock, not from counting timer ticks, so a late tick does
 * not slow the turn and spinners drawn at the same moment agree. The timer only asks for redraws;
 * it lives from entering a window to leaving it, and while the view is hidden it keeps firing
 * without a redraw.
 */
#include "settingsui/spinner.h"

#include "kit/backend.h"
#include "kit/clock.h"

#include <cmath>

Spinner::Spinner(double diameter) : diameter_(diameter) { setNeedsDisplay(); }

Spinner::~Spinner() {
  if (timer_ && kit::hasBackend()) kit::mainQueue().cancel(timer_);
}

int Spinner::phase() const {
  const double t = kit::hasBackend() ? kit::clock().mediaTime() : 0;
  // At 7.3 s the fraction 0.3 times 12 is 3.6, so spoke 3 leads.
  return static_cast<int>(std::floor(std::fmod(t, 1.0) * 12)) % 12;
}

void Spinner::viewDidMoveToWindow() { startOrStop(); }

void Spinner::startOrStop() {
  const bool wanted = window() != nullptr;
  if (wanted && !timer_) {
    std::weak_ptr<kit::View> weak = weak_from_this();
    timer_ = kit::mainQueue().every(1.0 / framesPerSecond, [this, weak] {
      if (auto self = weak.lock(); self && !isHiddenOrHasHiddenAncestor()) setNeedsDisplay();
    });
  } else if (!wanted && timer_) {
    kit::mainQueue().cancel(timer_);
    timer_ = 0;
  }
}

void Spinner::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor base = style().label();
  const QPointF c = bounds().center();
  const double outer = std::min(bounds().width(), bounds().height()) / 2;
  const int lead = phase();
  for (int i = 0; i < 12; ++i) {
    // Steps behind the leading spoke: with lead 3, spoke 3 has age 0 and full alpha, spoke 2 has
    // age 1, and spoke 4 has age 11. Dividing by 13 leaves that last one 2/13 of the alpha instead
    // of none.
    const int age = (lead - i + 12) % 12;
    QColor color = base;
    color.setAlphaF(base.alphaF() * (1.0 - age / 13.0));
    painter.setPen(QPen(color, std::max(1.5, outer / 5), Qt::SolidLine, Qt::RoundCap));
    const double angle = i * M_PI / 6 - M_PI / 2;
    const QPointF dir(std::cos(angle), std::sin(angle));
    painter.drawLine(c + dir * outer * 0.5, c + dir * (outer - 1));
  }
}
