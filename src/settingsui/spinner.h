#pragma once
// A small indeterminate progress spinner: twelve spokes whose brightness turns once a second. It
// moves only while it is in a window and not hidden. Main thread only.

#include "kit/main_queue.h"
#include "settingsui/settings_control.h"

class Spinner : public SettingsControl {
 public:
  explicit Spinner(double diameter = 16);
  ~Spinner() override;

  static constexpr double framesPerSecond = 12;
  bool isAnimating() const { return timer_ != 0; }
  // The leading spoke now (0...11), from the clock.
  int phase() const;

  QSizeF sizeThatFits(double) const override { return QSizeF(diameter_, diameter_); }
  void draw(QPainter& painter) override;
  void viewDidMoveToWindow() override;

 private:
  void startOrStop();

  double diameter_;
  kit::TimerId timer_ = 0;
};
