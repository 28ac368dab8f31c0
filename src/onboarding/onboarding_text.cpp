/*
 * Measures, places and draws a paragraph of styled text runs, and handles clicks on it. Measuring
 * and drawing each build a QTextDocument through layoutDocument from the same runs, size and
 * alignment, so a frame sized by sizeThatFits wraps the text as it was measured. The view takes
 * mouse presses only while onClick is set.
 */
#include "onboarding/onboarding_text.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <memory>

namespace {

std::unique_ptr<QTextDocument> layoutDocument(const QList<TextRun>& runs, double pointSize, bool centred,
                                              const QColor& color, double width) {
  auto document = std::make_unique<QTextDocument>();
  // QTextDocument's default margin would otherwise enlarge the measured size and inset the text.
  document->setDocumentMargin(0);
  document->setDefaultFont(onboardingFont(pointSize));
  QTextCursor cursor(document.get());
  QTextBlockFormat block;
  block.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeading);
  cursor.setBlockFormat(block);
  for (const TextRun& run : runs) {
    QTextCharFormat format;
    format.setFont(onboardingFont(pointSize, run.weight));
    format.setForeground(run.color.value_or(color));
    cursor.insertText(run.text, format);
  }
  // A width of 0 or less becomes -1, which turns wrapping off.
  document->setTextWidth(width > 0 ? width : -1);
  return document;
}

}  // namespace

QFont onboardingFont(double pointSize, QFont::Weight weight) { return kit::ControlStyle::font(pointSize, weight); }

OnboardingTextView::OnboardingTextView(QList<TextRun> runs, double pointSize, bool centred)
    : runs_(std::move(runs)), pointSize_(pointSize), centred_(centred) {
  setNeedsDisplay();
}

QString OnboardingTextView::text() const {
  QString all;
  for (const TextRun& run : runs_) all += run.text;
  return all;
}

void OnboardingTextView::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  setNeedsDisplay();
}

QSizeF OnboardingTextView::sizeThatFits(double maxWidth) const {
  auto document = layoutDocument(runs_, pointSize_, centred_, color_, -1);
  const double natural = std::ceil(document->idealWidth());
  // Wraps only text whose unwrapped width is over the limit: at a limit of 480, text 212 wide
  // stays as it is, and text 900 wide is broken into lines. A limit of 0 or less means none.
  if (maxWidth > 0 && natural > maxWidth) document->setTextWidth(maxWidth);
  const QSizeF size = document->documentLayout()->documentSize();
  return QSizeF(std::ceil(std::min(size.width(), maxWidth > 0 ? maxWidth : size.width())), std::ceil(size.height()));
}

double OnboardingTextView::place(double left, double top, double width, double maxWidth) {
  const QSizeF size = sizeThatFits(std::min(width, maxWidth));
  // In a width of 300 from 20, centred text 200 wide starts at 70.
  const double x = centred_ ? left + (width - size.width()) / 2 : left;
  setFrame(QRectF(std::round(x), std::round(top), size.width(), size.height()));
  return size.height();
}

void OnboardingTextView::draw(QPainter& painter) {
  auto document = layoutDocument(runs_, pointSize_, centred_, color_, bounds().width());
  document->drawContents(&painter);
}

kit::View* OnboardingTextView::hitTest(QPointF point) {
  if (!onClick) return nullptr;
  return kit::View::hitTest(point);
}

bool OnboardingTextView::mouseDown(const kit::Event& event) {
  if (!onClick) return false;
  press_.press(event);
  return true;
}

bool OnboardingTextView::mouseUp(const kit::Event& event) {
  if (!press_.isPressed()) return false;
  // onClick is checked again because it can be cleared between press and release.
  if (press_.release(event) && onClick) onClick();
  return true;
}
