#pragma once
// The small controls the layout recovery window is made of, drawn by the program itself: a text
// label (one line, or wrapped and centred), a push button with a title, and a borderless button
// showing a symbol. Fonts and colours follow the desktop's light or dark appearance. Main thread
// only.

#include "kit/control_style.h"
#include "kit/press_tracking.h"
#include "kit/view.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

// The recovery window's controls have the look of the program's own controls.
using RecoveryStyle = kit::ControlStyle;
using RecoveryLabel = kit::Label;

class RecoveryButton : public kit::View {
 public:
  enum class Kind { push, deleteSymbol };

  RecoveryButton(Kind kind, QString title, RecoveryStyle style);

  Kind kind() const { return kind_; }
  const QString& title() const { return title_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isHighlighted() const { return press_.isHighlighted(); }
  QSizeF intrinsicSize() const;
  // Does what a click does: runs the action when the button is enabled.
  void performClick();

  std::function<void()> action;

  bool mouseDown(const kit::Event& event) override;
  bool mouseDragged(const kit::Event& event) override;
  bool mouseUp(const kit::Event& event) override;
  void draw(QPainter& painter) override;

 private:
  Kind kind_;
  QString title_;
  RecoveryStyle style_;
  bool enabled_ = true;
  kit::PressTracking press_{*this};
};
