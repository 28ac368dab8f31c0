/*
 * Paints a translucent fill that stands for a material and has the window blur what lies behind
 * the view. Setters that affect the fill store their value and call refresh, which recomputes the
 * layer's colour and then hands the window a new blur region; layout and mask changes renew only
 * the region. blurWindow_ remembers which window holds the request, so that it can be withdrawn
 * when the view moves or is destroyed. While the view is in a window, an observer feeds desktop
 * appearance changes into the same refresh.
 */
#include "kit/visual_effect_view.h"

#include "kit/window.h"

#include <algorithm>

namespace kit {
namespace {

struct Tone {
  QColor light;
  QColor dark;
};

// Each material's tone as the platform shows it over an average desktop: light veils for the
// chrome materials, dark ones in the dark appearance, and the HUD material dark in both.
Tone toneOf(VisualEffectMaterial material) {
  const auto rgba = [](int r, int g, int b, double a) { return QColor::fromRgbF(r / 255.0, g / 255.0, b / 255.0, a); };
  switch (material) {
    case VisualEffectMaterial::titlebar: return {rgba(236, 236, 236, 0.80), rgba(50, 50, 52, 0.80)};
    case VisualEffectMaterial::selection: return {rgba(0, 122, 255, 0.60), rgba(10, 132, 255, 0.60)};
    case VisualEffectMaterial::menu: return {rgba(240, 240, 240, 0.82), rgba(40, 40, 42, 0.82)};
    case VisualEffectMaterial::popover: return {rgba(245, 245, 247, 0.78), rgba(44, 44, 46, 0.78)};
    case VisualEffectMaterial::sidebar: return {rgba(232, 232, 236, 0.70), rgba(36, 36, 40, 0.70)};
    case VisualEffectMaterial::headerView: return {rgba(246, 246, 246, 0.85), rgba(42, 42, 42, 0.85)};
    case VisualEffectMaterial::sheet: return {rgba(240, 240, 240, 0.88), rgba(40, 40, 40, 0.88)};
    case VisualEffectMaterial::windowBackground: return {rgba(236, 236, 236, 0.95), rgba(38, 38, 38, 0.95)};
    case VisualEffectMaterial::hudWindow: return {rgba(60, 60, 64, 0.55), rgba(22, 22, 24, 0.62)};
    case VisualEffectMaterial::fullScreenUI: return {rgba(250, 250, 250, 0.70), rgba(30, 30, 30, 0.70)};
    case VisualEffectMaterial::toolTip: return {rgba(250, 250, 250, 0.90), rgba(50, 50, 50, 0.90)};
    case VisualEffectMaterial::contentBackground: return {rgba(255, 255, 255, 0.85), rgba(30, 30, 30, 0.85)};
    case VisualEffectMaterial::underWindowBackground: return {rgba(225, 225, 228, 0.60), rgba(20, 20, 22, 0.60)};
    case VisualEffectMaterial::underPageBackground: return {rgba(210, 210, 214, 0.85), rgba(28, 28, 30, 0.85)};
  }
  // A value that no case matches gets the windowBackground tones.
  return {rgba(236, 236, 236, 0.95), rgba(38, 38, 38, 0.95)};
}

}  // namespace

// Emphasis and inactivity add to the material's own alpha, and the sum is capped at 1. The light
// sidebar when inactive turns from (232, 232, 236) at 0.70 into grey 232 at 0.90; a light menu
// both emphasized and inactive would reach 1.10 and becomes opaque.
QColor visualEffectFill(VisualEffectMaterial material, bool dark, bool emphasized, bool inactive) {
  QColor fill = dark ? toneOf(material).dark : toneOf(material).light;
  double alpha = fill.alphaF();
  if (emphasized) alpha += 0.08;
  if (inactive) {
    // The inactive look is the material without its vibrancy: greyer and nearly opaque.
    const int grey = qGray(fill.rgb());
    // The new colour is opaque, so the material's alpha has to be read before this and set again
    // below.
    fill = QColor(grey, grey, grey);
    alpha += 0.2;
  }
  fill.setAlphaF(std::min(1.0, alpha));
  return fill;
}

VisualEffectView::VisualEffectView() {
  layer()->setActionsDisabled(true);
  // Must precede refresh, which picks the light or dark tone from it while no appearance is set.
  desktopDark_ = desktopPrefersDark();
  refresh();
}

VisualEffectView::~VisualEffectView() {
  if (blurWindow_ && blurWindow_ == window()) blurWindow_->setBlurBehindRect(this, std::nullopt);
}

void VisualEffectView::setMaterial(VisualEffectMaterial material) {
  material_ = material;
  refresh();
}

void VisualEffectView::setBlendingMode(VisualEffectBlendingMode mode) {
  blending_ = mode;
  refresh();
}

void VisualEffectView::setState(VisualEffectState state) {
  state_ = state;
  refresh();
}

void VisualEffectView::setEmphasized(bool emphasized) {
  emphasized_ = emphasized;
  refresh();
}

void VisualEffectView::setAppearance(std::optional<AppearanceName> appearance) {
  appearance_ = appearance;
  refresh();
}

void VisualEffectView::setAlphaValue(double alpha) { layer()->setOpacity(std::clamp(alpha, 0.0, 1.0)); }

bool VisualEffectView::isEffectivelyDark() const { return appearance_ ? isDarkAppearance(*appearance_) : desktopDark_; }

// None when there is nothing to blur: no window, another blending mode, a hidden view or ancestor,
// or an empty rectangle.
std::optional<QRectF> VisualEffectView::blurBehindRect() const {
  if (!window() || blending_ != VisualEffectBlendingMode::behindWindow || isHiddenOrHasHiddenAncestor()) {
    return std::nullopt;
  }
  const QRectF rect = convertRectTo(bounds(), nullptr);
  if (rect.isEmpty()) return std::nullopt;
  return rect;
}

void VisualEffectView::setMaskImage(const QImage& mask) {
  mask_ = mask;
  maskRegion_ = QRegion();
  if (mask_.isNull()) {
    layer()->setMask(nullptr);
  } else {
    // Runs of inside pixels, row by row.
    const QImage alpha = mask_.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < alpha.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
      int start = -1;
      // Runs one step past the last pixel so that a run touching the right edge is closed too:
      // with width 5 and pixels 1 to 4 inside, x = 5 adds a run at 1 of width 4. The width test
      // comes first and keeps row[x] within the row.
      for (int x = 0; x <= alpha.width(); ++x) {
        const bool inside = x < alpha.width() && qAlpha(row[x]) >= 128;
        if (inside && start < 0) start = x;
        if (!inside && start >= 0) {
          maskRegion_ += QRect(start, y, x - start, 1);
          start = -1;
        }
      }
    }
    LayerPtr layerMask = Layer::create(QStringLiteral("visualEffectMask"));
    layerMask->setActionsDisabled(true);
    layerMask->setFrame(QRectF(QPointF(), QSizeF(mask_.size())));
    layerMask->setContents(mask_);
    layerMask->setContentsGravity(ContentsGravity::Resize);
    layer()->setMask(layerMask);
  }
  applyBlurBehind();
}

std::optional<QRegion> VisualEffectView::blurBehindRegion() const {
  const std::optional<QRectF> rect = blurBehindRect();
  if (!rect) return std::nullopt;
  if (mask_.isNull()) return QRegion(rect->toAlignedRect());
  // The mask's region starts at (0, 0), so it is shifted to the view's corner, rounded outwards to
  // whole pixels.
  return maskRegion_.translated(rect->toAlignedRect().topLeft());
}

void VisualEffectView::update() { refresh(); }

void VisualEffectView::refresh() {
  // The desktop draws no separate look for windows that lose the focus: following the window's
  // state shows the active material.
  const bool inactive = state_ == VisualEffectState::inactive;
  layer()->setBackgroundColor(visualEffectFill(material_, isEffectivelyDark(), emphasized_, inactive));
  applyBlurBehind();
}

void VisualEffectView::layout() { applyBlurBehind(); }

void VisualEffectView::viewWillMoveToWindow(Window* next) {
  // Withdraws the request from the old window while it is still known; a move to the same window
  // keeps it.
  if (blurWindow_ && blurWindow_ != next) blurWindow_->setBlurBehindRect(this, std::nullopt);
  blurWindow_ = nullptr;
}

void VisualEffectView::viewDidMoveToWindow() {
  if (!window()) {
    appearanceObservation_.reset();
    return;
  }
  // Read afresh, since changes of the desktop went unobserved while the view had no window.
  desktopDark_ = desktopPrefersDark();
  // The observer holds only a weak reference, so it neither keeps the view alive nor touches it
  // once it is gone.
  std::weak_ptr<View> self = weak_from_this();
  appearanceObservation_ = observeDesktopAppearance([self](bool dark) {
    if (auto view = std::static_pointer_cast<VisualEffectView>(self.lock())) {
      view->desktopDark_ = dark;
      view->refresh();
    }
  });
  update();
}

void VisualEffectView::applyBlurBehind() {
  Window* w = window();
  if (!w) return;
  blurWindow_ = w;
  // Also called when there is no region, so that hiding the view or changing its blending mode
  // replaces the earlier request with none.
  w->setBlurBehindRegion(this, blurBehindRegion());
}

}  // namespace kit
