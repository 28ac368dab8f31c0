#pragma once
// The running program as the platform sees it: its windows in order, the key and main window,
// activation, hiding and termination (with a delayed reply), the activation policy, the main
// menu, event dispatch through local monitors to windows, and what it learns about other
// programs. One per backend (kit::application()). Main thread only.

#include "kit/event_monitor.h"
#include "kit/window_server.h"

#include <QImage>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace kit {

class Clock;
class Menu;
class MemoryPasteboard;
class NotificationCenter;
class Pasteboard;
class PendingWrites;
class Window;
class WindowServer;

// Notification names the application posts on the backend's notification centre. Window
// notifications carry the window (QVariant holding a kit::Window*) as their object.
namespace AppNotification {
inline const QString didBecomeActive = QStringLiteral("ApplicationDidBecomeActive");
inline const QString didResignActive = QStringLiteral("ApplicationDidResignActive");
inline const QString didHide = QStringLiteral("ApplicationDidHide");
inline const QString didUnhide = QStringLiteral("ApplicationDidUnhide");
inline const QString willTerminate = QStringLiteral("ApplicationWillTerminate");
// After every event the application dispatched.
inline const QString didUpdate = QStringLiteral("ApplicationDidUpdate");
inline const QString didChangeScreenParameters = QStringLiteral("ApplicationDidChangeScreenParameters");
// Another program became frontmost; user info "application" (name), "bundleIdentifier", "pid".
inline const QString workspaceDidActivateApplication = QStringLiteral("WorkspaceDidActivateApplication");
}  // namespace AppNotification

enum class ActivationPolicy { regular, accessory, prohibited };

enum class TerminateReply { now, cancel, later };

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  // `later` holds termination until replyToApplicationShouldTerminate.
  virtual TerminateReply applicationShouldTerminate() { return TerminateReply::now; }
  virtual void applicationWillTerminate() {}
  virtual void applicationDidBecomeActive() {}
  virtual void applicationDidResignActive() {}
};

class Application {
 public:
  Application(WindowServer& server, NotificationCenter& center, Clock& clock, PendingWrites& writes);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  WindowServer& windowServer() { return server_; }
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }  // not owned
  ApplicationDelegate* delegate() const { return delegate_; }

  // --- Windows
  // Every window not closed for good, in the order they were created.
  std::vector<Window*> windows() const;
  // The visible windows, front to back (higher levels in front).
  std::vector<Window*> orderedWindows() const;
  Window* keyWindow() const;
  Window* mainWindow() const;
  Window* windowWithNumber(int number) const;
  // The frontmost visible window under a point on screen that takes mouse events.
  Window* windowAt(QPointF screenPoint) const;

  // --- Activation
  bool isActive() const { return active_; }
  void activate(bool ignoringOtherApps = true);
  // The platform made the program frontmost (one of its windows took the focus): the same change
  // of state as activate(), without asking the platform again to raise what it has just raised
  // (which costs a round trip to the display server that waits for all its pending drawing).
  void platformActivated();
  // The platform gave the focus to another program (or the tests say so).
  void deactivate();
  bool isHidden() const { return hidden_; }
  void hide();
  void unhide();
  ActivationPolicy activationPolicy() const { return policy_; }
  bool setActivationPolicy(ActivationPolicy policy);
  void setApplicationIconImage(const QImage& image);
  const QImage& applicationIconImage() const { return icon_; }

  // --- Termination
  // Asks the delegate; terminates now, never, or when the delegate replies.
  void terminate();
  void replyToApplicationShouldTerminate(bool shouldTerminate);
  bool isTerminating() const { return terminating_; }
  // Ends the process with `status` once the writes handed to other threads are done (at most
  // `exitWriteSeconds`; kit::PendingWrites), for when everything else that must outlast it has
  // been written (the end of the main function, a relaunch): the lines on their way to the
  // standard output get a moment, nothing on the stack is unwound, no delegate is asked. The test
  // backend records the status instead of ending.
  void exitProcess(int status);
  static constexpr double exitWriteSeconds = 3.0;

  // --- Other programs
  std::optional<RunningApplication> frontmostApplication() const;
  RunningApplication currentApplication() const;
  // Called by the platform when another program became frontmost.
  void otherApplicationActivated(const RunningApplication& app);
  bool openURL(const QUrl& url);
  // Whether a program is registered for the scheme's addresses (see WindowServer).
  bool hasURLHandler(const QString& scheme) const;
  // Shows the files in the file manager (their folder, where it cannot select them).
  bool revealInFileManager(const QList<QUrl>& fileURLs);

  // A private pasteboard of the program, created on first use.
  Pasteboard& namedPasteboard(const QString& name);

  // --- Menus
  Menu* mainMenu() const { return mainMenu_.get(); }
  void setMainMenu(std::shared_ptr<Menu> menu);
  // The desktop's presentation of the main menu (a global menu bar) waits from holdMenuBar()
  // until releaseMenuBar() and then for the next frame drawn: making it loads the style's images
  // and asks the session bus for a menu registrar, work that would hold up the first frame of a
  // start. Key equivalents work all along.
  void holdMenuBar();
  void releaseMenuBar();
  // Whether a global menu bar of the desktop takes the main menu. Most Linux desktops have
  // none: there the program offers the menu in its own windows.
  bool hasGlobalMenuBar() const;
  // Runs the key equivalent of the main menu; true when an item took it.
  bool performKeyEquivalent(const Event& event);

  // --- Events
  EventMonitors& monitors() { return monitors_; }
  MonitorToken addLocalMonitor(EventMask mask, LocalEventHandler handler);
  std::optional<MonitorToken> addGlobalMonitor(EventMask mask, GlobalEventHandler handler);
  void removeMonitor(MonitorToken token);
  // Dispatches one event of the program: local monitors, then the main menu's key equivalents
  // (key-down with Command), then the event's window. Posts didUpdate afterwards.
  void sendEvent(const Event& event);
  // The same past the local monitors, for an event that already went through them (a key that
  // a hosted control saw first and left unused).
  void sendEventPastMonitors(const Event& event);
  // An event that went to another program, for the global monitors.
  void deliverGlobalEvent(const Event& event);
  // The event being dispatched, if any.
  const Event* currentEvent() const { return current_; }
  ModifierFlags currentModifierFlags() const;
  int pressedMouseButtons() const;
  QPointF mouseLocation() const;

  // --- Used by windows
  void registerWindow(const std::shared_ptr<Window>& window);
  void windowClosed(Window* window);
  void windowOrderedFront(Window* window);
  void windowOrderedOut(Window* window);
  // Key and main status; windows call these, they keep the bookkeeping and tell the delegates.
  void setKeyWindow(Window* window);
  void setMainWindow(Window* window);
  int nextWindowNumber() { return nextWindowNumber_++; }
  NotificationCenter& notificationCenter() { return center_; }
  Clock& clock() { return clock_; }

 private:
  void becomeActive();
  void finishTermination();

  WindowServer& server_;
  NotificationCenter& center_;
  Clock& clock_;
  PendingWrites& writes_;
  ApplicationDelegate* delegate_ = nullptr;
  std::vector<std::shared_ptr<Window>> windows_;
  std::vector<Window*> zOrder_;  // visible windows, front first (before level sorting)
  Window* key_ = nullptr;
  Window* main_ = nullptr;
  Window* keyBeforeDeactivation_ = nullptr;
  bool active_ = false;
  bool hidden_ = false;
  bool terminating_ = false;
  ActivationPolicy policy_ = ActivationPolicy::regular;
  QImage icon_;
  std::shared_ptr<Menu> mainMenu_;
  EventMonitors monitors_;
  const Event* current_ = nullptr;
  int nextWindowNumber_ = 1;
  std::optional<RunningApplication> lastOtherFrontmost_;
  std::map<QString, std::unique_ptr<MemoryPasteboard>> pasteboards_;
};

// The application of the backend in force.
Application& application();

}  // namespace kit
