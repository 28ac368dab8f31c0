/*
 * A press is held in two fields: isPressed_ and the one pending timer in repeatTask_. pressBegan
 * runs the action directly; after that each one-shot timer runs it and books the next, so a slow
 * action delays the repeats instead of piling them up. Mouse up, disabling and leaving the window
 * all go through stopRepeating, and because the action itself may cause one of these, isPressed_
 * is read again after each run.
 */
#include "settingsui/stepper_control.h"

#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/window.h"

#include <QTransform>
#include <cmath>

void drawStepperCellBorder(QPainter& painter, const QRectF& rect, const QColor& color, double lineWidth) {
  painter.save();
  QPen pen(color, lineWidth);
  pen.setMiterLimit(10);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double inset = lineWidth / 2;
  painter.drawRect(rect.adjusted(inset, inset, -inset, -inset));
  painter.restore();
}

EmptyIconStepperControl::EmptyIconStepperControl(QString systemImage, bool isEnabled, std::function<void()> action)
    : systemImage_(std::move(systemImage)), action_(std::move(action)) {
  setEnabled(isEnabled);
  setNeedsDisplay();
}

EmptyIconStepperControl::~EmptyIconStepperControl() {
  if (repeatTask_ && kit::hasBackend()) kit::mainQueue().cancel(repeatTask_);
}

void EmptyIconStepperControl::pressBegan() {
  if (!isEnabled() || isPressed_) return;
  isPressed_ = true;
  applyPressedLook();
  // The action may release the last owner, and isPressed_ is still read afterwards.
  auto keep = shared_from_this();
  if (action_) action_();
  // The action may have disabled the control (a limit reached): then it does not repeat.
  if (isPressed_) startRepeating();
}

// Cancels a pending repeat first, so there are never two chains. It does not test isPressed_;
// without a press the timer ends without running the action.
void EmptyIconStepperControl::startRepeating() {
  if (repeatTask_) kit::mainQueue().cancel(repeatTask_);
  repeatTask_ = 0;
  scheduleRepeat(firstRepeatDelay);
}

void EmptyIconStepperControl::scheduleRepeat(double delay) {
  std::weak_ptr<kit::View> weak = weak_from_this();
  repeatTask_ = kit::mainQueue().after(delay, [this, weak] {
    // Held to the end of the block, so the control outlives an action that releases it.
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the action runs: if the action starts a new repeat, the test below sees its
    // timer and does not book a second one.
    repeatTask_ = 0;
    if (!isPressed_) return;
    if (action_) action_();
    if (isPressed_ && !repeatTask_) scheduleRepeat(repeatInterval);
  });
}

void EmptyIconStepperControl::stopRepeating() {
  const bool wasPressed = isPressed_;
  isPressed_ = false;
  if (repeatTask_) kit::mainQueue().cancel(repeatTask_);
  repeatTask_ = 0;
  // Only a real press needs its look undone; otherwise leaving a window would start a spring for
  // nothing.
  if (wasPressed) applyPressedLook();
}

void EmptyIconStepperControl::applyPressedLook() {
  // A spring of the given response and damping fraction, as mass, stiffness and damping.
  kit::SpringParameters spring;
  // For a mass of 1, a response of 0.16 gives a stiffness of about 1542, and the fraction 0.55 a
  // damping of about 43.2.
  spring.stiffness = std::pow(2 * M_PI / springResponse, 2);
  spring.damping = 4 * M_PI * springDampingFraction / springResponse;
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationSpring(spring);
  const bool look = isPressed_ && isEnabled();
  // The layer scales about its centre (its anchor point).
  layer()->setTransform(look ? QTransform::fromScale(0.86, 0.86) : QTransform());
  setNeedsDisplay();
}

void EmptyIconStepperControl::draw(QPainter& painter) {
  const kit::ControlStyle s = style();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1.0 : 0.4);
  painter.fillRect(bounds(), s.listBackground());
  drawStepperCellBorder(painter, bounds(), s.separator(), 0.5);
  const QRectF symbol(bounds().center().x() - 7, bounds().center().y() - 7, 14, 14);
  drawSymbol(painter, systemImage_, symbol, isEnabled() ? s.label() : s.secondaryLabel());
  if (isPressed_ && isEnabled()) painter.fillRect(bounds(), QColor(0, 0, 0, 31));  // brightness −0.12
}

bool EmptyIconStepperControl::mouseDown(const kit::Event&) {
  pressBegan();
  return true;
}

bool EmptyIconStepperControl::mouseUp(const kit::Event&) {
  stopRepeating();
  return true;
}

void EmptyIconStepperControl::enabledChanged() {
  if (!isEnabled()) stopRepeating();
  setNeedsDisplay();
}

void EmptyIconStepperControl::viewDidMoveToWindow() {
  // A view outside a window may not get the mouse up that would end the hold.
  if (!window()) stopRepeating();
}
