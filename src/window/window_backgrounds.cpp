/*
 * Builds the views that lie behind the launcher's content and keeps them matched to the settings.
 * A view that follows the settings runs update() once while it is constructed, then again from an
 * observer that its destructor disconnects. The two hosts turn the current style into an identity
 * and a factory and pass both to show(), which calls replace() only when another child is needed.
 * Styles that share an identity keep their child, so the sheet and the behind-window blur restyle
 * themselves through observers of their own.
 */
#include "window/window_backgrounds.h"

#include "kit/backend.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/colorful_blur_background_view.h"
#include "window/real_liquid_glass_effect_view.h"
#include "window/screen_anchored_wallpaper_view.h"

void clearWindowBackground(kit::View& view) {
  kit::Window* window = view.window();
  if (!window) return;
  window->setOpaque(false);
  window->setBackgroundColor(Qt::transparent);
}

// --- The sheet ------------------------------------------------------------------------------

LiquidGlassBackgroundView::LiquidGlassBackgroundView(SettingsManager& settings) : settings_(settings) {
  layer()->setActionsDisabled(true);
  update();
  // The colours carry the translucency themselves: 0.8 of the colour times an opacity of 1.0 stays
  // 0.8, while a lower opacity here would thin the sheet a second time.
  layer()->setOpacity(1.0);
  // The callback holds a bare `this` and its context is the settings object, not the view, so the
  // destructor has to disconnect it; otherwise a later style change would call into a destroyed
  // view.
  connection_ = settings_.observe({SettingName::backgroundStyle}, &settings_, [this] { update(); });
}

std::shared_ptr<LiquidGlassBackgroundView> LiquidGlassBackgroundView::make(SettingsManager& settings) {
  auto view = std::make_shared<LiquidGlassBackgroundView>(settings);
  // On a later turn, when the view has most likely been put into its window.
  std::weak_ptr<kit::View> weak = view;
  // The block holds the view weakly: a sheet dropped before that turn is not kept alive, and
  // nothing is cleared then.
  kit::mainQueue().async([weak] {
    if (auto v = weak.lock()) clearWindowBackground(*v);
  });
  return view;
}

LiquidGlassBackgroundView::~LiquidGlassBackgroundView() { QObject::disconnect(connection_); }

void LiquidGlassBackgroundView::update() {
  const bool black = settings_.backgroundStyle() == BackgroundStyle::transparentBlack;
  layer()->setBackgroundColor(black ? QColor::fromRgbF(0, 0, 0, 0.8) : QColor::fromRgbF(1, 1, 1, 0.8));
}

// --- The fixed blurs ------------------------------------------------------------------------

DarkBlurredBackgroundView::DarkBlurredBackgroundView() : dimming_(kit::Layer::create(QStringLiteral("dimming"))) {
  setMaterial(kit::VisualEffectMaterial::hudWindow);
  setBlendingMode(kit::VisualEffectBlendingMode::behindWindow);
  setState(kit::VisualEffectState::active);
  setEmphasized(true);
  dimming_->setActionsDisabled(true);
  // Black at 0.8 lets a fifth of the blur through: a brightness of 1.0 beneath it shows as 0.2.
  dimming_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.8));
  layer()->addSublayer(dimming_);
}

void DarkBlurredBackgroundView::layout() {
  VisualEffectView::layout();
  // The dimming layer is kept by reference, so it covers the bounds whatever else the layer holds.
  dimming_->setFrame(bounds());
}

AppleLaunchpadBlurBackgroundView::AppleLaunchpadBlurBackgroundView() {
  setMaterial(kit::VisualEffectMaterial::hudWindow);
  setBlendingMode(kit::VisualEffectBlendingMode::behindWindow);
  setState(kit::VisualEffectState::active);
  setEmphasized(false);
  setAppearance(kit::AppearanceName::vibrantDark);
}

void configureBlurredWindowBackground(kit::VisualEffectView& view, BackgroundStyle style) {
  view.setMaterial(kit::VisualEffectMaterial::hudWindow);
  view.setBlendingMode(kit::VisualEffectBlendingMode::behindWindow);
  view.setState(kit::VisualEffectState::active);
  // The same view lives on from style to style, so nothing may be left over from the last one:
  // going from darkBlur to colorfulBlur has to drop vibrantDark and bring alpha from 1.0 to 0.92.
  view.setAppearance(std::nullopt);
  switch (style) {
    case BackgroundStyle::transparentWhite:
    case BackgroundStyle::transparentBlack:
      view.setEmphasized(false);
      view.setAlphaValue(0.8);
      view.setAppearance(std::nullopt);
      break;
    case BackgroundStyle::realLiquidGlass:
      view.setEmphasized(false);
      view.setAlphaValue(1.0);
      view.setAppearance(std::nullopt);
      break;
    case BackgroundStyle::blurredBackground:
    case BackgroundStyle::colorfulBlur:
      view.setEmphasized(true);
      view.setAlphaValue(0.92);
      view.setAppearance(std::nullopt);
      break;
    case BackgroundStyle::darkBlur:
    case BackgroundStyle::appleLaunchpadBlur:
      view.setEmphasized(true);
      view.setAlphaValue(1.0);
      view.setAppearance(kit::AppearanceName::vibrantDark);
      break;
  }
}

BlurredWindowBackgroundView::BlurredWindowBackgroundView(SettingsManager& settings) : settings_(settings) {
  update();
  connection_ = settings_.observe({SettingName::backgroundStyle}, &settings_, [this] { update(); });
}

BlurredWindowBackgroundView::~BlurredWindowBackgroundView() { QObject::disconnect(connection_); }

void BlurredWindowBackgroundView::update() { configureBlurredWindowBackground(*this, settings_.backgroundStyle()); }

// --- Hosts ----------------------------------------------------------------------------------

void IdentifiedBackgroundHost::replace(const QString& identity, kit::ViewPtr child) {
  // The old child leaves the view tree while child_ still points to it; after the move below the
  // host would have no pointer left to remove it by.
  if (child_) child_->removeFromSuperview();
  // Stored even when the child is null: show() then takes an empty identity as settled, but calls
  // the factory again for a non-empty one.
  identity_ = identity;
  child_ = std::move(child);
  if (child_) {
    child_->setFrame(bounds());
    insertSubview(child_, 0);
  }
}

void IdentifiedBackgroundHost::layout() {
  if (child_) child_->setFrame(bounds());
}

StyleBackgroundLayer::StyleBackgroundLayer(SettingsManager& settings) : settings_(settings) {
  update();
  connection_ = settings_.observe({SettingName::backgroundStyle, SettingName::customBackgroundImagePath}, &settings_,
                                  [this] { update(); });
}

StyleBackgroundLayer::~StyleBackgroundLayer() { QObject::disconnect(connection_); }

void StyleBackgroundLayer::update() {
  switch (settings_.backgroundStyle()) {
    case BackgroundStyle::blurredBackground:
      show(QStringLiteral("Classic"), [] { return std::make_shared<DarkBlurredBackgroundView>(); });
      break;
    case BackgroundStyle::darkBlur:
      show(QStringLiteral("AppleLaunchpadBlur"), [] { return std::make_shared<AppleLaunchpadBlurBackgroundView>(); });
      break;
    case BackgroundStyle::colorfulBlur: {
      const OptionalString path = settings_.customBackgroundImagePath();
      // The path is part of the identity, so a new picture rebuilds the view: "/a.png" gives
      // "Background picture|/a.png", and no path gives "Background picture|default".
      const QString identity = QStringLiteral("Background picture|") + (path ? *path : QStringLiteral("default"));
      show(identity, [this] { return std::make_shared<ColorfulBlurBackgroundView>(settings_); });
      break;
    }
    // The empty identity also removes a child left from the previous style.
    default:
      show(QString(), [] { return kit::ViewPtr(); });
  }
}

MainWindowBackgroundView::MainWindowBackgroundView(SettingsManager& settings) : settings_(settings) {
  update();
  // These are the settings that update() reads; one read there but missing here would take effect
  // only when a listed one changes.
  connection_ = settings_.observe({SettingName::backgroundStyle, SettingName::compactMode, SettingName::macOSLauncherStyle,
                                   SettingName::liquidGlassMainWindowMaterial, SettingName::liquidGlassTransparency,
                                   SettingName::liquidGlassTintHex},
                                  &settings_, [this] { update(); });
}

MainWindowBackgroundView::~MainWindowBackgroundView() { QObject::disconnect(connection_); }

void MainWindowBackgroundView::update() {
  if (settings_.compactMode() && settings_.macOSLauncherStyle()) {
    show(QString(), [] { return kit::ViewPtr(); });
    return;
  }
  switch (settings_.backgroundStyle()) {
    case BackgroundStyle::transparentWhite:
    case BackgroundStyle::transparentBlack:
      // White and black share one identity, so switching between them keeps the sheet, which
      // recolours itself.
      show(QStringLiteral("sheet"), [this] { return LiquidGlassBackgroundView::make(settings_); });
      break;
    case BackgroundStyle::realLiquidGlass: {
      RealLiquidGlassConfiguration glass;
      glass.material = settings_.liquidGlassMainWindowMaterial();
      glass.cornerRadius = 0;
      glass.transparency = settings_.liquidGlassTransparency();
      glass.tintHex = settings_.liquidGlassTintHex();
      glass.isFolderBox = false;
      // Only the material is in the identity. A changed transparency or tint keeps the view, and
      // show() then ignores the factory, so configure() below is what delivers the new values.
      show(QStringLiteral("glass|") + rawValue(glass.material),
           [glass] { return std::make_shared<RealLiquidGlassEffectView>(glass); });
      if (auto* view = dynamic_cast<RealLiquidGlassEffectView*>(child().get())) view->configure(glass);
      break;
    }
    case BackgroundStyle::appleLaunchpadBlur:
      show(QStringLiteral("wallpaper"),
           [this] { return std::make_shared<AppleLaunchpadWallpaperBlurBackgroundView>(settings_); });
      break;
    case BackgroundStyle::blurredBackground:
    case BackgroundStyle::darkBlur:
    case BackgroundStyle::colorfulBlur:
      show(QStringLiteral("blur"), [this] { return std::make_shared<BlurredWindowBackgroundView>(settings_); });
      break;
  }
}
