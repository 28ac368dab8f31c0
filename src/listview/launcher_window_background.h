#pragma once
// The background of the compact launcher-style window: real glass where the system has its glass
// view and the options ask for it, else the blur form (a behind-window blur in the popover
// material, cut to the window's 30-point rounded corners) with a 0.5-point outline. Its bottom
// follows the favourites row's reveal, so the glass ends above a revealed row. Main thread.

#include "diagnostics/launcher_glass_diagnostics.h"
#include "kit/view.h"
#include "kit/visual_effect_view.h"

#include <QImage>
#include <functional>
#include <memory>

class FavoritesRowReveal;
class RevealGlassReporter;

// A resizable mask for a corner radius r: a square of side 2a + 1 (a = ceil(1.6 r)) holding the
// rounded rectangle, with cap insets of a on every side so that only the one-point centre
// repeats when it is stretched.
struct LauncherGlassMask {
  QImage image;  // at one pixel per point
  double capInset = 0;
  // The mask stretched to a size: the four corners kept, the centre repeated.
  QImage stretched(QSize size) const;
};
LauncherGlassMask launcherGlassMaskImage(double cornerRadius);

// The blur form: the popover material blended behind the window, always active, cut to the
// rounded mask (its fill and its blur region).
class LauncherBlurEffectView : public kit::VisualEffectView, public LauncherGlassTraceable {
 public:
  LauncherBlurEffectView();
  std::optional<Blur> blur() const override;
  const LauncherGlassMask& mask() const { return mask_; }
  void layout() override;
  void viewDidMoveToWindow() override;
  // The desktop's appearance changed while the view is in a window.
  void effectiveAppearanceDidChange();

 private:
  LauncherGlassMask mask_;
  QSize maskSize_;
  std::shared_ptr<void> appearanceTrace_;
};

class MacOSLauncherWindowBackground : public kit::View {
 public:
  static constexpr double kCornerRadius = 30;
  static constexpr double kOutlineWidth = 0.5;

  // Follows `reveal` (the shared favourites-row reveal by default): the background ends its bottom
  // inset plus its layout nudge above the window's bottom, and redraws at each change of them.
  explicit MacOSLauncherWindowBackground(FavoritesRowReveal* reveal = nullptr);
  ~MacOSLauncherWindowBackground() override;

  // The reveal's bottom inset plus its layout nudge.
  double revealBottomPadding() const;
  RevealGlassReporter* revealReporter() const { return reporter_.get(); }
  // Whether the system's glass view exists (the backgrounds' lookup; none: it does not).
  std::function<bool()> isGlassEffectViewAvailable;

  bool usesRealGlass() const;
  LauncherBlurEffectView* blurView() const { return blur_.get(); }
  void setDark(bool dark);
  // Draws anew: the glass or blur form chosen again from the options, the bottom from the reveal.
  void update() override;
  void layout() override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  FavoritesRowReveal& reveal_;
  std::shared_ptr<RevealGlassReporter> reporter_;
  std::shared_ptr<LauncherBlurEffectView> blur_;
  kit::ViewPtr outline_;
  kit::ViewPtr glass_;
  bool dark_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
