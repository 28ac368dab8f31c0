#pragma once
// The animated height change of the compact window. Instead of resizing the window frame by
// frame, it gives the window at once the union of its old and new frames, freezes the content at
// the larger height, masks the window's root layer to the old visible rectangle and, once the
// platform has confirmed the new frame (or 0.25 s have passed), animates the mask, the content's
// offset and the shadow panel to the new rectangle; the finish sets the target frame and takes the
// mask, the offsets and the panel away. A newer change finishes the running one first, at its own
// target. One shared instance; main thread only.

#include "kit/animation.h"
#include "window/favorites_reveal_shadow.h"

#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Layer;
class Window;
}  // namespace kit

class CompactWindowHeightReveal {
 public:
  static inline constexpr double kFrameWaitLimit = 0.25;
  static inline const QString kAnimationKey = QStringLiteral("reveal");

  static CompactWindowHeightReveal& shared();
  CompactWindowHeightReveal();
  ~CompactWindowHeightReveal();
  CompactWindowHeightReveal(const CompactWindowHeightReveal&) = delete;
  CompactWindowHeightReveal& operator=(const CompactWindowHeightReveal&) = delete;

  // Changes `window` to `target` over `duration`; `completion` runs once, when the change has
  // finished (also when a newer change finishes it, or at once when the window has no content).
  void animate(kit::Window& window, const QRectF& target, double duration, std::function<void()> completion);
  // The screen rectangle an unfinished change currently shows of `window`, if any.
  std::optional<QRectF> visibleFrame(const kit::Window& window) const;
  // Finishes the running change, if any, at its target.
  void runPendingFinish();
  bool hasPendingFinish() const { return static_cast<bool>(pendingFinish_); }
  int token() const { return token_; }
  const kit::LayerPtr& mask() const { return mask_; }
  FavoritesRevealShadow& shadow() { return shadow_; }
  // Frame watches still waiting for the platform to confirm a frame.
  int pendingFrameWatches() const { return static_cast<int>(watches_.size()); }
  // The corner radius of the visible rectangle (16 when unset).
  std::function<double()> cornerRadius;

 private:
  struct Geometry;
  void installMask(kit::Window& window, const Geometry& g);
  void animateMask(const std::weak_ptr<kit::Window>& window, int token, const Geometry& g);
  void finish(const std::weak_ptr<kit::Window>& window, const QRectF& target);
  void awaitFrame(kit::Window& window, const QRectF& frame, std::function<void()> then);
  struct FrameWatch;
  std::vector<std::shared_ptr<FrameWatch>> watches_;

  FavoritesRevealShadow shadow_;
  kit::LayerPtr mask_;
  int token_ = 0;
  std::function<void()> pendingFinish_;
  std::weak_ptr<kit::Layer> maskedLayer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
