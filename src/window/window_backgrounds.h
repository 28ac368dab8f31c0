#pragma once
// The launcher window's backgrounds chosen by the background style: the translucent sheet of the
// two transparent styles, the two fixed blurs, the behind-window blur whose strength follows the
// style, the style layer that the compact grid puts behind its tiles, and the main window's
// background that the root content puts beneath everything. Each observes the settings object
// and follows every change. Main thread only.

#include "diagnostics/launcher_glass_diagnostics.h"
#include "kit/visual_effect_view.h"
#include "settings/settings_options.h"

#include <QMetaObject>
#include <QString>
#include <memory>

class SettingsManager;

// Makes the view's window non-opaque with a clear background; nothing when it has no window.
void clearWindowBackground(kit::View& view);

// The sheet of "TransparentWhite" (white at 0.8) and "TransparentBlack" (black at 0.8).
class LiquidGlassBackgroundView : public kit::View {
 public:
  // A new sheet that clears its window's background on a later turn of the main queue.
  static std::shared_ptr<LiquidGlassBackgroundView> make(SettingsManager& settings);
  explicit LiquidGlassBackgroundView(SettingsManager& settings);
  ~LiquidGlassBackgroundView() override;
  void update() override;

 private:
  SettingsManager& settings_;
  QMetaObject::Connection connection_;
};

// A HUD blur, emphasised, with a black sheet at 0.8 over it ("Classic" in the compact window).
class DarkBlurredBackgroundView : public kit::VisualEffectView {
 public:
  DarkBlurredBackgroundView();
  const kit::LayerPtr& dimmingLayer() const { return dimming_; }
  void layout() override;

 private:
  kit::LayerPtr dimming_;
};

// A HUD blur in the vibrant dark appearance ("AppleLaunchpadBlur" in the compact window).
class AppleLaunchpadBlurBackgroundView : public kit::VisualEffectView {
 public:
  AppleLaunchpadBlurBackgroundView();
};

// Material, blending, state, emphasis, alpha and appearance of the behind-window blur for a style.
void configureBlurredWindowBackground(kit::VisualEffectView& view, BackgroundStyle style);

// The behind-window blur whose look follows the style.
class BlurredWindowBackgroundView : public kit::VisualEffectView, public LauncherGlassTraceable {
 public:
  explicit BlurredWindowBackgroundView(SettingsManager& settings);
  ~BlurredWindowBackgroundView() override;
  void update() override;
  std::optional<Blur> blur() const override {
    return Blur{static_cast<int>(material()), static_cast<int>(state()), static_cast<int>(blendingMode())};
  }

 private:
  SettingsManager& settings_;
  QMetaObject::Connection connection_;
};

// A view that shows one child chosen by an identity: a new identity replaces the child, an equal
// one keeps it. The child fills the view.
class IdentifiedBackgroundHost : public kit::View {
 public:
  const kit::ViewPtr& child() const { return child_; }
  const QString& identity() const { return identity_; }
  void layout() override;
  // Backgrounds take no clicks: they go to whatever lies behind.
  kit::View* hitTest(QPointF) override { return nullptr; }

 protected:
  // Shows `make()`'s view under `identity` unless that identity shows already; an empty identity
  // shows nothing.
  template <typename Make>
  void show(const QString& identity, Make&& make) {
    if (identity == identity_ && (child_ || identity.isEmpty())) return;
    replace(identity, identity.isEmpty() ? kit::ViewPtr() : make());
  }

 private:
  void replace(const QString& identity, kit::ViewPtr child);
  QString identity_;
  kit::ViewPtr child_;
};

// The compact window's style layer behind the tiles: the fixed blurs for "Classic" and
// "AppleLaunchpadBlur", the background picture for "Background picture" (a new picture makes a
// new view), nothing for the other styles.
class StyleBackgroundLayer : public IdentifiedBackgroundHost {
 public:
  explicit StyleBackgroundLayer(SettingsManager& settings);
  ~StyleBackgroundLayer() override;
  void update() override;

 private:
  SettingsManager& settings_;
  QMetaObject::Connection connection_;
};

// The main window's background beneath everything: the sheet, the glass (a new material makes a
// new view), the screen-anchored wallpaper, or the behind-window blur; nothing in the compact
// window with the launcher style, which brings its own.
class MainWindowBackgroundView : public IdentifiedBackgroundHost {
 public:
  explicit MainWindowBackgroundView(SettingsManager& settings);
  ~MainWindowBackgroundView() override;
  void update() override;

 private:
  SettingsManager& settings_;
  QMetaObject::Connection connection_;
};
