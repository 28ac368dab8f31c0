#pragma once
// The settings window's on/off controls: the check box (the square symbol style of the folder
// sheets' lists, or the platform's default check box), the switch, and the row of a leading check
// box and its title. Each is bound to a value its owner keeps; the owner calls update() when the
// value changed elsewhere. Main thread only.

#include "kit/press_tracking.h"
#include "settingsui/settings_control.h"

class CheckBox : public SettingsControl {
 public:
  enum class Look {
    symbol,  // "checkmark.square.fill" in the accent colour when on, "square" in the secondary colour
    native,  // the platform's check box: a rounded square, filled with the accent colour when on
  };

  // `label` follows the box; an empty label shows the box alone. Only the box toggles: a click on
  // the label does nothing (rows that toggle as a whole handle their own clicks).
  CheckBox(Binding<bool> isOn, QString label = {}, Look look = Look::symbol);

  bool isOn() const { return isOn_(); }
  // Inverts the bound value, as a click on the box does.
  void toggle();
  Look look() const { return look_; }
  // The symbol shown now and its colour.
  QString symbolName() const;
  QColor symbolColor() const;
  QRectF boxRect() const;
  void setAccessibilityLabel(const QString& label) { accessibilityLabel_ = label; }
  const QString& accessibilityLabel() const { return accessibilityLabel_; }

  void update() override { setNeedsDisplay(); }
  QSizeF sizeThatFits(double width) const override;
  void draw(QPainter& painter) override;
  kit::View* hitTest(QPointF point) override;
  bool mouseDown(const kit::Event& event) override;
  bool mouseUp(const kit::Event& event) override;

 private:
  Binding<bool> isOn_;
  QString label_;
  Look look_;
  QString accessibilityLabel_;
  // Only the box (and a little around it) takes the click.
  kit::PressTracking press_{*this, kit::PressTracking::Look::redrawn,
                           [this] { return boxRect().adjusted(-2, -2, 2, 2); }};
};

// A switch (a rounded track with a round knob, the accent colour when on) with an optional title
// before it; a click anywhere on it flips the value.
class SettingsSwitch : public SettingsControl {
 public:
  explicit SettingsSwitch(Binding<bool> isOn, QString title = {});
  static constexpr double trackWidth = 32;
  static constexpr double trackHeight = 18;

  bool isOn() const { return isOn_(); }
  void toggle();

  void update() override { setNeedsDisplay(); }
  QSizeF sizeThatFits(double width) const override;
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event&) override { return true; }
  bool mouseUp(const kit::Event& event) override;

 private:
  Binding<bool> isOn_;
  QString title_;
};

// A check box followed by its title; a click on the title also flips the value. Aligned with
// collapsed section titles, the box sits in an 18-point column with an 11-point gap, else in a
// 16-point column shifted left by a point with a 3-point gap; the change animates (0.25 s).
class SettingsLeadingCheckboxRow : public SettingsControl {
 public:
  SettingsLeadingCheckboxRow(QString title, Binding<bool> isOn, bool alignWithCollapsedSectionTitles);

  void setAlignWithCollapsedSectionTitles(bool align);
  bool alignWithCollapsedSectionTitles() const { return aligned_; }
  CheckBox& checkBox() { return *box_; }
  SettingsText& titleView() { return *title_; }
  double spacing() const { return aligned_ ? 11 : 3; }

  void update() override { box_->update(); }
  QSizeF sizeThatFits(double width) const override;
  void layout() override;

 private:
  QString titleText_;
  Binding<bool> isOn_;
  bool aligned_;
  std::shared_ptr<CheckBox> box_;
  std::shared_ptr<SettingsText> title_;
};
