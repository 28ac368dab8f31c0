#include "kit/window_alpha_writer.h"

#include "kit/backend.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"
#include "kit/window_server_testing.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cmath>

// Xlib after every Qt header: its macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "kit/x11_library.h"

namespace kit {
namespace {

// Waits until the display server has taken every request the main thread sent so far, on the
// toolkit's connection and on the kit's own, with a round trip on each. Unlike
// QGuiApplication::sync(), it handles none of the events that came in meanwhile: an expose handled
// there would draw the window's first frame inside the turn that shows it.
void syncMainThreadConnections() {
  const X11Library& x11 = X11Library::shared();
  auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11.sync || !native || !native->display()) {
    QGuiApplication::sync();
    return;
  }
  x11.sync(native->display(), False);
  if (x11.display) x11.sync(x11.display, False);
}

// Writes through an X connection of the writing thread's own.
class X11WindowAlphaWriter final : public WindowAlphaWriter {
 public:
  std::optional<Target> targetOf(Window& window) override {
    QWidget* widget = nativeParentOf(window);
    if (!widget || window.windowNumber() <= 0) return std::nullopt;
    const auto id = static_cast<unsigned long>(widget->winId());
    // The main thread's own requests (the window's map, its alpha so far) reach the server
    // first: a value of the writer's never lands before an older one of the main thread's.
    syncMainThreadConnections();
    return Target{id, &window};
  }

  void setAlpha(const Target& target, double alpha) override {
    X11Library::Display* display = connection_.display();
    if (!display || target.nativeWindow == 0) return;
    const X11Library& x11 = X11Library::shared();
    if (opacity_ == 0) opacity_ = x11.internAtom(display, "_NET_WM_WINDOW_OPACITY", 0);
    // The property's scale, as the toolkit writes it: 0xffffffff is opaque.
    const unsigned long value =
        static_cast<unsigned long>(std::llround(std::clamp(alpha, 0.0, 1.0) * double(0xffffffffu)));
    x11.changeProperty(display, target.nativeWindow, opacity_, X11Library::kCardinalType, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(&value), 1);
    // A round trip rather than a flush: the server has taken the value before the main thread,
    // on another connection, can send one of its own after the landing stops.
    x11.sync(display, 0);
  }

 private:
  X11ThreadConnection connection_;
  X11Library::Atom opacity_ = 0;
};

// A simulated desktop: the value shows in the test window server's record of the window.
class RecordingWindowAlphaWriter final : public WindowAlphaWriter {
 public:
  explicit RecordingWindowAlphaWriter(TestWindowServer& server) : server_(server) {}

  std::optional<Target> targetOf(Window& window) override {
    if (window.windowNumber() <= 0) return std::nullopt;
    return Target{0, &window};
  }
  void setAlpha(const Target& target, double alpha) override {
    if (target.window) server_.setAlphaElsewhere(*target.window, std::clamp(alpha, 0.0, 1.0));
  }

 private:
  TestWindowServer& server_;
};

std::optional<bool>& simulated() {
  static std::optional<bool> value;
  return value;
}

bool platformCanWrite() {
  const X11Library& x11 = X11Library::shared();
  return x11.available() && x11.changeProperty && x11.sync && x11.internAtom;
}

}  // namespace

bool WindowAlphaWriter::available() { return simulated().value_or(platformCanWrite()); }

void WindowAlphaWriter::simulateAvailability(std::optional<bool> available) { simulated() = available; }

std::unique_ptr<WindowAlphaWriter> WindowAlphaWriter::create() {
  if (!available()) return nullptr;
  if (auto* server = dynamic_cast<TestWindowServer*>(&backend().windowServer())) {
    return std::make_unique<RecordingWindowAlphaWriter>(*server);
  }
  if (!platformCanWrite()) return nullptr;
  return std::make_unique<X11WindowAlphaWriter>();
}

}  // namespace kit
