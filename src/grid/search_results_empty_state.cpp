/*
 * Draws the two things a search without results can show: a large text label and a clickable row.
 * Both paint themselves from values given at construction, and just the label's band can change
 * later, which asks for a redraw. The label works out its own baseline and lets clicks through,
 * while the row turns a single tap into a call of its stored action. The label's font comes from
 * one helper, so measuring and drawing agree.
 */
#include "grid/search_results_empty_state.h"

#include "kit/gesture.h"
#include "kit/layer.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

QFont noResultsFont() {
  QFont font;
  font.setPointSizeF(40);
  font.setWeight(QFont::Light);
  return font;
}

}  // namespace

// --- LaunchpadNoResultsLabel

LaunchpadNoResultsLabel::LaunchpadNoResultsLabel(bool usesDarkChrome, std::optional<Band> centeredArea)
    : usesDarkChrome_(usesDarkChrome), centeredArea_(centeredArea) {
  // Over a dark background the dim grey is added onto whatever lies behind the label, so the
  // text lightens it. The blend belongs to the layer: painted into the label's own clear image it
  // would meet nothing and show as a plain dark grey.
  if (!usesDarkChrome_) layer()->setCompositingFilter(kit::CompositingFilter::PlusLighter);
  setNeedsDisplay();
}

QString LaunchpadNoResultsLabel::text() {
  return QCoreApplication::translate("PagedGridView", "No Results", "Shown when a search finds no apps");
}

void LaunchpadNoResultsLabel::setCenteredArea(std::optional<Band> band) {
  // Two bands are equal when both are absent or when both have the same top and height; the
  // presence test comes first so that neither optional is read while empty. An unchanged band
  // costs no redraw.
  const bool same = band.has_value() == centeredArea_.has_value() &&
                    (!band || (band->top == centeredArea_->top && band->height == centeredArea_->height));
  if (same) return;
  centeredArea_ = band;
  setNeedsDisplay();
}

// The y axis points down, so adding half the capitals' height to the band's middle centres them.
// For a band at top 100, height 60, and capitals 28 high, the baseline is 100 + 30 + 14 = 144 and
// the capitals span 116 to 144. Without a band, a height of 1000 gives 401.5.
double LaunchpadNoResultsLabel::baselineY(double height) const {
  if (centeredArea_) {
    const double capHeight = QFontMetricsF(noResultsFont()).capHeight();
    return centeredArea_->top + centeredArea_->height * 0.5 + capHeight * 0.5;
  }
  return 0.4015 * height;
}

void LaunchpadNoResultsLabel::draw(QPainter& painter) {
  const QFont font = noResultsFont();
  const QString label = text();
  const double width = QFontMetricsF(font).horizontalAdvance(label);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(font);
  if (usesDarkChrome_) {
    painter.setPen(QColor::fromRgbF(0.32f, 0.32f, 0.32f, 0.6f));
  } else {
    painter.setPen(QColor::fromRgbF(69 / 255.0f, 69 / 255.0f, 69 / 255.0f, 1.0f));
  }
  // Drawing at a point puts the baseline at its y and does no alignment, so the horizontal
  // centring is done here from the measured width.
  painter.drawText(QPointF((bounds().width() - width) / 2, baselineY(bounds().height())), label);
}

// --- LauncherAppStoreSearchRow

LauncherAppStoreSearchRow::LauncherAppStoreSearchRow(std::function<void()> action, bool darkAppearance, QImage icon)
    : action_(std::move(action)), dark_(darkAppearance), icon_(std::move(icon)) {
  setNeedsDisplay();
  auto tap = std::make_shared<kit::TapGesture>(1);
  tap->onEnded = [this](QPointF) {
    // An empty action is allowed; the tap then does nothing.
    if (action_) action_();
  };
  addGestureRecognizer(tap);
}

QString LauncherAppStoreSearchRow::title() {
  return QCoreApplication::translate("PagedGridView", "Search in App Store",
                                     "macOS launcher style: search row and field hint when nothing is found");
}

QRectF LauncherAppStoreSearchRow::iconFrame() const {
  // At the row's declared height of 56 the icon starts at y (56 - 36) / 2 = 10.
  return QRectF(kLeading, (bounds().height() - kIconSize) / 2, kIconSize, kIconSize);
}

void LauncherAppStoreSearchRow::draw(QPainter& painter) {
  const QColor primary = dark_ ? QColor(Qt::white) : QColor(Qt::black);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QColor plate = primary;
  plate.setAlphaF(0.1f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(plate);
  painter.drawRoundedRect(bounds(), 18, 18);
  // Without an App Store its icon's place stays clear.
  if (!icon_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(iconFrame(), icon_);
  }
  const double textX = kLeading + kIconSize + kSpacing;
  QFont font;
  font.setPointSizeF(17);
  painter.setFont(font);
  painter.setPen(primary);
  // Text starts at 8.5 + 36 + 17.5 = 62 whether or not there is an icon, so a row 300 wide leaves
  // 300 - 62 - 12 = 226 for it. Rows narrower than 74 get a width of 0 instead of a negative one.
  const QRectF textRect(textX, 0, std::max(0.0, bounds().width() - textX - kTrailing), bounds().height());
  const QString elided = QFontMetricsF(font).elidedText(title(), Qt::ElideRight, textRect.width());
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, elided);
}
