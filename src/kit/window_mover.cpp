#include "kit/window_mover.h"

#include "kit/backend.h"
#include "kit/screens.h"
#include "kit/window.h"
#include "kit/window_server.h"
#include "kit/window_server_qt.h"
#include "kit/x11_library.h"

#include <QWidget>
#include <cmath>

namespace kit {
namespace {

// An X connection opened on the first move, on the thread that moves, so that the main
// thread's connection is never used from two threads.
class X11WindowMover final : public WindowMover {
 public:
  X11WindowMover(X11Library::XWindow window, double pixelRatio) : window_(window), pixelRatio_(pixelRatio) {}
  ~X11WindowMover() override {
    if (display_) X11Library::shared().closeDisplay(display_);
  }

  void moveTo(QPointF topLeft) override {
    if (!connect()) return;
    const X11Library& x11 = X11Library::shared();
    x11.moveWindow(display_, window_, static_cast<int>(std::lround(topLeft.x() * pixelRatio_)),
                   static_cast<int>(std::lround(topLeft.y() * pixelRatio_)));
    x11.flush(display_);
  }

  std::optional<QPointF> pointer() override {
    if (!connect()) return std::nullopt;
    X11Library::XWindow root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!X11Library::shared().queryPointer(display_, root_, &root, &child, &rootX, &rootY, &x, &y, &mask)) {
      return std::nullopt;
    }
    return QPointF(rootX / pixelRatio_, rootY / pixelRatio_);
  }

 private:
  bool connect() {
    if (display_ || failed_) return display_ != nullptr;
    const X11Library& x11 = X11Library::shared();
    display_ = x11.openDisplay(nullptr);
    failed_ = display_ == nullptr;
    if (display_) root_ = x11.defaultRootWindow(display_);
    return display_ != nullptr;
  }

  X11Library::XWindow window_;
  double pixelRatio_;
  X11Library::Display* display_ = nullptr;
  X11Library::XWindow root_ = 0;
  bool failed_ = false;
};

// A platform that reports each move back on the main queue, as an X server reports the
// configure of a window moved by another client.
class ReportingWindowMover final : public WindowMover {
 public:
  explicit ReportingWindowMover(Window& window) : window_(window.weak_from_this()) {}

  void moveTo(QPointF topLeft) override {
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
  return std::make_unique<X11WindowMover>(static_cast<X11Library::XWindow>(widget->winId()),
                                          widget->devicePixelRatioF());
}

}  // namespace kit
