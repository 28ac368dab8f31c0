#pragma once
// The program's glass background, as the folder box and the launcher-style window place it. The
// desktop has no glass material to show through, so this is a stand-in: a translucent pane in the
// material's tone, the density sheet that the transparency asks for, and the user's tint laid over
// both, all in the given corner radius. It blurs nothing (an open folder's grid is faded out
// behind the box). Main thread only.

#include "kit/view.h"
#include "settings/macos_launcher_glass_options.h"
#include "settings/settings_options.h"

#include <QColor>
#include <QString>
#include <memory>
#include <optional>

// What a glass view shows, in the order its owner gives it.
struct RealLiquidGlassConfiguration {
  LiquidGlassMaterial material = LiquidGlassMaterial::hud;
  double cornerRadius = 0;
  int transparency = 100;  // 0...100; 100 draws no density sheet
  std::optional<QString> tintHex;
  bool isFolderBox = false;
  std::optional<MacOSLauncherGlassOptions> launcherGlass;

  friend bool operator==(const RealLiquidGlassConfiguration&, const RealLiquidGlassConfiguration&) = default;
};

// The identity of a glass view: its material and radius ("Frosted-34.0"); an owner whose
// identity changes replaces the view instead of configuring it again.
QString liquidGlassIdentity(LiquidGlassMaterial material, double cornerRadius);

// The tint overlay's colour: the tint's own colour at an alpha of at least 0.28, and 0.45 for an
// opaque tint.
QColor liquidGlassTintColor(const QColor& color);

// The pane's colour for a material: its tone at its translucency.
QColor liquidGlassPaneColor(LiquidGlassMaterial material);

class RealLiquidGlassEffectView : public kit::View {
 public:
  explicit RealLiquidGlassEffectView(RealLiquidGlassConfiguration configuration = {});

  const RealLiquidGlassConfiguration& configuration() const { return configuration_; }
  // Keeps the values (the transparency within 0...100) and re-derives the layers.
  void configure(RealLiquidGlassConfiguration configuration);
  QString identity() const { return liquidGlassIdentity(configuration_.material, configuration_.cornerRadius); }

  // The desktop's appearance as the sheet's base colour reads it (tests set it; the view follows
  // the desktop while it is in a window).
  void setDarkAppearance(bool dark);
  bool isDarkAppearance() const { return dark_; }

  // The parts, bottom to top; a hidden part draws nothing.
  const kit::LayerPtr& paneLayer() const { return pane_; }
  const kit::LayerPtr& densityLayer() const { return density_; }
  const kit::LayerPtr& tintLayer() const { return tint_; }

  void update() override;
  void layout() override;
  void viewDidMoveToWindow() override;

 private:
  RealLiquidGlassConfiguration configuration_;
  bool dark_ = false;
  kit::LayerPtr pane_;
  kit::LayerPtr density_;
  kit::LayerPtr tint_;
  std::shared_ptr<void> appearanceObservation_;
};
