#pragma once
// The drop shadow of the compact window while it changes height. The window is then larger than
// what it shows (a mask cuts it to the visible rectangle), so its own shadow would fall around the
// whole frame; this draws one around the visible rectangle instead, from a borderless,
// click-through child window kept just below the main window. The panel reaches 90 points past the
// glass on every side; its shadow layers are the visible rectangle with a shadow, and the insets
// (hidden parts of the glass at its top and bottom) move them, at once or animated alongside the
// window's mask. Where nothing composites windows, a see-through window cannot be shown, so the
// panel stays unmapped there and only the main window's own shadow is switched.
// One instance per owner (the height change's reveal, the favourites row's reveal); main thread only.

#include "kit/animation.h"
#include "kit/layer.h"

#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Window;
}

class FavoritesRevealShadow {
 public:
  static inline constexpr double kPanelMargin = 90;

  FavoritesRevealShadow();
  ~FavoritesRevealShadow();
  FavoritesRevealShadow(const FavoritesRevealShadow&) = delete;
  FavoritesRevealShadow& operator=(const FavoritesRevealShadow&) = delete;

  // The main window has a title bar: one soft shadow layer instead of two tight ones.
  bool isTitled = false;

  // Sizes the panel around `glass` (the main window's frame when none), rebuilds its shadow layers
  // for the insets and orders it below `mainWindow`, as its child. Unless `startsHidden`, the
  // shadow shows at once and the main window's own shadow goes off.
  void attach(kit::Window& mainWindow, std::optional<QRectF> glass, bool startsHidden, double topInset,
              double bottomInset, double cornerRadius);
  // Shows the shadow and turns the main window's own shadow off.
  void setShadowVisible(kit::Window& mainWindow);
  // Moves the shadow to new insets along `timing` over `duration` seconds.
  void animate(double topInset, double bottomInset, double duration, const kit::TimingFunction& timing);
  // Moves the shadow to a new bottom inset at once (frame by frame while a reveal animates).
  void setBottomInset(double bottomInset);
  // Takes the panel off `mainWindow` and out of sight, and gives the main window its shadow back.
  void detach(kit::Window* mainWindow);

  // The visible rectangle for a bottom inset, in the panel's content coordinates (y down): at
  // least 1 point high.
  QRectF visibleRect(double bottomInset) const;
  // The panel (none before the first attach).
  kit::Window* panel() const { return panelIsCurrent() ? panel_.get() : nullptr; }
  kit::Window* parentWindow() const { return parent_; }
  const std::vector<kit::LayerPtr>& shadowLayers() const { return shadowLayers_; }
  kit::Layer* container() const { return container_.lock().get(); }
  double currentInset() const { return currentInset_; }
  double currentTopInset() const { return currentTopInset_; }
  QRectF glassRect() const { return glassRect_; }

 private:
  void placeShadowLayers(double bottomInset);
  bool panelIsCurrent() const;
  std::shared_ptr<kit::Window> panel_;
  const void* panelBackend_ = nullptr;  // a window belongs to the backend it was made on
  kit::Window* parent_ = nullptr;  // by identity; the main window outlives the attachment
  std::vector<kit::LayerPtr> shadowLayers_;
  std::weak_ptr<kit::Layer> container_;
  QRectF glassRect_;
  double currentInset_ = 0;
  double currentTopInset_ = 0;
  double cornerRadius_ = 0;
};
