#pragma once
// The platform's visual-effect view: a material (a tone and translucency of its own in light and
// dark appearances) that blurs what lies behind the window or behind the view. The desktop here
// draws the material as a translucent fill; with behind-window blending it also asks the window
// manager to blur the desktop under the view's rectangle where it offers that (KWin honours the
// request on X11; elsewhere the fill alone shows). Main thread only.

#include "kit/appearance.h"
#include "kit/view.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <optional>

namespace kit {

// Materials, with the platform's raw values.
enum class VisualEffectMaterial : int {
  titlebar = 3,
  selection = 4,
  menu = 5,
  popover = 6,
  sidebar = 7,
  headerView = 10,
  sheet = 11,
  windowBackground = 12,
  hudWindow = 13,
  fullScreenUI = 15,
  toolTip = 17,
  contentBackground = 18,
  underWindowBackground = 21,
  underPageBackground = 22,
};

enum class VisualEffectBlendingMode : int { behindWindow = 0, withinWindow = 1 };

// Whether the material looks active whatever the window's key state.
enum class VisualEffectState : int { followsWindowActiveState = 0, active = 1, inactive = 2 };

// The fill a material draws in a light or dark appearance; emphasis makes it denser, the inactive
// look flatter and denser still.
QColor visualEffectFill(VisualEffectMaterial material, bool dark, bool emphasized, bool inactive);

class VisualEffectView : public View {
 public:
  VisualEffectView();
  ~VisualEffectView() override;

  VisualEffectMaterial material() const { return material_; }
  void setMaterial(VisualEffectMaterial material);
  VisualEffectBlendingMode blendingMode() const { return blending_; }
  void setBlendingMode(VisualEffectBlendingMode mode);
  VisualEffectState state() const { return state_; }
  void setState(VisualEffectState state);
  bool isEmphasized() const { return emphasized_; }
  void setEmphasized(bool emphasized);
  // The view's own appearance; none inherits the desktop's.
  const std::optional<AppearanceName>& appearance() const { return appearance_; }
  void setAppearance(std::optional<AppearanceName> appearance);
  // Dark by the own appearance, else by the desktop's.
  bool isEffectivelyDark() const;
  // The view's alpha (its layer's opacity).
  double alphaValue() const { return layer()->opacity(); }
  void setAlphaValue(double alpha);

  // The fill drawn now (the layer's background colour).
  QColor fillColor() const { return layer()->backgroundColor(); }
  // The rectangle, in window coordinates, that this view asks the window to blur behind; none
  // without a window, when hidden or when blending within the window.
  std::optional<QRectF> blurBehindRect() const;
  // A mask the view's size (alpha of at least half is inside): it cuts both the fill and the
  // blur region to its shape. A null image takes it off.
  void setMaskImage(const QImage& mask);
  const QImage& maskImage() const { return mask_; }
  // The region the view asks the window to blur, in window coordinates (the rectangle cut to the
  // mask); none as for blurBehindRect.
  std::optional<QRegion> blurBehindRegion() const;

  void update() override;
  void layout() override;
  void viewDidMoveToWindow() override;
  void viewWillMoveToWindow(Window* window) override;

 protected:
  // Derives the fill and the blur request from the values (what the setters run).
  void refresh();

 private:
  void applyBlurBehind();

  VisualEffectMaterial material_ = VisualEffectMaterial::windowBackground;
  VisualEffectBlendingMode blending_ = VisualEffectBlendingMode::behindWindow;
  VisualEffectState state_ = VisualEffectState::followsWindowActiveState;
  bool emphasized_ = false;
  std::optional<AppearanceName> appearance_;
  bool desktopDark_ = false;
  std::shared_ptr<void> appearanceObservation_;
  Window* blurWindow_ = nullptr;
  QImage mask_;
  QRegion maskRegion_;
};

}  // namespace kit
