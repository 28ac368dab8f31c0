#pragma once
// The copy of a spring-loaded drag in a window of its own: a borderless, see-through window of
// the canvas's size that never takes a click, at the launcher window's level above it. The
// copy thread moves the window itself (kit::WindowMover, an X connection of its own), so the
// copy keeps the display's pace however busy the main thread is; the main thread only draws
// the canvas when the copy's look changes. Made where windows can be moved off the main thread
// (X11 with a compositing manager), created on first use and kept.

#include "dragdrop/spring_copy_mover.h"

#include <memory>
#include <mutex>

namespace kit {
class View;
class Window;
class WindowMover;
}  // namespace kit

class SpringCopyWindowHost final : public SpringCopySurface {
 public:
  static inline const QString kIdentifier = QStringLiteral("TilefoldDragCopyWindow");

  SpringCopyWindowHost();
  ~SpringCopyWindowHost() override;

  // Shows `canvas` in the copy window over `host`, at its level, the window's top-left at
  // `origin` plus `translation`. False (nothing shown) where the window cannot be moved off the
  // main thread. Main thread.
  bool install(kit::Window& host, const std::shared_ptr<kit::View>& canvas, QPointF origin, QPointF translation);
  // Orders the window out; it is kept for the next drag. Main thread.
  void remove();
  bool isInstalled() const { return installed_; }
  // The global point the translation counts from (the overlay's top-left). Main thread.
  void setOrigin(QPointF origin);
  // Null before the first install.
  kit::Window* window() const { return window_.get(); }

  void setTranslation(QPointF translation) override;
  QPointF shownTranslation() const override;
  std::optional<QPointF> pointer() override;
  double refreshRate() const override;

 private:
  std::shared_ptr<kit::Window> window_;
  std::unique_ptr<kit::WindowMover> windowMover_;
  bool installed_ = false;
  double refreshRate_ = 60.0;
  mutable std::mutex mutex_;
  QPointF origin_;
  QPointF shown_;
};
