#pragma once
// Presses on tiles: whether the left button is held on a tile (the grid's swipes and rubber-band
// selection must not start under a pressed tile), when a pressed tile has been dragged far enough
// to count as a drag, the delay before a tile shows itself pressed, and the darkening of a
// pressed icon. One local mouse monitor, installed by the first tile press, watches the raw
// events for the rest of the run. Main thread only.

#include "kit/event.h"
#include "kit/event_monitor.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Layer;
}

namespace IconPressNotification {
inline const QString dragged = QStringLiteral("iconPressDragged");
inline const QString released = QStringLiteral("iconPressReleased");
}  // namespace IconPressNotification

class IconPressMouseState : public QObject {
  Q_OBJECT

 public:
  // The process-wide press state behind the shared instance.
  struct PressState {
    std::optional<kit::MonitorToken> pressMonitor;  // never removed once installed
    QPointF pressStart;                             // window coordinates
    bool awaitingPressStart = true;                 // the next drag only records the start
    bool didPostPressDrag = false;
    bool isTilePressActive = false;  // a tile's press began and no mouse-down or release since
  };

  static IconPressMouseState& shared();
  static PressState& pressState();

  bool isDown() const { return isDown_; }

  // A tile's press gesture began.
  static void beginTilePress();
  // The monitor's handler: watches and always passes the event on.
  static std::optional<kit::Event> handleMouseEvent(const kit::Event& event);
  static void endPress();
  // Forgets the press state and its monitor, as at launch: a composition root calls it before it
  // builds the grid, since a monitor installed for an earlier application of this process never
  // sees this one's events.
  static void forgetPresses();
  // The distance a pressed pointer must move to count as a drag, in points.
  static constexpr double kDragDistance = 3;

 signals:
  void isDownChanged(bool isDown);

 private:
  void setDown(bool down);
  bool isDown_ = false;
};

// The one-shot delay before a tile shows itself pressed. The scheduled step holds the timer only
// weakly: if the tile went away it still runs its action but touches no timer state.
class IconPressHoldTimer {
 public:
  IconPressHoldTimer();
  // Ignored while a step is pending; a delay of 0 or less schedules nothing (the tile shows
  // itself pressed at once).
  void schedule(double delay, std::function<void()> action);
  void cancel();
  bool isPending() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The pressing-changed callback of a tile's press gesture: runs `action` when a press begins on
// an enabled tile, nothing when it ends.
void pressBeganHandler(bool pressing, bool enabled, const std::function<void()>& action);

// Darkens a pressed icon to 47.6 % of its colour: by multiplying (following the icon's own
// shape) or by a black overlay in a rounded rectangle.
struct IconPressDarkening {
  enum class Kind { overlay, multiply };
  struct Style {
    Kind kind = Kind::multiply;
    double cornerRadius = 0;  // overlay only
    static Style overlay(double cornerRadius) { return {Kind::overlay, cornerRadius}; }
    static Style multiply() { return {Kind::multiply, 0}; }
  };

  bool isActive = false;
  Style style;

  static constexpr double kMultiplyWhite = 0.476;
  static constexpr double kOverlayOpacity = 0.524;

  // The multiply colour: grey while active, white (no change) otherwise.
  QColor multiplyColor() const;
  // The overlay's fill: black at 0.524 while active, clear otherwise.
  QColor overlayColor() const;
  // The content as shown.
  QImage applied(const QImage& content) const;
  // Sets up the overlay layer over an icon (no animation of its changes).
  void configureOverlay(kit::Layer& overlay) const;
};
