/*
 * Starts Xvfb, connects to it and turns calls such as click(), drag() and key() into XTest input
 * with pauses between the steps. The constructor reads the display number from a pipe, connects,
 * and keeps the connection only if XTest is there, so a non-null display_ means the whole start
 * worked. Gestures are built from moveTo(), press() and release(), which end in sync(), so the
 * server has handled an event before the next pause begins. The private helpers do not check
 * display_ and rely on their callers for that.
 */
#include "e2e/harness/virtual_display.h"

#include "e2e/harness/deadline.h"

#include <QStandardPaths>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

// The answer to a question about a window that went meanwhile: nothing to report.
int ignoreWindowsGone(Display*, XErrorEvent*) { return 0; }

// A short pause between the steps of one gesture or between keys: a hand is not instantaneous,
// and the program reads some gestures from the time between events.
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Reads the display number the server writes once it accepts connections.
QString readDisplayNumber(int fd, std::chrono::milliseconds deadline) {
  QByteArray text;
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop look at the deadline again; a timeout or an
    // interrupted call just goes round once more.
    const int ready = poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Zero bytes means that no write end is open any longer, as when the server has ended, so
    // there is nothing to wait for.
    if (n <= 0) break;
    text.append(buffer, n);
    // The number may come in pieces, "1" and then "2\n" for 12, so only the newline ends the
    // reading.
    if (text.contains('\n')) break;
  }
  const QByteArray number = text.trimmed();
  bool ok = false;
  number.toInt(&ok);
  // No text, or text that is not a number, gives an empty string, which the constructor treats as
  // a failed start.
  return ok ? QString::fromLatin1(number) : QString();
}

QString textProperty(Display* d, Window w, Atom property, Atom type) {
  Atom actualType;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  QString out;
  // The length counts 32-bit units, so at most 4096 bytes of text are read.
  if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actualType, &format, &count, &after, &data) == Success &&
      data) {
    if (actualType == type && format == 8) out = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    XFree(data);
  }
  return out;
}

pid_t pidProperty(Display* d, Window w) {
  Atom actualType;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  const Atom property = XInternAtom(d, "_NET_WM_PID", False);
  if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &actualType, &format, &count, &after, &data) ==
          Success &&
      data) {
    // Xlib stores each format 32 item in a long, so the value is read at that width and then
    // narrowed.
    if (actualType == XA_CARDINAL && format == 32 && count == 1) pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

}  // namespace

VirtualDisplay::VirtualDisplay(const QString& logPath) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (program.isEmpty()) {
    error_ = QStringLiteral("Xvfb is not installed (bash scripts/setup.sh installs it)");
    return;
  }
  int fds[2];
  // Close-on-exec keeps both ends out of programs started later; the write end is named in
  // keepOpenDescriptor because -displayfd refers to it by number.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = QStringLiteral("cannot make a pipe");
    return;
  }
  ChildProcess::Options options;
  // With -noreset the server keeps its state when its last client disconnects instead of starting
  // afresh.
  options.arguments = {program, QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")};
  options.environment = environmentWith({}, {});
  options.outputPath = logPath;
  options.keepOpenDescriptor = fds[1];
  const bool started = server_.start(options, &error_);
  // The parent's copy of the write end must go before the reading starts; while it is open, a
  // server that dies early would not show as end of file and the wait would last until the
  // deadline.
  close(fds[1]);
  if (started) name_ = readDisplayNumber(fds[0], kDeadline);
  close(fds[0]);
  if (!started) return;
  if (name_.isEmpty()) {
    error_ = QStringLiteral("Xvfb gave no display number (see %1)").arg(logPath);
    return;
  }
  name_.prepend(QLatin1Char(':'));
  // The outcome is read from display_ afterwards, so the result of waitUntil is not needed.
  waitUntil([&] {
    display_ = XOpenDisplay(name_.toLocal8Bit().constData());
    return display_ != nullptr;
  });
  if (!display_) {
    error_ = QStringLiteral("cannot connect to %1").arg(name_);
    return;
  }
  int event, errorBase, major, minor;
  // Without XTest no input can be made, so the connection is dropped and ready() stays false; the
  // server runs on until the destructor stops it.
  if (!XTestQueryExtension(display_, &event, &errorBase, &major, &minor)) {
    error_ = QStringLiteral("the display has no XTest extension");
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

VirtualDisplay::~VirtualDisplay() {
  // Closing still talks to the server, and Xlib by default ends the process when a connection
  // breaks, so this comes before the server is stopped.
  if (display_) XCloseDisplay(display_);
  server_.stop();
}

// Sends the buffered requests and waits until the server has handled them; False keeps the events
// already queued.
void VirtualDisplay::sync() { XSync(display_, False); }

QList<ServerWindow> VirtualDisplay::windowsOf(pid_t pid) {
  QList<ServerWindow> found;
  if (!display_) return found;
  const Window root = DefaultRootWindow(display_);
  Window rootReturn, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, root, &rootReturn, &parent, &children, &count)) return found;
  const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  // A window can go between the listing and the questions about it; the error that answers a
  // question about a window gone would otherwise end the test process.
  const XErrorHandler previous = XSetErrorHandler(ignoreWindowsGone);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // The call returns 0 for a window that has gone, and its attributes are then not read.
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    const pid_t owner = pidProperty(display_, children[i]);
    if (owner != pid) continue;
    ServerWindow w;
    w.id = children[i];
    w.pid = owner;
    int x = 0, y = 0;
    Window child;
    // The window's own origin is translated to root coordinates, which gives the corner inside any
    // border, in keeping with the width and height, which leave the border out.
    XTranslateCoordinates(display_, children[i], root, 0, 0, &x, &y, &child);
    w.frame = QRect(x, y, attributes.width, attributes.height);
    w.title = textProperty(display_, children[i], netName, utf8);
    found << w;
  }
  XSync(display_, False);
  XSetErrorHandler(previous);
  if (children) XFree(children);
  // Areas are compared in 64 bits so that large frames cannot overflow. Windows of equal area keep
  // the order of XQueryTree, bottom of the stack first.
  std::stable_sort(found.begin(), found.end(), [](const ServerWindow& a, const ServerWindow& b) {
    return qint64(a.frame.width()) * a.frame.height() > qint64(b.frame.width()) * b.frame.height();
  });
  return found;
}

unsigned long VirtualDisplay::windowAt(QPoint point) {
  if (!display_) return 0;
  const Window root = DefaultRootWindow(display_);
  int x, y;
  Window child = 0;
  // Translating from the root to the root leaves the point as it is; the call is made for its last
  // result, the root's mapped child that contains the point.
  XTranslateCoordinates(display_, root, root, point.x(), point.y(), &x, &y, &child);
  return child;
}

bool VirtualDisplay::ping(unsigned long window, const std::function<bool()>& stillWaiting,
                          std::chrono::milliseconds deadline) {
  if (!display_) return false;
  const Window root = DefaultRootWindow(display_);
  // The answer goes to the root window, to whoever watches its children.
  XSelectInput(display_, root, StructureNotifyMask | SubstructureNotifyMask);
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  const Atom pingAtom = XInternAtom(display_, "_NET_WM_PING", False);
  // A new number for each ping tells the answers apart: if ping 3 timed out and is answered late,
  // ping 4 does not take that answer for its own.
  const long stamp = ++pings_;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(pingAtom);
  event.xclient.data.l[1] = stamp;
  event.xclient.data.l[2] = long(window);
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
  bool answered = false;
  waitUntil(
      [&] {
        while (XPending(display_) > 0) {
          XEvent reply;
          XNextEvent(display_, &reply);
          if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
              reply.xclient.data.l[0] == long(pingAtom) && reply.xclient.data.l[1] == stamp) {
            answered = true;
          }
        }
        // The queue is emptied before stillWaiting is asked, so an answer that has already arrived
        // counts even when the caller wants to stop.
        return answered || !stillWaiting();
      },
      deadline);
  // Nothing else here reads the event queue, so root events left selected would pile up in it.
  XSelectInput(display_, root, NoEventMask);
  return answered;
}

void VirtualDisplay::moveTo(QPoint point) {
  if (!display_) return;
  // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, and
  // CurrentTime is 0, so the event goes out at once.
  XTestFakeMotionEvent(display_, -1, point.x(), point.y(), CurrentTime);
  sync();
}

void VirtualDisplay::press(int button) {
  if (!display_) return;
  XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
  sync();
}

void VirtualDisplay::release(int button) {
  if (!display_) return;
  XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
  sync();
}

void VirtualDisplay::click(QPoint point, int button) {
  moveTo(point);
  pause(60);
  press(button);
  pause(60);
  release(button);
  pause(60);
}

void VirtualDisplay::drag(QPoint from, QPoint to, int holdMs, int travelMs, int restMs) {
  moveTo(from);
  pause(100);
  press(1);
  pause(holdMs);
  constexpr int kSteps = 30;
  for (int i = 1; i <= kSteps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the target: from x 100 to
    // 400 the steps go 110, 120 and so on up to 400.
    moveTo(from + (to - from) * i / kSteps);
    // Whole milliseconds per step: 700 / 30 gives 23, so the pauses add up to 690 ms, and a
    // travelMs under 30 gives none.
    pause(travelMs / kSteps);
  }
  pause(restMs);
  release(1);
  pause(100);
}

void VirtualDisplay::keyByKeysym(unsigned long keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  // No key on the current keyboard map gives this keysym, so nothing is sent. Shift is not added
  // here either: a caller that needs it must hold it.
  if (code == 0) return;
  XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
  sync();
}

void VirtualDisplay::key(const QString& combination) {
  if (!display_) return;
  const QStringList parts = combination.split(QLatin1Char('+'));
  QList<unsigned long> held;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString part = parts[i].trimmed();
    const QString lower = part.toLower();
    QString name = part;
    // The short modifier names are understood only before the last part; the last part has to be a
    // keysym name as X spells it, capitals included.
    if (i + 1 < parts.size()) {
      if (lower == QLatin1String("ctrl")) name = QStringLiteral("Control_L");
      else if (lower == QLatin1String("shift")) name = QStringLiteral("Shift_L");
      else if (lower == QLatin1String("alt")) name = QStringLiteral("Alt_L");
      else if (lower == QLatin1String("super")) name = QStringLiteral("Super_L");
    }
    const KeySym keysym = XStringToKeysym(name.toLatin1().constData());
    // An unknown name is skipped and the rest of the combination is still pressed.
    if (keysym == NoSymbol) continue;
    keyByKeysym(keysym, true);
    // Prepending makes the release run backwards: "ctrl+shift+z" lets go of z, then Shift, then
    // Control.
    held.prepend(keysym);
    pause(30);
  }
  for (unsigned long keysym : held) {
    keyByKeysym(keysym, false);
    pause(30);
  }
  pause(60);
}

void VirtualDisplay::type(const QString& text) {
  if (!display_) return;
  for (const QChar c : text) {
    const KeySym keysym = c.unicode();  // Latin-1 keysyms are their code points
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) continue;
    // The key's unshifted symbol decides: for "a" it matches and the key goes alone, for "A" the
    // same key gives "a", so Shift is held around it.
    const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym;
    if (shifted) keyByKeysym(XK_Shift_L, true);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) keyByKeysym(XK_Shift_L, false);
    sync();
    pause(40);
  }
  pause(60);
}

QImage VirtualDisplay::grab(QRect region) {
  if (!display_) return {};
  const QRect screen(0, 0, kWidth, kHeight);
  // XGetImage fails with an X error for an area beyond the screen, so the region is cut to fit:
  // 100 pixels wide from x = 1900 becomes 20, and the picture is smaller than asked.
  const QRect r = region.isNull() ? screen : region.intersected(screen);
  if (r.isEmpty()) return {};
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), r.x(), r.y(), unsigned(r.width()),
                            unsigned(r.height()), AllPlanes, ZPixmap);
  if (!image) return {};
  QImage out(r.width(), r.height(), QImage::Format_RGB32);
  // The server's usual layout (32 bits, 0xRRGGBB in host order) is Qt's RGB32 row by row.
  if (image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
      image->blue_mask == 0xff && image->byte_order == LSBFirst) {
    for (int y = 0; y < r.height(); ++y) {
      // Rows are copied one at a time because the two images may pad their lines differently.
      memcpy(out.scanLine(y), image->data + qsizetype(y) * image->bytes_per_line, size_t(r.width()) * 4);
    }
    // This frees the pixel data along with the structure, so the rows must be copied by now.
    XDestroyImage(image);
    return out;
  }
  for (int y = 0; y < r.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < r.width(); ++x) {
      // XGetPixel allows for byte order and pixel size at the cost of a call per pixel; the shifts
      // below expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
      const unsigned long pixel = XGetPixel(image, x, y);
      line[x] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
    }
  }
  XDestroyImage(image);
  return out;
}

}  // namespace e2e
