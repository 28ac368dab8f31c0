/*
 * Builds and updates the layers that make up an application tile, and measures what goes on them.
 * TileLayers::make creates the tree once with its optional parts hidden; the apply functions then
 * set frame, contents and visibility of single layers from the tile's current state. Sizes are in
 * points, and bitmaps are drawn at the screen's scale so that they match device pixels. The delete
 * badge is a view of its own, which takes its drawing, size and hit area from the shared badge
 * model.
 */
#include "grid/tile_icon_parts.h"

#include "grid/launcher_selection_plate.h"
#include "grid/tile_badges.h"
#include "grid/tile_decorations.h"
#include "grid/tile_titles.h"
#include "kit/animation.h"
#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/window.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

// The dot's width, the gap after it and 2 points spare, the first two with lower limits: a 13
// point font gives 9 + 3 + 2 = 14.
double updateDotAllowance(double fontSize) {
  return std::max(0.975 * fontSize * 9 / 13, 9.0) + std::max(0.22 * fontSize, 3.0) + 2;
}

double tileSelectionPlateWidth(double iconSize, double fontSize, double cellWidth, const QString& displayName,
                               bool showsAppNames, bool compactMode, double dotAllowance) {
  const double S = iconSize, f = fontSize, w = cellWidth, d = dotAllowance;
  double t = 0;
  if (showsAppNames && !displayName.isEmpty()) {
    const double L = tileLabelTextWidth(displayName, f);
    // The dot's allowance is counted on both sides, so the width stays symmetrical around the
    // title.
    t = d > 0 ? 2 * d + std::min(updateDotTitleWidth(w, f), L) : std::min(w, L);
  }
  const double s = compactMode ? std::min(S / 88, 1.0) : 1.0;
  double p;
  if (S >= t) {
    p = 15 * s;
  } else if (S + 15 * s > t) {
    // Each 2 s points by which the title outgrows the icon take one s from the padding of either
    // side, which keeps the plate nearly constant in width. With an 88 point icon and s = 1, a
    // title of 88 gets 15 and one of 98 gets 10, both making 118. From 15 s of excess on, the
    // padding stays at 7 s and the plate grows with the title.
    p = s * (std::max(8 - std::floor((t - S) / (2 * s)), 0.0) + 7);
  } else {
    p = 7 * s;
  }
  return 2 * p + std::max(S, t);
}

QString NotificationBadge::countText(int count) {
  return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

double NotificationBadge::diameter() const { return std::max(13.0, 0.387 * iconSize); }

// The right edge does not depend on the width, so longer counts grow leftwards. For a 100 point
// icon and a width of 40, the badge spans x 60 to 100 and starts at y = -1.
QRectF NotificationBadge::frame(double width) const {
  const double S = iconSize, inset = 0.06 * S;
  return {S - inset - width + 6, inset - 7, width, diameter()};
}

QImage NotificationBadge::render(double scale, double* width) const {
  const double d = diameter();
  const QString text = countText(count);
  QFont font;
  // The painter is not scaled, so the font is sized in device pixels and the measured text is
  // divided by the scale to get points.
  font.setPixelSize(std::max(1, int(std::lround(d * 0.6 * scale))));
  font.setBold(true);
  // The diameter is the least width, so a short count sits in a circle and a longer one stretches
  // it to a pill.
  const double w = std::max(d, QFontMetricsF(font).horizontalAdvance(text) / scale + d * 0.5);
  if (width) *width = w;
  QImage image(QSize(int(std::ceil(w * scale)), int(std::ceil(d * scale))), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(1, 0.23f, 0.19f, 0.9f));
  const QRectF r(0, 0, image.width(), image.height());
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p.setPen(Qt::white);
  p.setFont(font);
  p.drawText(r, Qt::AlignCenter, text);
  return image;
}

double tileScreenScale(const kit::View& view) {
  if (kit::Window* window = view.window()) {
    // A window that has no screen also falls through to 1.
    if (auto screen = window->screen()) return screen->backingScale;
  }
  return 1.0;
}

void animateBadgePresence(const kit::LayerPtr& badge, bool show, const std::shared_ptr<int>& generation) {
  // Showing counts as a change too, which is what cancels a pending hide: if a hide took number 1
  // and a show follows as number 2, the hide's completion finds 2 and leaves the badge visible.
  // The pointer must not be null.
  const int current = ++*generation;
  const QTransform small = QTransform::fromScale(0.1, 0.1);
  if (show) {
    {
      // The starting state is set without animation in a transaction of its own, so that the next
      // one has only the growth from a tenth to full size to animate.
      kit::Transaction::Scope scope;
      kit::Transaction::setDisableActions(true);
      badge->setHidden(false);
      badge->setOpacity(1);
      badge->setTransform(small);
    }
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.2);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    badge->setTransform(QTransform());
    return;
  }
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(0.2);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  // Both pointers are held weakly, so a completion that arrives after the tile is gone does
  // nothing.
  kit::Transaction::setCompletionBlock([weakBadge = std::weak_ptr<kit::Layer>(badge),
                                        weakGeneration = std::weak_ptr<int>(generation), current] {
    const auto layer = weakBadge.lock();
    const auto latest = weakGeneration.lock();
    if (layer && latest && *latest == current) layer->setHidden(true);
  });
  badge->setOpacity(0);
  badge->setTransform(small);
}

TileLayers TileLayers::make() {
  TileLayers t;
  t.cell = kit::Layer::create(QStringLiteral("tileCell"));
  t.plate = kit::Layer::create(QStringLiteral("selectionPlate"));
  t.iconBox = kit::Layer::create(QStringLiteral("iconBox"));
  t.iconShadow = kit::Layer::create(QStringLiteral("iconShadow"));
  t.icon = kit::Layer::create(QStringLiteral("icon"));
  t.alias = kit::Layer::create(QStringLiteral("aliasBadge"));
  t.badge = kit::Layer::create(QStringLiteral("notificationBadge"));
  t.title = kit::Layer::create(QStringLiteral("title"));
  t.titleDot = kit::Layer::create(QStringLiteral("titleDot"));
  t.titleDot->setHidden(true);
  t.icon->setContentsGravity(kit::ContentsGravity::ResizeAspect);
  t.iconShadow->setContentsGravity(kit::ContentsGravity::ResizeAspect);
  t.iconShadow->setShadowColor(Qt::black);
  t.iconShadow->setShadowOpacity(0.3);
  t.iconShadow->setShadowRadius(5);
  t.iconShadow->setShadowOffset(QSizeF(2, 4));
  t.title->setContentsGravity(kit::ContentsGravity::Resize);
  t.badge->setContentsGravity(kit::ContentsGravity::Resize);
  t.badge->setHidden(true);
  t.alias->setContentsGravity(kit::ContentsGravity::Resize);
  t.alias->setHidden(true);
  // Added from back to front: the shadow lies under the picture, the alias arrow over it and the
  // count on top.
  t.iconBox->addSublayer(t.iconShadow);
  t.iconBox->addSublayer(t.icon);
  t.iconBox->addSublayer(t.alias);
  t.iconBox->addSublayer(t.badge);
  t.cell->addSublayer(t.plate);
  t.cell->addSublayer(t.iconBox);
  t.cell->addSublayer(t.title);
  t.cell->addSublayer(t.titleDot);
  return t;
}

void applyAliasBadge(kit::Layer& alias, bool shows, double iconSize) {
  // The artwork is read only for a tile that shows it: reading it on the main thread for the
  // first page of tiles held up the first frame of a start that has no aliases at all.
  if (!shows) {
    alias.setHidden(true);
    return;
  }
  const QImage& image = AliasBadgeOverlay::image();
  const bool visible = !image.isNull();
  // Missing artwork hides the layer as well, and its old frame and contents are then left as they
  // were.
  alias.setHidden(!visible);
  if (!visible) return;
  // Stretched over the whole icon; the artwork decides where the arrow shows.
  alias.setFrame(QRectF(0, 0, iconSize, iconSize));
  alias.setContents(image);
}

// Escape is consumed even when no onCancel is set, so it never reaches the text field's own
// handling; other keys do.
bool TileRenameField::keyDown(const kit::Event& event) {
  if (event.keyCode == kit::KeyCode::escape) {
    if (onCancel) onCancel();
    return true;
  }
  return kit::TextField::keyDown(event);
}

void applySelectionPlate(kit::Layer& plate, const AppSelectionHighlight& highlight, QSizeF cellSize, bool compactMode,
                         bool launcherStyle, bool dark) {
  // Both kinds of plate are given relative to the content, so this rectangle's corner moves them
  // into the cell. A 118 x 110 content in a 140 x 140 cell starts at (11, 15), and a plain plate
  // with k = 1 then has its top at 1.05.
  const QRectF content((cellSize.width() - highlight.width) / 2, (cellSize.height() - highlight.contentHeight) / 2,
                       highlight.width, highlight.contentHeight);
  if (AppSelectionHighlight::usesLauncherStylePlate(compactMode, launcherStyle)) {
    LauncherSelectionPlate launcher{highlight.width, highlight.contentHeight, highlight.iconSize, highlight.isSelected,
                                    highlight.icon, highlight.isPassive, dark};
    const LauncherSelectionPlate::Plate shape = launcher.plate(kit::controlAccentColor());
    plate.setFrame(shape.frame.translated(content.topLeft()));
    plate.setCornerRadius(shape.cornerRadius);
    plate.setBackgroundColor(shape.color);
    plate.setOpacity(shape.opacity);
    return;
  }
  const AppSelectionHighlight::Plate shape = highlight.plate(compactMode);
  plate.setFrame(shape.frame.translated(content.topLeft()));
  plate.setCornerRadius(shape.cornerRadius);
  // Asked for a blending plate, the picture backgrounds yield no colour; a translucent grey stands
  // in for it.
  plate.setBackgroundColor(selectionBackdropColor(true).value_or(
      QColor(kPlusDarkerPlateWhite, kPlusDarkerPlateWhite, kPlusDarkerPlateWhite, 90)));
  plate.setOpacity(shape.opacity);
}

void applyTileTitleWithDot(kit::Layer& title, kit::Layer& dot, const QString& name,
                           std::optional<UpdateIndicatorKind> kind, double fontSize, double cellWidth,
                           const QRectF& titleBox, const SettingsManager& settings, double scale, double opacity) {
  AppNameWithUpdateDot withDot;
  withDot.name = name;
  withDot.fontSize = fontSize;
  withDot.cellWidth = cellWidth;
  withDot.kind = kind;
  AppLabelText text;
  text.text = name;
  text.fontSize = fontSize;
  text.maxWidth = withDot.maxTextWidth();
  text.leadingDotColor = withDot.dotColor();
  text.cellWidth = cellWidth;
  const auto& label = LaunchpadLabelRenderer::labelCache().label(text.key(settings, scale));
  const AppLabelPlacement placement =
      AppLabelText::place(label, fontSize, text.maxWidth, text.leadingDotColor.has_value(), cellWidth, scale);
  // The text's box is centred in the title's box, and both the bitmap and the dot are placed from
  // this one origin.
  const QPointF origin(titleBox.left() + (titleBox.width() - text.maxWidth) / 2, titleBox.top());
  QRectF frame = placement.imageFrame.translated(origin);
  // At scale 2 an x of 10.3 becomes 10.5, a whole device pixel. The dot is a filled layer, not a
  // bitmap, and keeps its unrounded place.
  frame.moveTopLeft(QPointF(std::round(frame.x() * scale) / scale, std::round(frame.y() * scale) / scale));
  title.setFrame(frame);
  title.setContents(label.image);
  title.setOpacity(opacity);
  dot.setHidden(!placement.dotFrame);
  if (placement.dotFrame) {
    dot.setFrame(placement.dotFrame->translated(origin));
    dot.setCornerRadius(placement.dotFrame->width() / 2);
    // Reading the colour relies on place() returning a dot frame only when it was told that there
    // is a dot colour.
    dot.setBackgroundColor(*text.leadingDotColor);
    dot.setOpacity(opacity);
  }
}

TileDeleteBadgeView::TileDeleteBadgeView() {
  image_ = kit::Layer::create(QStringLiteral("deleteBadgeImage"));
  image_->setContentsGravity(kit::ContentsGravity::Resize);
  layer()->addSublayer(image_);
  layer()->setZPosition(DragDropDeleteBadge::kZIndex);
  tap_ = std::make_shared<kit::TapGesture>(1);
  // The handler reads model_ at the time of the tap, so configure can replace the action without
  // touching the gesture.
  tap_->onEnded = [this](QPointF) { model_.click(); };
  addGestureRecognizer(tap_);
}

void TileDeleteBadgeView::configure(const DragDropDeleteBadge& model, double scale) {
  // Must be decided before model_ and scale_ are overwritten below. Rendering blurs two shadows,
  // so the picture is kept while icon size and scale stay the same.
  const bool redraw = model.iconSize != model_.iconSize || scale != scale_ || image_->contents().isNull();
  model_ = model;
  scale_ = scale;
  const double room = DragDropDeleteBadge::kShadowRoom, d = model.diameter();
  // The picture overhangs the view by the shadow's room, which puts the disc exactly at the view's
  // origin: a 24 point disc gets the frame (-13, -13, 50, 50).
  image_->setFrame(QRectF(-room, -room, d + 2 * room, d + 2 * room));
  if (redraw) image_->setContents(model.render(scale));
}

kit::View* TileDeleteBadgeView::hitTest(QPointF point) {
  if (isHidden() || !hitTestable_) return nullptr;
  // The point arrives in the parent's coordinates, while the model expects it from the badge's top
  // left. Corners outside the circle return null, so the click can go to what lies beneath.
  if (!model_.hitTest(point - frame().topLeft())) return nullptr;
  return this;
}
