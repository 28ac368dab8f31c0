#include "window/real_liquid_glass_effect_view.h"

#include "kit/appearance.h"
#include "settings/settings_helpers.h"

#include <algorithm>

namespace {

// Below this a density sheet or a tint would not show.
constexpr double kInvisible = 0.001;

// `top` drawn over `bottom`, as one colour.
QColor sourceOver(const QColor& top, const QColor& bottom) {
  const double ta = top.alphaF();
  const double ba = bottom.alphaF() * (1 - ta);
  const double a = ta + ba;
  if (a <= 0) return QColor(Qt::transparent);
  return QColor::fromRgbF((top.redF() * ta + bottom.redF() * ba) / a, (top.greenF() * ta + bottom.greenF() * ba) / a,
                          (top.blueF() * ta + bottom.blueF() * ba) / a, a);
}

}  // namespace

QString liquidGlassIdentity(LiquidGlassMaterial material, double cornerRadius) {
  return rawValue(material) + QLatin1Char('-') + QString::number(cornerRadius, 'f', 1);
}

QColor liquidGlassTintColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  const double alpha = rgb.alphaF();
  QColor tinted = rgb;
  tinted.setAlphaF(alpha < 0.99 ? std::max(alpha, 0.28) : 0.45);
  return tinted;
}

QColor liquidGlassPaneColor(LiquidGlassMaterial material) {
  // Each material's tone as its name reads: clear and white glasses are light veils, the dark
  // blur a dark one, the thick glasses nearly opaque.
  switch (material) {
    case LiquidGlassMaterial::hud: return QColor::fromRgbF(1, 1, 1, 0.10);
    case LiquidGlassMaterial::sidebar: return QColor::fromRgbF(1, 1, 1, 0.32);
    case LiquidGlassMaterial::chromatic: return QColor::fromRgbF(0.86, 0.90, 1.0, 0.24);
    case LiquidGlassMaterial::frosted: return QColor::fromRgbF(0.92, 0.93, 0.95, 0.40);
    case LiquidGlassMaterial::widgets: return QColor::fromRgbF(0.08, 0.08, 0.10, 0.45);
    case LiquidGlassMaterial::menu: return QColor::fromRgbF(0.94, 0.94, 0.95, 0.62);
    case LiquidGlassMaterial::fullscreenUI: return QColor::fromRgbF(0.98, 0.98, 0.99, 0.72);
  }
  return QColor::fromRgbF(1, 1, 1, 0.10);
}

RealLiquidGlassEffectView::RealLiquidGlassEffectView(RealLiquidGlassConfiguration configuration)
    : pane_(kit::Layer::create(QStringLiteral("glassPane"))),
      density_(kit::Layer::create(QStringLiteral("glassDensity"))),
      tint_(kit::Layer::create(QStringLiteral("glassTint"))) {
  for (const kit::LayerPtr& part : {pane_, density_, tint_}) {
    part->setActionsDisabled(true);
    layer()->addSublayer(part);
  }
  dark_ = kit::desktopPrefersDark();
  configure(std::move(configuration));
}

void RealLiquidGlassEffectView::configure(RealLiquidGlassConfiguration configuration) {
  configuration.transparency = std::clamp(configuration.transparency, 0, 100);
  configuration_ = std::move(configuration);
  update();
}

void RealLiquidGlassEffectView::setDarkAppearance(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  update();
}

void RealLiquidGlassEffectView::update() {
  const double radius = std::max(0.0, configuration_.cornerRadius);
  const QColor base = dark_ ? QColor(Qt::black) : QColor(Qt::white);
  const double density = std::clamp((100 - configuration_.transparency) / 100.0, 0.0, 1.0);
  const std::optional<QColor> tint =
      configuration_.tintHex ? colorFromHex(*configuration_.tintHex) : std::optional<QColor>();

  // The pane takes the base colour's veil as the glass's own tint when no tint colour is given.
  QColor pane = liquidGlassPaneColor(configuration_.material);
  if (!tint && density > kInvisible) {
    QColor veil = base;
    veil.setAlphaF(0.42 * density);
    pane = sourceOver(veil, pane);
  }
  pane_->setBackgroundColor(pane);

  if (density > kInvisible) {
    QColor sheet = base;
    sheet.setAlphaF(0.18 * density);
    density_->setBackgroundColor(sheet);
    density_->setHidden(false);
  } else {
    density_->setBackgroundColor(Qt::transparent);
    density_->setHidden(true);
  }

  tint_->setHidden(!tint);
  tint_->setBackgroundColor(tint ? liquidGlassTintColor(*tint) : QColor(Qt::transparent));

  for (const kit::LayerPtr& part : {pane_, density_, tint_}) {
    // Each part draws its own rounded background: no mask, so no offscreen pass.
    part->setCornerRadius(radius);
  }
}

void RealLiquidGlassEffectView::layout() {
  for (const kit::LayerPtr& part : {pane_, density_, tint_}) part->setFrame(bounds());
}

void RealLiquidGlassEffectView::viewDidMoveToWindow() {
  if (!window()) {
    appearanceObservation_.reset();
    return;
  }
  setDarkAppearance(kit::desktopPrefersDark());
  std::weak_ptr<kit::View> self = weak_from_this();
  appearanceObservation_ = kit::observeDesktopAppearance([self](bool dark) {
    if (auto view = std::static_pointer_cast<RealLiquidGlassEffectView>(self.lock())) view->setDarkAppearance(dark);
  });
}
