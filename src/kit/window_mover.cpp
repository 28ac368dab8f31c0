/*
 * Chooses how a window is moved off the main thread and carries out the moves. A window with a Qt
 * widget gets a mover that sends X requests itself; one without gets a mover that posts each new
 * frame to the main queue. The X mover leaves the kit window untouched, whose frame follows from
 * the widget's move event.
 */
#include "kit/window_mover.h"

#include "kit/backend.h"
#include "kit/screens.h"
#include "kit/window.h"
#include "kit/window_server.h"
#include "kit/window_server_qt.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <cmath>

// Xlib after every Qt header: its macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "kit/x11_library.h"

namespace kit {
namespace {

// Moves through an X connection of the moving thread's own.
class X11WindowMover final : public WindowMover {
 public:
  X11WindowMover(X11Library::XWindow window, double pixelRatio) : window_(window), pixelRatio_(pixelRatio) {}

  void moveTo(QPointF topLeft) override {
    X11Library::Display* display = connection_.display();
    if (!display) return;
    const X11Library& x11 = X11Library::shared();
    // Points become whole device pixels: at ratio 1.5, x = 101 gives 151.5, rounded to 152.
    x11.moveWindow(display, window_, static_cast<int>(std::lround(topLeft.x() * pixelRatio_)),
                   static_cast<int>(std::lround(topLeft.y() * pixelRatio_)));
    // Xlib buffers requests, so an unflushed move could wait until the connection is next used.
    x11.flush(display);
  }

  std::optional<QPointF> pointer() override { return connection_.pointer(pixelRatio_); }

 private:
  X11Library::XWindow window_;
  double pixelRatio_;
  X11ThreadConnection connection_;
};

// A platform that reports each move back on the main queue, as an X server reports the
// configure of a window moved by another client.
class ReportingWindowMover final : public WindowMover {
 public:
  explicit ReportingWindowMover(Window& window) : window_(window.weak_from_this()) {}

  void moveTo(QPointF topLeft) override {
    // Held weakly, as the window may be gone when this runs; its size is read then, so a resize
    // made meanwhile is kept.
    backend().mainQueue().async([window = window_, topLeft] {
      if (const std::shared_ptr<Window> w = window.lock()) {
        w->platformFrameChanged(QRectF(topLeft, w->frame().size()));
      }
    });
  }
  std::optional<QPointF> pointer() override { return backend().screens().pointerLocation(); }

 private:
  std::weak_ptr<Window> window_;
};

std::optional<bool>& simulated() {
  static std::optional<bool> value;
  return value;
}

}  // namespace

bool WindowMover::available() {
  // A simulated false counts as an answer; only an empty value leaves it to the window server.
  return simulated().value_or(backend().windowServer().windowsMoveOffMainThread());
}

void WindowMover::simulateAvailability(std::optional<bool> available) { simulated() = available; }

void WindowMover::prepare(Window& window) {
  if (QWidget* widget = nativeParentOf(window)) {
    widget->setWindowFlag(Qt::BypassWindowManagerHint, true);
    if (WindowPeer* peer = window.peer()) peer->attributesChanged();
  }
}

std::unique_ptr<WindowMover> WindowMover::create(Window& window) {
  if (!available()) return nullptr;
  QWidget* widget = nativeParentOf(window);
  if (!widget) return std::make_unique<ReportingWindowMover>(window);
  const X11Library& x11 = X11Library::shared();
  if (!x11.available() || !x11.moveWindow) return nullptr;
  // Window id and ratio are read once, so a mover does not follow a native window that is made
  // anew.
  return std::make_unique<X11WindowMover>(static_cast<X11Library::XWindow>(widget->winId()),
                                          widget->devicePixelRatioF());
}

}  // namespace kit
