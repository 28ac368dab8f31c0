#pragma once
// The poof played where an application dragged out of the favourites row disappears, like the
// Dock's when an item is dragged off it: a short sound and five frames of a puff, each 1/12 s, in
// a small borderless panel that ignores the mouse and goes away by itself. The frames and the
// sound come from the program's resources, loaded on first use and kept. Main thread only.

#include "kit/sound.h"
#include "kit/window.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <memory>

class PoofEffect {
 public:
  static PoofEffect& shared();

  // Plays the poof centred on `point` (screen coordinates), `size` points square, one level above
  // `window` (the floating level + 1 without one).
  void play(kit::Window* window, QPointF point, double size);

  // The frames that loaded, in order; the effect shows only when all five did.
  const QList<QImage>& frames();
  kit::Sound* sound();
  // The panels shown now (until each orders itself out).
  const std::vector<std::shared_ptr<kit::Window>>& panels() const { return panels_; }

  static constexpr double kFrameDuration = 1.0 / 12.0;

 private:
  bool loaded_ = false;
  QList<QImage> frames_;
  std::shared_ptr<kit::Sound> sound_;
  std::vector<std::shared_ptr<kit::Window>> panels_;
  void load();
};

// The shared effect's play.
void playPoofEffect(kit::Window* window, QPointF point, double size);
