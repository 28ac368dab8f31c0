/*
 * Keeps a transparent panel, 90 points wider than the glass on each side, behind the main window
 * and draws the drop shadow on it around the part of the glass that shows. Attaching sizes the
 * panel and builds the layers; later calls change only the insets, from which one function works
 * out the visible rectangle in panel coordinates. Layers and cutout mask are both placed from that
 * rectangle, so they agree. Only one of the two shadows is meant to show: the main window's own
 * goes off when the panel's appears and comes back on detaching.
 */
#include "window/favorites_reveal_shadow.h"

#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/window.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

struct ShadowRecipe {
  double radius;
  double opacity;
  double dy;  // downwards
};
// A titled window casts one soft shadow; an untitled one a tight shadow and a hairline.
const std::vector<ShadowRecipe> kTitled{{20, 0.405, 21}};
const std::vector<ShadowRecipe> kUntitled{{7.5, 0.27, 3}, {1, 0.1, 0.5}};

// The shadow layers fill the visible rectangle so that the compositor casts their shadow; the
// container's mask keeps that fill off the window's own glass, 1 point inside its edge.
QImage cutoutImage(QSize size, const QRectF& hole, double radius) {
  // A box with empty bounds still gets a 1 by 1 image, since QPainter cannot paint on a null one.
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Clear mode erases whatever the path covers, so the fill colour below has no effect on the
  // result.
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  const QRectF inner = hole.adjusted(1, 1, -1, -1);
  // A hole 2 points or less in width or height has no inside left, and the mask then stays fully
  // opaque.
  if (inner.width() > 0 && inner.height() > 0) {
    QPainterPath path;
    path.addRoundedRect(inner, std::max(radius - 1, 0.0), std::max(radius - 1, 0.0));
    painter.fillPath(path, Qt::black);
  }
  return image;
}

}  // namespace

FavoritesRevealShadow::FavoritesRevealShadow() = default;

FavoritesRevealShadow::~FavoritesRevealShadow() {
  if (panelIsCurrent()) panel_->orderOut();
}

// The stored address tells whether the panel was made on the backend now in use. After a backend
// change the old panel counts as absent: it is not ordered out, and the next attach makes a new
// one.
bool FavoritesRevealShadow::panelIsCurrent() const {
  return panel_ && kit::hasBackend() && panelBackend_ == &kit::backend();
}

// Reads the top inset from the field, so a caller must store a new one first. With a glass of (90,
// 90, 300, 500), top inset 0 and bottom inset 40 the result is (90, 90, 300, 460).
QRectF FavoritesRevealShadow::visibleRect(double bottomInset) const {
  const double height = std::max(glassRect_.height() - bottomInset - currentTopInset_, 1.0);
  return {glassRect_.x(), glassRect_.y() + currentTopInset_, glassRect_.width(), height};
}

// Callers wrap this in a transaction without actions, so that the layers jump to their place
// instead of gliding there.
void FavoritesRevealShadow::placeShadowLayers(double bottomInset) {
  const QRectF visible = visibleRect(bottomInset);
  for (const kit::LayerPtr& layer : shadowLayers_) layer->setFrame(visible);
  if (kit::Layer* box = container()) {
    if (const kit::LayerPtr& cutout = box->mask()) {
      cutout->setContents(cutoutImage(box->bounds().size().toSize(), visible, cornerRadius_));
    }
  }
}

void FavoritesRevealShadow::attach(kit::Window& mainWindow, std::optional<QRectF> glass, bool startsHidden,
                                   double topInset, double bottomInset, double cornerRadius) {
  // Stored before the layers are placed below, because visibleRect reads it.
  currentTopInset_ = topInset;
  if (!panelIsCurrent()) {
    panelBackend_ = &kit::backend();
    panel_ = kit::Window::create(QRectF(0, 0, 1, 1), kit::WindowStyle::borderless);
    panel_->setOpaque(false);
    panel_->setBackgroundColor(Qt::transparent);
    panel_->setHasShadow(false);
    panel_->setIgnoresMouseEvents(true);
    panel_->setReleasedWhenClosed(false);
    // Refusing key status keeps the keyboard focus with the main window.
    panel_->setKeyStatusPolicy([](const kit::Window&) { return false; });
    panel_->setCollectionBehavior(kit::CollectionBehavior::transient | kit::CollectionBehavior::moveToActiveSpace);
    panel_->setContentView(kit::View::make<kit::View>());
  }
  const QRectF g = glass.value_or(mainWindow.frame());
  panel_->setFrame(g.adjusted(-kPanelMargin, -kPanelMargin, kPanelMargin, kPanelMargin), false);
  panel_->setLevel(mainWindow.level());
  // The glass in the panel's own coordinates. A glass at (200, 100) of 300 by 500 gives a panel at
  // (110, 10) of 480 by 680 and a glass rectangle of (90, 90, 300, 500).
  glassRect_ = QRectF(kPanelMargin, kPanelMargin, g.width(), g.height());
  currentInset_ = bottomInset;
  cornerRadius_ = cornerRadius;
  if (kit::View* content = panel_->contentView(); content && content->layer()) {
    kit::Transaction::withoutActions([&] {
      kit::Layer& root = *content->layer();
      for (const kit::LayerPtr& layer : shadowLayers_) layer->removeFromSuperlayer();
      shadowLayers_.clear();
      // The container is found again as the root's first sublayer, so a repeated attach reuses it
      // with its mask and replaces only the shadow layers.
      kit::LayerPtr box = root.sublayers().empty() ? nullptr : root.sublayers().front();
      if (!box) {
        box = kit::Layer::create(QStringLiteral("reveal shadow"));
        box->setMask(kit::Layer::create(QStringLiteral("reveal shadow cutout")));
        root.addSublayer(box);
      }
      box->setFrame(root.bounds());
      box->setOpacity(startsHidden ? 0 : 1);
      box->mask()->setFrame(root.bounds());
      container_ = box;
      // The title bar flag is read only here, so changing it takes effect at the next attach.
      for (const ShadowRecipe& recipe : isTitled ? kTitled : kUntitled) {
        kit::LayerPtr layer = kit::Layer::create(QStringLiteral("reveal shadow layer"));
        // With the anchor in the corner, a layer's position is its top left point, which is what
        // animate passes as the position values.
        layer->setAnchorPoint(QPointF(0, 0));
        layer->setBackgroundColor(Qt::black);
        layer->setCornerRadius(cornerRadius);
        layer->setShadowColor(Qt::black);
        layer->setShadowOpacity(recipe.opacity);
        layer->setShadowRadius(recipe.radius);
        layer->setShadowOffset(QSizeF(0, recipe.dy));
        box->addSublayer(layer);
        shadowLayers_.push_back(std::move(layer));
      }
      placeShadowLayers(bottomInset);
    });
  }
  parent_ = &mainWindow;
  panel_->orderBelow(mainWindow);
  // A hidden start leaves the main window's own shadow on until setShadowVisible swaps the two.
  if (!startsHidden) mainWindow.setHasShadow(false);
}

void FavoritesRevealShadow::setShadowVisible(kit::Window& mainWindow) {
  kit::Transaction::withoutActions([&] {
    if (kit::Layer* box = container()) box->setOpacity(1);
  });
  mainWindow.setHasShadow(false);
}

void FavoritesRevealShadow::animate(double topInset, double bottomInset, double duration,
                                    const kit::TimingFunction& timing) {
  // Taken before the insets are overwritten, since visibleRect would otherwise use the new top
  // inset for the starting rectangle.
  const QRectF before = visibleRect(currentInset_);
  currentInset_ = bottomInset;
  currentTopInset_ = topInset;
  const QRectF after = visibleRect(bottomInset);
  kit::Transaction::withoutActions([&] {
    for (const kit::LayerPtr& layer : shadowLayers_) {
      // The frame is derived from bounds and position, so the two are animated side by side with
      // the same timing. Each has its own key, and a later call replaces the animation under that
      // key.
      for (const auto& [key, from, to] : {std::tuple{QStringLiteral("bounds"), kit::AnimationValue(QRectF(QPointF(), before.size())),
                                                     kit::AnimationValue(QRectF(QPointF(), after.size()))},
                                          std::tuple{QStringLiteral("position"), kit::AnimationValue(before.topLeft()),
                                                     kit::AnimationValue(after.topLeft())}}) {
        kit::BasicAnimation animation(key);
        animation.from = from;
        animation.to = to;
        animation.duration = duration;
        animation.timingFunction = timing;
        layer->addAnimation(animation, QStringLiteral("reveal.") + key);
      }
      // The layer itself takes the end value at once; when the animations run out it stays there
      // instead of jumping back.
      layer->setFrame(after);
    }
    // The fill is kept off what both rectangles show; the rest lies under the moving edge.
    if (kit::Layer* box = container(); box && box->mask()) {
      // The cutout is set once and does not follow the animation. For a change from 400 to 460
      // points in height with the same top, it stays 400 high throughout.
      box->mask()->setContents(cutoutImage(box->bounds().size().toSize(), before.intersected(after), cornerRadius_));
    }
  });
}

void FavoritesRevealShadow::setBottomInset(double bottomInset) {
  // An unchanged inset returns early, which saves painting the cutout image again.
  if (bottomInset == currentInset_) return;
  currentInset_ = bottomInset;
  kit::Transaction::withoutActions([&] { placeShadowLayers(bottomInset); });
}

// The panel and its layers are kept for the next attach. A null window means the main window is
// already gone, and only the panel is put away.
void FavoritesRevealShadow::detach(kit::Window* mainWindow) {
  if (panelIsCurrent()) panel_->orderOut();
  parent_ = nullptr;
  if (mainWindow) mainWindow->setHasShadow(true);
}
