/*
 * Asks the window manager, by client messages sent to the root window, to act on windows of given
 * processes: to activate one of them, or to apply full screen again to those that have it. Both
 * functions take the same path: check the display, check that the root's _NET_SUPPORTED lists the
 * feature, match listed windows by _NET_WM_PID, then send and flush. A result of `requested` means
 * that the message was sent, not that the window manager has followed it.
 */
#include "kit/window_activation.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSet>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "kit/x11_library.h"

namespace kit {

WindowActivationResult requestActivationOfProcessWindows(const QList<qint64>& processIdentifiers) {
  const X11Library& x = X11Library::shared();
  if (!x.available()) return WindowActivationResult::unsupported;
  const X11Library::Atom activeWindow = x.internAtom(x.display, "_NET_ACTIVE_WINDOW", 0);
  if (!x.longs(x.root, "_NET_SUPPORTED", X11Library::kAtomType).contains(activeWindow)) {
    return WindowActivationResult::unsupported;
  }
  const QSet<qint64> wanted(processIdentifiers.cbegin(), processIdentifiers.cend());
  // Bottom to top: the last match is the program's frontmost window.
  QList<unsigned long> clients = x.longs(x.root, "_NET_CLIENT_LIST_STACKING", X11Library::kWindowType);
  // This list is in the order the windows were first mapped, not stacked, so with it the last
  // match is the newest window rather than the frontmost.
  if (clients.isEmpty()) clients = x.longs(x.root, "_NET_CLIENT_LIST", X11Library::kWindowType);
  X11Library::XWindow target = 0;
  for (unsigned long window : clients) {
    const QList<unsigned long> pid = x.longs(window, "_NET_WM_PID", X11Library::kCardinalType);
    // No break, so a later match replaces an earlier one: with A, B, C from the bottom and A and B
    // wanted, the target ends as B. A window without _NET_WM_PID never matches.
    if (!pid.isEmpty() && wanted.contains(static_cast<qint64>(pid.first()))) target = window;
  }
  if (!target) return WindowActivationResult::noWindow;

  X11Library::Event event{};
  event.xclient.type = X11Library::kClientMessage;
  event.xclient.send_event = True;
  event.xclient.display = x.display;
  event.xclient.window = target;
  event.xclient.message_type = activeWindow;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // the request comes from a tool acting for the user, as a pager's does
  event.xclient.data.l[1] = 0;  // the current time
  x.sendEvent(x.display, x.root, 0, X11Library::kSubstructureRedirectMask | X11Library::kSubstructureNotifyMask, &event);
  // Xlib buffers requests; without the flush the message could stay in the client until some later
  // call sends it.
  x.flush(x.display);
  return WindowActivationResult::requested;
}

WindowActivationResult repeatFullScreenRequestOfProcessWindows(qint64 processIdentifier) {
  const X11Library& x = X11Library::shared();
  if (!x.available()) return WindowActivationResult::unsupported;
  const X11Library::Atom state = x.internAtom(x.display, "_NET_WM_STATE", 0);
  const X11Library::Atom fullScreen = x.internAtom(x.display, "_NET_WM_STATE_FULLSCREEN", 0);
  if (!x.longs(x.root, "_NET_SUPPORTED", X11Library::kAtomType).contains(fullScreen)) {
    return WindowActivationResult::unsupported;
  }
  bool asked = false;
  for (unsigned long window : x.longs(x.root, "_NET_CLIENT_LIST", X11Library::kWindowType)) {
    const QList<unsigned long> pid = x.longs(window, "_NET_WM_PID", X11Library::kCardinalType);
    if (pid.isEmpty() || static_cast<qint64>(pid.first()) != processIdentifier) continue;
    // Windows not in full screen are skipped, so the add below never puts a window into a state it
    // did not have.
    if (!x.longs(window, "_NET_WM_STATE", X11Library::kAtomType).contains(fullScreen)) continue;
    X11Library::Event event{};
    event.xclient.type = X11Library::kClientMessage;
    event.xclient.send_event = True;
    event.xclient.display = x.display;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    // The message can name two states; data.l[2] stays 0 from the initializer, which means there
    // is no second one.
    event.xclient.data.l[1] = static_cast<long>(fullScreen);
    event.xclient.data.l[3] = 1;  // asked by an application
    x.sendEvent(x.display, x.root, 0, X11Library::kSubstructureRedirectMask | X11Library::kSubstructureNotifyMask,
                &event);
    asked = true;
  }
  if (asked) x.flush(x.display);
  return asked ? WindowActivationResult::requested : WindowActivationResult::noWindow;
}

}  // namespace kit
