/*
 * The slider works on its own copy of the bound value. Between presses update pulls the binding
 * in; during a press the flow reverses, and each mouse move goes through trackTo into
 * setControlValue and from there through valueChanged to the binding. While tickValuesOnly_ is
 * set, setControlValue rounds to tick marks; holding Option switches that off and shows the fine
 * tick count. Mouse up reads the binding once more, so the bound value has the last word.
 */
#include "settingsui/tick_marked_slider.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/key_codes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A single tick counts as none, because the spacing divides by the count less one.
int shownTicks(int count) { return count >= 2 ? count : 0; }

}  // namespace

TickMarkedSlider::TickMarkedSlider(Binding<double> value, double minimum, double maximum, int tickCount,
                                   int fineTickCount, std::function<void(bool)> onEditingChanged)
    : binding_(std::move(value)),
      boundMin_(minimum),
      boundMax_(maximum),
      tickCount_(tickCount),
      fineTickCount_(fineTickCount),
      onEditingChanged_(std::move(onEditingChanged)),
      min_(minimum),
      max_(maximum) {
  value_ = std::clamp(binding_(), min_, max_);
  ticks_ = shownTicks(tickCount_);
  setNeedsDisplay();
}

bool TickMarkedSlider::optionHeld() {
  return kit::hasBackend() && (kit::application().currentModifierFlags() & kit::ModifierFlag::option) != 0;
}

void TickMarkedSlider::setRange(double minimum, double maximum) {
  boundMin_ = minimum;
  boundMax_ = maximum;
  update();
}

void TickMarkedSlider::setTickCounts(int tickCount, int fineTickCount) {
  tickCount_ = tickCount;
  fineTickCount_ = fineTickCount;
  update();
}

// During a press only the ticks and snapping follow; a new range waits in boundMin_ and boundMax_
// until the first update after the press, so the scale does not change under the pointer.
void TickMarkedSlider::update() {
  if (isTracking_) {
    refreshTickMarks();
    updateSnapping();
    return;
  }
  if (ticks_ != shownTicks(tickCount_)) ticks_ = shownTicks(tickCount_);
  min_ = boundMin_;
  max_ = boundMax_;
  tickValuesOnly_ = false;
  const double bound = binding_();
  // Differences up to 0.0005 count as rounding and leave the knob alone.
  if (std::abs(value_ - bound) > 0.0005) setControlValue(bound);
  setNeedsDisplay();
}

double TickMarkedSlider::tickMarkValue(int index) const {
  if (ticks_ < 2) return min_;
  return min_ + (max_ - min_) * index / (ticks_ - 1);
}

double TickMarkedSlider::closestTickMarkValueToValue(double value) const {
  if (ticks_ < 2) return value;
  const double step = (max_ - min_) / (ticks_ - 1);
  if (step <= 0) return min_;
  // Range 10 to 20 with 5 ticks has a step of 2.5: 16 lies 2.4 steps in, rounds to index 2 and
  // gives 15. The clamp keeps values outside the range on the end ticks.
  const int index = std::clamp(static_cast<int>(std::lround((value - min_) / step)), 0, ticks_ - 1);
  return tickMarkValue(index);
}

double TickMarkedSlider::tickMarkCentreX(int index) const {
  if (ticks_ < 2) return trackLeft();
  return trackLeft() + trackWidth() * index / (ticks_ - 1);
}

QRectF TickMarkedSlider::knobRect() const {
  // An empty range puts the knob at the left end instead of dividing by zero.
  const double fraction = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
  const double cx = trackLeft() + trackWidth() * fraction;
  return QRectF(cx - knobDiameter / 2, 2, knobDiameter, knobDiameter);
}

double TickMarkedSlider::valueAtX(double x) const {
  // A pointer beyond the track counts as its nearer end.
  const double fraction = std::clamp((x - trackLeft()) / trackWidth(), 0.0, 1.0);
  return min_ + (max_ - min_) * fraction;
}

void TickMarkedSlider::setControlValue(double value) {
  // NaN cannot be ordered by a clamp and becomes the minimum. The bounds are sorted because
  // std::clamp is undefined when the lower one is greater.
  double v = std::isnan(value) ? min_ : std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  if (tickValuesOnly_) v = closestTickMarkValueToValue(v);
  value_ = v;
  setNeedsDisplay();
}

void TickMarkedSlider::setControlValueRedrawing(double value) {
  setControlValue(value == min_ ? max_ : min_);
  setControlValue(value);
}

double TickMarkedSlider::snappedPressX(double x) const {
  // A press on the knob, with Option held or without ticks keeps its own position.
  if (isPressOnKnob_ || optionHeld() || ticks_ < 2) return x;
  int best = 0;
  double bestDistance = std::numeric_limits<double>::max();
  for (int i = 0; i < ticks_; ++i) {
    const double d = std::abs(tickMarkCentreX(i) - x);
    if (d < bestDistance - 1e-6) {  // the lower index wins a tie
      bestDistance = d;
      best = i;
    }
  }
  return tickMarkCentreX(best);
}

// Starts or ends a press. isPressOnKnob_ must be set before a start, since it decides when
// snapping begins. The owner is told last, when the state is complete.
void TickMarkedSlider::handleEditingChanged(bool editing) {
  isTracking_ = editing;
  if (editing) {
    pressValue_ = value_;
    // True when the knob already rests on a tick, within 0.02 in units of the value.
    canPin_ = ticks_ >= 2 && std::abs(value_ - closestTickMarkValueToValue(value_)) < 0.02;
    if (optionHeld()) hasMovedFromPress_ = false;
    else hasMovedFromPress_ = canPin_ ? true : !isPressOnKnob_;
    updateSnapping();
    scheduleFineTickRefresh();
  } else {
    tickValuesOnly_ = false;
    hasMovedFromPress_ = false;
    refreshTickMarks();
    setControlValueRedrawing(binding_());
  }
  // The callback may release the slider's last owner.
  auto keep = shared_from_this();
  if (onEditingChanged_) onEditingChanged_(editing);
}

void TickMarkedSlider::valueChanged() {
  if (!isTracking_) return;
  const bool option = optionHeld();
  bool snap = true;
  if (!hasMovedFromPress_) {
    // Still within 0.05 of the value at the press, the move does not count yet and the value is
    // not snapped.
    if (std::abs(value_ - pressValue_) > 0.05) hasMovedFromPress_ = true;
    else snap = false;
  }
  // Done before the write below, so the binding gets the tick's value and not the raw one under
  // the pointer.
  if (snap && !option) {
    canPin_ = true;
    updateSnapping();
  }
  // The action comes with every move, but the binding is written only for a real difference.
  if (std::abs(binding_() - value_) > 0.0005) {
    auto keep = shared_from_this();
    binding_.write(value_);
  }
  if (option) {
    scheduleFineTickRefresh();
  } else {
    refreshTickMarks();
    updateSnapping();
  }
}

void TickMarkedSlider::updateSnapping() {
  const bool wanted = isTracking_ && hasMovedFromPress_ && !optionHeld() && ticks_ >= 2;
  // Until canPin_ is set the mode stays as it is, which keeps a knob between ticks free at the
  // start of a press.
  if (!canPin_) return;
  if (tickValuesOnly_ == wanted) return;
  const double tick = closestTickMarkValueToValue(value_);
  tickValuesOnly_ = wanted;
  // Only switching snapping on moves the value, to the nearest tick; switching it off leaves it
  // where it is.
  if (wanted) setControlValueRedrawing(tick);
}

void TickMarkedSlider::refreshTickMarks() {
  const int wanted = shownTicks(isTracking_ && optionHeld() ? fineTickCount_ : tickCount_);
  if (ticks_ == wanted) return;
  const double kept = value_;
  ticks_ = wanted;
  // Cleared first, or the kept value would be rounded to the new ticks. updateSnapping can set it
  // again afterwards.
  tickValuesOnly_ = false;
  setControlValue(kept);
}

void TickMarkedSlider::scheduleFineTickRefresh() {
  if (!optionHeld()) return;
  std::weak_ptr<kit::View> weak = weak_from_this();
  // The fine ticks come on a later turn of the main queue. By then the press may be over or Option
  // released, so the first is tested here and the second in refreshTickMarks.
  kit::mainQueue().async([this, weak] {
    auto self = weak.lock();
    if (self && isTracking_) refreshTickMarks();
  });
}

void TickMarkedSlider::trackTo(double x) {
  // A continuous slider sends its action with every move of a press, changed value or not.
  setControlValue(valueAtX(x));
  valueChanged();
}

bool TickMarkedSlider::mouseDown(const kit::Event& event) {
  if (!isEnabled()) return true;
  const QPointF p = locationOf(event);
  isPressOnKnob_ = knobRect().contains(p);
  handleEditingChanged(true);
  // A press on the knob keeps the knob where it is under the pointer; a press on the track
  // moves it there (onto the nearest tick mark).
  const double knobX = knobRect().center().x();
  grabOffset_ = isPressOnKnob_ ? p.x() - knobX : 0;
  if (!isPressOnKnob_) trackTo(snappedPressX(p.x()));
  return true;
}

bool TickMarkedSlider::mouseDragged(const kit::Event& event) {
  if (!isTracking_) return true;
  trackTo(locationOf(event).x() - grabOffset_);
  return true;
}

bool TickMarkedSlider::mouseUp(const kit::Event&) {
  // Also covers a press that began while the slider was disabled: it never started tracking, so
  // there is no end to report.
  if (!isTracking_) return true;
  handleEditingChanged(false);
  return true;
}

void TickMarkedSlider::draw(QPainter& painter) {
  const kit::ControlStyle s = style();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  // The same 2-point top margin as in knobRect, so track and knob share a centre line.
  const double cy = 2 + knobDiameter / 2;
  const QRectF track(trackLeft(), cy - 2, trackWidth(), 4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(s.dark ? QColor(255, 255, 255, 50) : QColor(0, 0, 0, 40));
  painter.drawRoundedRect(track, 2, 2);
  const QRectF knob = knobRect();
  painter.setBrush(QColor(0, 122, 255));  // the filled part in the system blue
  painter.drawRoundedRect(QRectF(track.left(), track.top(), knob.center().x() - track.left(), track.height()), 2, 2);
  painter.setPen(QPen(s.secondaryLabel(), 1));
  for (int i = 0; i < ticks_; ++i) {
    const double x = std::round(tickMarkCentreX(i)) + 0.5;
    painter.drawLine(QPointF(x, cy + knobDiameter / 2 + 1), QPointF(x, cy + knobDiameter / 2 + 5));
  }
  painter.setPen(QPen(QColor(0, 0, 0, 60), 0.5));
  painter.setBrush(Qt::white);
  painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
}
