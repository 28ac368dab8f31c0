#pragma once
// FavoritesRowReveal: the favourites row of the compact window shown or removed by growing or
// shrinking the window by the row's height, without animating the window's frame. A growth gives
// the window its final frame at once and animates an inset (`bottomInset`) from the added height
// to 0; a shrink animates it from 0 to the removed height and gives the window its final frame at
// the end. While the inset is not 0 the grid area keeps its frozen height and the row and the grid
// are drawn moved up by it, and a child shadow panel draws the drop shadow around the visible
// glass. A hidden window, a gesture, or a newer change ends a running reveal at its target. One
// shared instance; main thread only.

#include "kit/progress_animation.h"
#include "window/favorites_reveal_shadow.h"

#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Window;
}

class FavoritesRowReveal {
 public:
  static constexpr double kDuration = 0.35;
  static constexpr double kEndSlack = 0.25;
  static constexpr double kCornerRadius = 30;

  static FavoritesRowReveal& shared();
  FavoritesRowReveal();
  ~FavoritesRowReveal();
  FavoritesRowReveal(const FavoritesRowReveal&) = delete;
  FavoritesRowReveal& operator=(const FavoritesRowReveal&) = delete;

  // Observed: the views that follow the reveal hear of every change of these three.
  bool isActive = false;
  double bottomInset = 0;
  double layoutNudge = 0;
  // Plain fields.
  double frozenGridHeight = 0;
  double gridHeight = 0;  // the grid area's height at rest, written by the main grid
  int token = 0;
  bool isShowing = false;
  QRectF targetFrame;

  // A window-closing gesture of the presenter is under way (the reveal then ends at once).
  std::function<bool()> isGestureActive;

  // A change of a row's height rounded to whole points, halves away from zero.
  static double roundedChange(double requested);
  // The window's frame after showing (or hiding) a row of `delta` points: the top edge kept, at
  // least `minimumHeight` high, and within the bottom of the visible frame, if any.
  static QRectF targetFrameFor(const QRectF& frame, bool showing, double delta, double minimumHeight,
                               const std::optional<QRectF>& visibleFrame);

  // Grows or shrinks `window` for a row of `requestedHeight` points. `apply` runs just before the
  // frame changes, `completion` once when the change has ended.
  void resize(kit::Window& window, bool showing, bool animated, std::function<void()> apply, double requestedHeight,
              std::function<void()> completion);
  // Ends a running reveal at once at its target (nothing when none runs).
  void end();
  // Ends a running reveal and forgets every value (the grid's measured height included).
  void reset();
  FavoritesRevealShadow& revealShadow() { return shadow_; }

  void observe(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

 private:
  void set(bool active, double inset);
  void notify();
  void startClosingWatch();
  void checkWindowClosing();
  void settle(int token);

  std::weak_ptr<kit::Window> window_;
  std::function<void()> completion_;
  FavoritesRevealShadow shadow_;
  kit::ProgressAnimation insetAnimation_;
  std::optional<quint64> closeWatch_;
  std::vector<std::function<void()>> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
