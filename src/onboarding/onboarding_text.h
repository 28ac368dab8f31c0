#pragma once
// A paragraph of the onboarding and About windows: one or more runs of text (each with its own
// weight and colour) in one font size, wrapped at a width, lines centred or leading; optionally
// clickable as a whole. Main thread only.

#include "kit/press_tracking.h"
#include "kit/view.h"
#include "onboarding/onboarding_style.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct TextRun {
  QString text;
  QFont::Weight weight = QFont::Normal;
  std::optional<QColor> color = std::nullopt;  // none: the paragraph's colour
};

class OnboardingTextView : public kit::View {
 public:
  OnboardingTextView(QList<TextRun> runs, double pointSize, bool centred = true);

  QString text() const;
  const QList<TextRun>& runs() const { return runs_; }
  void setColor(const QColor& color);
  // The size the text takes when wrapped at `maxWidth`.
  QSizeF sizeThatFits(double maxWidth) const;
  // Places the text centred in `width` from `left`, wrapped at `maxWidth`, at `top`; returns
  // its height.
  double place(double left, double top, double width, double maxWidth);

  // A click anywhere on the text.
  std::function<void()> onClick;

  void draw(QPainter& painter) override;
  kit::View* hitTest(QPointF point) override;
  bool mouseDown(const kit::Event& event) override;
  bool mouseUp(const kit::Event& event) override;

 private:
  QList<TextRun> runs_;
  double pointSize_;
  bool centred_;
  QColor color_ = QColor(0, 0, 0, 224);
  kit::PressTracking press_{*this, kit::PressTracking::Look::unchanged};
};

// A font of `pointSize` points of the window (one point one device-independent pixel).
QFont onboardingFont(double pointSize, QFont::Weight weight = QFont::Normal);
