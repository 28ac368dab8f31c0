/*
 * Computes, draws and updates what a tile shows while its application downloads. The capsule's
 * geometry is derived from the icon size, its two gradients are rendered to bitmaps, and the
 * decoration puts those on layers it owns. A tile attaches the layers, follows an item and then
 * applies the bar and the label, which read the item's snapshot afresh on each call. A snapshot
 * change does no more than run the tile's callback, so the tile has to apply both again from
 * there.
 */
#include "grid/tile_progress_views.h"

#include "grid/app_store_progress_item.h"
#include "grid/tile_icon_parts.h"
#include "grid/tile_titles.h"
#include "kit/animation.h"
#include "kit/transaction.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

using app_store_progress::Phase;

namespace {

// Fractions of the icon's body, not of its whole square; the top is measured from the body's upper
// edge.
constexpr double kBarWidth = 0.894;
constexpr double kBarHeight = 0.171;
constexpr double kBarTop = 0.77;
constexpr double kInset = 0.032;

QImage canvas(QSizeF size, double pixelsPerPoint) {
  // At least one pixel each way, because a QImage with a zero side is null and cannot be painted
  // on.
  QImage image(std::max(1, int(std::ceil(size.width() * pixelsPerPoint))),
               std::max(1, int(std::ceil(size.height() * pixelsPerPoint))), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it is cleared before anything is blended onto it.
  image.fill(Qt::transparent);
  // From here on a painter works in points, which lets the callers use the track's own measures.
  image.setDevicePixelRatio(pixelsPerPoint);
  return image;
}

QPainterPath capsule(const QRectF& r) {
  QPainterPath path;
  path.addRoundedRect(r, r.height() / 2, r.height() / 2);
  return path;
}

}  // namespace

// --- The capsule

QRectF AppUpdateProgressBar::track() const {
  const double b = body();
  const double w = kBarWidth * b, h = kBarHeight * b;
  // For an icon of 100 the body is 80.47, so the margin of 9.77 plus 61.96 puts the track's top at
  // 71.73, with a height of 13.76.
  const double cy = (iconSize - b) / 2 + kBarTop * b + h / 2;
  return QRectF(iconSize / 2 - w / 2, cy - h / 2, w, h);
}

// The floor of half a point takes over once the body is smaller than 31.25 points.
double AppUpdateProgressBar::rimWidth() const { return std::max(0.016 * body(), 0.5); }

double AppUpdateProgressBar::inset() const { return kInset * body(); }

QRectF AppUpdateProgressBar::fill(double fraction) const {
  const QRectF t = track();
  const double i = inset();
  const double h = t.height() - 2 * i, full = t.width() - 2 * i;
  // Written so that a NaN fraction also ends up as 0.
  const double f = fraction > 0 ? std::min(fraction, 1.0) : 0;
  // The minimum width keeps the rounded ends whole. For an icon of 100 the fill is 8.61 high and
  // at most 66.79 wide: a fraction of 0.5 gives 33.39, while 0.1 would give 6.68 and is widened to
  // 8.61.
  return QRectF(t.left() + i, t.top() + i, std::max(full * f, h), h);
}

QImage AppUpdateProgressBar::renderTrack(double pixelsPerPoint) const {
  const QRectF t = track();
  QImage image = canvas(t.size(), pixelsPerPoint);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(), t.size());
  QLinearGradient gradient(r.topLeft(), r.bottomLeft());
  gradient.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.46f));
  gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.30f));
  p.fillPath(capsule(r), gradient);
  // The rim lies inside the edge.
  const double rim = rimWidth();
  p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.18f), rim));
  p.setBrush(Qt::NoBrush);
  // A stroke straddles its path, so the path is moved in by half the rim.
  p.drawPath(capsule(r.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2)));
  return image;
}

QImage AppUpdateProgressBar::renderFill(double pixelsPerPoint) const {
  // Drawn one pixel wide: it is stretched to the fill's width, and cut to a capsule by its layer.
  const double h = fill(0).height();
  QImage image(1, std::max(1, int(std::ceil(h * pixelsPerPoint))), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  // This image has no device pixel ratio set, so the gradient runs in pixels.
  QLinearGradient gradient(0, 0, 0, image.height());
  gradient.setColorAt(0, QColor::fromRgbF(0.99f, 0.99f, 0.99f));
  gradient.setColorAt(1, QColor::fromRgbF(0.84f, 0.84f, 0.84f));
  p.fillRect(image.rect(), gradient);
  return image;
}

// --- The label

QString AppUpdateProgressLabel::firstLine() const {
  return title ? *title : app_store_progress::displayName(snapshot.phase);
}

std::optional<QString> AppUpdateProgressLabel::secondLine() const {
  // A folder's name never hides the bytes: with a title set, the second line is there in the
  // waiting phase too.
  if (!title && snapshot.phase == Phase::waiting) return std::nullopt;
  return app_store_progress::byteProgressText(snapshot.completedBytes, snapshot.totalBytes, snapshot.fraction);
}

QImage greyedIcon(const QImage& icon) {
  if (icon.isNull()) return icon;
  QImage grey = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const QRgb c = line[x];
      // Rec. 709 luma of premultiplied values stays premultiplied.
      const int l = int(std::lround(0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)));
      // Premultiplied colour must not exceed its alpha; the bound guards the rounded sum.
      const int v = std::min(l, qAlpha(c));
      line[x] = qRgba(v, v, v, qAlpha(c));
    }
  }
  // Set explicitly so that the grey picture has the same size in points as the icon.
  grey.setDevicePixelRatio(icon.devicePixelRatio());
  return grey;
}

// --- The tile's layers

TileProgressDecoration::TileProgressDecoration()
    : track_(kit::Layer::create(QStringLiteral("progressTrack"))),
      fill_(kit::Layer::create(QStringLiteral("progressFill"))),
      secondLine_(kit::Layer::create(QStringLiteral("progressBytes"))) {
  track_->setContentsGravity(kit::ContentsGravity::Resize);
  fill_->setContentsGravity(kit::ContentsGravity::Resize);
  fill_->setMasksToBounds(true);
  // The fill is a child of the track, so hiding the track hides both and the fill's frame is
  // relative to the track.
  track_->addSublayer(fill_);
  track_->setHidden(true);
  secondLine_->setHidden(true);
}

// The item is shared and may outlive this object, and the connection has no receiver object that
// would end it, so it is cut here.
TileProgressDecoration::~TileProgressDecoration() { QObject::disconnect(connection_); }

void TileProgressDecoration::attach(kit::Layer& iconBox, kit::Layer& cell) {
  iconBox.addSublayer(track_);
  cell.addSublayer(secondLine_);
}

void TileProgressDecoration::follow(std::shared_ptr<AppStoreProgressItem> item, std::function<void()> changed) {
  // Following the same item again keeps the existing connection; the new callback is dropped.
  if (item == item_) return;
  QObject::disconnect(connection_);
  item_ = std::move(item);
  // The next bar then jumps to the new item's fraction and does not slide there from the old
  // item's.
  shownFraction_.reset();
  if (item_) connection_ = QObject::connect(item_.get(), &AppStoreProgressItem::snapshotChanged, std::move(changed));
}

void TileProgressDecoration::applyBar(double iconSize, double pixelsPerPoint, bool showBar) {
  const bool shown = item_ && showBar && iconSize > 0;
  track_->setHidden(!shown);
  if (!shown) return;
  const AppUpdateProgressBar bar{iconSize};
  const QRectF t = bar.track();
  const double fraction = item_->snapshot().fraction;
  // From the icon's square into the track's own coordinates.
  const QRectF fill = bar.fill(fraction).translated(-t.topLeft());
  {
    kit::Transaction::Scope scope;
    // Size, corners, pictures and opacity change at once; the fill's frame is left to the second
    // transaction, which may animate.
    kit::Transaction::setDisableActions(true);
    track_->setFrame(t);
    track_->setCornerRadius(t.height() / 2);
    // The pictures are redrawn only when the icon's size in pixels changes: 64 points at scale 2
    // gives the key 128. The initial -1 forces the first drawing.
    if (trackKey_ != iconSize * pixelsPerPoint) {
      trackKey_ = iconSize * pixelsPerPoint;
      track_->setContents(bar.renderTrack(pixelsPerPoint));
      fill_->setContents(bar.renderFill(pixelsPerPoint));
    }
    fill_->setCornerRadius(fill.height() / 2);
    // At 0 the fill is still as wide as it is high, so it has to be hidden by opacity.
    fill_->setOpacity(AppUpdateProgressBar::fillVisible(fraction) ? 1 : 0);
  }
  // Every change of the fraction slides the fill's end at constant speed.
  const bool slides = shownFraction_ && *shownFraction_ != fraction;
  kit::Transaction::Scope scope;
  if (slides) {
    kit::Transaction::setAnimationDuration(AppUpdateProgressBar::kFillAnimationSeconds);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::linear());
  } else {
    kit::Transaction::setDisableActions(true);
  }
  fill_->setFrame(fill);
  shownFraction_ = fraction;
}

const QImage& TileProgressDecoration::greyedPicture(const QImage& picture) {
  // The cache key changes when the picture's pixels do. The null check covers the first call,
  // before any key was stored. The returned reference is to a member that the next different
  // picture overwrites.
  if (greyedKey_ != picture.cacheKey() || greyed_.isNull()) {
    greyedKey_ = picture.cacheKey();
    greyed_ = greyedIcon(picture);
  }
  return greyed_;
}

bool TileProgressDecoration::applyLabel(kit::Layer& title, kit::Layer& dot, const std::optional<QString>& folderName,
                                        double fontSize, double cellWidth, const QRectF& titleBox,
                                        const SettingsManager& settings, double pixelsPerPoint, double opacity) {
  if (!item_) {
    secondLine_->setHidden(true);
    return false;
  }
  const AppUpdateProgressLabel label{item_->snapshot(), folderName};
  // The title goes through the ordinary title routine, with no dot colour, so it takes the same
  // settings as a plain title.
  applyTileTitleWithDot(title, dot, label.firstLine(), std::nullopt, fontSize, cellWidth, titleBox, settings,
                        pixelsPerPoint, opacity);
  const auto second = label.secondLine();
  const bool shows = second && opacity > 0;
  secondLine_->setHidden(!shows);
  if (shows) {
    // At 13 points the gap below the title's line is 0.52 points and the second line is set at
    // 10.66 points.
    const double top = titleBox.top() + labelLineHeight(fontSize) + AppUpdateProgressLabel::kLineSpacing * fontSize;
    const QRectF box(titleBox.left(), top, titleBox.width(), titleBox.height());
    // The title routine needs a dot layer; this one is never added to a parent, so nothing of it
    // shows.
    kit::LayerPtr unusedDot = kit::Layer::create();
    applyTileTitleWithDot(*secondLine_, *unusedDot, *second, std::nullopt,
                          AppUpdateProgressLabel::kSecondLineScale * fontSize, cellWidth, box, settings,
                          pixelsPerPoint, AppUpdateProgressLabel::kSecondLineOpacity * opacity);
  }
  return true;
}
