#pragma once
// Fades the main grid's live layers out behind a folder shown without the layered zoom, and back
// in when it closes: one opacity animation per grid layer, all begun together, never touching the
// layers' own opacity. The caller sets its own opacity state when the fade completes, and falls
// back to animating that state itself when there is nothing to fade. One shared instance, main
// thread only.

#include "kit/layer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Window;
}

class ClassicGridFade {
 public:
  static constexpr const char* kAnimationKey = "classicGridFade";

  // Layers the fade leaves alone although they lie between the markers: the views that hold
  // nothing but the tiles' input overlays (none: no layer is one).
  std::function<bool(const kit::Layer&)> isInputOverlayWrapper;

  static ClassicGridFade& shared();
  ClassicGridFade();
  ~ClassicGridFade();
  ClassicGridFade(const ClassicGridFade&) = delete;
  ClassicGridFade& operator=(const ClassicGridFade&) = delete;

  // True from the start of a fade until its completion.
  bool isFading() const { return isFading_; }
  int token() const { return token_; }

  // Starts a fade of the grid's layers in `window`; false (nothing changed, `completion` never
  // runs) without a window or without grid layers. Only the newest fade's completion runs.
  bool fade(kit::Window* window, bool fadeIn, double delay, double duration, std::function<void()> completion);
  // Removes every fade animation; the resting opacities are kept.
  void stop();
  // The layers after the grid start marker up to the overlay start marker (descending into the
  // layer that holds the overlay marker), without hidden, tiny, off-window and window-covering
  // empty layers; none when a marker is missing or they are out of order.
  std::optional<std::vector<kit::LayerPtr>> findGridLayers(const kit::Window& window) const;

 private:
  std::vector<std::weak_ptr<kit::Layer>> animatedLayers_;
  std::map<const kit::Layer*, std::pair<std::weak_ptr<kit::Layer>, double>> restingOpacity_;
  int token_ = 0;
  bool isFading_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
