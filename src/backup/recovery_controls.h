#pragma once
// The small controls the layout recovery window is made of, drawn by the program itself: a text
// label (one line, or wrapped and centred), a push button with a title, and a borderless button
// showing a symbol. Fonts and colours follow the desktop's light or dark appearance. Main thread
// only.

#include "kit/view.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

// The look shared by the recovery window's controls.
struct RecoveryStyle {
  static constexpr double systemFontSize = 13;
  static QFont font(double pointSize, QFont::Weight weight = QFont::Normal);
  static QFont headline() { return font(systemFontSize, QFont::Bold); }
  static QFont body() { return font(systemFontSize); }
  static QFont caption() { return font(10); }
  // Width and height of `text` in `font`; wrapped at `maxWidth` when it is positive.
  static QSizeF measure(const QString& text, const QFont& font, double maxWidth = 0);

  bool dark = false;
  QColor windowBackground() const;
  QColor listBackground() const;
  QColor separator() const;
  QColor label() const;
  QColor secondaryLabel() const;
  QColor disabledLabel() const;
  QColor buttonFace(bool pressed) const;
  QColor buttonBorder() const;
  QColor symbol(bool pressed) const;
};

class RecoveryLabel : public kit::View {
 public:
  RecoveryLabel(QString text, QFont font, QColor color, bool centredAndWrapped = false);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  void setColor(const QColor& color);
  // The size the text takes; wrapped labels wrap at `maxWidth`.
  QSizeF sizeThatFits(double maxWidth) const;

  void draw(QPainter& painter) override;
  // Labels let clicks through to what lies below.
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  QString text_;
  QFont font_;
  QColor color_;
  bool wrapped_;
};

class RecoveryButton : public kit::View {
 public:
  enum class Kind { push, deleteSymbol };

  RecoveryButton(Kind kind, QString title, RecoveryStyle style);

  Kind kind() const { return kind_; }
  const QString& title() const { return title_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isHighlighted() const { return pressed_ && inside_; }
  // Shown by the desktop when the pointer rests on the button.
  const QString& toolTip() const { return toolTip_; }
  void setToolTip(const QString& tip) { toolTip_ = tip; }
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
  QString toolTip_;
  bool enabled_ = true;
  bool pressed_ = false;
  bool inside_ = false;
};
