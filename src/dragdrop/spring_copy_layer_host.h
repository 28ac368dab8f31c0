#pragma once
// The copy of a spring-loaded drag as the topmost layer of the launcher window: an overlay layer
// over the whole content view (z position 10000) whose sublayer translation places the 420 x 420
// canvas. Only the main thread draws, so the mover's translation (handed over from any thread)
// is applied by the main thread at each frame of the window's display link: the copy then
// follows at the main thread's pace.

#include "dragdrop/spring_copy_mover.h"

#include <QRectF>
#include <memory>
#include <mutex>

namespace kit {
class DisplayLink;
class Layer;
class Window;
}  // namespace kit

class SpringCopyLayerHost final : public SpringCopySurface {
 public:
  static constexpr double kZPosition = 10000.0;

  SpringCopyLayerHost();
  ~SpringCopyLayerHost() override;

  // The overlay layer (fills its window's content view) and the canvas inside it.
  const std::shared_ptr<kit::Layer>& overlayLayer() const { return overlay_; }
  const std::shared_ptr<kit::Layer>& canvasLayer() const { return canvas_; }

  // Puts the overlay above everything in `window`'s content view, shows it and starts applying
  // translations. Main thread.
  void install(kit::Window& window);
  // Hides the overlay (it stays in the content view) and stops the frames. Main thread.
  void remove();
  bool isInstalled() const;

  // The newest translation to its layer now, instead of at the next frame. Main thread.
  void applyPending();

  void setTranslation(QPointF translation) override;
  QPointF shownTranslation() const override;
  std::optional<QPointF> pointer() override;
  double refreshRate() const override;

 private:
  std::shared_ptr<kit::Layer> overlay_;
  std::shared_ptr<kit::Layer> canvas_;
  std::unique_ptr<kit::DisplayLink> frames_;
  double refreshRate_ = 60.0;
  mutable std::mutex mutex_;
  std::optional<QPointF> pending_;
  QPointF shown_;
};
