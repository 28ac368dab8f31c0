#pragma once
// The desktop's list of on-screen windows with their owning process and stacking layer, the
// application windows the window manager manages with their class, and the processes of other programs by bundle identifier, as a window server that draws its own
// overviews would report them. Linux desktops draw their overviews inside the compositor, where
// no program sees them: the desktop's list finds no such process. Tests install a simulated list.
// Any thread.

#include <QRectF>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kit {

struct WindowListEntry {
  std::optional<qint64> ownerProcessIdentifier;  // none: the entry carries no owner number
  std::optional<int> layer;                      // none: the entry carries no layer number
  std::optional<qint64> number{};                  // the window server's number of the window
  std::optional<double> alpha{};
  std::optional<QRectF> bounds{};                  // global top-left coordinates
};

// A top-level window of an application as the window manager lists it, with the class the
// application gave it (WM_CLASS on X11: instance name and class name).
struct ClientWindow {
  qint64 number = 0;                             // the window server's number of the window
  std::optional<qint64> ownerProcessIdentifier;  // none: the window names no owner (_NET_WM_PID)
  QString instanceName;
  QString className;
};

class WindowList {
 public:
  virtual ~WindowList() = default;
  // The process of the running application with this bundle identifier, if any.
  virtual std::optional<qint64> processIdentifier(const QString& bundleIdentifier) const = 0;
  // The windows on screen now, front to back; none when the list cannot be read. On X11: the
  // viewable top-level windows in stacking order, owners by _NET_WM_PID (no layers there).
  virtual std::optional<std::vector<WindowListEntry>> onScreenWindows() const = 0;
  // Whether the client window under the pointer is a dock's (a window of the type
  // _NET_WM_WINDOW_TYPE_DOCK on X11): the top-level window under the pointer, or the client with
  // WM_STATE inside a window manager's frame. False when it cannot be told.
  virtual bool isDockWindowUnderPointer() const { return false; }
  // The windows the window manager manages (_NET_CLIENT_LIST on X11), oldest first; none when
  // there is no display or the window manager keeps no such list.
  virtual std::vector<ClientWindow> clientWindows() const { return {}; }
};

// A list the test sets up: processes by bundle identifier and the windows on screen.
class SimulatedWindowList final : public WindowList {
 public:
  void setProcess(const QString& bundleIdentifier, qint64 processIdentifier);
  void setOnScreenWindows(std::optional<std::vector<WindowListEntry>> windows);
  std::optional<qint64> processIdentifier(const QString& bundleIdentifier) const override;
  std::optional<std::vector<WindowListEntry>> onScreenWindows() const override;
  void setDockWindowUnderPointer(bool dock);
  bool isDockWindowUnderPointer() const override;
  void setClientWindows(std::vector<ClientWindow> windows);
  std::vector<ClientWindow> clientWindows() const override;

 private:
  mutable std::mutex mutex_;
  bool dockUnderPointer_ = false;
  std::vector<ClientWindow> clients_;
  std::map<QString, qint64> processes_;
  std::optional<std::vector<WindowListEntry>> windows_ = std::vector<WindowListEntry>{};
};

// The list in force: the installed one, else the desktop's.
WindowList& windowList();
// Installs `list` (null: the desktop's again); the caller keeps it alive while installed.
void installWindowList(WindowList* list);

}  // namespace kit
