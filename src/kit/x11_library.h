#pragma once
// libX11 (and libXi where it is installed), loaded at run time so that the program also runs where
// there is none, with one display
// connection for the whole process: the pointer and keyboard polls of the window server and the
// active-window requests share it. Main thread only; a thread of its own opens an
// X11ThreadConnection.

// The declarations are Xlib's and XInput's own, so that the compiler checks every structure and
// every call against them. No header includes the X headers: Xlib's None, Bool and Status macros
// (and KeyPress, FocusIn, ...) clash with Qt's names. A source file includes its Qt headers
// first, then <X11/Xlib.h>, <X11/XKBlib.h>, <X11/Xatom.h> and <X11/extensions/XInput2.h>, then
// this header.
#if !defined(_X11_XLIB_H_) || !defined(_X11_XKBLIB_H_) || !defined(XATOM_H) || !defined(_XINPUT2_H_)
#error "kit/x11_library.h needs the X headers first (after the Qt headers): Xlib.h, XKBlib.h, Xatom.h, XInput2.h"
#endif

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <optional>

namespace kit {

struct X11Library {
  // Xlib's names under the kit's: `Window` is the kit's own window inside namespace kit.
  using Display = ::Display;
  using XWindow = ::Window;
  using Atom = ::Atom;
  using Event = ::XEvent;
  using ErrorEvent = ::XErrorEvent;
  using ErrorHandler = ::XErrorHandler;
  using GenericEventCookie = ::XGenericEventCookie;
  using WindowAttributes = ::XWindowAttributes;
  using XIEventMask = ::XIEventMask;
  using XIGesturePinchEvent = ::XIGesturePinchEvent;

  // The headers' constants under names that outlive the macros: a source file whose own code
  // uses Qt's KeyPress or None undefines Xlib's macros after this header.
  static constexpr int kClientMessage = ClientMessage;
  static constexpr int kKeyPress = KeyPress;
  static constexpr int kPropertyNotify = PropertyNotify;
  static constexpr long kPropertyChangeMask = PropertyChangeMask;
  static constexpr int kGenericEvent = GenericEvent;
  static constexpr int kXIAllMasterDevices = XIAllMasterDevices;
  static constexpr int kXIGesturePinchBegin = XI_GesturePinchBegin, kXIGesturePinchUpdate = XI_GesturePinchUpdate,
                       kXIGesturePinchEnd = XI_GesturePinchEnd;
  static constexpr int kXIRawKeyPress = XI_RawKeyPress, kXIRawKeyRelease = XI_RawKeyRelease,
                       kXIRawButtonPress = XI_RawButtonPress, kXIRawButtonRelease = XI_RawButtonRelease,
                       kXIRawMotion = XI_RawMotion;
  static constexpr unsigned char kBadAccess = BadAccess;
  static constexpr long kSubstructureNotifyMask = SubstructureNotifyMask;
  static constexpr long kSubstructureRedirectMask = SubstructureRedirectMask;
  static constexpr int kViewable = IsViewable;
  static constexpr Atom kAnyPropertyType = AnyPropertyType;
  static constexpr Atom kAtomType = XA_ATOM, kCardinalType = XA_CARDINAL, kStringType = XA_STRING,
                        kWindowType = XA_WINDOW;
  static constexpr unsigned long kNoPixmap = None;

  decltype(&::XOpenDisplay) openDisplay = nullptr;
  decltype(&::XCloseDisplay) closeDisplay = nullptr;
  decltype(&::XDefaultRootWindow) defaultRootWindow = nullptr;
  decltype(&::XQueryPointer) queryPointer = nullptr;
  decltype(&::XQueryKeymap) queryKeymap = nullptr;
  decltype(&::XkbKeycodeToKeysym) keycodeToKeysym = nullptr;
  decltype(&::XInternAtom) internAtom = nullptr;
  decltype(&::XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&::XSendEvent) sendEvent = nullptr;
  decltype(&::XFlush) flush = nullptr;
  decltype(&::XFree) free = nullptr;
  decltype(&::XGetSelectionOwner) getSelectionOwner = nullptr;
  decltype(&::XDefaultScreen) defaultScreen = nullptr;
  // Key grabs on the root window, and reading the events they bring on this connection.
  decltype(&::XGrabKey) grabKey = nullptr;
  decltype(&::XUngrabKey) ungrabKey = nullptr;
  decltype(&::XKeysymToKeycode) keysymToKeycode = nullptr;
  decltype(&::XSync) sync = nullptr;
  decltype(&::XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&::XPending) pending = nullptr;
  decltype(&::XNextEvent) nextEvent = nullptr;
  decltype(&::XConnectionNumber) connectionNumber = nullptr;
  // The events of a window this connection is told of (the root's property changes).
  decltype(&::XSelectInput) selectInput = nullptr;
  decltype(&::XEventsQueued) eventsQueued = nullptr;
  static constexpr int kQueuedAlready = QueuedAlready;

  // Optional: null where the library lacks them.
  decltype(&::XMoveWindow) moveWindow = nullptr;
  decltype(&::XQueryTree) queryTree = nullptr;
  decltype(&::XGetWindowAttributes) getWindowAttributes = nullptr;
  decltype(&::XChangeProperty) changeProperty = nullptr;
  decltype(&::XDeleteProperty) deleteProperty = nullptr;
  decltype(&::XSetWindowBackgroundPixmap) setWindowBackgroundPixmap = nullptr;
  decltype(&::XQueryExtension) queryExtension = nullptr;
  decltype(&::XGetEventData) getEventData = nullptr;
  decltype(&::XFreeEventData) freeEventData = nullptr;
  // libXi, where it is installed.
  decltype(&::XIQueryVersion) xiQueryVersion = nullptr;
  decltype(&::XISelectEvents) xiSelectEvents = nullptr;
  Display* display = nullptr;
  XWindow root = 0;

  // The process's connection, opened on first use; not available off the xcb platform.
  static X11Library& shared();
  bool available() const { return display != nullptr; }

  // A property's raw bytes (32-bit items come as longs, as libX11 returns them).
  QByteArray property(XWindow window, const char* name, Atom type, bool* ok = nullptr) const;
  // A property of 32-bit items.
  QList<unsigned long> longs(XWindow window, const char* name, Atom type) const;
  // Replaces a property of 32-bit items (format 32, mode replace); false where that cannot be done.
  bool setLongs(XWindow window, const char* name, Atom type, const QList<unsigned long>& items) const;
  bool removeProperty(XWindow window, const char* name) const;
  // Takes the window's background away (background pixmap None): the server then fills nothing
  // when the window is mapped or exposed, and what lay there stays until the program draws.
  // Waits until the server has applied it, so that a request on another connection (the map)
  // comes after it; false where that cannot be done.
  bool removeWindowBackground(XWindow window) const;
  // Whether a compositing manager runs on the default screen (it owns "_NET_WM_CM_S<n>"). Without
  // one the X server draws the see-through parts of a window black.
  bool compositingManagerRunning() const;

  X11Library(const X11Library&) = delete;
  X11Library& operator=(const X11Library&) = delete;

 private:
  X11Library();
  ~X11Library();
};

// An X connection of one thread other than the main one: opened by its first use, on that
// thread, so that the main thread's connection is never used from two threads; closed with it.
// One thread at a time.
class X11ThreadConnection {
 public:
  X11ThreadConnection() = default;
  ~X11ThreadConnection();
  X11ThreadConnection(const X11ThreadConnection&) = delete;
  X11ThreadConnection& operator=(const X11ThreadConnection&) = delete;

  // The connection, opened now if it is not yet; null where it cannot be opened (then never tried
  // again).
  X11Library::Display* display();
  X11Library::XWindow root() const { return root_; }
  // The pointer on the root window in device pixels divided by `pixelRatio`; none when it cannot
  // be read.
  std::optional<QPointF> pointer(double pixelRatio);

 private:
  X11Library::Display* display_ = nullptr;
  X11Library::XWindow root_ = 0;
  bool failed_ = false;
};

}  // namespace kit
