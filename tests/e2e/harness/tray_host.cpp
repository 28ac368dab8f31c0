/*
 * Takes the system tray selection on an X connection of its own and moves the windows that ask to
 * be docked into one strip. The constructor runs the handshake in a fixed order: create the strip,
 * own the selection, look up the atoms, then announce the manager. Nothing runs in the background:
 * dock requests wait in the connection's queue until docked() reads them, records each new icon
 * and hands it to embed(). window_ is set last and marks success, so after a failed start docked()
 * returns an empty list.
 */
#include "e2e/harness/tray_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2e {

namespace {

// The messages of the tray protocol and of XEmbed that the tray sends or answers.
constexpr long kRequestDock = 0;         // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kXEmbedEmbeddedNotify = 0;  // XEMBED_EMBEDDED_NOTIFY
constexpr long kXEmbedVersion = 0;

// An icon may go away between its request and the embedding: its errors are expected then and
// must not end the suite (Xlib's own handler exits).
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

TrayHost::TrayHost(const QString& displayName) {
  display_ = XOpenDisplay(displayName.toLocal8Bit().constData());
  if (!display_) {
    error_ = QStringLiteral("the tray cannot connect to %1").arg(displayName);
    return;
  }
  const int screen = DefaultScreen(display_);
  const Window root = RootWindow(display_, screen);
  const QRect where = area();
  XSetWindowAttributes attributes{};
  // Override-redirect keeps a window manager from framing or moving the strip, so it stays where
  // area() says.
  attributes.override_redirect = True;
  attributes.background_pixel = 0x303030;
  const Window window = XCreateWindow(display_, root, where.x(), where.y(), where.width(), where.height(), 0,
                                      CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel, &attributes);
  const Atom orientation = XInternAtom(display_, "_NET_SYSTEM_TRAY_ORIENTATION", False);
  // Xlib takes format 32 data as an array of long, whatever the size of long, so this must not
  // become a 32-bit integer.
  const long horizontal = 0;
  XChangeProperty(display_, window, orientation, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&horizontal), 1);
  XMapRaised(display_, window);

  const Atom selection = XInternAtom(display_, QStringLiteral("_NET_SYSTEM_TRAY_S%1").arg(screen).toLatin1().constData(), False);
  XSetSelectionOwner(display_, selection, window, CurrentTime);
  // XSetSelectionOwner reports no result, so the server is asked who the owner is now. On a
  // mismatch window_ stays 0 while the connection stays open for the destructor to close.
  if (XGetSelectionOwner(display_, selection) != window) {
    error_ = QStringLiteral("another tray holds the tray selection");
    XDestroyWindow(display_, window);
    return;
  }
  opcodeAtom_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
  xembedAtom_ = XInternAtom(display_, "_XEMBED", False);

  // The announcement every client that waits for a tray listens for on the root window.
  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(display_, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = static_cast<long>(selection);
  manager.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display_, root, False, StructureNotifyMask, &manager);
  XSync(display_, False);
  // Taken after the XSync, when the server has already handled the announcement.
  announcedAt_ = std::chrono::steady_clock::now();
  window_ = window;
}

TrayHost::~TrayHost() {
  if (!display_) return;
  if (window_) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

QList<unsigned long> TrayHost::docked() {
  if (!ready()) return docked_;
  // The round trip brings in what the server has sent so far, so the loop sees requests made
  // before this call.
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != ClientMessage || event.xclient.window != window_) continue;
    if (event.xclient.message_type != opcodeAtom_ || event.xclient.data.l[1] != kRequestDock) continue;
    const auto icon = static_cast<unsigned long>(event.xclient.data.l[2]);
    // An icon that asks twice keeps its first place and is not embedded again.
    if (!icon || docked_.contains(icon)) continue;
    // The icon must be in the list before embed() runs, which works out its slot from the list's
    // size.
    docked_.append(icon);
    embed(icon);
  }
  return docked_;
}

void TrayHost::embed(unsigned long icon) {
  XErrorHandler previous = XSetErrorHandler(ignoreErrors);
  // The newest icon takes the next slot: the first sits at 0, the third at 2 * 24 = 48.
  const int x = static_cast<int>(docked_.size() - 1) * kIconSide;
  XReparentWindow(display_, icon, window_, x, 0);
  XResizeWindow(display_, icon, kIconSide, kIconSide);
  XMapRaised(display_, icon);
  XEvent notify{};
  notify.xclient.type = ClientMessage;
  notify.xclient.window = icon;
  notify.xclient.message_type = xembedAtom_;
  notify.xclient.format = 32;
  notify.xclient.data.l[0] = CurrentTime;
  notify.xclient.data.l[1] = kXEmbedEmbeddedNotify;
  notify.xclient.data.l[3] = static_cast<long>(window_);
  notify.xclient.data.l[4] = kXEmbedVersion;
  // With an empty event mask the message goes to the client that created the icon window.
  XSendEvent(display_, icon, False, NoEventMask, &notify);
  // X errors arrive late; waiting here lets those of the calls above reach ignoreErrors before the
  // old handler returns.
  XSync(display_, False);
  XSetErrorHandler(previous);
}

long TrayHost::pidOf(unsigned long window) {
  if (!display_) return 0;
  XErrorHandler previous = XSetErrorHandler(ignoreErrors);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  const Atom property = XInternAtom(display_, "_NET_WM_PID", False);
  if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // Xlib returns format 32 items as longs, hence the cast. A missing property or one of another
    // type leaves pid at 0.
    if (type == XA_CARDINAL && format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  XSync(display_, False);
  XSetErrorHandler(previous);
  return pid;
}

}  // namespace e2e
