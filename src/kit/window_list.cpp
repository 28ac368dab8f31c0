/*
 * Answers questions about the desktop's windows: which are on screen, which clients the window
 * manager lists, and whether a dock lies under the pointer. The desktop implementation asks the X
 * server over a connection that its first query opens, and a mutex lets one query at a time use
 * it. The simulated implementation returns what its setters stored, under a mutex of its own.
 * Callers go through windowList(), which picks the installed list if there is one and the
 * desktop's otherwise.
 */
#include "kit/window_list.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QPointF>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "kit/x11_library.h"

#include <atomic>

namespace kit {

namespace {

// The X server's list through a connection of the list's own, so that any thread may ask.
class DesktopWindowList final : public WindowList {
 public:
  ~DesktopWindowList() override {
    if (display_) X11Library::shared().closeDisplay(display_);
  }

  // The desktop list never maps an identifier to a process; only the simulated list can give an
  // answer here.
  std::optional<qint64> processIdentifier(const QString&) const override { return std::nullopt; }

  // Finds the root's child under the pointer, goes down from it to the client window, and looks
  // for the dock atom among that client's types. Anything that cannot be determined counts as no
  // dock.
  bool isDockWindowUnderPointer() const override {
    std::lock_guard lock(mutex_);
    const X11Library& x11 = X11Library::shared();
    if (!x11.available() || !x11.queryTree || !x11.queryPointer) return false;
    // Opened on first use and kept for later queries. A failed open leaves the pointer null, so
    // the next query tries again.
    if (!display_) display_ = x11.openDisplay(nullptr);
    if (!display_) return false;
    const X11Library::XWindow root = x11.defaultRootWindow(display_);
    X11Library::XWindow rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // The call returns false when the pointer is on another screen; a zero child means that it is
    // over the root itself, with no window there.
    if (!x11.queryPointer(display_, root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask) || child == 0) return false;
    const std::optional<X11Library::XWindow> client = clientOf(child, 3);
    if (!client) return false;
    const X11Library::Atom dock = x11.internAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", 0);
    // The property may list several types in order of preference; the dock type counts at any
    // position.
    for (unsigned long type : atoms(*client, "_NET_WM_WINDOW_TYPE")) {
      if (type == dock) return true;
    }
    return false;
  }

  std::vector<ClientWindow> clientWindows() const override {
    std::lock_guard lock(mutex_);
    const X11Library& x11 = X11Library::shared();
    if (!x11.available()) return {};
    if (!display_) display_ = x11.openDisplay(nullptr);
    if (!display_) return {};
    // A window may be gone by the time it is asked about: its error is dropped, and it reads as
    // a window without class or owner.
    const X11Library::ErrorHandler previous = x11.setErrorHandler([](X11Library::Display*, X11Library::ErrorEvent*) {
      return 0;
    });
    std::vector<ClientWindow> out;
    for (unsigned long window : longs(x11.defaultRootWindow(display_), "_NET_CLIENT_LIST", X11Library::kWindowType)) {
      ClientWindow client;
      client.number = static_cast<qint64>(window);
      if (const std::optional<unsigned long> pid = cardinal(window, "_NET_WM_PID")) {
        client.ownerProcessIdentifier = static_cast<qint64>(*pid);
      }
      // WM_CLASS holds two strings, each ended by a zero byte: the instance name, then the class.
      const QByteArrayList names = bytes(window, "WM_CLASS", X11Library::kStringType).split('\0');
      if (!names.isEmpty()) client.instanceName = QString::fromLocal8Bit(names.value(0));
      // The bytes of "xterm", zero, "XTerm", zero split into three pieces, the last one empty, so
      // piece 1 is the class. A missing property gives no second piece, and the class stays unset.
      if (names.size() > 1) client.className = QString::fromLocal8Bit(names.value(1));
      out.push_back(client);
    }
    // The handler is shared by the whole process, so the previous one must come back before
    // returning. Each property read above waits for its reply, so its error has already reached
    // the temporary handler by now.
    x11.setErrorHandler(previous);
    return out;
  }

  std::optional<std::vector<WindowListEntry>> onScreenWindows() const override {
    std::lock_guard lock(mutex_);
    const X11Library& x11 = X11Library::shared();
    // Without the X library or the calls needed, the answer is an empty list; a connection or tree
    // query that fails gives nullopt instead, so callers can tell the two apart.
    if (!x11.available() || !x11.queryTree || !x11.getWindowAttributes) return std::vector<WindowListEntry>{};
    if (!display_) display_ = x11.openDisplay(nullptr);
    if (!display_) return std::nullopt;
    const X11Library::XWindow root = x11.defaultRootWindow(display_);
    X11Library::XWindow rootReturn = 0, parent = 0;
    X11Library::XWindow* children = nullptr;
    unsigned count = 0;
    if (!x11.queryTree(display_, root, &rootReturn, &parent, &children, &count)) return std::nullopt;
    // Filled from the top window down: with a count of 3 the loop reads children 2, 1 and 0. The
    // decrement sits in the test, so a count of 0 ends the loop at once without wrapping the
    // unsigned index.
    std::vector<WindowListEntry> entries;
    // The tree lists the bottom window first.
    for (unsigned i = count; i-- > 0;) {
      X11Library::WindowAttributes attributes{};
      if (!x11.getWindowAttributes(display_, children[i], &attributes) || attributes.map_state != X11Library::kViewable) continue;
      WindowListEntry entry;
      entry.number = static_cast<qint64>(children[i]);
      // The position is relative to the parent, which is the root here, so these are already root
      // coordinates.
      entry.bounds = QRectF(attributes.x, attributes.y, attributes.width, attributes.height);
      entry.ownerProcessIdentifier = ownerOf(children[i], true);
      if (const std::optional<unsigned long> opacity = cardinal(children[i], "_NET_WM_WINDOW_OPACITY")) {
        // Xlib delivers 32-bit items in longs, which may be wider; the mask keeps the 32 bits that
        // count. 0xffffffff gives 1.0 and 0x80000000 about 0.5.
        entry.alpha = static_cast<double>(*opacity & 0xffffffffUL) / 4294967295.0;
      } else {
        entry.alpha = 1.0;
      }
      entries.push_back(entry);
    }
    if (children) x11.free(children);
    return entries;
  }

 private:
  std::optional<unsigned long> cardinal(X11Library::XWindow window, const char* name) const {
    const X11Library& x11 = X11Library::shared();
    X11Library::Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = x11.getWindowProperty(display_, window, x11.internAtom(display_, name, 0), 0, 1, 0,
                                             X11Library::kCardinalType, &actualType, &format, &items, &after, &data);
    std::optional<unsigned long> value;
    // A property of another type comes back with no items but possibly with a buffer, so the item
    // count is checked before reading. Format 32 means an array of longs in memory, whatever the
    // size of a long, hence the cast.
    if (status == 0 && data && format == 32 && items > 0) value = *reinterpret_cast<const unsigned long*>(data);
    // The buffer belongs to the caller even when it holds no items, so it is freed apart from
    // whether the value was used.
    if (data) x11.free(data);
    return value;
  }

  // Up to 1,024 32-bit items of a property on the list's own connection.
  std::vector<unsigned long> longs(X11Library::XWindow window, const char* name, X11Library::Atom type) const {
    const X11Library& x11 = X11Library::shared();
    X11Library::Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    const int status = x11.getWindowProperty(display_, window, x11.internAtom(display_, name, 0), 0, 1024, 0, type,
                                             &actualType, &format, &items, &after, &data);
    if (status == 0 && data && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      // Copies the items out before the buffer is freed; zero items give an empty vector.
      out.assign(values, values + items);
    }
    if (data) x11.free(data);
    return out;
  }
  // A property of 8-bit items, its first 1,024 bytes at most.
  QByteArray bytes(X11Library::XWindow window, const char* name, X11Library::Atom type) const {
    const X11Library& x11 = X11Library::shared();
    X11Library::Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray out;
    // The length is counted in 32-bit units even for 8-bit data: 256 units are the 1,024 bytes.
    const int status = x11.getWindowProperty(display_, window, x11.internAtom(display_, name, 0), 0, 256, 0, type,
                                             &actualType, &format, &items, &after, &data);
    if (status == 0 && data && format == 8) out = QByteArray(reinterpret_cast<const char*>(data), qsizetype(items));
    if (data) x11.free(data);
    return out;
  }

  // The window's client: itself when it has WM_STATE (or no window manager framed it), else the
  // first window with WM_STATE among its descendants, `depth` levels down at most.
  std::optional<X11Library::XWindow> clientOf(X11Library::XWindow window, int depth) const {
    if (hasProperty(window, "WM_STATE")) return window;
    std::optional<X11Library::XWindow> found = findClient(window, depth);
    // A top-level window without WM_STATE anywhere below it is unmanaged: docks often are.
    return found ? found : std::optional(window);
  }
  // Checks all children of a window before going below any of them, then searches each child's
  // subtree in turn. A match deep under the first child therefore wins over a shallower one under
  // the second. With depth 3 it reaches children, grandchildren and great-grandchildren; depth 0
  // ends the recursion.
  std::optional<X11Library::XWindow> findClient(X11Library::XWindow window, int depth) const {
    if (depth <= 0) return std::nullopt;
    const X11Library& x11 = X11Library::shared();
    X11Library::XWindow rootReturn = 0, parent = 0;
    X11Library::XWindow* children = nullptr;
    unsigned count = 0;
    std::optional<X11Library::XWindow> found;
    if (x11.queryTree(display_, window, &rootReturn, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        if (hasProperty(children[i], "WM_STATE")) found = children[i];
      }
      for (unsigned i = 0; i < count && !found; ++i) found = findClient(children[i], depth - 1);
    }
    if (children) x11.free(children);
    return found;
  }
  bool hasProperty(X11Library::XWindow window, const char* name) const {
    const X11Library& x11 = X11Library::shared();
    X11Library::Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const X11Library::Atom atom = x11.internAtom(display_, name, 0);
    // A read of length zero with any type accepted transfers no data but still reports the
    // property's type; type 0 means that the window has no such property.
    const int status = x11.getWindowProperty(display_, window, atom, 0, 0, 0, X11Library::kAnyPropertyType, &actualType,
                                             &format, &items, &after, &data);
    if (data) x11.free(data);
    return status == 0 && actualType != 0;
  }
  std::vector<unsigned long> atoms(X11Library::XWindow window, const char* name) const {
    const X11Library& x11 = X11Library::shared();
    X11Library::Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    // Reads the first 32 atoms at most.
    const int status = x11.getWindowProperty(display_, window, x11.internAtom(display_, name, 0), 0, 32, 0,
                                             X11Library::kAtomType, &actualType, &format, &items, &after, &data);
    if (status == 0 && data && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      out.assign(values, values + items);
    }
    if (data) x11.free(data);
    return out;
  }

  // A window manager's frame carries its client one level down.
  std::optional<qint64> ownerOf(X11Library::XWindow window, bool lookInside) const {
    if (const std::optional<unsigned long> pid = cardinal(window, "_NET_WM_PID")) return static_cast<qint64>(*pid);
    // Stops the recursion after one level: the call for a frame passes true, the calls for its
    // children pass false. The first child that names a process gives the owner.
    if (!lookInside) return std::nullopt;
    const X11Library& x11 = X11Library::shared();
    X11Library::XWindow rootReturn = 0, parent = 0;
    X11Library::XWindow* children = nullptr;
    unsigned count = 0;
    std::optional<qint64> owner;
    if (x11.queryTree(display_, window, &rootReturn, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !owner; ++i) owner = ownerOf(children[i], false);
    }
    if (children) x11.free(children);
    return owner;
  }

  // Guards the connection and is held for a whole query, so the private helpers rely on their
  // caller having locked it and must not lock it again. Mutable because the queries are const.
  mutable std::mutex mutex_;
  mutable X11Library::Display* display_ = nullptr;
};

// Null means that the desktop's list is in use. The pointer is not owned.
std::atomic<WindowList*> installed{nullptr};

}  // namespace

void SimulatedWindowList::setProcess(const QString& bundleIdentifier, qint64 processIdentifier) {
  // Setting an identifier again replaces its earlier process.
  std::lock_guard lock(mutex_);
  processes_[bundleIdentifier] = processIdentifier;
}

void SimulatedWindowList::setOnScreenWindows(std::optional<std::vector<WindowListEntry>> windows) {
  std::lock_guard lock(mutex_);
  // A nullopt is stored as it is, so a simulation can also play a query that failed.
  windows_ = std::move(windows);
}

std::optional<qint64> SimulatedWindowList::processIdentifier(const QString& bundleIdentifier) const {
  std::lock_guard lock(mutex_);
  const auto it = processes_.find(bundleIdentifier);
  if (it == processes_.end()) return std::nullopt;
  return it->second;
}

void SimulatedWindowList::setDockWindowUnderPointer(bool dock) {
  std::lock_guard lock(mutex_);
  dockUnderPointer_ = dock;
}

bool SimulatedWindowList::isDockWindowUnderPointer() const {
  std::lock_guard lock(mutex_);
  return dockUnderPointer_;
}

void SimulatedWindowList::setClientWindows(std::vector<ClientWindow> windows) {
  std::lock_guard lock(mutex_);
  clients_ = std::move(windows);
}

std::vector<ClientWindow> SimulatedWindowList::clientWindows() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so a later set does not change what the caller holds.
  return clients_;
}

std::optional<std::vector<WindowListEntry>> SimulatedWindowList::onScreenWindows() const {
  std::lock_guard lock(mutex_);
  return windows_;
}

WindowList& windowList() {
  // Built on the first call even when another list is installed, but it connects to the X server
  // only when it is queried itself.
  static DesktopWindowList desktop;
  WindowList* list = installed.load();
  return list ? *list : desktop;
}

// Null brings the desktop's list back. Only the pointer is stored, so an installed list must
// outlive its installation and every reference that windowList() gave out to it.
void installWindowList(WindowList* list) { installed.store(list); }

}  // namespace kit
