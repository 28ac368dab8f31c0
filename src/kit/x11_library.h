#pragma once
// libX11, loaded at run time so that the program also runs where there is none, with one display
// connection for the whole process: the pointer and keyboard polls of the window server and the
// active-window requests share it. Main thread only; a thread of its own opens an
// X11ThreadConnection.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <cstddef>
#include <optional>

namespace kit {

struct X11Library {
  using Display = void;
  using XWindow = unsigned long;
  using Atom = unsigned long;

  // The client-message event as libX11 lays it out, padded to the size of any event.
  struct ClientMessageEvent {
    int type;
    unsigned long serial;
    int sendEvent;
    Display* display;
    XWindow window;
    Atom messageType;
    int format;
    long data[5];
  };
  // A key press or release, as libX11 lays it out.
  struct KeyEvent {
    int type;
    unsigned long serial;
    int sendEvent;
    Display* display;
    XWindow window;
    XWindow root;
    XWindow subwindow;
    unsigned long time;
    int x, y;
    int xRoot, yRoot;
    unsigned state;
    unsigned keycode;
    int sameScreen;
  };
  struct ErrorEvent {
    int type;
    Display* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
  };
  using ErrorHandler = int (*)(Display*, ErrorEvent*);
  // The leading fields of an extension's event (XGenericEvent), and the event whose data is
  // fetched apart (XGenericEventCookie).
  struct GenericEventHeader {
    int type;
    unsigned long serial;
    int sendEvent;
    Display* display;
    int extension;
    int evtype;
  };
  struct GenericEventCookie {
    GenericEventHeader header;
    unsigned cookie;
    void* data;
  };
  union Event {
    int type;
    ClientMessageEvent client;
    KeyEvent key;
    GenericEventCookie cookie;
    long pad[24];
  };
  // XInput 2: an event selection, and a touchpad pinch (XIGesturePinchEvent of libXi 1.8).
  struct XIEventMask {
    int deviceId;
    int maskLength;
    unsigned char* mask;
  };
  struct XIModifierState {
    int base, latched, locked, effective;
  };
  struct XIGesturePinchEvent {
    GenericEventHeader header;
    unsigned long time;
    int deviceId;
    int sourceId;
    int detail;  // the number of touches
    XWindow root, event, child;
    double rootX, rootY, eventX, eventY;
    double deltaX, deltaY, deltaUnacceleratedX, deltaUnacceleratedY;
    double scale;  // 1 at the gesture's start
    double deltaAngle;
    int flags;
    XIModifierState mods;
    XIModifierState group;
  };
  static_assert(sizeof(void*) != 8 ||
                    (offsetof(XIGesturePinchEvent, detail) == 56 && offsetof(XIGesturePinchEvent, scale) == 152 &&
                     sizeof(XIGesturePinchEvent) == 208 && offsetof(GenericEventCookie, data) == 48),
                "laid out as libXi 1.8 and libX11 on 64-bit systems");
  static constexpr int kClientMessage = 33;
  static constexpr int kKeyPress = 2;
  static constexpr int kGenericEvent = 35;
  static constexpr int kXIAllMasterDevices = 1;
  static constexpr int kXIGesturePinchBegin = 27, kXIGesturePinchUpdate = 28, kXIGesturePinchEnd = 29;
  static constexpr int kXIRawKeyPress = 13, kXIRawKeyRelease = 14, kXIRawButtonPress = 15, kXIRawButtonRelease = 16,
                       kXIRawMotion = 17;
  static constexpr unsigned char kBadAccess = 10;
  static constexpr long kSubstructureNotifyMask = 1L << 19;
  static constexpr long kSubstructureRedirectMask = 1L << 20;
  static constexpr Atom kAtomType = 4, kCardinalType = 6, kStringType = 31, kWindowType = 33;

  Display* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(Display*) = nullptr;
  XWindow (*defaultRootWindow)(Display*) = nullptr;
  int (*queryPointer)(Display*, XWindow, XWindow*, XWindow*, int*, int*, int*, int*, unsigned*) = nullptr;
  int (*queryKeymap)(Display*, char[32]) = nullptr;
  unsigned long (*keycodeToKeysym)(Display*, unsigned char, int, int) = nullptr;
  Atom (*internAtom)(Display*, const char*, int) = nullptr;
  int (*getWindowProperty)(Display*, XWindow, Atom, long, long, int, Atom, Atom*, int*, unsigned long*,
                           unsigned long*, unsigned char**) = nullptr;
  int (*sendEvent)(Display*, XWindow, int, long, Event*) = nullptr;
  int (*flush)(Display*) = nullptr;
  int (*free)(void*) = nullptr;
  XWindow (*getSelectionOwner)(Display*, Atom) = nullptr;
  int (*defaultScreen)(Display*) = nullptr;
  // Key grabs on the root window, and reading the events they bring on this connection.
  int (*grabKey)(Display*, int, unsigned, XWindow, int, int, int) = nullptr;
  int (*ungrabKey)(Display*, int, unsigned, XWindow) = nullptr;
  unsigned char (*keysymToKeycode)(Display*, unsigned long) = nullptr;
  int (*sync)(Display*, int) = nullptr;
  ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
  int (*pending)(Display*) = nullptr;
  int (*nextEvent)(Display*, Event*) = nullptr;
  int (*connectionNumber)(Display*) = nullptr;
  // The leading fields of XWindowAttributes, padded to its size.
  struct WindowAttributes {
    int x, y, width, height, borderWidth, depth;
    void* visual;
    XWindow root;
    int windowClass, bitGravity, winGravity, backingStore;
    unsigned long backingPlanes, backingPixel;
    int saveUnder;
    unsigned long colormap;
    int mapInstalled;
    int mapState;  // 2: viewable
    long pad[8];
  };

  // Optional: null where the library lacks them.
  int (*moveWindow)(Display*, XWindow, int, int) = nullptr;
  int (*queryTree)(Display*, XWindow, XWindow*, XWindow*, XWindow**, unsigned*) = nullptr;
  int (*getWindowAttributes)(Display*, XWindow, WindowAttributes*) = nullptr;
  int (*changeProperty)(Display*, XWindow, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
  int (*deleteProperty)(Display*, XWindow, Atom) = nullptr;
  int (*setWindowBackgroundPixmap)(Display*, XWindow, unsigned long) = nullptr;
  int (*queryExtension)(Display*, const char*, int*, int*, int*) = nullptr;
  int (*getEventData)(Display*, GenericEventCookie*) = nullptr;
  void (*freeEventData)(Display*, GenericEventCookie*) = nullptr;
  // libXi, where it is installed.
  int (*xiQueryVersion)(Display*, int*, int*) = nullptr;
  int (*xiSelectEvents)(Display*, XWindow, XIEventMask*, int) = nullptr;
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
