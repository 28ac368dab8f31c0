/*
 * Binds Xlib at run time, so the program also runs where the library is absent, and wraps the few
 * property, window and pointer requests built on it. X11Library resolves the functions once and
 * opens one shared display, provided the platform is xcb and the required functions were found.
 * X11ThreadConnection borrows those function pointers but opens and closes a display of its own,
 * so a thread need not share the common connection.
 */
#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QPointF>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "kit/x11_library.h"

#include <dlfcn.h>
#include <type_traits>

namespace kit {

// The platform is examined once, on the first call, so that call has to come after QGuiApplication
// exists; before that the platform name is empty and the library would stay unloaded for good.
X11Library& X11Library::shared() {
  static X11Library library;
  return library;
}

X11Library::X11Library() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // The handle is not closed again: the function pointers taken from it must stay valid for the
  // life of the process.
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return;
  // `fn` is a reference, so decltype alone would name a reference type; decay_t turns it into the
  // pointer type for the cast. A missing symbol leaves a null pointer.
  auto load = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(lib, name)); };
  load(openDisplay, "XOpenDisplay");
  load(closeDisplay, "XCloseDisplay");
  load(defaultRootWindow, "XDefaultRootWindow");
  load(queryPointer, "XQueryPointer");
  load(queryKeymap, "XQueryKeymap");
  load(keycodeToKeysym, "XkbKeycodeToKeysym");
  load(internAtom, "XInternAtom");
  load(getWindowProperty, "XGetWindowProperty");
  load(sendEvent, "XSendEvent");
  load(flush, "XFlush");
  load(free, "XFree");
  load(getSelectionOwner, "XGetSelectionOwner");
  load(defaultScreen, "XDefaultScreen");
  load(grabKey, "XGrabKey");
  load(ungrabKey, "XUngrabKey");
  load(keysymToKeycode, "XKeysymToKeycode");
  load(sync, "XSync");
  load(setErrorHandler, "XSetErrorHandler");
  load(pending, "XPending");
  load(nextEvent, "XNextEvent");
  load(connectionNumber, "XConnectionNumber");
  load(selectInput, "XSelectInput");
  load(eventsQueued, "XEventsQueued");
  load(moveWindow, "XMoveWindow");
  load(queryTree, "XQueryTree");
  load(getWindowAttributes, "XGetWindowAttributes");
  load(changeProperty, "XChangeProperty");
  load(deleteProperty, "XDeleteProperty");
  load(setWindowBackgroundPixmap, "XSetWindowBackgroundPixmap");
  load(queryExtension, "XQueryExtension");
  load(getEventData, "XGetEventData");
  load(freeEventData, "XFreeEventData");
  // XInput is optional. Without the library these two pointers are not assigned here, and the core
  // functions still work.
  if (void* xi = dlopen("libXi.so.6", RTLD_NOW | RTLD_LOCAL)) {
    xiQueryVersion = reinterpret_cast<decltype(xiQueryVersion)>(dlsym(xi, "XIQueryVersion"));
    xiSelectEvents = reinterpret_cast<decltype(xiSelectEvents)>(dlsym(xi, "XISelectEvents"));
  }
  // Without one of these the display stays closed. Functions loaded above but not listed here,
  // such as changeProperty and moveWindow, may be null even with an open display, so they need
  // their own test before use.
  if (!openDisplay || !closeDisplay || !defaultRootWindow || !queryPointer || !queryKeymap || !keycodeToKeysym ||
      !internAtom || !getWindowProperty || !sendEvent || !flush || !free || !getSelectionOwner || !defaultScreen || !grabKey || !ungrabKey || !keysymToKeycode || !sync ||
      !setErrorHandler || !pending || !nextEvent || !connectionNumber || !selectInput || !eventsQueued) {
    return;
  }
  display = openDisplay(nullptr);
  if (display) root = defaultRootWindow(display);
}

X11Library::~X11Library() {
  if (display) closeDisplay(display);
}

// Needs an open display. `ok` is false for a failed request and also for an absent or empty
// property or one of another type, as all of these leave the result empty.
QByteArray X11Library::property(XWindow window, const char* name, Atom type, bool* ok) const {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 262144 bytes are read.
  const int status = getWindowProperty(display, window, internAtom(display, name, 0), 0, 65536, 0, type, &actualType,
                                       &format, &count, &after, &data);
  QByteArray out;
  if (status == 0 && data && count > 0) {
    // Xlib hands out format 32 items as C longs, whatever their size on the wire. With 8-byte
    // longs two items take 16 bytes; computing 32 / 8 would copy only half of them.
    const qsizetype itemSize = format == 32 ? static_cast<qsizetype>(sizeof(long)) : format / 8;
    out = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count) * itemSize);
  }
  // This is the member loaded from XFree, not the C library's free. Xlib may return a buffer even
  // when there are no items, so the release does not depend on count.
  if (data) free(data);
  if (ok) *ok = status == 0 && !out.isEmpty();
  return out;
}

QList<unsigned long> X11Library::longs(XWindow window, const char* name, Atom type) const {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  QList<unsigned long> out;
  const int status = getWindowProperty(display, window, internAtom(display, name, 0), 0, 65536, 0, type, &actualType,
                                       &format, &count, &after, &data);
  // Other formats are skipped, because their buffer does not hold longs. The caller sees an empty
  // list for those, for a failed request and for an absent property alike.
  if (status == 0 && data && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) out << items[i];
  }
  if (data) free(data);
  return out;
}

bool X11Library::setLongs(XWindow window, const char* name, Atom type, const QList<unsigned long>& items) const {
  if (!available() || !changeProperty || window == 0) return false;
  // Format 32 expects an array of C longs, which is how the list stores its items. An empty list
  // leaves the property present but without items.
  changeProperty(display, window, internAtom(display, name, 0), type, 32, PropModeReplace,
                 reinterpret_cast<const unsigned char*>(items.constData()), static_cast<int>(items.size()));
  // Xlib buffers requests, and without the flush this one could wait until something else uses the
  // connection. True means that it was sent, not that the server accepted it.
  flush(display);
  return true;
}

bool X11Library::removeProperty(XWindow window, const char* name) const {
  if (!available() || !deleteProperty || window == 0) return false;
  // Deleting a property the window does not have changes nothing and still returns true.
  deleteProperty(display, window, internAtom(display, name, 0));
  flush(display);
  return true;
}

bool X11Library::removeWindowBackground(XWindow window) const {
  if (!available() || !setWindowBackgroundPixmap || window == 0) return false;
  // A window already gone is no reason to stop: its error is dropped.
  const ErrorHandler previous = setErrorHandler([](Display*, ErrorEvent*) { return 0; });
  setWindowBackgroundPixmap(display, window, kNoPixmap);
  // Errors arrive later than the request that caused them. The round trip brings them in while the
  // ignoring handler is installed; otherwise they would reach the previous one, and Xlib's default
  // handler ends the process. The handler is process-wide, so it is put back right after.
  sync(display, 0);
  setErrorHandler(previous);
  return true;
}

bool X11Library::compositingManagerRunning() const {
  if (!available()) return false;
  // A compositing manager owns one selection per screen; for screen 0 the name is "_NET_WM_CM_S0".
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreen(display));
  const Atom selection = internAtom(display, name.constData(), 0);
  return selection != 0 && getSelectionOwner(display, selection) != 0;
}

X11ThreadConnection::~X11ThreadConnection() {
  if (display_) X11Library::shared().closeDisplay(display_);
}

X11Library::Display* X11ThreadConnection::display() {
  // The display is opened on first use. A failure is remembered, so later calls return null at
  // once instead of trying to connect again.
  if (display_ || failed_) return display_;
  const X11Library& x11 = X11Library::shared();
  display_ = x11.openDisplay ? x11.openDisplay(nullptr) : nullptr;
  failed_ = display_ == nullptr;
  if (display_) root_ = x11.defaultRootWindow(display_);
  return display_;
}

std::optional<QPointF> X11ThreadConnection::pointer(double pixelRatio) {
  if (!display()) return std::nullopt;
  X11Library::XWindow root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  // False means the pointer is on another screen than root_. Xlib writes through all the output
  // pointers, so they are passed even though only the root coordinates are used.
  if (!X11Library::shared().queryPointer(display_, root_, &root, &child, &rootX, &rootY, &x, &y, &mask)) {
    return std::nullopt;
  }
  // Turns device pixels into logical ones: 300, 150 at a ratio of 1.5 gives 200, 100. The ratio
  // must not be zero.
  return QPointF(rootX / pixelRatio, rootY / pixelRatio);
}

}  // namespace kit
