#pragma once
// The press-and-hold stepper button: a 30-point square with a symbol that runs its action at once
// when pressed, again 0.4 s later and then every 0.09 s while it is held and enabled. Releasing,
// being disabled or leaving the window stops it. Also the thin border of a stepper cell. Main
// thread only; the repeats run on the main queue.

#include "kit/main_queue.h"
#include "settingsui/settings_control.h"

// Strokes `rect` inside its bounds (the stroke inset by half its width).
void drawStepperCellBorder(QPainter& painter, const QRectF& rect, const QColor& color, double lineWidth);

class EmptyIconStepperControl : public SettingsControl {
 public:
  static constexpr double side = 30;
  static constexpr double firstRepeatDelay = 0.4;
  static constexpr double repeatInterval = 0.09;
  // The pressed look's spring.
  static constexpr double springResponse = 0.16;
  static constexpr double springDampingFraction = 0.55;

  EmptyIconStepperControl(QString systemImage, bool isEnabled, std::function<void()> action);
  ~EmptyIconStepperControl() override;

  const QString& systemImage() const { return systemImage_; }
  bool isPressed() const { return isPressed_; }
  bool isRepeating() const { return repeatTask_ != 0; }

  // The first change of a press: runs the action and starts repeating (nothing when disabled or
  // already pressed).
  void pressBegan();
  void startRepeating();
  // Ends a press: clears the pressed look and cancels the repeats.
  void stopRepeating();

  QSizeF sizeThatFits(double) const override { return QSizeF(side, side); }
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event&) override;
  bool mouseDragged(const kit::Event&) override { return true; }
  bool mouseUp(const kit::Event&) override;
  void viewDidMoveToWindow() override;

 protected:
  void enabledChanged() override;

 private:
  void scheduleRepeat(double delay);
  void applyPressedLook();

  QString systemImage_;
  std::function<void()> action_;
  bool isPressed_ = false;
  kit::TimerId repeatTask_ = 0;
};
