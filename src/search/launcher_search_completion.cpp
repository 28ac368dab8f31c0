/*
 * Keeps the search field's live text and paints the inline completion behind it. A changed text
 * reaches the overlay through the model's signal, which only marks the overlay for redrawing; each
 * draw asks the completion function afresh, so no result is stored that could go stale. The
 * overlay holds the model by reference, so the model has to outlive its drawing. Measuring and
 * painting use the same font sizes, which keeps the parts in line with each other.
 */
#include "search/launcher_search_completion.h"

#include "search/launcher_chrome.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

void LauncherSearchCompletionModel::setLiveText(const QString& text) {
  if (text == liveText_) return;
  liveText_ = text;
  emit liveTextChanged();
}

namespace {

QFont systemFont(double size) {
  QFont font;
  font.setPointSizeF(size);
  return font;
}

QString dash() { return QCoreApplication::translate("LauncherSearchCompletion", "\u2014", "em dash after the completion"); }

}  // namespace

// Offsets after x count from x, not from the overlay's edge. With a 50 point suffix, a 15 point
// dash and a 40 point hint, dashX is 62, hintX 89 and width 139.
LauncherSearchCompletionOverlay::Geometry LauncherSearchCompletionOverlay::geometry(
    const QString& typed, const LauncherSearchCompletion& completion) {
  const QFontMetricsF big(systemFont(kTypedFontSize));
  const QFontMetricsF small(systemFont(kHintFontSize));
  Geometry g;
  g.x = big.horizontalAdvance(typed) + 2;
  g.suffixWidth = completion.suffix.isEmpty() ? 0 : big.horizontalAdvance(completion.suffix);
  g.dashLeading = completion.suffix.isEmpty() ? 9 : 12;
  g.dashX = g.suffixWidth + g.dashLeading;
  g.hintX = g.dashX + small.horizontalAdvance(dash()) + 12;
  g.width = g.hintX + small.horizontalAdvance(completion.hint) + 10;
  return g;
}

LauncherSearchCompletionOverlay::LauncherSearchCompletionOverlay(LauncherSearchCompletionModel& model,
                                                                 Completion completion)
    : model_(model), completion_(std::move(completion)) {
  // The connection names no receiver object, so Qt can't end it when the overlay goes; the
  // destructor does that through the stored handle.
  connection_ = QObject::connect(&model_, &LauncherSearchCompletionModel::liveTextChanged, [this] { setNeedsDisplay(); });
}

LauncherSearchCompletionOverlay::~LauncherSearchCompletionOverlay() { QObject::disconnect(connection_); }

void LauncherSearchCompletionOverlay::setDark(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  setNeedsDisplay();
}

void LauncherSearchCompletionOverlay::setCompletion(Completion completion) {
  completion_ = std::move(completion);
  // Functions can't be compared, so each call asks for a redraw.
  setNeedsDisplay();
}

std::optional<LauncherSearchCompletion> LauncherSearchCompletionOverlay::shownCompletion() const {
  const QString& typed = model_.liveText();
  if (typed.isEmpty() || !completion_) return std::nullopt;
  return completion_(typed);
}

void LauncherSearchCompletionOverlay::draw(QPainter& painter) {
  ++renders_;
  const auto completion = shownCompletion();
  if (!completion) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  const Geometry g = geometry(model_.liveText(), *completion);
  const double top = (bounds().height() - kHeight) / 2;
  const QRectF plate(g.x, top, g.width, kHeight);
  QColor fill(255, 255, 255);
  fill.setAlphaF(dark_ ? 0.1 : 0.5);
  QPainterPath path;
  path.addRoundedRect(plate, kCornerRadius, kCornerRadius);
  painter.fillPath(path, fill);
  // The suffix on the plate's baseline, the dash and hint 2 points higher.
  const QFontMetricsF big(systemFont(kTypedFontSize));
  // Centres the large font's ascent and descent in the plate: with 24 and 6 the baseline lies 24
  // points below the top.
  const double baseline = top + (kHeight + big.ascent() - big.descent()) / 2;
  painter.setFont(systemFont(kTypedFontSize));
  painter.setPen(dark_ ? QColor(Qt::white) : QColor(Qt::black));
  if (!completion->suffix.isEmpty()) painter.drawText(QPointF(g.x, baseline), completion->suffix);
  painter.setFont(systemFont(kHintFontSize));
  painter.setPen(launcherChromeColor(dark_));
  painter.drawText(QPointF(g.x + g.dashX, baseline - 2), dash());
  painter.drawText(QPointF(g.x + g.hintX, baseline - 2), completion->hint);
}
