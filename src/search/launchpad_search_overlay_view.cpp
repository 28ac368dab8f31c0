/*
 * Draws the glyph and the word into images on two layers and places those layers for a centred or
 * a leading arrangement. The owner's apply refreshes the images first, then hands over the
 * arrangement only if the chrome model is not holding text or waiting for the owner to report an
 * empty field. The chrome calls setLeading directly during a hold. Both routes share isLeading_,
 * which names the arrangement being headed for, not where the layers appear at that moment.
 */
#include "search/launchpad_search_overlay_view.h"

#include "kit/animation.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "search/search_chrome_drawing.h"

#include <QCoreApplication>
#include <QPainter>
#include <cmath>

namespace {

constexpr double kLoupeSide = 12;
// The group is laid out as the glyph's 17 points and the word; the word begins 3 points later.
constexpr double kGroupLead = 17;
// Left out when the group is centred, so the word sits 3 points further right than exact centring
// would put it.
constexpr double kWordGap = 3;
constexpr double kLeadingLoupeShift = -1.25;

QFont wordFont() {
  QFont font;
  font.setPointSizeF(16);
  font.setWeight(QFont::Light);
  return font;
}

// The presented position of `layer` (its model position when nothing animates it) slides to
// `target`, starting `delay` seconds from now and holding its start until then.
void animateLayerPosition(kit::Layer& layer, QPointF target, double delay) {
  kit::BasicAnimation glide(QStringLiteral("position"));
  // Starting from the presented position lets a glide that is reversed halfway turn back from
  // where it is seen.
  glide.from = layer.presentation().position;
  glide.to = target;
  glide.duration = LaunchpadSearchOverlayView::kGlideDuration;
  glide.timingFunction = kit::TimingFunction::easeInEaseOut();
  if (delay > 0) {
    glide.beginTime = kit::clock().mediaTime() + delay;
    // The layer's own position is already the target during the delay, so without this fill it
    // would show there before the glide begins.
    glide.fillMode = kit::FillMode::Backwards;
  }
  layer.addAnimation(glide, QStringLiteral("position"));
}

}  // namespace

QImage renderLoupeImage(const QColor& color, double scale) {
  // Rounding up keeps the edge of the glyph at fractional scales: 12 × 1.1 = 13.2 gives 14 pixels.
  // The minimum of 1 keeps the image paintable.
  const int side = std::max(1, int(std::ceil(kLoupeSide * scale)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.scale(scale, scale);
  SearchChromeDrawing::drawLoupe(painter, QPointF(0, 0), color);
  return image;
}

LaunchpadSearchOverlayView::LaunchpadSearchOverlayView()
    : loupeLayer_(kit::Layer::create(QStringLiteral("loupe"))),
      placeholderLayer_(kit::Layer::create(QStringLiteral("placeholder"))) {
  layer()->addSublayer(loupeLayer_);
  layer()->addSublayer(placeholderLayer_);
}

std::pair<QPointF, QPointF> LaunchpadSearchOverlayView::layerPositions(bool leading) const {
  const double pw = placeholderLayer_->bounds().width();
  const double h = bounds().height();
  // With a view 234 wide and a word 50 wide, start is (234 - 67) / 2 = 83.5, which puts the
  // centres at x = 89.5 and 128.5. Leading, they are at 4.75 and 45.
  const double start = leading ? 0 : (bounds().width() - (kGroupLead + pw)) * 0.5;
  const double shift = leading ? kLeadingLoupeShift : 0;
  return {QPointF(start + shift + kLoupeSide / 2, h * 0.5 + 0.5),
          QPointF(start + kGroupLead + kWordGap + pw * 0.5, h * 0.5 + 1.5)};
}

void LaunchpadSearchOverlayView::placeLayers() {
  const auto positions = layerPositions(isLeading_);
  const QPointF loupe = positions.first;
  const QPointF word = positions.second;
  kit::Transaction::withoutActions([&] {
    loupeLayer_->setPosition(loupe);
    placeholderLayer_->setPosition(word);
  });
}

void LaunchpadSearchOverlayView::setLeading(bool leading, double delay) {
  // Asking again for the current arrangement does nothing, so repeated owner updates do not
  // restart a running glide.
  if (isLeading_ == leading) return;
  isLeading_ = leading;
  const auto positions = layerPositions(leading);
  const QPointF loupe = positions.first;
  const QPointF word = positions.second;
  const bool visible = window() && window()->isVisible();
  kit::Transaction::withoutActions([&] {
    if (visible) {
      animateLayerPosition(*loupeLayer_, loupe, delay);
      animateLayerPosition(*placeholderLayer_, word, delay);
    } else {
      // An earlier glide must not go on overriding the position set below.
      loupeLayer_->removeAllAnimations();
      placeholderLayer_->removeAllAnimations();
    }
    // Set after the glides are built, since they take their start from the presented position,
    // which is this one when nothing is animating.
    loupeLayer_->setPosition(loupe);
    placeholderLayer_->setPosition(word);
  });
}

void LaunchpadSearchOverlayView::setPlaceholderHidden(bool hidden) {
  kit::Transaction::withoutActions([&] { placeholderLayer_->setHidden(hidden); });
}

void LaunchpadSearchOverlayView::setContent(const QImage& loupe, const QImage& placeholder, QSizeF placeholderSize,
                                            double scale) {
  kit::Transaction::withoutActions([&] {
    loupeLayer_->setContents(loupe);
    loupeLayer_->setContentsScale(scale);
    loupeLayer_->setBounds(QRectF(0, 0, kLoupeSide, kLoupeSide));
    placeholderLayer_->setContents(placeholder);
    placeholderLayer_->setContentsScale(scale);
    placeholderLayer_->setBounds(QRectF(QPointF(), placeholderSize));
  });
  // Comes last because the positions depend on the word layer's new width.
  placeLayers();
}

// The centred arrangement depends on the view's width and both arrangements on its height, so a
// resize places the layers again.
void LaunchpadSearchOverlayView::layout() { placeLayers(); }

void LaunchpadSearchOverlayView::apply(const Description& d) {
  // The model keeps only a weak reference, so registering does not keep the view alive. The view
  // itself must be owned by a shared pointer.
  if (d.model) d.model->overlay = std::static_pointer_cast<LaunchpadSearchOverlayView>(shared_from_this());
  const QString word = QCoreApplication::translate("PagedGridView", "Search", "Search placeholder");
  const LaunchpadPlainTextRenderer::Rendered rendered =
      LaunchpadPlainTextRenderer::render(word, wordFont(), d.placeholderColor, d.scale);
  // The glyph is drawn again only when its colour, the scale or the word change.
  const QString key = d.loupeColor.name(QColor::HexArgb) + u'|' + QString::number(d.scale) + u'|' +
                      QString::number(rendered.size.width()) + u'x' + QString::number(rendered.size.height()) +
                      u'|' + QString::number(rendered.image.cacheKey());
  // The first call always gets in, because contentKey_ is still empty. This runs before the
  // returns below, so colours and scale stay current even during a hold.
  if (key != contentKey_) {
    contentKey_ = key;
    setContent(renderLoupeImage(d.loupeColor, d.scale), rendered.image, rendered.size, d.scale);
  }
  if (!d.model) return;
  // While the chrome holds typed text back it moves the layers itself.
  if (d.model->isTextDeferred()) return;
  // After the user deletes "a", the owner may still report text for a while. Acting on that would
  // hide the word again and send the layers back to the leading edge, so updates are skipped until
  // hasText is false.
  if (d.model->awaitsEmptyState) {
    if (d.hasText) return;
    d.model->awaitsEmptyState = false;
  }
  if (isPlaceholderHidden() != d.hasText) setPlaceholderHidden(d.hasText);
  setLeading(d.isLeading, 0);
}
