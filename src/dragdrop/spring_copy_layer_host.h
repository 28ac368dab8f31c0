#pragma once
// The copy of a spring-loaded drag as the topmost layer of the launcher window: a click-through
// overlay view over the whole content view (layer z position 10000) holding the 420 x 420
// canvas, which the overlay layer's sublayer translation places. Only the main thread draws, so
// the mover's translation (handed over from any thread) is applied by the main thread at each
// frame of the window's display link: the copy then follows at the main thread's pace.
// The copy thread reads the pointer through a connection of its own where the platform has one
// (kit::PointerReader); elsewhere the platform reads it on the main thread only, so the main
// thread's frames note it for the copy thread.

#include "dragdrop/spring_copy_mover.h"

#include <QRectF>
#include <memory>
#include <mutex>

namespace kit {
class DisplayLink;
class Layer;
class PointerReader;
class View;
class Window;
}  // namespace kit

class SpringCopyLayerHost final : public SpringCopySurface {
 public:
  static constexpr double kZPosition = 10000.0;

  // `canvas`: the view that draws the copy (null: an empty one of canvas size).
  explicit SpringCopyLayerHost(std::shared_ptr<kit::View> canvas = nullptr);
  ~SpringCopyLayerHost() override;

  // The overlay (fills its window's content view) and the canvas inside it.
  const std::shared_ptr<kit::View>& overlayView() const { return overlay_; }
  const std::shared_ptr<kit::Layer>& overlayLayer() const;
  const std::shared_ptr<kit::Layer>& canvasLayer() const;

  // Puts the overlay above everything in `window`'s content view, with the canvas in it, shows
  // it and starts applying translations. Main thread.
  void install(kit::Window& window);
  // Hides the overlay (it stays in the content view) and stops the frames. Main thread.
  void remove();
  bool isInstalled() const;
  // Takes the canvas back into the overlay (after another host showed it). Main thread.
  void adoptCanvas();

  // The newest translation to its layer now, instead of at the next frame. Main thread.
  void applyPending();
  // Without a pointer reader: notes where the pointer is, for the copy thread. Main thread.
  void notePointer();

  void setTranslation(QPointF translation) override;
  QPointF shownTranslation() const override;
  std::optional<QPointF> pointer() override;
  double refreshRate() const override;

 private:
  std::shared_ptr<kit::View> overlay_;
  std::shared_ptr<kit::View> canvas_;
  std::unique_ptr<kit::DisplayLink> frames_;
  double refreshRate_ = 60.0;
  // Made on the main thread, then used by the copy thread alone (under the mover's lock).
  std::unique_ptr<kit::PointerReader> pointerReader_;
  mutable std::mutex mutex_;
  std::optional<QPointF> pending_;
  QPointF shown_;
  std::optional<QPointF> notedPointer_;  // without a reader: the main thread's last look
};
