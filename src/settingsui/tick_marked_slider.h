#pragma once
// The settings window's horizontal slider: a position in a closed range bound to its owner, tick
// marks under the track, and a knob that pins to them. A click on the track lands on the nearest
// tick mark; a drag snaps from tick to tick once the knob has moved more than 0.05 from where it
// was pressed (at once when it sat on a tick mark). Option held during a drag shows the finer tick
// marks and lets the knob move freely; Option is read afresh from the application each time. The
// owner hears when a press begins and ends. Presses alone write the binding: the owner's binding
// decides what a position means and whether it changes anything. Main thread only.

#include "settingsui/settings_control.h"

class TickMarkedSlider : public SettingsControl {
 public:
  static constexpr double height = 28;
  static constexpr double knobDiameter = 18;

  TickMarkedSlider(Binding<double> value, double minimum, double maximum, int tickCount, int fineTickCount,
                   std::function<void(bool editing)> onEditingChanged = {});

  // The owner's values changed (range, tick counts, enabled state, bound value). While a press
  // lasts only the tick marks and snapping follow; the rest applies after the release.
  void setRange(double minimum, double maximum);
  void setTickCounts(int tickCount, int fineTickCount);
  void update() override;

  // The control's own state.
  double doubleValue() const { return value_; }
  double minValue() const { return min_; }
  double maxValue() const { return max_; }
  int numberOfTickMarks() const { return ticks_; }
  bool allowsTickMarkValuesOnly() const { return tickValuesOnly_; }
  bool isTracking() const { return isTracking_; }
  double tickMarkValue(int index) const;
  double closestTickMarkValueToValue(double value) const;
  // The knob's rectangle, and the centre of a tick mark's rectangle, in the slider.
  QRectF knobRect() const;
  double tickMarkCentreX(int index) const;

  QSizeF sizeThatFits(double width) const override { return QSizeF(width, height); }
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event& event) override;
  bool mouseDragged(const kit::Event& event) override;
  bool mouseUp(const kit::Event&) override;

 protected:
  void enabledChanged() override { update(); }

 private:
  static bool optionHeld();
  double trackLeft() const { return knobDiameter / 2; }
  double trackWidth() const { return std::max(1.0, bounds().width() - knobDiameter); }
  double valueAtX(double x) const;
  void setControlValue(double value);
  // Redraws the knob even when the value is unchanged, by a detour through the other end.
  void setControlValueRedrawing(double value);
  double snappedPressX(double x) const;
  void handleEditingChanged(bool editing);
  void valueChanged();
  void updateSnapping();
  void refreshTickMarks();
  void scheduleFineTickRefresh();
  void trackTo(double x);

  Binding<double> binding_;
  double boundMin_, boundMax_;
  int tickCount_, fineTickCount_;
  std::function<void(bool)> onEditingChanged_;

  double min_, max_;
  double value_ = 0;
  int ticks_ = 0;
  bool tickValuesOnly_ = false;

  bool isTracking_ = false;
  bool hasMovedFromPress_ = false;
  bool canPin_ = false;
  double pressValue_ = 0;
  bool isPressOnKnob_ = false;
  double grabOffset_ = 0;
};
