#include "kit/window_drag.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"

#include <QWidget>
#include <QWindow>
#include <memory>
#include <set>

namespace kit {

namespace {

std::optional<bool> simulatedAvailability;
int simulatedMoves = 0;
// The windows that follow the pointer now.
std::set<const Window*> following;

QPointF screenPoint(const Window& window, const Event& event) {
  return event.locationOnScreen.isNull() ? window.convertPointToScreen(event.locationInWindow) : event.locationOnScreen;
}

// Hands the press to the window manager; false where it takes no moves.
bool startSystemMove(Window& window) {
  if (simulatedAvailability) {
    if (*simulatedAvailability) ++simulatedMoves;
    return *simulatedAvailability;
  }
  QWidget* widget = nativeParentOf(window);
  QWindow* handle = widget ? widget->windowHandle() : nullptr;
  return handle && handle->startSystemMove();
}

}  // namespace

void WindowDrag::perform(Window& window, const Event& mouseDown, const Event& current) {
  if (following.count(&window)) return;
  if (startSystemMove(window)) {
    // The window manager holds the pointer now: the views never see this press's release.
    window.endHostingViewDrag(mouseDown.locationInWindow);
    return;
  }
  const QPointF start = screenPoint(window, mouseDown);
  const QPointF origin = window.frame().topLeft();
  following.insert(&window);
  const std::weak_ptr<Window> weak = window.weak_from_this();
  const Window* key = &window;
  const auto token = std::make_shared<std::optional<MonitorToken>>();
  const auto follow = [weak, start, origin](const Event& event) {
    if (const auto w = weak.lock()) w->setFrameOrigin(origin + (screenPoint(*w, event) - start));
  };
  // The window keeps the pointer where the press took it, from the event at hand on.
  if (current.type == EventType::leftMouseDragged) follow(current);
  *token = application().addLocalMonitor(
      EventMasks::leftMouseDragged | EventMasks::leftMouseUp,
      [weak, key, token, follow](const Event& event) -> std::optional<Event> {
        const auto w = weak.lock();
        if (!w) following.erase(key);
        if (!w || !following.count(key)) return event;
        if (event.window != w.get()) return event;
        if (event.type == EventType::leftMouseDragged) {
          follow(event);
          return std::nullopt;
        }
        // The release ends the move and reaches the views.
        following.erase(key);
        mainQueue().async([token] {
          if (*token && hasBackend()) application().removeMonitor(**token);
        });
        return event;
      });
}

bool WindowDrag::isFollowingPointer(const Window& window) { return following.count(&window) > 0; }

void WindowDrag::simulateSystemMove(std::optional<bool> available) {
  simulatedAvailability = available;
  simulatedMoves = 0;
}

int WindowDrag::simulatedSystemMoves() { return simulatedMoves; }

}  // namespace kit
