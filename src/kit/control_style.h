#pragma once
// The look of the controls the program draws itself: the system font at the platform's sizes,
// text measuring, and the colours of labels, faces and borders in the desktop's light or dark
// appearance; and a text label drawn in that look. Main thread only.

#include "kit/view.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace kit {

// The look the program's own controls share (the layout recovery window, the settings window).
struct ControlStyle {
  static constexpr double systemFontSize = 13;
  static QFont font(double pointSize, QFont::Weight weight = QFont::Normal);
  static QFont headline() { return font(systemFontSize, QFont::Bold); }
  static QFont body() { return font(systemFontSize); }
  static QFont caption() { return font(10); }
  static QFont title2() { return font(17, QFont::Black); }
  // The look of the desktop's appearance now.
  static ControlStyle current();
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
  // The user's accent colour (kit::controlAccentColor).
  static QColor accent();
};

class Label : public kit::View {
 public:
  Label(QString text, QFont font, QColor color, bool centredAndWrapped = false);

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

}  // namespace kit
