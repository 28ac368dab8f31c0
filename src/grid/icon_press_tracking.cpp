/*
 * Turns raw left-button events into a held-down flag and two notifications, and also holds the
 * tile's press delay and the pressed icon's darkening. A tile's press installs the monitor; from
 * then on each watched event passes through handleMouseEvent, which updates the static press state
 * and posts `dragged` at most once per press, while endPress resets that state and posts
 * `released`. The flag sits in the shared object and signals only real changes. The hold timer and
 * the darkening share nothing with this state.
 */
#include "grid/icon_press_tracking.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/layer.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

IconPressMouseState& IconPressMouseState::shared() {
  static auto* state = new IconPressMouseState;
  return *state;
}

IconPressMouseState::PressState& IconPressMouseState::pressState() {
  static PressState state;
  return state;
}

void IconPressMouseState::setDown(bool down) {
  if (isDown_ == down) return;
  isDown_ = down;
  emit isDownChanged(down);
}

void IconPressMouseState::beginTilePress() {
  PressState& state = pressState();
  // The stored token keeps a later press from adding a second monitor, which would handle each
  // event twice.
  if (!state.pressMonitor) {
    state.pressMonitor = kit::application().addLocalMonitor(
        kit::EventMasks::leftMouseDown | kit::EventMasks::leftMouseUp | kit::EventMasks::leftMouseDragged,
        &IconPressMouseState::handleMouseEvent);
  }
  state.isTilePressActive = true;
  shared().setDown(true);
}

std::optional<kit::Event> IconPressMouseState::handleMouseEvent(const kit::Event& event) {
  PressState& state = pressState();
  switch (event.type) {
    case kit::EventType::leftMouseDragged: {
      if (!shared().isDown() || state.didPostPressDrag) break;
      const QPointF location = event.locationInWindow;
      // The press that installs the monitor may have gone by before it could be seen, so the first
      // drag supplies the start. From (10, 10), a move to (12, 12) is 2.83 away and posts nothing;
      // (13, 10) is exactly 3 and posts.
      if (state.awaitingPressStart) {
        state.pressStart = location;
        state.awaitingPressStart = false;
      } else if (std::hypot(location.x() - state.pressStart.x(), location.y() - state.pressStart.y()) >=
                 kDragDistance) {
        state.didPostPressDrag = true;
        kit::notificationCenter().post(IconPressNotification::dragged);
      }
      break;
    }
    case kit::EventType::leftMouseDown:
      state.pressStart = event.locationInWindow;
      state.awaitingPressStart = false;
      state.didPostPressDrag = false;
      state.isTilePressActive = false;
      shared().setDown(true);
      break;
    // Of the three event types the monitor asks for, only the release gets here.
    default:
      endPress();
      break;
  }
  return event;
}

void IconPressMouseState::forgetPresses() {
  // A fresh state also drops the monitor's token, so the next beginTilePress installs a new one.
  // Unlike endPress, this posts no `released`.
  pressState() = PressState{};
  shared().setDown(false);
}

void IconPressMouseState::endPress() {
  PressState& state = pressState();
  state.pressStart = QPointF(0, 0);
  state.awaitingPressStart = true;
  state.didPostPressDrag = false;
  state.isTilePressActive = false;
  shared().setDown(false);
  kit::notificationCenter().post(IconPressNotification::released);
}

struct IconPressHoldTimer::State {
  std::optional<kit::TimerId> pending;
  std::function<void()> pendingFire;
};

IconPressHoldTimer::IconPressHoldTimer() : state_(std::make_shared<State>()) {}

void IconPressHoldTimer::schedule(double delay, std::function<void()> action) {
  if (state_->pending || delay <= 0) return;
  std::weak_ptr<State> weak = state_;
  // Copied before the next statement moves `action` into the scheduled step.
  state_->pendingFire = action;
  state_->pending = kit::mainQueue().after(delay, [weak, action = std::move(action)] {
    if (const auto state = weak.lock()) {
      // Cleared before the action runs, so that the action itself can schedule the next step
      // instead of being ignored.
      state->pending.reset();
      state->pendingFire = nullptr;
    }
    action();
  });
}

void IconPressHoldTimer::cancel() {
  if (state_->pending) kit::mainQueue().cancel(*state_->pending);
  state_->pending.reset();
  state_->pendingFire = nullptr;
}

bool IconPressHoldTimer::isPending() const { return state_->pending.has_value(); }

void pressBeganHandler(bool pressing, bool enabled, const std::function<void()>& action) {
  if (pressing && enabled && action) action();
}

QColor IconPressDarkening::multiplyColor() const {
  return isActive ? QColor::fromRgbF(float(kMultiplyWhite), float(kMultiplyWhite), float(kMultiplyWhite))
                  : QColor(Qt::white);
}

QColor IconPressDarkening::overlayColor() const {
  // Black at 0.524 leaves 1 − 0.524 = 0.476 of the colour beneath, which matches the multiply grey
  // on opaque pixels.
  return QColor::fromRgbF(0, 0, 0, isActive ? float(kOverlayOpacity) : 0.0f);
}

QImage IconPressDarkening::applied(const QImage& content) const {
  if (!isActive || content.isNull()) return content;
  QImage out = content.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  if (style.kind == Kind::multiply) {
    // Multiplying keeps the alpha: transparent pixels stay transparent, the shape is the icon's.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(out.rect(), multiplyColor());
    // The opaque fill makes transparent pixels opaque too; this step scales the result by the
    // content's alpha, without which a grey square would surround the icon.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, content);
  } else {
    // Measured in points, as the painter draws: 128 pixels at a ratio of 2 give 64.
    const QRectF bounds(QPointF(0, 0), out.deviceIndependentSize());
    QPainterPath shape;
    shape.addRoundedRect(bounds, style.cornerRadius, style.cornerRadius);
    p.fillPath(shape, overlayColor());
  }
  return out;
}

void IconPressDarkening::configureOverlay(kit::Layer& overlay) const {
  overlay.setActionsDisabled(true);
  overlay.setCornerRadius(style.cornerRadius);
  overlay.setBackgroundColor(overlayColor());
}
